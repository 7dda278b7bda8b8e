// KLDesignerPreview.cpp — the threaded run and the pump of its calls to the main thread.
#include "KLDesignerPreview.h"

#include <QTimer>

#include "KLCliErrors.h"
#include "KLReportGenerator.h"
#include "kalamos/KLControl.h"
#include "rtl/KLStreams.h"
#include "rtl/KLThreads.h"

TKLDesignerPreview::TKLDesignerPreview() : FContext(std::make_unique<QObject>()) {
    // FContext owns the timer and is also the context of the delayed Finish call, so destroying it
    // stops the pump and drops a Finish that has not run yet.
    FPump = new QTimer(FContext.get());
    FPump->setInterval(15);
    // Runs the calls that the worker has queued for the main thread. Without this pump they would
    // wait, and the run could not report its progress or its end.
    QObject::connect(FPump, &QTimer::timeout, FContext.get(), [] { CheckSynchronize(); });
}

TKLDesignerPreview::~TKLDesignerPreview() {
    if (FGenerator && FGenerator->Generating()) {  // Finish is not run: the handlers may be gone
        FCancelled = true;
        OnFinished = nullptr;
        FGenerator->Wait();
    }
}

bool TKLDesignerPreview::Start(const std::string& TemplateKLF, TKLReportDataProvider* Provider) {
    if (Running()) return false;
    // The template is read into a local object first, so text that cannot be loaded leaves the
    // members as they were.
    auto Report = std::make_unique<TCustomKalamos>(nullptr);
    TMemoryStream S;
    S.Write(TemplateKLF.data(), int64_t(TemplateKLF.size()));
    S.SetPosition(0);
    if (!Report->LoadKLF(S)) return false;
    FReport = std::move(Report);
    FGenerator = std::make_unique<TKLReportGenerator>(nullptr);
    FGenerator->SetDataProvider(Provider);
    FCancelled = false;
    FGenerator->OnDataQueryProgress = [this](TCustomKLReportGenerator*, TKLRowGenerationCustomRule*,
                                             TKLReportTableCellData*, TKLReportProgressStep, int, int Percent,
                                             bool& Proceed) {
        if (OnProgress) OnProgress(Percent);
        // Clearing Proceed is how Cancel reaches the generator.
        Proceed = !FCancelled;
    };
    FGenerator->OnError = [this](TCustomKLReportGenerator*, TKLReportGeneratorError Code,
                                 const UnicodeString& RelatedText, TObject* RelatedObject, bool& Proceed) {
        if (OnError) OnError(KLCliErrorLine(Code, RelatedText, RelatedObject));
        Proceed = !FCancelled;
    };
    FGenerator->OnGenerated = [this](TObject*, bool Res) {
        // After this handler the generator is done; the result is handed on from the event loop.
        QTimer::singleShot(0, FContext.get(), [this, Res] { Finish(Res); });
    };
    // The pump and FActive are set before Execute because the worker may report at once; a refused
    // start takes both back.
    FPump->start();
    FActive = true;
    if (!FGenerator->Execute(*FReport, true)) {
        FActive = false;
        FPump->stop();
        FReport.reset();
        return false;
    }
    return true;
}

void TKLDesignerPreview::Finish(bool Result) {
    FPump->stop();
    // Cleared before OnFinished is called, so a handler that asks Running already gets false and
    // can enable a new preview.
    FActive = false;
    std::unique_ptr<TCustomKalamos> Report = std::move(FReport);
    // A run cancelled at the last moment may still succeed; its report is dropped all the same.
    if (!Result || FCancelled) Report.reset();
    if (OnFinished) OnFinished(std::move(Report));
}
