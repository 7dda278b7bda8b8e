// KLViewerWidget.cpp — flowing and paged read-only views.
#include "KLViewerWidget.h"

#include <QPainter>
#include <cairo.h>

#include "graphics/KLCanvas.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLPrint.h"
#include "rtl/KLExceptions.h"

TKLViewerWidget::TKLViewerWidget(QWidget* Parent) : TKLDocumentView(Parent) {
    setFocusPolicy(Qt::StrongFocus);
}

TKLViewerWidget::~TKLViewerWidget() {
    // FOwned is freed before the base class part is destroyed, so the base must stop referring to
    // its data here.
    SetDocument(nullptr);
}

void TKLViewerWidget::View(const TCustomKLData* Data) {
    FPrint.reset();
    SetDocument(Data);
    // Frees the owned document unless Data is its own data. This comes after SetDocument, so the
    // view has already left the old document.
    if (Data != (FOwned ? &FOwned->GetKLData() : nullptr)) FOwned.reset();
    MakePages();
}

void TKLViewerWidget::Own(std::unique_ptr<TCustomKalamos> Document) {
    FPrint.reset();
    // The view switches to the new document first; the assignment below then frees the old one.
    SetDocument(Document ? &Document->GetKLData() : nullptr);
    FOwned = std::move(Document);
    MakePages();
}

void TKLViewerWidget::SetPages(bool Value) {
    FPagesMode = Value;
    MakePages();
}

// Chooses between the two layouts. Paged mode tries FPrint, and if that throws, both layouts are
// null and the flowing branch below builds one. An existing flowing layout is kept when pages are
// off.
void TKLViewerWidget::MakePages() {
    FPrint.reset();
    if (FPagesMode && Document()) {
        // Tables keep the formatting record of their last layout: one layout at a time, the pages'.
        FLayout.reset();
        try {
            FPrint = std::make_unique<TKLPrintLayout>(*Document(), 96);
        } catch (const Exception&) {
            FPrint.reset();  // a page setup that cannot be printed shows the text flowing
        }
    }
    if (!FPrint && !FLayout && Document()) {
        FLayout = std::make_unique<TKLDocLayout>(*Document(), *FDevice);
        FLayout->Format(LayoutWidth(viewport()->width()));
    }
    UpdateScrollBars();
    viewport()->update();
}

int TKLViewerWidget::PageCount() const {
    return FPrint ? FPrint->PageCount() : 0;
}

QRect TKLViewerWidget::PageRect(int PageNo) const {
    if (!FPrint) return QRect();
    // Sheets are stacked with Gap between them: with a page height of 1000, page 3 starts at 2 *
    // 1012 = 2024.
    return QRect(0, (PageNo - 1) * (FPrint->PageHeight() + Gap), FPrint->PageWidth(), FPrint->PageHeight());
}

QSize TKLViewerWidget::ContentSize() const {
    if (!FPrint) return TKLDocumentView::ContentSize();
    const int N = FPrint->PageCount();
    return QSize(FPrint->PageWidth() + 2 * Margin(),
                 N * FPrint->PageHeight() + std::max(0, N - 1) * Gap + 2 * Margin());
}

void TKLViewerWidget::PaintContent(TCanvas& Canvas, QPoint Origin) {
    if (!FPrint) return TKLDocumentView::PaintContent(Canvas, Origin);
    cairo_t* Cr = Canvas.Handle();
    // The paper's surroundings, then each sheet that shows.
    cairo_save(Cr);
    cairo_set_source_rgb(Cr, 0.82, 0.82, 0.84);
    cairo_paint(Cr);
    cairo_restore(Cr);
    const int Height = viewport()->height();
    for (int p = 1; p <= FPrint->PageCount(); ++p) {
        QRect R = PageRect(p).translated(Origin);
        // Sheets wholly above or below the viewport are skipped.
        if (R.bottom() < 0 || R.top() > Height) continue;
        cairo_save(Cr);
        // Moves the sheet's corner to 0, 0 for PaintPage, and the clip keeps its drawing off the
        // neighbouring sheets.
        cairo_translate(Cr, R.left(), R.top());
        cairo_rectangle(Cr, 0, 0, R.width(), R.height());
        cairo_clip(Cr);
        cairo_set_source_rgb(Cr, 1, 1, 1);
        cairo_paint(Cr);
        FPrint->PaintPage(p, Canvas);
        cairo_restore(Cr);
    }
}

void TKLViewerWidget::PaintOverlay(QPainter& P) {
    if (!FPrint) return;
    P.setPen(QColor(90, 90, 90));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so growing it
    // only at the left and top puts the frame just outside the paper on all four sides.
    for (int p = 1; p <= FPrint->PageCount(); ++p) P.drawRect(PageRect(p).adjusted(-1, -1, 0, 0));
}
