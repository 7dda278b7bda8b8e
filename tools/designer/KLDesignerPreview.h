// KLDesignerPreview.h — one preview run of the designer: a copy of the template made into a report by
// the generator in a worker thread, with progress, the run's errors and a cancel, its result handed
// over on the main thread. The Qt event loop runs the calls the worker hands over.
#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "rtl/KLUnicode.h"

class TCustomKalamos;
class TKLReportGenerator;
class TKLReportDataProvider;
class QTimer;

class TKLDesignerPreview {
public:
    TKLDesignerPreview();
    ~TKLDesignerPreview();  // cancels a run that is going and waits for it

    // Starts a run over Template (a native document, copied; the editor's document stays as it is)
    // with Provider (may be null; it must outlive the run). False when a run is going or the copy
    // cannot be read.
    bool Start(const std::string& TemplateKLF, TKLReportDataProvider* Provider);
    // Asks the run to stop at its next progress or error report.
    void Cancel() { FCancelled = true; }
    // True from Start until OnFinished has run.
    bool Running() const { return FActive; }

    // Percent done of the current data query (on the main thread).
    std::function<void(int Percent)> OnProgress;
    std::function<void(const std::string& ErrorLine)> OnError;
    // The report, or null when the run was stopped or failed.
    std::function<void(std::unique_ptr<TCustomKalamos> Report)> OnFinished;

private:
    std::unique_ptr<TKLReportGenerator> FGenerator;
    std::unique_ptr<TCustomKalamos> FReport;
    std::unique_ptr<QObject> FContext;
    QTimer* FPump = nullptr;
    bool FCancelled = false;
    bool FActive = false;  // from Start until the result was handed over
    void Finish(bool Result);
};
