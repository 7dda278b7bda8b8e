#include "KLReportWizard.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kalamos/KLControl.h"
#include "kalamos/KLExportLayout.h"
#include "kalamos/KLTable.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLStringList.h"
#include "KLReportDataProvider.h"
#include "KLReportDocObject.h"
#include "KLReportFieldCodes.h"  // KLReportEscapeDataQuery: a "{" of plain text doubled
#include "KLReportLocalize.h"
#include "KLReportNewTable.h"  // KLReportDataFieldCode
#include "KLReportTable.h"

namespace {

[[noreturn]] void Raise(const char16_t* Text) {
    throw EKalamosError(Text);
}
[[noreturn]] void Raise(const char16_t* Text, int Level) {
    throw EKalamosError(KLReportFillPlaceholder(Text, Level));
}

// Every occurrence of C doubled.
UnicodeString DoubleChar(const UnicodeString& S, char16_t C) {
    UnicodeString R;
    R.reserve(S.size());
    for (char16_t Ch : S) {
        R += Ch;
        if (Ch == C) R += C;
    }
    return R;
}

// A field name the code reader would split at its colon, unless a level name stands before it.
bool NeedsLevelName(const UnicodeString& Field) {
    return Field.find(u':') != UnicodeString::npos;
}

// Rounds to the nearest integer, halves to even.
int RoundHalfEven(double V) {
    const double F = std::floor(V);
    const double D = V - F;
    double R = D > 0.5 ? F + 1 : D < 0.5 ? F : (std::fmod(F, 2.0) == 0 ? F : F + 1);
    return int(std::clamp(R, double(INT32_MIN), double(INT32_MAX)));
}

// The highlight colours of nested rules, one per nesting depth in turn (fixed, so that a template
// written twice from the same settings is the same).
constexpr TColor NestedRuleColors[] = {0x4FA3F7, 0x6FCF97, 0xF2994A, 0xBB6BD9, 0x56CCF2, 0xEB5757};

// The parameter record that travels down the levels. A level's changes go to deeper levels only.
struct TReportMakeParams {
    bool TitleHeaderUsed = false;
    bool HasColumnHeader = false;
    bool FullWidthTables = true;
    TKLReportTableItemInfo* ParentTable = nullptr;
    TCustomKLData* ParentKLData = nullptr;
    TKLRowGenerationCustomRule* ParentRule = nullptr;
    int ParaNormal = 0, ParaHeading1 = 0, ParaReportFooter = 0, ParaTableHeader = 0, ParaListParagraph = 0;
    int TextNormal = 0, TextHeading1 = 0, TextReportFooter = 0, TextTableHeader = 0, TextListParagraph = 0,
        TextAccentInNormal = 0, TextAccentInListParagraph = 0;
};

using TTablePtr = std::unique_ptr<TKLReportTableItemInfo>;

// One call of the writer: the routines read the settings, the options and the provider of the call.
class TTemplateWriter {
public:
    TTemplateWriter(TCustomKalamos& Kalamos, TKLReportInitData& Data, const TKLReportTemplateOptions& Options,
                    TKLReportDataProvider& Provider)
        : FKalamos(Kalamos), FData(Data), FOptions(Options), FProvider(Provider) {}
    void Write(int Width);

private:
    TCustomKalamos& FKalamos;
    TKLReportInitData& FData;
    const TKLReportTemplateOptions& FOptions;
    TKLReportDataProvider& FProvider;

    TReportType TypeOf(int Level) const { return FData.ReportTypes[Level]; }
    void CheckChain() const;
    void MakeStyles(TReportMakeParams& P) const;
    UnicodeString GetLevelDataQuery(int Level) const;
    UnicodeString TablePrefix(int Level) const;
    UnicodeString LevelFieldCode(int Level, const UnicodeString& Field, bool WithPrefix) const;
    void AddFieldLines(TCustomKLData& KLData, int Level, int TextNormal, int TextAccent, int Para) const;
    void MakeRootText(const TReportMakeParams& P) const;
    UnicodeString MakeQueryExpression(int Level) const;
    void AddLevelContent(int Level, TReportMakeParams& P, TTablePtr& Table, int TextStyle,
                         int ParaStyle) const;
    void MakeLevel(int Level, TReportMakeParams P) const;

