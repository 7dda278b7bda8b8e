// KLReportTable.h — report tables: row-generation rules and nested rules, cross-tab settings, the
// report cell, and the report table item (item style -61) with its storage and undoable changes.
//
// Rules and cross-tab settings hold settings only and check them against the table they belong to;
// cells refer to the table's visualizers and colour scales by id, never by pointer.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "KLReportColorChanger.h"
#include "KLReportDocObject.h"
#include "KLReportValueVisualizer.h"
#include "kalamos/KLTable.h"
#include "kalamos/KLUndo.h"
#include "rtl/KLSharedRecord.h"
#include "rtl/KLStringList.h"

class TKLReportTableItemInfo;
class TKLRowGenerationNestedRules;
class TCustomKalamos;
class TCustomKalamosEdit;

// Style number of the report table item.
constexpr int klsnReportTable = -61;

enum TKLColGenerationType {
    klcgtAutoSeparate,
    klcgtAutoGroup,
    klcgtDataQuerySeparate,
    klcgtDataQueryCascade,
    klcgtRange
};
enum TKLReportSortType {
    klrstNoSort,
    klrstAscending,
    klrstDescending,
    klrstCaptionsAscending,
    klrstCaptionsDescending
};

// ================================================================================= rules

// A band of template rows repeated once per record of a data query.
class TKLRowGenerationCustomRule : public TCollectionItem {
    KL_DECLARE_CLASS(TKLRowGenerationCustomRule, TCollectionItem)
public:
    explicit TKLRowGenerationCustomRule(TCollection* Collection);
    // Clears the table's selected rule when it is this rule or one nested in it.
    ~TKLRowGenerationCustomRule() override;

    // The band's colour in the template highlight.
    static constexpr TColor DefaultHighlightColor = 0xB18419;
    TColor HighlightColor = DefaultHighlightColor;
    // First template row: absolute for a top-level rule; relative to the parent's first row when nested.
    int FirstRow = 0;
    int RowCount = 1;
    UnicodeString DataQuery;
    UnicodeString Name;

    TKLRowGenerationNestedRules& SubRules() const { return *FSubRules; }
    // Copies Value into the own nested rules.
    void SetSubRules(const TKLRowGenerationNestedRules& Value);

    // The table the rule belongs to, or null.
    virtual TKLReportTableItemInfo* GetTable() const = 0;
    virtual bool IsValid() const = 0;
    virtual bool IsValidPosition() const = 0;
    // The parent rule of a nested rule; null for a top-level rule.
    virtual TKLRowGenerationCustomRule* GetParentRule() const = 0;
    // The band's absolute first row and the columns left out at each side of the table.
    virtual void GetPositionInTable(int& Row, int& SkipLeft, int& SkipRight) const = 0;

    // Whether the row intervals [FirstRow, FirstRow + RowCount) of the two rules intersect (as stored:
    // meaningful between siblings).
    bool Overlaps(const TKLRowGenerationCustomRule& Other) const;
    // Whether the rule overlaps another rule of its own collection.
    bool OverlapSiblings() const;
    // Every direct sub rule is valid and none overlaps an earlier one.
    bool AreSubRulesValid() const;

    // Copies the base settings and deep copies of the sub rules; any other source is an error.
    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;

    // The table found through the collections, without virtual calls (usable while destroying).
    TKLReportTableItemInfo* FindTable() const;

private:
    std::unique_ptr<TKLRowGenerationNestedRules> FSubRules;
};

// A top-level rule: rows repeated per record, optionally copies of a column block side by side, the
// key fields of cross-tab rows and four scripts.
class TKLRowGenerationRule : public TKLRowGenerationCustomRule {
    KL_DECLARE_CLASS(TKLRowGenerationRule, TKLRowGenerationCustomRule)
public:
    explicit TKLRowGenerationRule(TCollection* Collection);

    UnicodeString KeyFieldNames;  // ";"-separated
    bool CaseSensitive = false;
    bool AllowSummaryCols = true;
    bool AllowSummaryRows = true;
    int CopyFirstCol = 0;
    int CopyColCount = 0;  // 0: no column copies
    int CopySpacingColCount = 0;
    int CopyMaxCount = 0;    // 0 or less: as many as fit
    bool Essential = false;  // no record removes the whole table

