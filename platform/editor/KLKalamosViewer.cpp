/*
 * Shows a document that the control owns through a viewer widget that only borrows its data.
 * Format hands the data to the viewer again, while the setters just invalidate, so they repaint
 * the present layout. Painting reads the colour and the centring back from the control on each
 * pass.
 */
#include "KLKalamosViewer.h"

#include <cairo.h>

#include "KLViewerWidget.h"
#include "graphics/KLCanvas.h"

namespace {
// The viewer with the control's background and vertical centring.
class TKLControlViewer : public TKLViewerWidget {
public:
    // The control is still under construction when this runs, so the reference is only stored
    // here, not read.
    explicit TKLControlViewer(const TKalamos& Owner) : FOwner(Owner) {}

protected:
    void PaintContent(TCanvas& Canvas, QPoint Origin) override {
        if (FOwner.BackgroundColor() != clNone) {
            const TColor C = ColorToRGB(FOwner.BackgroundColor());
            cairo_t* Cr = Canvas.Handle();
            cairo_save(Cr);
            cairo_set_source_rgb(Cr, GetRValue(C) / 255.0, GetGValue(C) / 255.0, GetBValue(C) / 255.0);
            cairo_paint(Cr);
            cairo_restore(Cr);
        }
        // A view 200 high with content 120 high leaves 80 spare and moves the text down by 40;
        // taller content keeps its origin.
        const int Spare = viewport()->height() - ContentSize().height();
        if (FOwner.VCenter() && Spare > 0) Origin.ry() += Spare / 2;
        TKLViewerWidget::PaintContent(Canvas, Origin);
    }

private:
    const TKalamos& FOwner;
};
}  // namespace

KL_IMPLEMENT_CLASS(TKalamos, TWinControl) {}

TKalamos::TKalamos(TComponent* AOwner)
    : TWinControl(AOwner, new TKLControlViewer(*this)), FDocument(std::make_unique<TCustomKalamos>(nullptr)) {
    Viewer()->View(&FDocument->GetKLData());
}

TKalamos::~TKalamos() {
    // FDocument is destroyed before the base class part, so the viewer lets go of the data while
    // it still exists.
    if (TKLViewerWidget* V = Viewer()) V->View(nullptr);
}

TKLViewerWidget* TKalamos::Viewer() const {
    return static_cast<TKLViewerWidget*>(Widget());
}

void TKalamos::Format() {
    if (TKLViewerWidget* V = Viewer()) {
        V->View(&FDocument->GetKLData());
        V->viewport()->update();
    }
}

void TKalamos::SetBackgroundColor(TColor Value) {
    FBackgroundColor = Value;
    Invalidate();
}

void TKalamos::SetVCenter(bool Value) {
    FVCenter = Value;
    Invalidate();
}

int TKalamos::PaintCount() const {
    return Viewer() ? Viewer()->PaintCount() : 0;
}
