// KLReportCellSettings.h — what the report table cell dialog edits, without its window: which cell
// fills the dialog and which cells its result goes to, working copies of the table's colour scales and
// diagrams with the id bookkeeping of adding and deleting them, and the writing of the result into the
// table.
//
// Cells refer to scales and diagrams by id. Ids of existing items never change, an item added in the
// dialog never takes the id of one deleted in it (the deleted ids are the working copy's forbidden
// ids), and after Apply no cell of the table refers to an item deleted in the dialog.
#pragma once
#include <memory>

#include "KLReportMessageIds.h"
#include "KLReportTable.h"

// The kinds of diagram the dialog creates, in the order the kind chooser lists them.
enum TKLReportVisualizerID {
    klklBar,
    klklAreaSize,
    klklShapeRepeater,
    klklColoredShape,
    klklSignalStrength,
    klklPie,
    klklGauge
};
constexpr int KLReportVisualizerKindCount = klklGauge + 1;

struct TKLReportVisualizerKind {
    TClass (*Class)();  // the diagram class's StaticClass
    TQNMessageID Text;  // its name in the kind chooser
};
// The kind table: the class and the chooser's text of each kind, by TKLReportVisualizerID.
const TKLReportVisualizerKind& KLReportVisualizerKind(TKLReportVisualizerID Kind);

// The cells a cell dialog works on: the cell being edited and the selected ones, each at its main
// position (a position covered by a merged cell is never one of them).
class TKLReportCellTargets {
public:
    explicit TKLReportCellTargets(const TKLTableItemInfo& Table);
    bool Contains(int Row, int Col) const;
    // The cell whose values fill the dialog: the edited cell, else the leftmost selected cell of the
    // lowest row that holds a selected cell. Null when no cell is edited or selected.
    TKLReportTableCellData* FindTemplateCell(int& Row, int& Col) const;

private:
    const TKLTableItemInfo& FTable;
    int FEditRow = -1, FEditCol = -1;
    bool FSelected = false;
    int FTop = 0, FLeft = 0, FBottom = -1, FRight = -1;  // inclusive
};

// One list of the dialog: the working copy of the table's colour scales or diagrams, the entry chosen
// in its combo box (0 for none, I for item I - 1, so the combo box holds one entry more than the copy
// has items), and what the user did with it.
class TKLReportCellItemList {
public:
    explicit TKLReportCellItemList(std::unique_ptr<TKLReportCustomValueVisualizerCollection> WorkingCopy);

    TKLReportCustomValueVisualizerCollection& Items() const { return *FItems; }
    int EntryCount() const { return FItems->Count() + 1; }
    int Entry() const { return FEntry; }
    // The chosen item, null for the entry "none".
    TKLReportCustomValueVisualizerBase* ChosenItem() const;
    // The id to write into the target cells: the chosen item's (given one now when it has none), or -1.
    TKLValueVisualizerId ChosenId() const;
    // Edit and delete apply to a chosen item.
    bool CanEdit() const { return FEntry > 0; }

    // Copies the table's items with their ids and chooses the entry of the one CellId names; an id
    // that names no item chooses "none", which then counts as the user's choice.
    void Load(TKLReportCustomValueVisualizerCollection& TableItems, TKLValueVisualizerId CellId);
    // The user's choice of an entry (out of range: ignored).
    void Choose(int Entry);
    // After an item was appended to the working copy and its dialog closed: OK chooses it and marks the
    // list changed; cancel removes it again.
    void FinishAdd(bool Ok);
    // An item was edited and confirmed.
    void Edited() { FChanged = true; }
    // Deletes the chosen item: its id becomes forbidden for new items, and the entry above it (the
    // previous item, or "none") is chosen.
    void DeleteChosen();

    // The working copy differs from the table's collection.
    bool Changed() const { return FChanged; }
    // The chosen entry is the user's: it goes into every target cell.
    bool Chosen() const { return FChosen; }

private:
    std::unique_ptr<TKLReportCustomValueVisualizerCollection> FItems;
    int FEntry = 0;
    bool FChanged = false;
    bool FChosen = false;
};

// Everything the cell dialog edits. Each of the five cell settings is written into the target cells
// only when the user set it, so that opening the dialog on many cells and confirming a change of one
// setting keeps the others of every cell.
class TKLReportCellSettings {
public:
    TKLReportCellSettings();

    // Fills the settings from the table's template cell and copies its scales and diagrams. False,
    // changing nothing, when the table has no edited and no selected cell.
    bool Load(TKLReportTableItemInfo& Table);
    TKLReportTableCellData* TemplateCell() const { return FTemplateCell; }

    const UnicodeString& DataQuery() const { return FDataQuery; }
    const UnicodeString& Name() const { return FName; }
    TColor HighlightColor() const { return FHighlightColor; }
    void SetDataQuery(const UnicodeString& Value);
    void SetName(const UnicodeString& Value);
    void SetHighlightColor(TColor Value);

    TKLReportCellItemList& ColorScales() { return FColorScales; }
    TKLReportCellItemList& Diagrams() { return FDiagrams; }
    TKLReportColorChangers& ColorChangers() const;
    TKLReportValueVisualizers& Visualizers() const;

    // Appends a colour scale with its defaults to the working copy.
    TKLReportColorChangerItem& AddColorChanger();
    // Appends a diagram of Kind with its class's defaults, its margins the table's cell padding.
    TKLReportCustomValueVisualizer& AddVisualizer(TKLReportVisualizerID Kind, const TKLTableItemInfo& Table);

    // Writes the settings into Table (the one Load read): the changed lists as a whole, then the cells.
    // Targets get the settings the user set; every cell that refers to a deleted item is cleared of it.
    // In an editor the whole change is one undo step.
    void Apply(TKLReportTableItemInfo& Table);

private:
    enum TField { fDataQuery = 1, fName = 2, fHighlight = 4 };
    void ApplyToCell(TKLReportTableItemInfo& Table, TKLReportTableCellData& Cell, int Row, int Col,
                     bool Target, TKLValueVisualizerId DiagramId, TKLValueVisualizerId ScaleId);

    TKLReportTableCellData* FTemplateCell = nullptr;
    UnicodeString FDataQuery;
    UnicodeString FName;
    TColor FHighlightColor = clNone;
    unsigned FSet = 0;  // TField bits the user set
    TKLReportCellItemList FColorScales;
    TKLReportCellItemList FDiagrams;
};