    TStrings* GetScript(TKLReportScript Index) { return FScripts.GetScript(Index); }
    TStrings* GetScriptNoCreate(TKLReportScript Index) const { return FScripts.GetScriptNoCreate(Index); }
    void SetScript(TKLReportScript Index, const TStrings* Value) { FScripts.SetScript(Index, Value); }
    const TKLReportScripts& Scripts() const { return FScripts; }

    // Number of side-by-side copies; 0 when there is no copying (fewer than two copies fit).
    int GetCopyCount() const;
    // Whether the column-copy settings fit the table.
    bool IsValidColCopy() const;

    TKLReportTableItemInfo* GetTable() const override;
    bool IsValid() const override;
    bool IsValidPosition() const override;
    TKLRowGenerationCustomRule* GetParentRule() const override { return nullptr; }
    void GetPositionInTable(int& Row, int& SkipLeft, int& SkipRight) const override;

    void Assign(const TPersistent& Source) override;

private:
    TKLReportScripts FScripts;
};

// A rule nested in another: repeats a band inside its parent's rows, narrowed at each side.
class TKLRowGenerationNestedRule : public TKLRowGenerationCustomRule {
    KL_DECLARE_CLASS(TKLRowGenerationNestedRule, TKLRowGenerationCustomRule)
public:
    using TKLRowGenerationCustomRule::TKLRowGenerationCustomRule;

    int SkipLeftColCount = 0;   // from the parent's left edge
    int SkipRightColCount = 0;  // from the parent's right edge
    bool MergeWithPrevious = false;

    TKLReportTableItemInfo* GetTable() const override { return FindTable(); }
    bool IsValid() const override;
    bool IsValidPosition() const override;
    TKLRowGenerationCustomRule* GetParentRule() const override;
    void GetPositionInTable(int& Row, int& SkipLeft, int& SkipRight) const override;

    void Assign(const TPersistent& Source) override;
};

// The top-level rules of a table; Table is null for a free-standing copy.
class TKLRowGenerationRules : public TOwnedCollection {
    KL_DECLARE_CLASS(TKLRowGenerationRules, TOwnedCollection)
public:
    explicit TKLRowGenerationRules(TKLReportTableItemInfo* Table);
    ~TKLRowGenerationRules() override;

    TKLReportTableItemInfo* Table() const { return FTable; }
    TKLRowGenerationRule* Add();
    TKLRowGenerationRule* GetItem(int Index) const;
    void SetItem(int Index, const TKLRowGenerationRule& Rule);
    // The smallest FirstRow of the rules; the table's row count (0 without a table) when there are none.
    int GetFirstRow() const;

protected:
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
    TKLReportTableItemInfo* FTable;
};

// The nested rules of a rule (the owner).
class TKLRowGenerationNestedRules : public TOwnedCollection {
    KL_DECLARE_CLASS(TKLRowGenerationNestedRules, TOwnedCollection)
public:
    explicit TKLRowGenerationNestedRules(TKLRowGenerationCustomRule* Rule);
    ~TKLRowGenerationNestedRules() override;

    TKLRowGenerationCustomRule* Rule() const { return FRule; }
    TKLRowGenerationNestedRule* Add();
    TKLRowGenerationNestedRule* GetItem(int Index) const;
    void SetItem(int Index, const TKLRowGenerationNestedRule& Rule);
    TKLReportTableItemInfo* GetTable() const { return FRule ? FRule->FindTable() : nullptr; }

protected:
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
    TKLRowGenerationCustomRule* FRule;
};

// ========================================================================== cross-tab settings