    // Tables of the levels.
    TTablePtr CreateLevelTable(int Level, TReportMakeParams& P) const;
    // One cell per ticked field of the level in Row from FirstCol on: the field codes (Codes) or
    // the column headings.
    void AddFieldRow(int Level, TKLReportTableItemInfo& Table, int FirstCol, int Row, bool Codes,
                     const TReportMakeParams& P) const;
    void AddColumnHeadings(int Level, TKLReportTableItemInfo& Table, int FirstCol, int Row,
                           const TReportMakeParams& P) const {
        AddFieldRow(Level, Table, FirstCol, Row, false, P);
    }
    void AddFieldCodeRow(int Level, TKLReportTableItemInfo& Table, int FirstCol, int Row,
                         const TReportMakeParams& P) const {
        AddFieldRow(Level, Table, FirstCol, Row, true, P);
    }
    TTablePtr MakeColumnsTable(int Level, TReportMakeParams& P) const;
    TTablePtr MakeCardsTable(int Level, TReportMakeParams& P) const;
    void AddDetailInTable(int Level, TReportMakeParams& P, TTablePtr& NewTable) const;
    TKLTableCellData* AddDetailCellRight(int Level, TReportMakeParams& P) const;
    TKLTableCellData* AddDetailCellBelow(TReportMakeParams& P) const;
    void AddDetailColumnsRight(int Level, TReportMakeParams& P) const;
    void AddDetailColumnsBelow(int Level, TReportMakeParams& P) const;
    void WidenOldMasterRow(TKLReportTableItemInfo& Table, int OldColCount) const;
    TKLRowGenerationNestedRule& AddNestedRule(int Level, TReportMakeParams& P) const;
};

void SetCellText(TKLTableCellData& Cell, const UnicodeString& Text, int TextStyle, int ParaStyle) {
    Cell.Clear();
    Cell.AddNL(Text, TextStyle, ParaStyle);
}

TKLRowGenerationCustomRule& NeedRule(const TReportMakeParams& P) {
    if (!P.ParentRule || !P.ParentTable) Raise(serrUnexpectedReportType);
    return *P.ParentRule;
}

// ------------------------------------------------------------------------------------ the chain

void TTemplateWriter::CheckChain() const {
    if (FData.LevelCount < 1 || size_t(FData.LevelCount) > FData.ReportTypes.size() ||
        FData.TableNames.size() < size_t(FData.LevelCount) ||
        FData.FieldNames.size() < size_t(FData.LevelCount) ||
        FData.FieldChecks.size() < size_t(FData.LevelCount) ||
        FData.CardCounts.size() < size_t(FData.LevelCount) ||
        FData.DetailDirections.size() < size_t(FData.LevelCount) ||
        FData.MDLinks.size() < size_t(FData.LevelCount))
        Raise(serrUnexpectedReportTypeAtRoot);
    for (int L = 0; L < FData.LevelCount; ++L) {
        if (FData.FieldChecks[L].size() != FData.FieldNames[L].size()) Raise(serrNoFieldsAtLevel, L);
        // A table of no columns, or no new columns, cannot be built.
        if ((TypeOf(L) == rtTable || TypeOf(L) == rtNewCols) && FData.FieldCount(L) == 0)
            Raise(serrNoFieldsAtLevel, L);
        if (TypeOf(L) == rtCards && (FData.CardCounts[L] < 1 || FData.CardCounts[L] > 100))
            Raise(serrCannotCreateTable);
    }
}

void TTemplateWriter::Write(int Width) {
    CheckChain();
    FixMDLinks(FData);
    TReportMakeParams P;
    P.FullWidthTables = FOptions.FullWidthTables;
    P.ParentKLData = &FKalamos.GetKLData();
    FKalamos.Clear();
    MakeStyles(P);
    const bool RootText = TypeOf(0) == rtText;
    if (!FData.MainTitle.empty()) {
        FKalamos.AddNLW(FData.MainTitle, P.TextHeading1, P.ParaHeading1);
        if (RootText) FKalamos.AddNLW(u"{$header}", P.TextNormal, P.ParaNormal);
    }
    TTablePtr RootTable;
    switch (TypeOf(0)) {
        case rtText:
            MakeRootText(P);
            break;
        case rtTable:
        case rtCol:
        case rtCards:
        case rtQuery:
            AddLevelContent(0, P, RootTable, P.TextNormal, P.ParaNormal);
            break;
        default:
            Raise(serrUnexpectedReportTypeAtRoot);
    }
    P.ParentTable = RootTable.get();
    const bool RootTookTitle = P.TitleHeaderUsed;
    MakeLevel(1, P);
    if (RootTable) {
        if (RootTookTitle) RootTable->MergeCells(0, 0, RootTable->GetColCount(), 1, true);
        FKalamos.AddItem(UnicodeString(), std::move(RootTable));
    }
    if (!FData.Footer.empty()) {
        if (RootText) FKalamos.AddNLW(u"{$footer}", P.TextNormal, P.ParaNormal);
        FKalamos.AddNLW(FData.Footer, P.TextReportFooter, P.ParaReportFooter);
    }
    SetColumnWidths(FKalamos.GetKLData(), Width);
}

void TTemplateWriter::MakeStyles(TReportMakeParams& P) const {
    // Documents without style templates write every text and paragraph in style 0; the numbers of
    // the record start there.
    (void)P;
}

UnicodeString TTemplateWriter::GetLevelDataQuery(int Level) const {
    const UnicodeString& Table = FData.TableNames[Level];
    if (Level == 0 || FProvider.IsMasterDetailPredefined()) return FProvider.GetDataQueryForTableName(Table);
    TKLStringList Conditions;
    for (const UnicodeString& Link : FData.MDLinks[Level]) Conditions.Add(Link);
    return FProvider.GetDataQueryForDetail(Table, Conditions);
}

UnicodeString TTemplateWriter::TablePrefix(int Level) const {
    return FData.LevelCount > 1 ? FData.TableNames[Level] + u":" : UnicodeString();
}

UnicodeString TTemplateWriter::LevelFieldCode(int Level, const UnicodeString& Field, bool WithPrefix) const {
    UnicodeString Prefix = WithPrefix ? TablePrefix(Level) : UnicodeString();
    // A name that would be misread alone gets the name of its level: its rule or cell, or the root.
    if (Prefix.empty() && NeedsLevelName(Field))
        Prefix = Level == 0 && TypeOf(0) == rtText ? UnicodeString(u":") : FData.TableNames[Level] + u":";
    return KLReportDataFieldCode(UnicodeString(), Prefix + Field);
}

void TTemplateWriter::AddFieldLines(TCustomKLData& KLData, int Level, int TextNormal, int TextAccent,
                                    int Para) const {
    const bool WithPrefix = !(Level == 0 && TypeOf(0) == rtText);
    const TKLUnicodeStringArray& Names = FData.FieldNames[Level];
    for (size_t I = 0; I < Names.size(); ++I) {
        if (!FData.FieldChecks[Level][I]) continue;
        KLData.AddNL(KLReportEscapeDataQuery(Names[I]) + u":", TextAccent, Para);
        KLData.AddNL(u" " + LevelFieldCode(Level, Names[I], WithPrefix), TextNormal, -1);
    }
}

void TTemplateWriter::MakeRootText(const TReportMakeParams& P) const {
    KLReportSetRootDataQuery(FKalamos, GetLevelDataQuery(0), false);
    KLReportSetPageBreaksBetweenCopies(FKalamos, FData.PageBreaks, false);
    AddFieldLines(FKalamos.GetKLData(), 0, P.TextNormal, P.TextAccentInNormal, P.ParaNormal);
}

UnicodeString TTemplateWriter::MakeQueryExpression(int Level) const {
    // Query(data query, per-record template, separator). The texts are string literals of the
    // expression (double quotes doubled); the expression is one quoted word of the code (apostrophes
    // doubled), and the code's closing braces are doubled.
    UnicodeString Template;
    const TKLUnicodeStringArray& Names = FData.FieldNames[Level];
    for (size_t I = 0; I < Names.size(); ++I) {
        if (!FData.FieldChecks[Level][I]) continue;
        if (!Template.empty()) Template += u" ";
        Template += KLReportDataFieldCode(UnicodeString(), Names[I]);
    }
    const UnicodeString Expr = u"=Query(\"" + DoubleChar(GetLevelDataQuery(Level), u'"') + u"\", \"" +
                               DoubleChar(Template, u'"') + u"\", \", \")";
    return u"{" + DoubleChar(u"'" + DoubleChar(Expr, u'\'') + u"'", u'}') + u"}";
}

void TTemplateWriter::AddLevelContent(int Level, TReportMakeParams& P, TTablePtr& Table, int TextStyle,
                                      int ParaStyle) const {
    switch (TypeOf(Level)) {
        case rtTable:
            Table = MakeColumnsTable(Level, P);
            break;
        case rtCol:
        case rtCards:
            Table = MakeCardsTable(Level, P);
            break;
        case rtQuery:
            P.ParentKLData->AddNL(MakeQueryExpression(Level) + u".", TextStyle, ParaStyle);
            P.HasColumnHeader = false;
            return;
        default:
            Raise(serrUnexpectedReportType);
    }
    Table->ParaNo = ParaStyle;
    P.ParentRule = Table->RowGenerationRules().Count() > 0 ? Table->RowGenerationRules().GetItem(0) : nullptr;
}

void TTemplateWriter::MakeLevel(int Level, TReportMakeParams P) const {
    if (Level >= FData.LevelCount) return;
    const bool TitleWasFree = !P.TitleHeaderUsed;
    TTablePtr NewTable;
    switch (TypeOf(Level - 1)) {
        case rtText:
            if (Level == 1)
                AddLevelContent(Level, P, NewTable, P.TextNormal, P.ParaNormal);
            else
                AddLevelContent(Level, P, NewTable, P.TextListParagraph, P.ParaListParagraph);
            break;
        case rtTable:
        case rtCol:
        case rtNewCols:
            AddDetailInTable(Level, P, NewTable);
            break;
        case rtCards: {
            TKLReportTableItemInfo* Cards = P.ParentTable;
            if (!Cards) Raise(serrUnexpectedParentReportTypeAtLevel, Level);
            P.ParentKLData = Cards->GetCells(Cards->HeadingRowCount, 0);
            AddLevelContent(Level, P, NewTable, P.TextListParagraph, P.ParaListParagraph);
            break;
        }
        default:
            Raise(serrUnexpectedParentReportTypeAtLevel, Level);
    }
    TCustomKLData* Target = P.ParentKLData;
    if (NewTable) P.ParentTable = NewTable.get();
    MakeLevel(Level + 1, P);
    if (NewTable) {
        if (TitleWasFree && P.TitleHeaderUsed) NewTable->MergeCells(0, 0, NewTable->GetColCount(), 1, true);
        Target->AddItem(UnicodeString(), std::move(NewTable));
    }
}

// ------------------------------------------------------------------------------------ level tables

TTablePtr TTemplateWriter::CreateLevelTable(int Level, TReportMakeParams& P) const {
    int H = 0;
    bool TakesTitle = false;
    if (!FData.TableHeader.empty() && !P.TitleHeaderUsed) {
        H = 1;
        P.TitleHeaderUsed = TakesTitle = true;
    }
    int Cols = 0;
    switch (TypeOf(Level)) {
        case rtTable:
            ++H;
            P.HasColumnHeader = true;
            Cols = FData.FieldCount(Level);
            break;
        case rtCol:
            P.HasColumnHeader = false;
            Cols = 1;
            break;
        case rtCards:
            P.HasColumnHeader = false;
            Cols = FData.CardCounts[Level];
            break;
        default:
            Raise(serrCannotCreateTable);
    }
    TCustomKLData& Doc = FKalamos.GetKLData();
    auto Table = std::make_unique<TKLReportTableItemInfo>(H + 1, Cols, &Doc);
    if (FOptions.ApplyToTable) {
        FOptions.ApplyToTable(*Table);
    } else {
        const TKLStyle& Style = FKalamos.GetKLStyle();
        Table->Color = clNone;
        Table->BorderColor = clWindowText;
        Table->BorderWidth = Style.StandardPixelsToUnits(1);
        Table->CellBorderWidth = Table->BorderWidth;
        // Neighbouring cells share their lines.
        Table->CellHSpacing = -Table->CellBorderWidth;
        Table->CellVSpacing = -Table->CellBorderWidth;
        Table->CellPadding = Style.StandardPixelsToUnits(3);
    }
    Table->HeadingRowCount = H;
    if (TakesTitle) {
        Table->MergeCells(0, 0, Cols, 1, true);
        SetCellText(*Table->GetCells(0, 0), FData.TableHeader, P.TextTableHeader, P.ParaTableHeader);
    }
    Table->SetBestWidth(P.FullWidthTables ? -100 : 0);
    return Table;
}

void TTemplateWriter::AddFieldRow(int Level, TKLReportTableItemInfo& Table, int FirstCol, int Row, bool Codes,
                                  const TReportMakeParams& P) const {
    const TKLUnicodeStringArray& Names = FData.FieldNames[Level];
    int Col = FirstCol;
    for (size_t I = 0; I < Names.size(); ++I) {
        if (!FData.FieldChecks[Level][I]) continue;
        if (TKLTableCellData* Cell = Table.GetCells(Row, Col)) {
            if (Codes)
                SetCellText(*Cell, LevelFieldCode(Level, Names[I], true), P.TextListParagraph,
                            P.ParaListParagraph);
            else
                SetCellText(*Cell, KLReportEscapeDataQuery(QuoteFieldName(Names[I])), P.TextTableHeader,
                            P.ParaTableHeader);
        }
        ++Col;
    }
}

TTablePtr TTemplateWriter::MakeColumnsTable(int Level, TReportMakeParams& P) const {
    TTablePtr Table = CreateLevelTable(Level, P);
    const int H = Table->HeadingRowCount;
    AddColumnHeadings(Level, *Table, 0, H - 1, P);
    AddFieldCodeRow(Level, *Table, 0, H, P);
    TKLRowGenerationRule* Rule = Table->RowGenerationRules().Add();
    Rule->DataQuery = GetLevelDataQuery(Level);
    Rule->FirstRow = H;
    Rule->RowCount = 1;
    Rule->Name = FData.TableNames[Level];
    return Table;
}

TTablePtr TTemplateWriter::MakeCardsTable(int Level, TReportMakeParams& P) const {
    TTablePtr Table = CreateLevelTable(Level, P);
    const int H = Table->HeadingRowCount;
    const int Cols = Table->GetColCount();
    for (int C = 1; C < Cols; ++C)
        SetCellText(*Table->GetCells(H, C), QNA_GetUS(qnm_qn_CardPlaceHolder, FOptions.ControlPanel),
                    P.TextListParagraph, P.ParaListParagraph);
    TKLRowGenerationRule* Rule = Table->RowGenerationRules().Add();
    Rule->DataQuery = GetLevelDataQuery(Level);
    Rule->FirstRow = H;
    Rule->RowCount = 1;
    if (Cols > 1) Rule->CopyColCount = 1;
    Rule->Name = FData.TableNames[Level];
    TKLTableCellData& Card = *Table->GetCells(H, 0);
    Card.Clear();
    AddFieldLines(Card, Level, P.TextListParagraph, P.TextAccentInListParagraph, P.ParaListParagraph);
    return Table;
}

// ------------------------------------------------------------------------ details in a parent table

void TTemplateWriter::AddDetailInTable(int Level, TReportMakeParams& P, TTablePtr& NewTable) const {
    const TReportType Type = TypeOf(Level);
    const TDetailDirection Direction = FData.DetailDirections[Level];
    if (!P.ParentTable) Raise(serrUnexpectedParentReportTypeAtLevel, Level);
    if (Type >= rtText && Type <= rtQuery) {
        TKLTableCellData* Cell = nullptr;
        if (Direction == ddRight)
            Cell = AddDetailCellRight(Level, P);
        else if (Direction == ddBelow)
            Cell = AddDetailCellBelow(P);
        else
            Raise(serrUnexpectedDetailDirection);
        if (!Cell) Raise(serrUnexpectedDetailDirection);
        Cell->Clear();
        P.ParentKLData = Cell;
        if (Type == rtText) {
            if (auto* ReportCell = dynamic_cast<TKLReportTableCellData*>(Cell)) {
                ReportCell->SetDataQuery(GetLevelDataQuery(Level));
                ReportCell->SetName(FData.TableNames[Level]);
            }
            P.ParentRule = nullptr;
            AddFieldLines(*Cell, Level, P.TextListParagraph, P.TextAccentInListParagraph,
                          P.ParaListParagraph);
        } else {
            AddLevelContent(Level, P, NewTable, P.TextListParagraph, P.ParaListParagraph);
        }
        return;
    }
    if (Type == rtNewCols) {
        if (Direction == ddRight)
            AddDetailColumnsRight(Level, P);
        else if (Direction == ddBelow)
            AddDetailColumnsBelow(Level, P);
        else
            Raise(serrUnexpectedDetailDirection);
        return;
    }
    Raise(serrUnexpectedReportTypeAtLevel, Level);
}

void TTemplateWriter::WidenOldMasterRow(TKLReportTableItemInfo& Table, int OldColCount) const {
    const int H = Table.HeadingRowCount;
    const int RecordRows = Table.GetRowCount() - H;
    if (RecordRows <= 1 || OldColCount < 1) return;
    int MainRow = 0, MainCol = 0;
    if (!Table.GetMainCell(H, OldColCount - 1, MainRow, MainCol)) return;
    Table.MergeCells(MainRow, MainCol, Table.GetColCount() - MainCol, RecordRows - 1, true);
}

TKLTableCellData* TTemplateWriter::AddDetailCellRight(int Level, TReportMakeParams& P) const {
    TKLReportTableItemInfo& Table = *P.ParentTable;
    const int OldCols = Table.GetColCount();
    Table.InsertCols(OldCols, 1, OldCols - 1, false);
    if (P.HasColumnHeader) {
        if (TKLTableCellData* Cell = Table.GetCells(Table.HeadingRowCount - 1, OldCols))
            SetCellText(*Cell, KLReportEscapeDataQuery(FData.TableNames[Level]), P.TextTableHeader,
                        P.ParaTableHeader);
    }
    WidenOldMasterRow(Table, OldCols);
    return Table.GetCells(Table.GetRowCount() - 1, OldCols);
}

TKLTableCellData* TTemplateWriter::AddDetailCellBelow(TReportMakeParams& P) const {
    TKLReportTableItemInfo& Table = *P.ParentTable;
    TKLRowGenerationCustomRule& Rule = NeedRule(P);
    const int NewRow = Table.GetRowCount();
    Table.InsertRows(NewRow, 1, NewRow - 1, false);
    Table.MergeCells(NewRow, 0, Table.GetColCount(), 1, true);
    ++Rule.RowCount;
    return Table.GetCells(NewRow, 0);
}

TKLRowGenerationNestedRule& TTemplateWriter::AddNestedRule(int Level, TReportMakeParams& P) const {
    TKLRowGenerationNestedRule& Rule = *NeedRule(P).SubRules().Add();
    Rule.DataQuery = GetLevelDataQuery(Level);
    Rule.RowCount = 1;
    Rule.Name = FData.TableNames[Level];
    int Depth = 0;
    for (TKLRowGenerationCustomRule* R = &Rule; R->GetParentRule(); R = R->GetParentRule()) ++Depth;
    Rule.HighlightColor = NestedRuleColors[(Depth - 1) % std::size(NestedRuleColors)];
    return Rule;
}

void TTemplateWriter::AddDetailColumnsRight(int Level, TReportMakeParams& P) const {
    TKLReportTableItemInfo& Table = *P.ParentTable;
    TKLRowGenerationCustomRule& Parent = NeedRule(P);
    const int N = FData.FieldCount(Level);
    const int OldCols = Table.GetColCount();
    Table.InsertCols(OldCols, N, OldCols - 1, false);
    if (P.HasColumnHeader) AddColumnHeadings(Level, Table, OldCols, Table.HeadingRowCount - 1, P);
    AddFieldCodeRow(Level, Table, OldCols, Table.GetRowCount() - 1, P);
    WidenOldMasterRow(Table, OldCols);
    TKLRowGenerationNestedRule& Rule = AddNestedRule(Level, P);
    Rule.FirstRow = Parent.RowCount - 1;
    // Columns skipped from the left edge of the parent band, which nested rules above narrowed.
    int Offset = 0;
    for (TKLRowGenerationCustomRule* R = &Rule; R->GetParentRule(); R = R->GetParentRule())
        if (auto* Nested = dynamic_cast<TKLRowGenerationNestedRule*>(R)) Offset += Nested->SkipLeftColCount;
    Rule.SkipLeftColCount = OldCols - Offset;
    P.ParentRule = &Rule;
}

void TTemplateWriter::AddDetailColumnsBelow(int Level, TReportMakeParams& P) const {
    TKLReportTableItemInfo& Table = *P.ParentTable;
    TKLRowGenerationCustomRule& Parent = NeedRule(P);
    int H = Table.HeadingRowCount;
    if (!P.HasColumnHeader) {
        Table.InsertRows(H, 1, H - 1, false);
        ++Parent.FirstRow;
        Table.HeadingRowCount = ++H;
        P.HasColumnHeader = true;
    }
    Table.InsertRows(Table.GetRowCount(), 1, Table.GetRowCount() - 1, false);
    const int N = FData.FieldCount(Level);
    if (N > 1) Table.InsertCols(1, N - 1, 0, false);
    const int Last = Table.GetRowCount() - 1;
    Table.MergeCells(Last - 1, 0, N, 1, true);
    AddColumnHeadings(Level, Table, 0, H - 1, P);
    AddFieldCodeRow(Level, Table, 0, Last, P);
    ++Parent.RowCount;
    TKLRowGenerationNestedRule& Rule = AddNestedRule(Level, P);
    Rule.FirstRow = 1;
    P.ParentRule = &Rule;
}

// ------------------------------------------------------------------------------------ column widths

float GetColumnWeightsSum(const std::vector<float>& W) {
    float S = 0;
    for (float V : W) S += V;
    return S;
}

std::vector<float> GetColumnWeights(const TKLTableItemInfo& Table);

int GetTableWidthUnits(const TKLTableItemInfo& Table) {
    return RoundHalfEven(GetColumnWeightsSum(GetColumnWeights(Table)));
}

int GetCellWidthUnits(const TCustomKLData& Cell) {
    int Units = 1;
    for (int I = 0; I < Cell.ItemCount(); ++I)
        if (auto* T = dynamic_cast<const TKLTableItemInfo*>(Cell.GetItem(I)))
            Units = std::max(Units, GetTableWidthUnits(*T));
    return Units;
}

std::vector<float> GetColumnWeights(const TKLTableItemInfo& Table) {
    const int Rows = Table.GetRowCount(), Cols = Table.GetColCount();
    auto* Report = dynamic_cast<const TKLReportTableItemInfo*>(&Table);
    if (Report && Report->RowGenerationRules().Count() > 0 &&
        Report->RowGenerationRules().GetItem(0)->CopyColCount == 1) {
        // A card table: every column holds one card.
        int W = 1;
        for (int R = 0; R < Rows; ++R)
            if (TKLTableCellData* Cell = Table.GetCells(R, 0); Cell && Cell->ColSpan() == 1)
                W = std::max(W, GetCellWidthUnits(*Cell));
        return std::vector<float>(size_t(Cols), float(W));
    }
    std::vector<float> Weights(size_t(Cols), 1.0f);
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Cols; ++C) {
            TKLTableCellData* Cell = Table.GetCells(R, C);
            if (!Cell) continue;
            const int Span = std::min(Cell->ColSpan(), Cols - C);
            const float V = float(GetCellWidthUnits(*Cell)) / float(Span);
            for (int K = C; K < C + Span; ++K) Weights[K] = std::max(Weights[K], V);
        }
    return Weights;
}

}  // namespace

