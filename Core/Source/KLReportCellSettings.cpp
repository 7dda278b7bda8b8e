/*
 * Moves cell settings from a report table into working copies and back again. Load takes the
 * values of one template cell together with the table's colour scales and diagrams; the setters
 * and the two item lists then change only these copies and keep flags of what was touched. Apply
 * reads the flags, replaces changed collections in the table first and then visits its cells. Load
 * has to run before Apply, because the working copies and chosen entries it fills are what Apply
 * writes.
 */
#include "KLReportCellSettings.h"

#include <array>

#include "KLReportAreaSizeVisualizer.h"
#include "KLReportBarVisualizer.h"
#include "KLReportColoredShapeVisualizer.h"
#include "KLReportGaugeVisualizer.h"
#include "KLReportPieVisualizer.h"
#include "KLReportShapeRepeaterVisualizer.h"
#include "KLReportSignalStrengthVisualizer.h"
#include "kalamos/KLEdit.h"

namespace {
// The position in the array is the TKLReportVisualizerID, so the order must follow that enum. An
// entry too many does not compile, but a missing one would leave a null Class at the end.
constexpr std::array<TKLReportVisualizerKind, KLReportVisualizerKindCount> Kinds{{
    {&TKLReportBarVisualizer::StaticClass, qnm_cell_VisDataBars},
    {&TKLReportAreaSizeVisualizer::StaticClass, qnm_cell_VisAreaSize},
    {&TKLReportShapeRepeaterVisualizer::StaticClass, qnm_cell_VisRepeatedShapes},
    {&TKLReportColoredShapeVisualizer::StaticClass, qnm_cell_VisColoredShape},
    {&TKLReportSignalStrengthVisualizer::StaticClass, qnm_cell_VisSignalStrength},
    {&TKLReportPieVisualizer::StaticClass, qnm_cell_VisPie},
    {&TKLReportGaugeVisualizer::StaticClass, qnm_cell_VisGauge},
}};

// Makes the steps recorded while it lives one undo step of the table kind.
class TKLUndoGroup {
public:
    // A null editor makes the whole object do nothing, which Apply uses for a table that is not
    // inserted in a document.
    explicit TKLUndoGroup(TCustomKalamosEdit* Editor) : FEditor(Editor) {
        if (!FEditor) return;
        FEditor->BeginUndoGroup(klutModifyTable);
        FEditor->SetUndoGroupMode(true);
    }
    ~TKLUndoGroup() {
        if (FEditor) FEditor->SetUndoGroupMode(false);
    }
    // A copy would switch the group mode off a second time, possibly too early.
    TKLUndoGroup(const TKLUndoGroup&) = delete;
    TKLUndoGroup& operator=(const TKLUndoGroup&) = delete;

private:
    TCustomKalamosEdit* FEditor;
};
}  // namespace

const TKLReportVisualizerKind& KLReportVisualizerKind(TKLReportVisualizerID Kind) {
    // at() throws std::out_of_range for a value outside the enum instead of reading past the
    // table.
    return Kinds.at(static_cast<std::size_t>(Kind));
}

// ---- targets ----------------------------------------------------------------------------------------

TKLReportCellTargets::TKLReportCellTargets(const TKLTableItemInfo& Table) : FTable(Table) {
    // Without an edited cell both stay -1, which matches no position in Contains and sends
    // FindTemplateCell to the selection.
    if (!Table.GetEditedCell(FEditRow, FEditCol)) FEditRow = FEditCol = -1;
    int ColSpan = 0, RowSpan = 0;
    FSelected = Table.GetNormalizedSelectionBounds(false, FTop, FLeft, ColSpan, RowSpan);
    // The bounds are inclusive: top 2 with a span of 3 rows gives bottom 4.
    FBottom = FTop + RowSpan - 1;
    FRight = FLeft + ColSpan - 1;
}

// Only coordinates are compared, so a position without a cell of its own can lie inside; callers
// test the cell pointer before they ask.
bool TKLReportCellTargets::Contains(int Row, int Col) const {
    if (Row == FEditRow && Col == FEditCol) return true;
    return FSelected && Row >= FTop && Row <= FBottom && Col >= FLeft && Col <= FRight;
}

