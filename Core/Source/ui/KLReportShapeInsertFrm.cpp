// KLReportShapeInsertFrm.cpp — the shape palette window.
#include "KLReportShapeInsertFrm.h"

#include <QDialog>

#include "KLReportShapeItem.h"
#include "kalamos/KLStyle.h"
#include "kalamosactions/ui/KLAMessageBox.h"
#include "vcl/KLSystemServices.h"

namespace {
constexpr int CellSize96 = 43;  // a cell's side at 100 % zoom, in 96-dpi pixels
}

KL_IMPLEMENT_CLASS(TfrmKLShapeInsert, TForm) {}

// With poDesigned the window opens where the Popup methods place it with SetBounds before Show.
TfrmKLShapeInsert::TfrmKLShapeInsert(TComponent* AOwner) : TForm(AOwner) {
    Position = poDesigned;
    SetBorderStyle(bsNone);
}

TfrmKLShapeInsert::~TfrmKLShapeInsert() {
    // The handler is taken out of OnDestroy before it is called, so it cannot run a second time
    // during the rest of the destruction.
    if (TNotifyEvent Handler = std::exchange(OnDestroy, nullptr)) Handler(*this);
}

void TfrmKLShapeInsert::CreateControls() {
    grid = new TKLGrid(this);
    grid->SetParent(this);
    grid->SetGridSize(KLShapePaletteColCount, KLShapePaletteRowCount);
    grid->SetCellSize(CellSize96, CellSize96);
    grid->Widget()->setMouseTracking(true);  // the highlight follows the pointer without a press
    grid->OnDrawCell = [this](TObject&, int C, int R, TCanvas& Canvas, const TRect& Rect, TGridDrawState S) {
        gridDrawCell(C, R, Canvas, Rect, S);
    };
    grid->OnKeyDown = [this](TObject&, unsigned short& Key, TShiftState) { gridKeyDown(Key); };
    // The press is only recorded; the choice falls on release, in gridMouseUp.
    grid->OnMouseDown = [this](TObject&, TMouseButton Button, TShiftState, int, int) {
        if (Button == mbLeft) FState.LeftButtonPressed();
    };
    grid->OnMouseUp = [this](TObject&, TMouseButton Button, TShiftState, int X, int Y) {
        gridMouseUp(Button, X, Y);
    };
    grid->OnMouseMove = [this](TObject&, TShiftState, int X, int Y) { gridMouseMove(X, Y); };
    OnActivate = [this](TObject&) { FormActivate(); };
    OnDeactivate = [this](TObject&) { FormDeactivate(); };
    // Closing must free the form, not just hide it: the destructor is what reports the outcome
    // through OnDestroy.
    OnClose = [](TObject&, TCloseAction& Action) { Action = caFree; };
    SetActiveControl(grid);
}

// Gives the grid and window a valid size at 100 % until Init supplies the real zoom.
void TfrmKLShapeInsert::FormCreate() {
    FZoomPercent = 100;
    SetCaption(UnicodeString());
    DoAfterMonitorDpiChanged_();
    TForm::FormCreate();
}

void TfrmKLShapeInsert::Init(TKLShapeItemInfo* AItem, const TKLStyle* Style, int ZoomPercent) {
    Item = AItem;
    FKLStyle = Style;
    if (Item) {
        const TKLReportShapeProperties& P = Item->ShapeProperties();
        // Copied now because painting overwrites the item's geometry cell by cell; later the
        // original values could no longer be read from it.
        FKept = {P.PointCount(), P.MiddlePercent(), P.StartAngle()};
        Item->BackgroundColor = clNone;
        Item->Spacing = 0;
        Item->BorderWidth = 0;
        Item->HSpacing = 0;
        Item->VSpacing = 0;
    }
    // A zoom of zero or less would leave cells without a size, so it counts as 100 %.
    FZoomPercent = ZoomPercent > 0 ? ZoomPercent : 100;
    DoAfterMonitorDpiChanged_();
}

