/*
 * Builds three dialog controls on plain Qt widgets: a bar that resizes a docked pane, a set of
 * exclusive tool buttons, and a grid whose cells a handler draws. Qt events reach each control
 * through WidgetEvent, which does the control's own work and then passes the event to the base
 * class. The splitter turns mouse travel into a new pane size and has the parent align its
 * children again. The button group leaves the choice to a QButtonGroup whose ids equal the item
 * indexes. The grid keeps the current cell itself, and clicks, arrow keys and code all change it
 * through SetCurrentCell.
 */
#include "vcl/KLExtCtrls.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "graphics/KLBitmap.h"
#include "vcl/KLQtText.h"

// ---- splitters ------------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TSplitter, TControl) {}

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner, new QWidget) {
    SetBounds(0, 0, 3, 100);
    SetAlign(alLeft);
    Widget()->setCursor(Qt::SplitHCursor);
}

// Keeps the last match before the splitter, so with two left panes created ahead of it the second
// is resized. Hidden panes are skipped, and a control created after the splitter is not
// considered.
TControl* TSplitter::ResizedControl() const {
    TWinControl* P = Parent();
    if (!P) return nullptr;
    // The pane docked on the same side just before the splitter, by creation order.
    TControl* Found = nullptr;
    for (int I = 0; I < P->ControlCount(); ++I) {
        TControl* C = P->Controls(I);
        if (C == this) break;
        if (C->Align() == Align() && C->Visible()) Found = C;
    }
    return Found;
}

// Delta is the whole distance since the press, applied to FStartSize and not to the present size,
// so clamped or refused steps leave no drift. A right pane that started at 200 becomes 180 after a
// move of 20 to the right.
void TSplitter::Drag(int Delta) {
    TControl* Pane = ResizedControl();
    if (!Pane || !Parent()) return;
    // Left and top panes grow as the splitter moves right or down; right and bottom ones shrink.
    bool Grows = Align() == alLeft || Align() == alTop;
    int NewSize = FStartSize + (Grows ? Delta : -Delta);
    int Room =
        (Vertical() ? Parent()->ClientWidth() : Parent()->ClientHeight()) - (Vertical() ? Width() : Height());
    // In a parent 400 wide with a 3 pixel bar, Room is 397 and the pane may have 30 to 367. The
    // inner max keeps the upper bound from falling below the lower one in a small parent, which
    // std::clamp does not allow.
    NewSize = std::clamp(NewSize, MinSize, std::max(MinSize, Room - MinSize));
    bool Accept = true;
    // Asked after the clamp, so a size the handler puts in NewSize is used as it stands.
    if (OnCanResize) OnCanResize(*this, NewSize, Accept);
    if (!Accept) return;
    if (Vertical())
        Pane->SetWidth(NewSize);
    else
        Pane->SetHeight(NewSize);
    // Moves the splitter and the other docked controls to fit the new pane size before OnMoved
    // sees them.
    Parent()->AlignControls();
    if (OnMoved) OnMoved(*this);
}