class TKLCrossTabLevel : public TCollectionItem {
    KL_DECLARE_CLASS(TKLCrossTabLevel, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;

    UnicodeString FieldName;           // compared with the rows' records; the values in the automatic modes
    UnicodeString CaptionFieldName;    // optional captions
    UnicodeString DataQueryFieldName;  // the field of DataQuery giving the values (data-query modes)
    UnicodeString DataQuery;           // lists the column values (data-query modes)
    Variant MinValue, MaxValue, Step;  // range mode; unassigned at first
    bool CaseSensitive = false;
    TKLReportSortType SortType = klrstAscending;
    bool ClearEmptySummaryCols = false;  // always stored
    int MaxColCount = 100;

    void Assign(const TPersistent& Source) override;
};

class TKLCrossTab;

class TKLCrossTabLevels : public TOwnedCollection {
    KL_DECLARE_CLASS(TKLCrossTabLevels, TOwnedCollection)
public:
    explicit TKLCrossTabLevels(TKLCrossTab* Owner);
    TKLCrossTabLevel* Add();
    TKLCrossTabLevel* GetItem(int Index) const;
    void SetItem(int Index, const TKLCrossTabLevel& Level);
};

// The header block and levels of a cross-tabulation; Table is null in a free-standing copy.
class TKLCrossTab : public TPersistent {
    KL_DECLARE_CLASS(TKLCrossTab, TPersistent)
public:
    explicit TKLCrossTab(TKLReportTableItemInfo* Table);
    ~TKLCrossTab() override;

    TColor HighlightColor = 0xFF0099;
    TKLColGenerationType ColumnGenerationType = klcgtAutoSeparate;
    int Column = 0;    // first column of the header block
    int FirstRow = 0;  // level I has its header cells in row FirstRow + I
    UnicodeString TextForEmptyCells;
    int MaxColCount = 1000;

    TKLCrossTabLevels& Levels() const { return *FLevels; }
    void SetLevels(const TKLCrossTabLevels& Value) { FLevels->Assign(Value); }
    TKLReportTableItemInfo* Table() const { return FTable; }

    bool AreAllFieldsDefined() const;
    bool AreAllDataQueriesDefined() const;
    bool AreAllRangesValid() const;
    bool IsValid() const;
    // Whether the header block lies inside the table above every rule with a clean cell layout.
    bool IsValidPosition() const;

    // Copies the settings and the levels; the table stays.
    void Assign(const TPersistent& Source) override;
    void DefineProperties(TFiler& Filer) override;

private:
    TKLReportTableItemInfo* FTable;
    std::unique_ptr<TKLCrossTabLevels> FLevels;
};

// ================================================================================== the cell

class TKLReportTableCellData : public TKLTableCellData {
    KL_DECLARE_CLASS(TKLReportTableCellData, TKLTableCellData)

    // The kinds come first, into the bytes the plain cell leaves after its last member.
    enum class TValueKind : uint8_t { Unassigned, Null, Stored };
    TValueKind FValueKind = TValueKind::Unassigned, FColorValueKind = TValueKind::Unassigned;

public:
    static constexpr TColor DefaultHighlightColor = 0x41C589;

    explicit TKLReportTableCellData(TKLTableItemInfo* Table);

    // The ids of the cell's visualizer and colour scale in its table (-1: none).
    TKLValueVisualizerId GetVisualizerId() const { return FExtras.Get() ? FExtras.Get()->VisualizerId : -1; }
    void SetVisualizerId(TKLValueVisualizerId Value);
    TKLValueVisualizerId GetColorChangerId() const {
        return FExtras.Get() ? FExtras.Get()->ColorChangerId : -1;
    }
    void SetColorChangerId(TKLValueVisualizerId Value);

    // The template highlight of a cell with a data query.
    TColor GetHighlightColor() const {
        return FExtras.Get() ? FExtras.Get()->HighlightColor : DefaultHighlightColor;
    }
    void SetHighlightColor(TColor Value);

    // The cell's data query, and the name of its records on the generator's data stack.
    const UnicodeString& GetDataQuery() const { return FExtras.Read(&TExtras::DataQuery); }
    void SetDataQuery(const UnicodeString& Value) { FExtras.Write(&TExtras::DataQuery, Value); }
    const UnicodeString& GetName() const { return FExtras.Read(&TExtras::Name); }
    void SetName(const UnicodeString& Value) { FExtras.Write(&TExtras::Name, Value); }
    // What the cell's visualizer draws; stored.
    const Variant& GetValue() const { return ValueOf(FValueKind, &TExtras::Value); }
    void SetValue(const Variant& V) { SetValueOf(FValueKind, &TExtras::Value, V); }
    // The value the colour scale colours the cell by; neither stored nor copied.
    const Variant& ColorValue() const { return ValueOf(FColorValueKind, &TExtras::ColorValue); }
    void SetColorValue(const Variant& V) { SetValueOf(FColorValueKind, &TExtras::ColorValue, V); }