TKLReportTableCellData* TKLReportCellTargets::FindTemplateCell(int& Row, int& Col) const {
    Row = FEditRow;
    Col = FEditCol;
    // An edited cell settles the matter: if it is no report cell the result is null and the
    // selection is not searched.
    if (Row >= 0) return dynamic_cast<TKLReportTableCellData*>(FTable.GetCells(Row, Col));
    TKLReportTableCellData* Found = nullptr;
    for (int R = 0; R < FTable.GetRowCount(); ++R)
        for (int C = 0; C < FTable.GetColCount(); ++C) {
            auto* Cell = dynamic_cast<TKLReportTableCellData*>(FTable.GetCells(R, C));
            if (!Cell || !Contains(R, C)) continue;
            Found = Cell;
            Row = R;
            Col = C;
            break;  // the first of the row; a lower row replaces it
        }
    return Found;
}

// ---- one list ---------------------------------------------------------------------------------------

TKLReportCellItemList::TKLReportCellItemList(
    std::unique_ptr<TKLReportCustomValueVisualizerCollection> WorkingCopy)
    : FItems(std::move(WorkingCopy)) {}

TKLReportCustomValueVisualizerBase* TKLReportCellItemList::ChosenItem() const {
    return FEntry > 0 && FEntry <= FItems->Count() ? FItems->Items(FEntry - 1) : nullptr;
}

TKLValueVisualizerId TKLReportCellItemList::ChosenId() const {
    TKLReportCustomValueVisualizerBase* Item = ChosenItem();
    return Item ? Item->GetId() : -1;
}

void TKLReportCellItemList::Load(TKLReportCustomValueVisualizerCollection& TableItems,
                                 TKLValueVisualizerId CellId) {
    FItems->AssignWithId(TableItems);
    // FindById gives -1 for an unknown id, which becomes entry 0, "none"; index 2 becomes entry 3.
    FEntry = TableItems.FindById(CellId) + 1;
    FChanged = false;
    FChosen = FEntry == 0 && CellId >= 0;  // a dangling id is cleared from the targets
}

void TKLReportCellItemList::Choose(int Entry) {
    if (Entry < 0 || Entry >= EntryCount()) return;
    FEntry = Entry;
    // Choosing the entry that is already current counts too, so it is then written to every target
    // cell.
    FChosen = true;
}

void TKLReportCellItemList::FinishAdd(bool Ok) {
    if (FItems->Count() == 0) return;
    if (!Ok) {
        // The last item is taken to be the one just added, so nothing else may be appended before
        // this call. The chosen entry and the flags stay as they were.
        FItems->Delete(FItems->Count() - 1);
        return;
    }
    FChanged = true;
    Choose(FItems->Count());
}

void TKLReportCellItemList::DeleteChosen() {
    TKLReportCustomValueVisualizerBase* Item = ChosenItem();
    if (!Item) return;
    // The id has to be noted before Delete, after which Item must not be used.
    FItems->GetForbiddenIds().Add(Item->GetId());
    FItems->Delete(FEntry - 1);
    FChanged = true;
    // FEntry still names the deleted position: deleting entry 3 chooses 2, deleting entry 1
    // chooses "none". Choose also marks this as the user's choice.
    Choose(FEntry - 1);
}

// ---- the settings -----------------------------------------------------------------------------------

TKLReportCellSettings::TKLReportCellSettings()
    : FColorScales(std::make_unique<TKLReportColorChangers>(nullptr)),
      FDiagrams(std::make_unique<TKLReportValueVisualizers>(nullptr)) {}

TKLReportColorChangers& TKLReportCellSettings::ColorChangers() const {
    // The cast holds because the constructor put a TKLReportColorChangers into this list.
    return static_cast<TKLReportColorChangers&>(FColorScales.Items());
}

TKLReportValueVisualizers& TKLReportCellSettings::Visualizers() const {
    return static_cast<TKLReportValueVisualizers&>(FDiagrams.Items());
}