void TfrmKLShapeInsert::DoAfterMonitorDpiChanged_() {
    // Geometry is in logical pixels: the window system scales them to the monitor's resolution.
    const int Side = MulDiv(CellSize96, FZoomPercent, 100);
    grid->SetCellSize(Side, Side);
    grid->SetBounds(0, 0, Side * grid->ColCount(), Side * grid->RowCount());
    SetClientWidth(grid->Width());
    SetClientHeight(grid->Height());
}

void TfrmKLShapeInsert::Detach() {
    // Cleared before closing, so that a repaint on the way out finds no item and draws empty
    // cells. The closing then counts as a cancel.
    Item = nullptr;
    Act(FState.Escape());
}

// ---- showing --------------------------------------------------------------------------------------

void TfrmKLShapeInsert::PopupAt(const TRect& R) {
    TPoint P = KLAFitToMonitorEx(R, Width(), Height());
    SetBounds(P.X, P.Y, Width(), Height());
    Show();
}

void TfrmKLShapeInsert::PopupAtControl(TControl& Control) {
    // An ordinary window would open behind a stay-on-top form, so the palette takes over that
    // state.
    if (TForm* Form = Control.ParentForm(); Form && Form != this && Form->StayOnTop) {
        StayOnTop = true;
        SetBorderStyle(bsNone);  // applies the window flags
    }
    TRect B = Control.BoundsRect();
    // The bounds of a child control are relative to its parent and need converting; without a
    // parent they are used as they stand.
    if (TWinControl* Parent = Control.Parent()) {
        TPoint TopLeft = Parent->ClientToScreen(TPoint(B.Left, B.Top));
        TPoint BottomRight = Parent->ClientToScreen(TPoint(B.Right, B.Bottom));
        B = TRect(TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y);
    }
    PopupAt(B);
}

void TfrmKLShapeInsert::PopupAtMouse() {
    TPoint P = KLMouseCursorPos();
    // One pixel away from the pointer, so that the palette does not open with a cell already under
    // it, unless it has to be pushed back.
    P = TPoint(P.X + 1, P.Y + 1);
    // Pushed back inside the monitor under the pointer (not only the first one).
    TRect Area = KLScreenWorkArea(TRect(P.X, P.Y, P.X + 1, P.Y + 1));
    // With a work area ending at 1920 and a width of 430, a start at 1800 moves to 1490. The
    // maximum keeps the left edge visible when the window is wider than the area.
    if (P.X + Width() > Area.Right) P.X = std::max<int>(Area.Right - Width(), Area.Left);
    if (P.Y + Height() > Area.Bottom) P.Y = std::max<int>(Area.Bottom - Height(), Area.Top);
    SetBounds(P.X, P.Y, Width(), Height());
    Show();
}

// ---- the outcome ----------------------------------------------------------------------------------

bool TfrmKLShapeInsert::PrepareItem() {
    // The geometry is written again here because the item still holds that of whichever cell was
    // painted last.
    const int Index = FState.SelectedIndex();
    if (Index < 0 || Index >= KLShapePaletteCellCount) return false;
    FillItem(Index);
    return true;
}

void TfrmKLShapeInsert::FillItem(int Index) {
    if (Item) KLFillShapePaletteCell(Index, FKept, Item->ShapeProperties());
}

int TfrmKLShapeInsert::CurrentIndex() const {
    // Cells are numbered row by row: row 2, column 3 of ten columns is 23.
    return grid->Row() * grid->ColCount() + grid->Col();
}

// Carries out what the palette state decided. The handlers call it as their last step, since
// paClose leads to the form being freed.
void TfrmKLShapeInsert::Act(TKLShapePaletteState::TAction Action) {
    switch (Action) {
        case TKLShapePaletteState::paClose:
            Close();
            break;
        case TKLShapePaletteState::paBeep:
            MessageBeep(0);
            break;
        case TKLShapePaletteState::paRefocus:
            if (Showing() && Dialog()) Dialog()->activateWindow();
            break;
        case TKLShapePaletteState::paNone:
            break;
    }
}