// -------------------------------------------------------------------------------------------- public

UnicodeString QuoteFieldName(const UnicodeString& S) {
    const bool Quote = std::any_of(S.begin(), S.end(), [](char16_t C) { return C <= u' ' || C == u'\''; });
    return Quote ? u"'" + DoubleChar(S, u'\'') + u"'" : S;
}

UnicodeString KLReportMakeMDLink(const UnicodeString& DetailField, const UnicodeString& MasterTable,
                                 const UnicodeString& MasterField) {
    return DetailField + u"={" + MasterTable + u":" + MasterField + u"}";
}

namespace {

// The parts of a link: detail field "={" master table ":" master field "}". False when the link has
// no such master part (it then stays as it is).
bool SplitMDLink(const UnicodeString& Link, UnicodeString& Detail, UnicodeString& Table,
                 UnicodeString& Field) {
    const size_t Eq = Link.find(u'=');
    if (Eq == UnicodeString::npos) return false;
    Detail = Link.substr(0, Eq);
    const UnicodeString Right = Link.substr(Eq + 1);
    if (Right.size() < 2 || Right.front() != u'{' || Right.back() != u'}') return false;
    const UnicodeString Master = Right.substr(1, Right.size() - 2);
    const size_t Colon = Master.find(u':');
    if (Colon == UnicodeString::npos) return false;
    Table = Master.substr(0, Colon);
    Field = Master.substr(Colon + 1);
    return true;
}

}  // namespace