bool TSplitter::WidgetEvent(QEvent& Event) {
    auto Pos = [this](QEvent& E) {
        // Global coordinates are needed because the splitter moves under the mouse while dragging;
        // a local position would shift with it.
        QPointF G = static_cast<QMouseEvent&>(E).globalPosition();
        return static_cast<int>(std::lround(Vertical() ? G.x() : G.y()));
    };
    switch (Event.type()) {
        case QEvent::MouseButtonPress:
            if (TControl* Pane = ResizedControl()) {
                FDragging = true;
                FStartPos = Pos(Event);
                FStartSize = Vertical() ? Pane->Width() : Pane->Height();
            }
            break;
        case QEvent::MouseMove:
            if (FDragging && ResizeStyle == rsUpdate) Drag(Pos(Event) - FStartPos);
            break;
        case QEvent::MouseButtonRelease:
            // For rsPattern this is the one resize of the drag; for rsUpdate it settles the final
            // position.
            if (FDragging) Drag(Pos(Event) - FStartPos);
            FDragging = false;
            break;
        default:
            break;
    }
    // Align can change after the constructor has set the cursor, so the direction is checked again
    // here.
    if (Event.type() == QEvent::Resize || Event.type() == QEvent::Show)
        Widget()->setCursor(Vertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
    return TControl::WidgetEvent(Event);
}

// ---- radio groups ---------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLOfficeRadioGroup, TWinControl) {}

TKLOfficeRadioGroup::TKLOfficeRadioGroup(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {
    // The widget is the group's parent and also the context of the connection below, so both end
    // with the widget.
    FGroup = new QButtonGroup(Widget());
    FGroup->setExclusive(true);
    // idClicked is the user's click only.
    QObject::connect(FGroup, &QButtonGroup::idClicked, Widget(), [this] {
        if (!Destroying()) DoClick();
    });
    SetBounds(0, 0, 185, 105);
}

TKLOfficeRadioGroup::~TKLOfficeRadioGroup() = default;

// Replaces every button, which also drops the choice: a deleted button leaves its group, and the
// new ones start unchecked, so ItemIndex is -1 afterwards.
void TKLOfficeRadioGroup::SetItems(const std::vector<UnicodeString>& Captions) {
    for (QWidget* B : FButtons) delete B;
    FButtons.clear();
    for (const UnicodeString& Caption : Captions) {
        auto* B = new QToolButton(Widget());
        B->setCheckable(true);
        B->setText(KLToQString(KLStripAccelerator(Caption)));
        B->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        B->setAutoRaise(true);
        // A child added to a widget that is already visible stays hidden until it is shown.
        B->show();
        // The id is the index the button is about to get in FButtons; ItemIndex and SetItemIndex
        // rely on the two being equal.
        FGroup->addButton(B, static_cast<int>(FButtons.size()));
        FButtons.push_back(B);
    }
    Arrange();
}

QWidget* TKLOfficeRadioGroup::Button(int Index) const {
    return Index >= 0 && Index < ItemCount() ? FButtons[Index] : nullptr;
}

void TKLOfficeRadioGroup::SetItemGlyph(int Index, const TBitmap& Glyph) {
    if (auto* B = static_cast<QToolButton*>(Button(Index))) {
        B->setIcon(QIcon(QPixmap::fromImage(KLBitmapToQImage(Glyph))));
        B->setIconSize(QSize(Glyph.Width(), Glyph.Height()));
    }
}

void TKLOfficeRadioGroup::SetColumns(int Value) {
    // At least 1, because Arrange divides by it.
    FColumns = std::max(Value, 1);
    Arrange();
}

void TKLOfficeRadioGroup::SetButtonSize(int Width, int Height) {
    FButtonWidth = std::max(Width, 0);
    FButtonHeight = std::max(Height, 0);
    Arrange();
}

int TKLOfficeRadioGroup::ItemIndex() const {
    return FGroup->checkedId();
}

void TKLOfficeRadioGroup::SetItemIndex(int Value) {
    QSignalBlocker B(FGroup);
    if (QAbstractButton* Button = FGroup->button(Value)) return Button->setChecked(true);
    // None chosen: an exclusive group keeps one checked, so uncheck with exclusiveness off.
    FGroup->setExclusive(false);
    for (QAbstractButton* Each : FGroup->buttons()) Each->setChecked(false);
    FGroup->setExclusive(true);
}

// Fills row by row. Seven items in 3 columns need (7 + 2) / 3 = 3 rows, and item 4 lands in column
// 1 of row 1. A width or height of 0 takes an equal share of the client area, but at least 1
// pixel.
void TKLOfficeRadioGroup::Arrange() {
    if (FButtons.empty()) return;
    int Rows = (ItemCount() + FColumns - 1) / FColumns;
    int W = FButtonWidth > 0 ? FButtonWidth : std::max(1, ClientWidth() / FColumns);
    int H = FButtonHeight > 0 ? FButtonHeight : std::max(1, ClientHeight() / std::max(Rows, 1));
    for (int I = 0; I < ItemCount(); ++I)
        FButtons[I]->setGeometry((I % FColumns) * W, (I / FColumns) * H, W, H);
}

bool TKLOfficeRadioGroup::WidgetEvent(QEvent& Event) {
    if (Event.type() == QEvent::Resize) Arrange();
    return TWinControl::WidgetEvent(Event);
}

// ---- grids ----------------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TKLGrid, TCustomControl) {}

TKLGrid::TKLGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    Widget()->setFocusPolicy(Qt::StrongFocus);
    SetBounds(0, 0, FColCount * FColWidth, FRowCount * FRowHeight);
}

void TKLGrid::SetGridSize(int Cols, int Rows) {
    FColCount = std::max(Cols, 1);
    FRowCount = std::max(Rows, 1);
    // A current cell cut off by the new size moves to the nearest one left, without asking
    // OnSelectCell: (4, 4) becomes (2, 1) in a grid of 3 x 2.
    FCol = std::min(FCol, FColCount - 1);
    FRow = std::min(FRow, FRowCount - 1);
    Invalidate();
}

void TKLGrid::SetCellSize(int Width, int Height) {
    // MouseToCell divides by these sizes, so they must not be 0.
    FColWidth = std::max(Width, 1);
    FRowHeight = std::max(Height, 1);
    Invalidate();
}

TRect TKLGrid::CellRect(int ACol, int ARow) const {
    return Bounds(ACol * FColWidth, ARow * FRowHeight, FColWidth, FRowHeight);
}

bool TKLGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    // Integer division rounds towards zero, so without this test X = -5 would count as column 0.
    if (X < 0 || Y < 0) return false;
    ACol = X / FColWidth;
    ARow = Y / FRowHeight;
    return ACol < FColCount && ARow < FRowCount;
}