    // The report table of the cell, or null.
    TKLReportTableItemInfo* GetReportTable() const;
    int GetVisualizerIndex() const;
    // With Index >= 0 the visualizer at that position (null when there is none there); otherwise the
    // one VisualizerId names.
    TKLReportCustomValueVisualizer* GetVisualizer(int Index = -1) const;
    int GetColorChangerIndex() const;
    TKLReportColorChangerItem* GetColorChanger() const;
    // Whether the cell's visualizer is found in its table.
    bool HasExtraBackground() const { return GetVisualizerIndex() >= 0; }
    // Paints the cell's visualizer in R (nothing for a Pass above 1): in its design look while the table
    // is a template, with the cell's value once it is generated. VisualizerSizes holds the content size
    // of each of the table's visualizers at the last formatting, in device pixels, by position; a missing
    // or unused (MaxInt) entry uses R's size. ToScreen converts that size to screen pixels by PSaD, which
    // is then not handed on. The flags go to the visualizer unread; Reserved is not used.
    void DrawExtraBackground(TCanvas& Canvas, const TRect& R, bool Flag1, bool Flag2,
                             const TKLScreenAndDevice* PSaD, int Reserved,
                             const std::vector<TSize>& VisualizerSizes, bool ToScreen, int Pass) const;

    // From a report cell also the data query, name, both ids and the highlight colour; never Value.
    void AssignAttributesFrom(const TKLTableCellData& Source, bool IncludeSize, int DivColSpan,
                              int DivRowSpan) override;
    // Resets the ids and the highlight colour; the data query, name and value stay.
    void ResetProperties() override;
    void DefineProperties(TFiler& Filer) override;

private:
    // What few cells have: a data query and its name, a highlight of their own, and values other
    // than the unassigned and the null one. Every generated cell is given its values, most of them
    // null: the kinds tell those two without a record. The ids live here too, though many cells have
    // one: a generated cell shares its template's, so they cost no bytes in each cell.
    struct TExtras {
        UnicodeString DataQuery, Name;
        Variant Value, ColorValue;
        TColor HighlightColor = DefaultHighlightColor;
        TKLValueVisualizerId VisualizerId = -1, ColorChangerId = -1;
    };
    const Variant& ValueOf(TValueKind Kind, Variant TExtras::*Member) const;
    void SetValueOf(TValueKind& Kind, Variant TExtras::*Member, const Variant& V);

    TKLSharedRecord<TExtras> FExtras;  // shared with copies until one changes
};

// ============================================================================ the table item

// The formatting record of a report table: the plain record plus, for each of the table's visualizers
// by position, the content size every cell using it gives it (the smallest of those cells), in device
// pixels of the formatting; both values MaxInt for a visualizer no cell uses.
class TKLReportTableItemFormattingInfo : public TKLTableItemFormattingInfo {
public:
    std::vector<TSize> VizualizerSizes;
};

class TKLReportTableItemInfo : public TKLTableItemInfo {
    KL_DECLARE_CLASS(TKLReportTableItemInfo, TKLTableItemInfo)
public:
    // An empty report table for the document data Owner (the loader fills it).
    explicit TKLReportTableItemInfo(TCustomKLData* Owner);
    // A report table of RowCount x ColCount empty cells for Data.
    TKLReportTableItemInfo(int RowCount, int ColCount, TCustomKLData* Data);
    ~TKLReportTableItemInfo() override;

    TKLRowGenerationRules& RowGenerationRules() const { return *FRowGenerationRules; }
    TStringList& Variables() const { return *FVariables; }  // "name=value" lines; owns attached objects
    TKLReportValueVisualizers& BackgroundVisualizers() const { return *FBackgroundVisualizers; }
    TKLReportColorChangers& BackgroundColorChangers() const { return *FBackgroundColorChangers; }
    // The cross-tab settings as they are; null until GetCrossTabulation made them.
    TKLCrossTab* CrossTabulation() const { return FCrossTabulation.get(); }
    // The cross-tab settings, made with the defaults on first call.
    TKLCrossTab& GetCrossTabulation();

    bool QueriesVisible = false;
    bool Processed = false;  // set once the generator has filled the table

