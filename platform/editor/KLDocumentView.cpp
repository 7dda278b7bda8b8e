// KLDocumentView.cpp — layout, scrolling and the blit of the painted document.
#include "KLDocumentView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "graphics/KLBitmap.h"
#include "kalamos/KLData.h"
#include "kalamos/KLItemPainter.h"
#include "vcl/KLControls.h"

// Lays a document out to the viewport's width, keeps the scroll bars matched to the result and
// paints the visible part through an off-screen bitmap. SetDocument builds the device and the
// layout on it, then Relayout formats, updates the bars and asks for a repaint. The scroll bar
// values and FMargin define the mapping between view and layout coordinates, which painting and
// scrolling share through ToLayout and FromLayout.
TKLDocumentView::TKLDocumentView(QWidget* Parent) : QAbstractScrollArea(Parent) {
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

TKLDocumentView::~TKLDocumentView() = default;

void TKLDocumentView::SetDocument(const TCustomKLData* Data) {
    FData = Data;
    // The layout was built on the device, so it is released before the device.
    FLayout.reset();
    FDevice.reset();
    if (Data) {
        const TCustomKLData* Root = const_cast<TCustomKLData*>(Data)->GetRootData();
        int Ppi = const_cast<TCustomKLData*>(Root)->GetRootProperties().DocumentPixelsPerInch;
        FDevice = std::make_unique<TKLLayoutDevice>(nullptr, Ppi > 0 ? Ppi : 96);
        FLayout = std::make_unique<TKLDocLayout>(*Data, *FDevice);
    }
    Relayout();
}

void TKLDocumentView::Relayout() {
    if (FLayout) FLayout->Format(LayoutWidth(viewport()->width()));
    UpdateScrollBars();
    viewport()->update();
}

void TKLDocumentView::SetMargin(int Value) {
    FMargin = std::max(0, Value);
    Relayout();
}

QPoint TKLDocumentView::ToLayout(QPoint P) const {
    return P + QPoint(horizontalScrollBar()->value() - FMargin, verticalScrollBar()->value() - FMargin);
}

QPoint TKLDocumentView::FromLayout(QPoint P) const {
    return P - QPoint(horizontalScrollBar()->value() - FMargin, verticalScrollBar()->value() - FMargin);
}

// A rectangle taller than the view ends with its top at the view's top: with the view at 0 to 99
// and R at 50 to 300, the bottom asks for 201 but the top allows only 50.
void TKLDocumentView::ScrollToShow(const QRect& R) {
    QRect View(ToLayout(QPoint(0, 0)), viewport()->size());
    QScrollBar* V = verticalScrollBar();
    if (R.top() < View.top())
        V->setValue(V->value() - (View.top() - R.top()));
    else if (R.bottom() > View.bottom())
        V->setValue(V->value() + std::min(R.bottom() - View.bottom(), R.top() - View.top()));
}

QSize TKLDocumentView::ContentSize() const {
    return FLayout ? QSize(FLayout->Width() + 2 * FMargin, FLayout->Height() + 2 * FMargin) : QSize();
}

void TKLDocumentView::PaintContent(TCanvas& Canvas, QPoint Origin) {
    if (!FLayout) return;
    TKLDocPainter Painter(Canvas, false);
    Painter.PaintLayout(*FLayout, Origin.x(), Origin.y());
}

void TKLDocumentView::UpdateScrollBars() {
    const int H = ContentSize().height(), W = ContentSize().width();
    // Content 1000 high in a viewport of 300 scrolls from 0 to 700; content that fits gives an
    // empty range.
    verticalScrollBar()->setRange(0, std::max(0, H - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    verticalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setRange(0, std::max(0, W - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
}

void TKLDocumentView::paintEvent(QPaintEvent*) {
    ++FPaintCount;
    const QSize Size = viewport()->size();
    if (Size.isEmpty()) return;
    TBitmap Bitmap(Size.width(), Size.height());
    // Layout point (0, 0) lands at margin minus scroll: margin 8 and scroll 100 give -92.
    PaintContent(Bitmap.Canvas(), FromLayout(QPoint(0, 0)));
    QPainter P(viewport());
    P.drawImage(0, 0, KLBitmapToQImage(Bitmap));
    P.translate(FromLayout(QPoint(0, 0)));
    PaintOverlay(P);
}

void TKLDocumentView::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    // A change of height alone keeps the line breaks, so only a new width formats again.
    if (FLayout && FLayout->Width() != LayoutWidth(viewport()->width()))
        FLayout->Format(LayoutWidth(viewport()->width()));
    UpdateScrollBars();
}

void TKLDocumentView::scrollContentsBy(int, int) {
    // The deltas are not needed, since paintEvent reads the scroll bars' current values.
    viewport()->update();
}