bool TKLReportCellSettings::Load(TKLReportTableItemInfo& Table) {
    int Row, Col;
    TKLReportTableCellData* Cell = TKLReportCellTargets(Table).FindTemplateCell(Row, Col);
    if (!Cell) return false;
    FTemplateCell = Cell;
    FDataQuery = Cell->GetDataQuery();
    FName = Cell->GetName();
    FHighlightColor = Cell->GetHighlightColor();
    // Loading again forgets which settings had been set before.
    FSet = 0;
    FColorScales.Load(Table.BackgroundColorChangers(), Cell->GetColorChangerId());
    FDiagrams.Load(Table.BackgroundVisualizers(), Cell->GetVisualizerId());
    return true;
}

void TKLReportCellSettings::SetDataQuery(const UnicodeString& Value) {
    FDataQuery = Value;
    // The bit is set even if the value equals the loaded one, since the other target cells may
    // hold different values.
    FSet |= fDataQuery;
}

void TKLReportCellSettings::SetName(const UnicodeString& Value) {
    FName = Value;
    FSet |= fName;
}

void TKLReportCellSettings::SetHighlightColor(TColor Value) {
    FHighlightColor = Value;
    FSet |= fHighlight;
}

// The new item is neither chosen nor counted as a change until FinishAdd(true); FinishAdd(false)
// removes it.
TKLReportColorChangerItem& TKLReportCellSettings::AddColorChanger() {
    return *ColorChangers().Add();
}

TKLReportCustomValueVisualizer& TKLReportCellSettings::AddVisualizer(TKLReportVisualizerID Kind,
                                                                     const TKLTableItemInfo& Table) {
    auto* Item =
        static_cast<TKLReportCustomValueVisualizer*>(Visualizers().Add(KLReportVisualizerKind(Kind).Class()));
    Item->HMargin = Table.CellPadding;
    Item->VMargin = Table.CellPadding;
    return *Item;
}

void TKLReportCellSettings::Apply(TKLReportTableItemInfo& Table) {
    // Both ids are fetched before the collections go to the table: ChosenId may give an item its
    // id only now, and the table's items must carry it too.
    const TKLValueVisualizerId DiagramId = FDiagrams.ChosenId();
    const TKLValueVisualizerId ScaleId = FColorScales.ChosenId();
    TKLUndoGroup Group(Table.IsInserted() ? Table.GetEditor() : nullptr);
    if (FDiagrams.Changed()) Table.SetBackgroundVisualizers(Visualizers());
    if (FColorScales.Changed()) Table.SetBackgroundColorChangers(ColorChangers());
    const TKLReportCellTargets Targets(Table);
    // All cells are visited, not just the targets, because any cell may refer to a deleted item.
    for (int R = 0; R < Table.GetRowCount(); ++R)
        for (int C = 0; C < Table.GetColCount(); ++C)
            if (TKLReportTableCellData* Cell = Table.GetReportCells(R, C))
                ApplyToCell(Table, *Cell, R, C, Targets.Contains(R, C), DiagramId, ScaleId);
}

void TKLReportCellSettings::ApplyToCell(TKLReportTableItemInfo& Table, TKLReportTableCellData& Cell, int Row,
                                        int Col, bool Target, TKLValueVisualizerId DiagramId,
                                        TKLValueVisualizerId ScaleId) {
    if (Target) {
        if (FSet & fDataQuery) Table.SetCellDataQuery(FDataQuery, Row, Col);
        if (FSet & fName) Table.SetCellName(FName, Row, Col);
        if (FSet & fHighlight) Table.SetCellHighlightColor(FHighlightColor, Row, Col);
    }
    if (Target && FDiagrams.Chosen())
        Table.SetCellVisualizer(DiagramId, Row, Col);
    else if (Visualizers().IsForbiddenId(Cell.GetVisualizerId()))
        Table.SetCellVisualizer(-1, Row, Col);
    if (Target && FColorScales.Chosen())
        Table.SetCellColorChanger(ScaleId, Row, Col);
    else if (ColorChangers().IsForbiddenId(Cell.GetColorChangerId()))
        Table.SetCellColorChanger(-1, Row, Col);
}