    bool FHighlightRules = false;                         // the document's highlight setting, per paint
    TKLRowGenerationCustomRule* FSelectedRule = nullptr;  // the rule a dialog has selected
    bool FCrossTabSelected = false;                       // the cross-tab header painted as selected

    TKLReportTableCellData* GetReportCells(int Row, int Col) const;
    void ClearVariables();

    // Property setters: each copies the given object, never takes it.
    void AssignRowGenerationRules(const TKLRowGenerationRules& Value);
    void AssignVariables(const TStrings& Value);
    void AssignBackgroundVisualizers(const TKLReportValueVisualizers& Value);
    void AssignBackgroundColorChangers(const TKLReportColorChangers& Value);
    // Null frees the settings.
    void AssignCrossTabulation(const TKLCrossTab* Value);

    // Undoable setters (one undo step in an editor; otherwise a plain change). The caller keeps Value;
    // SetVariables takes the objects attached to Value's lines, which keeps the lines.
    void SetRowGenerationRules(const TKLRowGenerationRules& Value);
    void SetVariables(TStrings& Value);
    void SetBackgroundVisualizers(TKLReportValueVisualizers& Value);
    void SetBackgroundColorChangers(TKLReportColorChangers& Value);
    void SetCrossTabulation(const TKLCrossTab* Value);

    // Undoable cell setters, through the editor's cell-property setters (plain changes outside one).
    void SetCellDataQuery(const UnicodeString& Value, int Row, int Col);
    void SetCellName(const UnicodeString& Value, int Row, int Col);
    void SetCellHighlightColor(TColor Color, int Row, int Col);
    void SetCellVisualizer(TKLValueVisualizerId Id, int Row, int Col);
    void SetCellColorChanger(TKLValueVisualizerId Id, int Row, int Col);
    // The same for the table at ItemNo of the editor's document; ItemNo is not read (this table is
    // the one changed), it is kept for the callers' signature.
    void SetCellVisualizer_(int ItemNo, TKLValueVisualizerId Id, int Row, int Col);
    void SetCellColorChanger_(int ItemNo, TKLValueVisualizerId Id, int Row, int Col);

    bool IsInEditor() const { return GetEditor() != nullptr; }
    // Whether the table lies in its document (is one of its items).
    bool IsInserted() const;
    // The report settings are not written (State element kltsSuppressReportSettings).
    bool IsSuppressed() const { return State.test(kltsSuppressReportSettings); }
    // Clears FSelectedRule when it is Rule or nested in it. Rule may be an item on its way out: only its
    // address is compared.
    void ForgetRule(const TCollectionItem* Rule);

    TKLCellPtr CreateCell() override;
    // From a report table copies the variables, rules, cross-tab settings, QueriesVisible and
    // Processed (not the visualizers and colour scales), then the plain table settings.
    void AssignProperties(const TKLTableItemInfo& Source) override;
    void DoAssignCellAttributes(int ItemNo, int Row, int Col, const TKLTableCellData& Source,
                                bool IncludeSize, int DivColSpan, int DivRowSpan) override;
    // A full copy: everything AssignProperties copies, plus the visualizers and colour scales with
    // their ids and the cells' values, so that the copy's cells still find what they refer to.
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override;
    void DefineProperties(TFiler& Filer) override;
    void ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) override;

