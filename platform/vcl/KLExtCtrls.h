// KLExtCtrls.h — the further controls of the dialogs: splitters between docked panes, radio groups
// of square buttons, and drawn grids of cells.
//
// Event rules (see KLStdCtrls.h for the table's other rows):
//   control              event          on a change in code       on a user's action
//   TSplitter            OnCanResize,   no                        yes (dragging)
//                        OnMoved
//   TKLOfficeRadioGroup  OnClick        no (ItemIndex)            yes (a button)
//   TKLGrid              OnSelectCell   yes (SetCurrentCell)      yes (click, arrow keys)
//   TKLGrid              OnClick        no                        yes (click)
#pragma once
#include <vector>

#include "vcl/KLControls.h"

class QButtonGroup;
class TBitmap;

// Whether the panes follow a splitter while it is dragged (rsUpdate) or once it is let go (rsPattern).
enum TResizeStyle { rsPattern, rsUpdate };

// A bar between two docked panes: dragging it resizes the pane docked just before it on its side.
class TSplitter : public TControl {
    KL_DECLARE_CLASS(TSplitter, TControl)
public:
    explicit TSplitter(TComponent* AOwner);
    // The smallest size of either pane (the resized one and the rest of the parent's area).
    int MinSize = 30;
    TResizeStyle ResizeStyle = rsUpdate;
    // Asked before each new size while dragging; Accept false (or a changed NewSize) decides.
    std::function<void(TObject& Sender, int& NewSize, bool& Accept)> OnCanResize;
    TNotifyEvent OnMoved;
    // The pane the splitter resizes (nullptr when none is docked before it).
    TControl* ResizedControl() const;

protected:
    bool WidgetEvent(QEvent& Event) override;

private:
    bool Vertical() const { return Align() == alLeft || Align() == alRight; }
    void Drag(int Delta);
    bool FDragging = false;
    int FStartPos = 0;
    int FStartSize = 0;
};

// A group of square buttons of which one is chosen, in Columns columns; a button shows its caption,
// its glyph, or both.
class TKLOfficeRadioGroup : public TWinControl {
    KL_DECLARE_CLASS(TKLOfficeRadioGroup, TWinControl)
public:
    explicit TKLOfficeRadioGroup(TComponent* AOwner);
    ~TKLOfficeRadioGroup() override;

    void SetItems(const std::vector<UnicodeString>& Captions);
    int ItemCount() const { return static_cast<int>(FButtons.size()); }
    void SetItemGlyph(int Index, const TBitmap& Glyph);
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    // The size of a button; 0 shares the group's width among the columns.
    void SetButtonSize(int Width, int Height);
    int ItemIndex() const;
    void SetItemIndex(int Value);      // silent; -1 chooses none
    QWidget* Button(int Index) const;  // nullptr out of range

protected:
    bool WidgetEvent(QEvent& Event) override;

private:
    void Arrange();
    QButtonGroup* FGroup;
    std::vector<QWidget*> FButtons;  // owned by the widget
    int FColumns = 1;
    int FButtonWidth = 0;
    int FButtonHeight = 0;
};

enum TGridDrawStateItem : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

// A grid of ColCount x RowCount cells of one size that OnDrawCell paints; one cell is current.
class TKLGrid : public TCustomControl {
    KL_DECLARE_CLASS(TKLGrid, TCustomControl)
public:
    explicit TKLGrid(TComponent* AOwner);

    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    void SetGridSize(int Cols, int Rows);
    int DefaultColWidth() const { return FColWidth; }
    int DefaultRowHeight() const { return FRowHeight; }
    void SetCellSize(int Width, int Height);
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    // Moves the current cell there when OnSelectCell allows it (out-of-grid cells are refused).
    bool SetCurrentCell(int ACol, int ARow);
    // The cell at a point of the control; false outside the cells.
    bool MouseToCell(int X, int Y, int& ACol, int& ARow) const;
    TRect CellRect(int ACol, int ARow) const;

    std::function<void(TObject& Sender, int ACol, int ARow, TCanvas& Canvas, const TRect& Rect,
                       TGridDrawState State)>
        OnDrawCell;
    std::function<void(TObject& Sender, int ACol, int ARow, bool& CanSelect)> OnSelectCell;

protected:
    void Paint(TCanvas& Canvas) override;
    bool WidgetEvent(QEvent& Event) override;

private:
    int FColCount = 5;
    int FRowCount = 5;
    int FColWidth = 24;
    int FRowHeight = 24;
    int FCol = 0;
    int FRow = 0;
};