void FixMDLinks(TKLReportInitData& Data) {
    for (size_t Level = 0; Level < Data.MDLinks.size(); ++Level)
        for (UnicodeString& Link : Data.MDLinks[Level]) {
            UnicodeString Detail, Table, Field;
            if (!SplitMDLink(Link, Detail, Table, Field)) continue;
            for (size_t Upper = 0; Upper < Level && Upper < Data.TableNames.size(); ++Upper) {
                if (Data.TableNames[Upper] != Table) continue;
                if (Upper == 0 && Data.ReportTypes[0] == rtText) {
                    Link = Detail + u"={:" + Field + u"}";
                    break;
                }
                if (Data.ReportTypes[Upper] == rtQuery) {
                    Link = Detail + u"={" + Field + u"}";
                    break;
                }
            }
        }
}

int KLReportTemplateWidth(TCustomKalamos& Kalamos) {
    const int Pixels = KLTextRoomTwips(Kalamos.GetKLData().GetPageSetup()) / KLTwipsPerPixel - 10;
    return Kalamos.GetKLStyle().StandardPixelsToUnits(std::max(Pixels, 1));
}

void SetColumnWidths(TCustomKLData& Data, int Width) {
    for (int I = 0; I < Data.ItemCount(); ++I) {
        auto* Table = dynamic_cast<TKLTableItemInfo*>(Data.GetItem(I));
        if (!Table) continue;
        const std::vector<float> Weights = GetColumnWeights(*Table);
        const double S = GetColumnWeightsSum(Weights);
        if (S <= 0) continue;
        const int Cols = Table->GetColCount();
        Table->ColWidths.assign(size_t(Cols), 0);
        for (int R = 0; R < Table->GetRowCount(); ++R)
            for (int C = 0; C < Cols; ++C) {
                TKLTableCellData* Cell = Table->GetCells(R, C);
                if (!Cell) continue;
                const int Span = std::min(Cell->ColSpan(), Cols - C);
                double Covered = 0;
                for (int K = C; K < C + Span; ++K) Covered += Weights[K];
                if (Span == 1) {
                    Cell->SetBestWidth(RoundHalfEven(double(Width) * Weights[C] / S));
                    Table->ColWidths[C] = Cell->GetBestWidth();  // the column keeps its cells' width
                }
                SetColumnWidths(*Cell, RoundHalfEven(double(Width) * Covered / S));
            }
    }
}

void CreateReportTemplate(TCustomKalamos& Kalamos, TKLReportInitData& Data,
                          const TKLReportTemplateOptions& Options, TKLReportDataProvider& DataProvider,
                          int Width) {
    TTemplateWriter(Kalamos, Data, Options, DataProvider).Write(Width);
}
