/*
 * Shows an owned document in a viewer widget that borrows its data. The constructor installs the
 * widget once the document exists, and DocumentChanged passes the data to it again after edits.
 * Colour and centring are read from the control during painting, so their setters only repaint.
 */
#include "KLViewerControl.h"

#include "KLViewerWidget.h"
#include "graphics/KLCanvas.h"

namespace {
// The viewer widget with the control's background and vertical centring.
class TKLCentringViewer : public TKLViewerWidget {
public:
    explicit TKLCentringViewer(const TKLViewer& Control) : FControl(Control) {}

protected:
    void PaintContent(TCanvas& Canvas, QPoint Origin) override {
        // The fill uses viewport coordinates rather than Origin, so it covers the whole visible
        // area wherever the document is scrolled.
        Canvas.Brush.Color = FControl.Color();
        Canvas.Brush.Style = bsSolid;
        Canvas.FillRect(TRect(0, 0, viewport()->width(), viewport()->height()));
        const int Free = viewport()->height() - ContentSize().height();
        if (FControl.VCenter() && Free > 0) Origin.ry() += Free / 2;
        TKLViewerWidget::PaintContent(Canvas, Origin);
    }

private:
    const TKLViewer& FControl;
};
}  // namespace

KL_IMPLEMENT_CLASS(TKLViewer, TWinControl) {}

TKLViewer::TKLViewer(TComponent* AOwner)
    : TWinControl(AOwner, nullptr), FDocument(std::make_unique<TCustomKalamos>(nullptr)) {
    auto* View = new TKLCentringViewer(*this);
    SetWidget(View);
    View->View(&FDocument->GetKLData());
}

TKLViewer::~TKLViewer() {
    // Members are destroyed before the base class, so the view must drop the data before FDocument
    // goes.
    if (Widget()) View().View(nullptr);
}

// Dereferences the widget without a test, so callers that may run without one check Widget()
// first.
TKLViewerWidget& TKLViewer::View() const {
    return *static_cast<TKLViewerWidget*>(Widget());
}

void TKLViewer::DocumentChanged() {
    if (Widget()) View().View(&FDocument->GetKLData());
}

void TKLViewer::SetVCenter(bool Value) {
    FVCenter = Value;
    Repaint();
}

void TKLViewer::SetColor(TColor Value) {
    FColor = Value;
    Repaint();
}

int TKLViewer::PaintCount() const {
    return Widget() ? View().PaintCount() : 0;
}