bool TKLGrid::SetCurrentCell(int ACol, int ARow) {
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return false;
    bool CanSelect = true;
    if (OnSelectCell) OnSelectCell(*this, ACol, ARow, CanSelect);
    if (!CanSelect) return false;
    FCol = ACol;
    FRow = ARow;
    Invalidate();
    return true;
}

void TKLGrid::Paint(TCanvas& Canvas) {
    if (!OnDrawCell) return;
    // The scale in percent: 144 pixels per inch gives 150, so an edge at 24 is drawn at 36. Edges
    // are scaled, not widths, so neighbouring cells still meet after rounding.
    const int Ratio100 = MulDiv(PixelsPerInch(), 100, 96);
    for (int R = 0; R < FRowCount; ++R)
        for (int C = 0; C < FColCount; ++C) {
            TRect Cell = CellRect(C, R);
            TRect Device(MulDiv(Cell.Left, Ratio100, 100), MulDiv(Cell.Top, Ratio100, 100),
                         MulDiv(Cell.Right, Ratio100, 100), MulDiv(Cell.Bottom, Ratio100, 100));
            TGridDrawState State = (C == FCol && R == FRow) ? gdSelected | (Focused() ? gdFocused : 0u) : 0u;
            OnDrawCell(*this, C, R, Canvas, Device, State);
        }
}

bool TKLGrid::WidgetEvent(QEvent& Event) {
    if (Event.type() == QEvent::MouseButtonRelease) {
        auto& M = static_cast<QMouseEvent&>(Event);
        int C = 0, R = 0;
        if (M.button() == Qt::LeftButton &&
            MouseToCell(static_cast<int>(M.position().x()), static_cast<int>(M.position().y()), C, R)) {
            SetCurrentCell(C, R);
            // Runs after the cell change, so OnClick reads the new Col and Row; it also fires when
            // OnSelectCell refused the cell.
            DoClick();
        }
    } else if (Event.type() == QEvent::KeyPress) {
        int Key = static_cast<QKeyEvent&>(Event).key();
        int DC = Key == Qt::Key_Left ? -1 : Key == Qt::Key_Right ? 1 : 0;
        int DR = Key == Qt::Key_Up ? -1 : Key == Qt::Key_Down ? 1 : 0;
        // A step past the edge is refused by SetCurrentCell, so the current cell neither wraps nor
        // leaves the grid.
        if (DC || DR) SetCurrentCell(FCol + DC, FRow + DR);
    }
    return TCustomControl::WidgetEvent(Event);
}