void TfrmKLShapeInsert::FormActivate() {
    FState.Activated(GetTickCount64(), KLIsLeftButtonDown());
}

void TfrmKLShapeInsert::FormDeactivate() {
    // Closing the window deactivates it too; that must not be judged as a new cancel after a
    // choice.
    if (FState.Decided()) return;  // closing already
    Act(FState.Deactivated(GetTickCount64(), GetDoubleClickTime()));
}

void TfrmKLShapeInsert::gridKeyDown(unsigned short& Key) {
    if (Key == VK_RETURN) {
        // Zeroing the key marks it as handled, so that nothing further acts on it.
        Key = 0;
        Act(FState.Enter(CurrentIndex()));
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        Act(FState.Escape());
    }
}

void TfrmKLShapeInsert::gridMouseUp(TMouseButton Button, int X, int Y) {
    if (Button != mbLeft || FState.Decided()) return;
    int C = 0, R = 0;
    // The grid has made the cell under the pointer current before this handler runs.
    int Index = grid->MouseToCell(X, Y, C, R) ? R * grid->ColCount() + C : -1;
    // A release outside the cells is passed on as -1, and the palette state decides what follows.
    Act(FState.LeftButtonReleased(Index));
}

void TfrmKLShapeInsert::gridMouseMove(int X, int Y) {
    int C = 0, R = 0;
    // Outside the cells, or over one without a shape, the highlight stays where it was.
    if (!grid->MouseToCell(X, Y, C, R) || R * grid->ColCount() + C >= KLShapePaletteCellCount) return;
    if (C != grid->Col() || R != grid->Row()) grid->SetCurrentCell(C, R);
}

// ---- drawing --------------------------------------------------------------------------------------

void TfrmKLShapeInsert::gridDrawCell(int ACol, int ARow, TCanvas& Canvas, TRect Rect, TGridDrawState State) {
    Canvas.Pen.Color = clBtnShadow;
    Canvas.Pen.Width = 1;
    Canvas.Pen.Style = psSolid;
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = (State & gdSelected) ? clHighlight : clWindow;
    // The outer frame, on the edge cells.
    if (ACol == 0) {
        Canvas.MoveTo(Rect.Left, Rect.Top);
        Canvas.LineTo(Rect.Left, Rect.Bottom + 1);
        ++Rect.Left;
    }
    if (ACol == grid->ColCount() - 1) {
        Canvas.MoveTo(Rect.Right - 1, Rect.Top);
        Canvas.LineTo(Rect.Right - 1, Rect.Bottom + 1);
        --Rect.Right;
    }
    if (ARow == 0) {
        Canvas.MoveTo(Rect.Left, Rect.Top);
        Canvas.LineTo(Rect.Right + 1, Rect.Top);
        ++Rect.Top;
    }
    if (ARow == grid->RowCount() - 1) {
        Canvas.MoveTo(Rect.Left, Rect.Bottom - 1);
        Canvas.LineTo(Rect.Right + 1, Rect.Bottom - 1);
        --Rect.Bottom;
    }
    Rect = TRect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
    Canvas.Rectangle(Rect);
    const int Index = ARow * grid->ColCount() + ACol;
    // Cells past the last shape, and all cells before Init or after Detach, keep only their frame.
    if (Index >= KLShapePaletteCellCount || !Item || !FKLStyle) return;
    // All cells share one item, so its geometry has to be set immediately before each painting.
    FillItem(Index);
    // For an inner cell 43 pixels wide, the frame inset leaves 41 and this gap leaves 33 for the
    // shape.
    Rect = TRect(Rect.Left + 4, Rect.Top + 4, Rect.Right - 4, Rect.Bottom - 4);
    const int Ppi = grid->PixelsPerInch();
    const int Spacing = FKLStyle->GetAsPixels(Item->Spacing, Ppi);
    Item->DoPaint(Rect, Canvas, nullptr, nullptr, 0, klcmColor, false, Spacing, Spacing,
                  FKLStyle->GetAsPixels(Item->LineWidth, Ppi), FKLStyle, grid, true);
}
