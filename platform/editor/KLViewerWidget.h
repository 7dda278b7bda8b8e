// KLViewerWidget.h — a read-only view of a document: as flowing text for the dialogs' previews, or as
// its printed pages in frames for a report preview. The shown document may be owned by the viewer.
#pragma once
#include <memory>

#include "KLDocumentView.h"

class TKLPrintLayout;
class TCustomKalamos;

class TKLViewerWidget : public TKLDocumentView {
public:
    explicit TKLViewerWidget(QWidget* Parent = nullptr);
    ~TKLViewerWidget() override;

    // Shows a document owned elsewhere, or one the viewer keeps (the previous one is freed).
    void View(const TCustomKLData* Data);
    void Own(std::unique_ptr<TCustomKalamos> Document);
    TCustomKalamos* OwnedDocument() const { return FOwned.get(); }
    // Pages: the document laid out on its paper, one framed sheet below the other.
    void SetPages(bool Value);
    bool Pages() const { return FPagesMode; }
    // The pages shown (0 in flowing mode, or when the page setup cannot be printed).
    int PageCount() const;
    // Where page PageNo (from 1) is drawn, in layout coordinates.
    QRect PageRect(int PageNo) const;

protected:
    QSize ContentSize() const override;
    void PaintContent(TCanvas& Canvas, QPoint Origin) override;
    void PaintOverlay(QPainter& Painter) override;

private:
    std::unique_ptr<TCustomKalamos> FOwned;
    std::unique_ptr<TKLPrintLayout> FPrint;
    bool FPagesMode = false;
    static constexpr int Gap = 12;
    void MakePages();
};
