// KLReportShapeInsertFrm.h — TfrmKLShapeInsert, the drop-down palette of the insert-shape action: a
// borderless window of 10 x 8 cells, each painting the shape about to be inserted with that cell's
// geometry, so the palette shows the colours, line and gradient that will be inserted.
//
// A click or Enter chooses the highlighted cell; Escape, or activating another window, cancels. The
// palette frees itself when it closes; its owner learns the outcome in OnDestroy, from Cancelled and
// PrepareItem. The cells and the outcome rules are KLReportShapePalette's.
#pragma once
#include "KLReportShapePalette.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLForms.h"

class TKLShapeItemInfo;
class TKLStyle;

class TfrmKLShapeInsert : public TForm {
    KL_DECLARE_CLASS(TfrmKLShapeInsert, TForm)
public:
    explicit TfrmKLShapeInsert(TComponent* AOwner);
    // Runs OnDestroy while the palette is whole, so that the handler can still ask for the outcome.
    ~TfrmKLShapeInsert() override;

    TKLGrid* grid = nullptr;

    void CreateControls() override;
    void FormCreate() override;

    // Binds the palette to the prototype Item (referenced, not owned) of a document of Style: keeps
    // its geometry for the cells that keep it, clears its background, padding, border and outer
    // spacings for drawing (the inserter restores them), and sizes the cells by ZoomPercent.
    void Init(TKLShapeItemInfo* Item, const TKLStyle* Style, int ZoomPercent);
    // Shows the palette next to the screen rectangle R, inside its monitor.
    void PopupAt(const TRect& R);
    // Shows it next to Control (stay-on-top when Control's form is).
    void PopupAtControl(TControl& Control);
    // Shows it at the mouse pointer, pushed back inside the pointer's monitor.
    void PopupAtMouse();
    // After closing: writes the chosen cell's geometry into Item; false when no cell was chosen.
    bool PrepareItem();
    // Writes cell Index's geometry into Item.
    void FillItem(int Index);
    int GetScreenPixelsPerInch() const { return PixelsPerInch(); }
    // Sizes the cells (43 x 43 at 100 %) and the window to the grid.
    void DoAfterMonitorDpiChanged_();
    // Stops drawing with Item and closes: its inserter goes away while the palette is open.
    void Detach();

    TKLShapeItemInfo* Item = nullptr;
    bool Cancelled() const { return FState.Cancelled(); }
    int SelectedIndex() const { return FState.SelectedIndex(); }
    int ZoomPercent() const { return FZoomPercent; }

    // The window's handlers, public so that the rules can be driven as the window system does.
    void FormActivate();
    void FormDeactivate();
    void gridKeyDown(unsigned short& Key);
    void gridMouseUp(TMouseButton Button, int X, int Y);
    void gridMouseMove(int X, int Y);

private:
    TKLShapePaletteState FState;
    TKLShapeGeometry FKept;
    const TKLStyle* FKLStyle = nullptr;
    int FZoomPercent = 100;

    // The index of the grid's current cell.
    int CurrentIndex() const;
    void Act(TKLShapePaletteState::TAction Action);
    void gridDrawCell(int ACol, int ARow, TCanvas& Canvas, TRect Rect, TGridDrawState State);
};