    // --- formatting, painting and export (KLReportTablePainter does the work)
    std::unique_ptr<TKLTableItemFormattingInfo> GetFormattingInfoClass() const override;
    // Sizes the visualizers: each gets the smallest content size of the cells that use it.
    void AfterFormatting(TKLTableItemFormattingInfo& FormattingInfo) override;
    // Lowers the visualizers' heights to the pieces of cells that a page break cuts.
    void AfterPageSplitting(TKLTableItemFormattingInfo& FormattingInfo,
                            const std::vector<TKLTablePagePart>& PageParts,
                            const TKLScreenAndDevice* ScreenAndDevice) override;
    // Highlights are painted in this drawing when it is no print and the document's setting is on.
    void BeginDraw(bool Flag) override;
    // The cell's visualizer, once per cell: in its design look in a template, with the value once
    // generated.
    void AfterDrawCellBackground(TCanvas& Canvas, const TRect& Rect, int Row, int Col, bool Flag1, bool Flag2,
                                 const TKLScreenAndDevice* ScreenAndDevice,
                                 const TKLTableItemFormattingInfo& FormattingInfo) override;
    // In a template with highlighting on: the cell's fill when it has a data query.
    void DrawExtraInCell(int Row, int Col, int Left, int Top, int Width, int Height,
                         TCanvas& Canvas) override;
    // In a template with highlighting on: the cross-tab header block and the rule bands, with frames
    // around the selected ones.
    void DrawExtra(int X, int Y, TCanvas& Canvas, int FirstDrawnRow, int LastDrawnRow, int RowGap, int ColGap,
                   int RowExtra, int ColExtra) override;
    // The cell's visualizer as a picture at 96 pixels per inch, saved beside the page: "url('...')" and
    // its placement ("center bottom"). False, both empty, for a cell without a visualizer.
    bool GetSecondCellBackgroundImage(int Row, int Col, TKLHTMLSavingData& SavingData, std::string& ImageCSS,
                                      std::string& PositionCSS) const override;
    // The cell's visualizer as a PNG picture for the RTF and DOCX writers.
    bool GetCellBackgroundPicture(int Row, int Col, TKLCellPicture& Picture) const override;
    // Sizes the visualizers again on the current formatting record (after a change of visualizers).
    void RecalcBackgroundVisualizersPositions();

private:
    void Init();
    // The common steps of the undoable table setters: in an editor, one undo step of the table kind
    // whose record takes the current value (Keep); then Apply puts the new value in; then Changed.
    template <class TRecord, class FKeep, class FApply>
    void ChangeUndoably(FKeep Keep, FApply Apply);

    std::unique_ptr<TKLRowGenerationRules> FRowGenerationRules;
    std::unique_ptr<TStringList> FVariables;
    std::unique_ptr<TKLCrossTab> FCrossTabulation;
    std::unique_ptr<TKLReportValueVisualizers> FBackgroundVisualizers;
    std::unique_ptr<TKLReportColorChangers> FBackgroundColorChangers;
};

// A new report table with the contents and settings of Table (a plain or a report table, unchanged),
// copied through the native format, for the document data of Control; null when the copy cannot be
// read back (for instance when its cells use styles that Control's document lacks).
std::unique_ptr<TKLReportTableItemInfo> KLRMakeTableCopy(TCustomKalamos& Control,
                                                         const TKLTableItemInfo& Table);

// Moves Source's lines with their objects into Target: Target's old lines are cleared (their objects
// freed), Target takes the lines and objects, Source keeps its lines without objects.
void KLReportMoveVariables(TStrings& Source, TStringList& Target);

// ============================================================================== undo records
// Each holds a copy of the table's value before a change; undoing puts it back and keeps the value it
// replaced, so redoing is the same exchange. What a record holds it owns.

class TKLUndoModifyRowGenerationRules : public TKLUndoModifyItemProps {
public:
    std::unique_ptr<TKLRowGenerationRules> Rules;  // without table
    void Undo(TCustomKalamosEdit& Editor) override;
};

class TKLUndoModifyVariables : public TKLUndoModifyItemProps {
public:
    std::unique_ptr<TStringList> Variables;  // owns the objects moved into it
    void Undo(TCustomKalamosEdit& Editor) override;
};

class TKLUndoModifyVisualizers : public TKLUndoModifyItemProps {
public:
    std::unique_ptr<TKLReportValueVisualizers> Visualizers;  // without owner, ids kept
    void Undo(TCustomKalamosEdit& Editor) override;
};

class TKLUndoModifyColorChangers : public TKLUndoModifyItemProps {
public:
    std::unique_ptr<TKLReportColorChangers> ColorChangers;  // without owner, ids kept
    void Undo(TCustomKalamosEdit& Editor) override;
};

class TKLUndoModifyCrossTab : public TKLUndoModifyItemProps {
public:
    std::unique_ptr<TKLCrossTab> CrossTab;  // without table; null: the table had none
    void Undo(TCustomKalamosEdit& Editor) override;
};

// Start-up: the report table item class under its style number, and the classes rebuilt by name.
void InitializeKLReportTable();
void FinalizeKLReportTable();
