/*
 * Builds a table that explains where a report document takes its data from: the root query,
 * cross-tab columns, row generation rules and cells with queries, each with a colour swatch and a
 * description. MakeInfoTable starts with a single heading row, appends the root query's row, then
 * lets the item walk append rows for each report table it meets, and fills the heading last. Two
 * styles are in play: swatches are drawn through the scanned document's style, while lengths are
 * converted by the showing document's. The text and paragraph numbers used in the rows refer to a
 * style list such as the one KLPrepareInfoTableStyle sets up, so that order and those numbers must
 * agree.
 */
#include "KLReportInfo.h"

#include <algorithm>
#include <cmath>

#include "KLReportDocObject.h"
#include "KLReportLocalize.h"
#include "KLReportTable.h"
#include "KLReportTypes.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLCanvas.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLTable.h"
#include "kalamosactions/KLAControlPanel.h"
#include "rtl/KLFormat.h"
#include "rtl/KLStrings.h"

namespace {

// The side of a swatch in 96-dpi pixels, and how much each nested rule's square is smaller per side.
constexpr int SwatchSize = 32;
// With a 32-pixel swatch the nested squares measure 32, 24, 16 and 8 pixels; a fifth would have no
// size left, so four levels are the most a swatch can show.
constexpr int NestedInset = 4;
// Swatches are filled at 20 % opacity and outlined in the colour at half its luminance.
constexpr TKLOpacity SwatchOpacity = 20000;
constexpr double OutlineLuminance = 0.5;
constexpr int ValidColumnWidth = 40;

// The state of one build: the table, its styles and the language's texts.
class TKLMakeInfoTableData {
public:
    // The table, the panel and both styles are kept by reference and must outlive this object; the
    // style numbers are copied.
    TKLMakeInfoTableData(TKLTableItemInfo& Table, const TKLInfoTableStyles& Styles, bool WithValidity,
                         const TKLAControlPanel& ControlPanel, const TKLStyle& ScanStyle,
                         const TKLStyle& TableStyle)
        : FTable(Table),
          FStyles(Styles),
          FWithValidity(WithValidity),
          FPanel(ControlPanel),
          FScanStyle(ScanStyle),
          FTableStyle(TableStyle) {}

    // The traversal callback: lists the report tables; never stops or skips the walk, so report tables
    // inside cells follow the rows of the table that holds them.
    void Enum(TCustomKLData* KLData, int& ItemNo, bool& ItemDeleted);
    void AddRootRow(const UnicodeString& Query);
    void MakeHeader();

private:
    UnicodeString Text(TQNMessageID Id) const { return QNA_GetUS(Id, &FPanel); }
    UnicodeString Quoted(const UnicodeString& S) const { return Text(qnm_ri_OQ) + S + Text(qnm_ri_CQ); }
    UnicodeString FirstNonEmpty(const UnicodeString& A, const UnicodeString& B = UnicodeString()) const;
    // Dereferences without a check, so the position must exist and must not be covered by a merge.
    // MakeHeader makes the one merge, over columns 0 and 1 of row 0, and afterwards touches only
    // columns 0 and 2.
    TKLTableCellData& Cell(int Row, int Col) const { return *FTable.GetCells(Row, Col); }
    // A length of 96-dpi pixels in the units of the document that will show the table.
    TKLStyleLength Pixels(int Value) const { return FTableStyle.StandardPixelsToUnits(Value); }

    void AddReportTable(TKLReportTableItemInfo& Table);
    void AddRuleRows(TKLRowGenerationCustomRule& Rule, int Level, const TKLCrossTab* CrossTab);
    void AddCrossTabRow(const TKLCrossTab& CrossTab);
    void AddCrossTabLevel(int Row, const TKLCrossTab& CrossTab, const TKLCrossTabLevel& Level, int Number);
    int AddInfoRow();
    void AddParagraph(int Row, const UnicodeString& S, int StyleNo) const {
        Cell(Row, 1).AddNLW(S, StyleNo, FStyles.ParaNo);
    }
    // The query between the language's quote marks, its field codes in the field style.
    void AddFieldCodeText(TCustomKLData& Data, const UnicodeString& Query, int FirstParaNo) const;
    void SetSwatchCell(int Row, std::unique_ptr<TBitmap> Swatch) const;
    void SetValidityCell(int Row, bool Valid) const;
    std::unique_ptr<TBitmap> NewSwatch() const;
    std::unique_ptr<TBitmap> MakeColorSwatch(TColor Color) const;
    std::unique_ptr<TBitmap> MakeRuleSwatch(const TKLRowGenerationCustomRule& Rule, int Level) const;

    TKLTableItemInfo& FTable;
    TKLInfoTableStyles FStyles;
    bool FWithValidity;
    const TKLAControlPanel& FPanel;
    const TKLStyle& FScanStyle;   // the scanned document's: the swatches are drawn through it
    const TKLStyle& FTableStyle;  // the showing document's
};

UnicodeString TKLMakeInfoTableData::FirstNonEmpty(const UnicodeString& A, const UnicodeString& B) const {
    if (!A.empty()) return A;
    if (!B.empty()) return B;
    return Text(qnm_ri_UndefinedField);
}

void TKLMakeInfoTableData::Enum(TCustomKLData* KLData, int& ItemNo, bool& ItemDeleted) {
    ItemDeleted = false;
    // Items of other kinds add nothing. Tables nested in cells are not searched for here, because
    // the walk itself brings them to this callback.
    if (auto* Table = dynamic_cast<TKLReportTableItemInfo*>(KLData->GetItem(ItemNo))) AddReportTable(*Table);
}

void TKLMakeInfoTableData::AddReportTable(TKLReportTableItemInfo& Table) {
    // The settings as they are: reading the overview never adds cross-tab settings to a table.
    const TKLCrossTab* CrossTab = Table.CrossTabulation();
    // Cross-tab settings without levels count as no cross-tab; AddRuleRows applies the same test
    // before it lists key fields.
    if (CrossTab && CrossTab->Levels().Count() > 0) AddCrossTabRow(*CrossTab);
    TKLRowGenerationRules& Rules = Table.RowGenerationRules();
    for (int i = 0; i < Rules.Count(); ++i) AddRuleRows(*Rules.GetItem(i), 1, CrossTab);
    // Cells are listed after the rules, row by row and left to right. Only those with a query of
    // their own get a row, and their validity column, where there is one, stays empty.
    for (int r = 0; r < Table.GetRowCount(); ++r)
        for (int c = 0; c < Table.GetColCount(); ++c) {
            TKLReportTableCellData* Source = Table.GetReportCells(r, c);  // nil where a merge covers it
            if (!Source || Source->GetDataQuery().empty()) continue;
            const int Row = AddInfoRow();
            SetSwatchCell(Row, MakeColorSwatch(Source->GetHighlightColor()));
            AddParagraph(Row, Text(qnm_ri_Cell), FStyles.StrongStyleNo);
            AddFieldCodeText(Cell(Row, 1), Source->GetDataQuery(), FStyles.ParaNo);
        }
}

// The root query has no highlight colour, so its swatch stays clear. The caller has already made
// sure that Query is not empty.
void TKLMakeInfoTableData::AddRootRow(const UnicodeString& Query) {
    const int Row = AddInfoRow();
    SetSwatchCell(Row, MakeColorSwatch(clNone));
    AddParagraph(Row, Text(qnm_ri_WholeDocument), FStyles.StrongStyleNo);
    AddFieldCodeText(Cell(Row, 1), Query, FStyles.ParaNo);
}

// Adds the rule's own row before descending, so nested rules stand directly below their parent.
// Level is 1 for a table's own rules and grows by one per nesting step; it selects the title text
// and the number of squares in the swatch.
void TKLMakeInfoTableData::AddRuleRows(TKLRowGenerationCustomRule& Rule, int Level,
                                       const TKLCrossTab* CrossTab) {
    const int Row = AddInfoRow();
    SetSwatchCell(Row, MakeRuleSwatch(Rule, Level));
    UnicodeString Title = Text(qnm_ri_RowGenerationRule);
    if (!Rule.Name.empty()) Title += u" " + Rule.Name;
    if (Level > 1) Title += u" " + KLFormatW(Text(qnm_ri_LevelN), {KLIntToStrW(Level)});
    AddParagraph(Row, Title, FStyles.StrongStyleNo);
    AddFieldCodeText(Cell(Row, 1), Rule.DataQuery, FStyles.ParaNo);
    auto* TopRule = dynamic_cast<TKLRowGenerationRule*>(&Rule);
    // Key fields are shown for top-level rules of a table with a cross-tab, even when the list is
    // empty, so that a missing setting can be seen.
    if (Level == 1 && TopRule && CrossTab && CrossTab->Levels().Count() > 0)
        AddParagraph(Row, Text(qnm_ri_KeyFieldsForCrossTab) + u": " + TopRule->KeyFieldNames,
                     FStyles.NormalStyleNo);
    // The answer covers this rule's own IsValid result; nested rules get their answers in their
    // own rows.
    if (FWithValidity) SetValidityCell(Row, Rule.IsValid());
    TKLRowGenerationNestedRules& Sub = Rule.SubRules();
    for (int i = 0; i < Sub.Count(); ++i) AddRuleRows(*Sub.GetItem(i), Level + 1, CrossTab);
}

// The whole cross-tab takes one row: a sentence on how columns arise comes first, then the
// paragraphs of each level follow in the same description cell.
void TKLMakeInfoTableData::AddCrossTabRow(const TKLCrossTab& CrossTab) {
    const int Row = AddInfoRow();
    SetSwatchCell(Row, MakeColorSwatch(CrossTab.HighlightColor));
    AddParagraph(Row, Text(qnm_ri_CrossTabHeaderAndColumns), FStyles.StrongStyleNo);
    // How levels relate matters only when there are several. With one level, klcgtAutoSeparate and
    // klcgtAutoGroup give the same sentence, and so do the two data query types.
    const bool Several = CrossTab.Levels().Count() > 1;
    // The range sentence is the starting value, which the klcgtRange case leaves as it is.
    TQNMessageID Sentence = qnm_ri_ColsRange;
    switch (CrossTab.ColumnGenerationType) {
        case klcgtAutoSeparate:
            Sentence = Several ? qnm_ri_ColsFromSourceDataIndep : qnm_ri_ColsFromSourceData;
            break;
        case klcgtAutoGroup:
            Sentence = Several ? qnm_ri_ColsFromSourceDataGroup : qnm_ri_ColsFromSourceData;
            break;
        case klcgtDataQuerySeparate:
            Sentence = Several ? qnm_ri_ColsDataQueryIndep : qnm_ri_ColsDataQuery;
            break;
        case klcgtDataQueryCascade:
            Sentence = Several ? qnm_ri_ColsDataQueryCascade : qnm_ri_ColsDataQuery;
            break;
        case klcgtRange:
            break;
    }
    AddParagraph(Row, Text(Sentence), FStyles.NormalStyleNo);
    for (int i = 0; i < CrossTab.Levels().Count(); ++i)
        AddCrossTabLevel(Row, CrossTab, *CrossTab.Levels().GetItem(i), i + 1);
    // The settings are checked only once the position has passed; both must hold for a "yes".
    if (FWithValidity) SetValidityCell(Row, CrossTab.IsValidPosition() && CrossTab.IsValid());
}

// Number is counted from 1 for display, so the level at index 0 is announced as level 1.
void TKLMakeInfoTableData::AddCrossTabLevel(int Row, const TKLCrossTab& CrossTab,
                                            const TKLCrossTabLevel& Level, int Number) {
    TKLTableCellData& Description = Cell(Row, 1);
    AddParagraph(Row, KLFormatW(Text(qnm_ri_CrossTabLevelN), {KLIntToStrW(Number)}), FStyles.StrongStyleNo);
    // The caption part is appended only when a caption field is set, so the sentence never
    // mentions an empty name.
    auto FieldSentence = [&](const UnicodeString& Field) {
        UnicodeString S = KLFormatW(Text(qnm_ri_Field_), {Field});
        if (!Level.CaptionFieldName.empty())
            S += KLFormatW(Text(qnm_ri_AndCaptionField_), {Level.CaptionFieldName});
        return S;
    };
    // A range bound or step that has not been set appears as a question mark instead of vanishing
    // from the sentence.
    auto ValueText = [](const Variant& V) {
        return VarIsClearOrNull(V) ? UnicodeString(u"?") : VarToUStr(V);
    };
    switch (CrossTab.ColumnGenerationType) {
        case klcgtAutoSeparate:
        case klcgtAutoGroup:
            AddParagraph(Row, FieldSentence(FirstNonEmpty(Level.FieldName)) + Text(qnm_ri_From1stRGR),
                         FStyles.NormalStyleNo);
            break;
        // The values come from the level's own query, and the field read there may differ from the
        // one matched in the report. With DataQueryFieldName empty, FieldName serves for both;
        // with both empty, the language's text for an undefined field appears.
        case klcgtDataQuerySeparate:
        case klcgtDataQueryCascade:
            AddParagraph(
                Row,
                FieldSentence(FirstNonEmpty(Level.DataQueryFieldName, Level.FieldName)) + Text(qnm_ri_From),
                FStyles.NormalStyleNo);
            // A first paragraph number of -1 makes the query continue the sentence just added
            // instead of starting a paragraph of its own.
            AddFieldCodeText(Description, Level.DataQuery, -1);
            AddParagraph(Row, KLFormatW(Text(qnm_ri_FieldMatch), {FirstNonEmpty(Level.FieldName)}),
                         FStyles.NormalStyleNo);
            break;
        case klcgtRange:
            AddParagraph(Row,
                         KLFormatW(Text(qnm_ri_ValuesFromRange),
                                   {ValueText(Level.MinValue), ValueText(Level.MaxValue),
                                    ValueText(Level.Step), FirstNonEmpty(Level.FieldName)}),
                         FStyles.NormalStyleNo);
            break;
    }
}

// Appends a row and returns its index, which is the row count before the insertion: 1 for the
// first entry, since row 0 is the heading. The cells are emptied so that they hold nothing but
// what the caller adds.
int TKLMakeInfoTableData::AddInfoRow() {
    const int Row = FTable.GetRowCount();
    FTable.InsertRows(Row, 1, -1);
    // Each cell has its own border flags, so the line between swatch and description disappears
    // only if both neighbours hide their side of it.
    Cell(Row, 0).VisibleBorders &= ~unsigned(klcbRight);
    Cell(Row, 1).VisibleBorders &= ~unsigned(klcbLeft);
    for (int c = 0; c < FTable.GetColCount(); ++c) Cell(Row, c).Clear();
    return Row;
}

// The quote marks are added before splitting, so they come out in the normal style. SELECT {a}
// becomes three pieces: the opening mark with SELECT, then {a} in the field style, then the
// closing mark. Only the first piece uses FirstParaNo; the others continue its line.
void TKLMakeInfoTableData::AddFieldCodeText(TCustomKLData& Data, const UnicodeString& Query,
                                            int FirstParaNo) const {
    int ParaNo = FirstParaNo;
    for (const TKLQueryPiece& Piece : KLSplitQueryPieces(Quoted(Query))) {
        Data.AddTextNLW(Piece.Text, Piece.FieldCode ? FStyles.FieldStyleNo : FStyles.NormalStyleNo, ParaNo,
                        FStyles.ParaNo);
        ParaNo = -1;
    }
}

// Ownership of the bitmap passes to the cell.
void TKLMakeInfoTableData::SetSwatchCell(int Row, std::unique_ptr<TBitmap> Swatch) const {
    TKLTableCellData& C = Cell(Row, 0);
    C.VAlign = 1;
    C.AddPicture(UnicodeString(), std::move(Swatch), FStyles.CenterParaNo, 0, UnicodeString(), 0, 0);
    C.SetBestWidth(Pixels(SwatchSize));
}

void TKLMakeInfoTableData::SetValidityCell(int Row, bool Valid) const {
    TKLTableCellData& C = Cell(Row, 2);
    C.VAlign = 1;
    C.AddNLW(Text(Valid ? qnm_ri_Yes : qnm_ri_No), FStyles.NormalStyleNo, FStyles.CenterParaNo);
}

// The bitmap starts fully transparent, so whatever is not painted lets the table's background
// through.
std::unique_ptr<TBitmap> TKLMakeInfoTableData::NewSwatch() const {
    auto Swatch = std::make_unique<TBitmap>(SwatchSize, SwatchSize);
    Swatch->MakeTransparent();
    return Swatch;
}

// Fill and outline are separate passes because the fill is translucent and the outline is not: the
// first has no pen, the second no fill. The early return for clNone comes before a context is
// opened, so there is nothing to close.
std::unique_ptr<TBitmap> TKLMakeInfoTableData::MakeColorSwatch(TColor Color) const {
    std::unique_ptr<TBitmap> Swatch = NewSwatch();
    if (Color == clNone) return Swatch;  // no colour: a clear square
    std::unique_ptr<TKLGraphicInterface> GI = FScanStyle.GetGraphicInterface();
    TKLGraphicContext* Ctx = GI->OpenContext(Swatch->Canvas(), false);
    const TRect Whole(0, 0, SwatchSize, SwatchSize);
    GI->SetPen(Ctx, clNone, 0, psClear);
    GI->SetFill(Ctx, Color, GetPhysicalOpacity(SwatchOpacity));
    GI->Rectangle(Ctx, Whole);
    GI->SetPen(Ctx, KL_ChangeColorLuminance(Color, OutlineLuminance), 1, psSolid);
    GI->SetFill(Ctx, clNone, 0);
    GI->Rectangle(Ctx, Whole);
    GI->CloseContext(Ctx, false);
    return Swatch;
}

// Shows the rule's place in the nesting through its ancestors' colours, painting from the outside
// in so that inner squares lie on top of outer ones. If space runs out, the innermost levels are
// the ones left out.
std::unique_ptr<TBitmap> TKLMakeInfoTableData::MakeRuleSwatch(const TKLRowGenerationCustomRule& Rule,
                                                              int Level) const {
    std::unique_ptr<TBitmap> Swatch = NewSwatch();
    std::unique_ptr<TKLGraphicInterface> GI = FScanStyle.GetGraphicInterface();
    TKLGraphicContext* Ctx = GI->OpenContext(Swatch->Canvas(), false);
    TRect R(0, 0, SwatchSize, SwatchSize);
    // One square per level, the top-level rule's outermost; a square that no longer fits (deep
    // nesting) ends the drawing instead of being drawn turned inside out.
    for (int d = Level; d >= 1 && R.Right - R.Left > 1 && R.Bottom - R.Top > 1; --d) {
        const TKLRowGenerationCustomRule* Ancestor = &Rule;
        // Climbs d - 1 parents. For a rule at level 3, d = 3 reaches the top-level rule, d = 2 its
        // parent and d = 1 the rule itself.
        for (int k = 1; k < d && Ancestor->GetParentRule(); ++k) Ancestor = Ancestor->GetParentRule();
        GI->SetPen(Ctx, clNone, 0, psClear);
        GI->SetFill(Ctx, Ancestor->HighlightColor, GetPhysicalOpacity(SwatchOpacity));
        GI->Rectangle(Ctx, R);
        GI->SetPen(Ctx, KL_ChangeColorLuminance(Ancestor->HighlightColor, OutlineLuminance), 1, psSolid);
        GI->SetFill(Ctx, clNone, 0);
        GI->Rectangle(Ctx, TRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1));
        R = TRect(R.Left + NestedInset, R.Top + NestedInset, R.Right - NestedInset, R.Bottom - NestedInset);
    }
    GI->CloseContext(Ctx, false);
    return Swatch;
}

// Fills row 0, with the title spanning the swatch and description columns. It runs after all rows
// are in, so AddInfoRow works on a table without merged cells.
void TKLMakeInfoTableData::MakeHeader() {
    for (int c = 0; c < FTable.GetColCount(); ++c) Cell(0, c).Clear();
    FTable.MergeCells(0, 0, 2, 1, false);
    Cell(0, 0).AddNLW(Text(qnm_ri_ReportQueries), FStyles.TitleStyleNo, FStyles.CenterParaNo);
    if (!FWithValidity) return;
    Cell(0, 2).AddNLW(Text(qnm_ri_Valid), FStyles.TitleStyleNo, FStyles.CenterParaNo);
    // The width follows the dialog zoom before conversion to document units: at 150 percent, 40
    // pixels become 60.
    Cell(0, 2).SetBestWidth(Pixels(int(std::lround(FPanel.DialogZoomPercent() * ValidColumnWidth / 100.0))));
}

}  // namespace

// Splits a query into plain text and field codes, braces included in the codes. For "a{{b{c}d" the
// result is "a{b" plain, "{c}" code and "d" plain. A "}" outside a code is ordinary text, and so
// is a "{" at the very end.
std::vector<TKLQueryPiece> KLSplitQueryPieces(const UnicodeString& Query) {
    std::vector<TKLQueryPiece> Pieces;
    // Empty pieces are dropped, so "{a}{b}" gives two codes with nothing between them.
    auto Emit = [&](UnicodeString Text, bool Code) {
        if (!Text.empty()) Pieces.push_back({std::move(Text), Code});
    };
    UnicodeString S = Query;
    // Position of the "{" that opened the current code; npos means the scan is in plain text.
    size_t Open = UnicodeString::npos;
    size_t i = 0;
    while (i < S.size()) {
        const bool HasNext = i + 1 < S.size();
        if (Open == UnicodeString::npos) {
            if (S[i] == u'{' && HasNext) {
                if (S[i + 1] == u'{') {
                    // The step forward below then passes the remaining brace, so it cannot be
                    // taken for the start of a code: "{{{a}" gives "{" and "{a}".
                    S.erase(i + 1, 1);  // "{{" is a plain "{"
                } else {
                    Open = i;
                }
            }
            ++i;
        } else if (S[i] == u'}') {
            if (HasNext && S[i + 1] == u'}') {
                // "{a}}b}" is therefore one code with the text "{a}b}".
                S.erase(i + 1, 1);  // "}}" is a "}" inside the code, which stays open
                ++i;
                continue;
            }
            Emit(S.substr(0, Open), false);
            Emit(S.substr(Open, i + 1 - Open), true);
            // The finished part is cut off and the scan restarts at 0, so positions always refer
            // to the text not yet emitted.
            S.erase(0, i + 1);
            Open = UnicodeString::npos;
            i = 0;
        } else {
            ++i;
        }
    }
    // Takes the text after the last code. A code that was never closed also ends here, as plain
    // text from its brace on.
    Emit(std::move(S), false);
    return Pieces;
}

// The caller owns the returned table, which is created for Target's document but not inserted into
// it. When nothing is found, it consists of the heading row alone.
std::unique_ptr<TKLTableItemInfo> MakeInfoTable(TCustomKLData& KLData, TCustomKalamos& Target,
                                                const TKLInfoTableStyles& Styles, bool WithValidity,
                                                const TKLAControlPanel* ControlPanel) {
    const TKLAControlPanel& Panel = KLAPanelOrMain(ControlPanel);
    auto Table = std::make_unique<TKLTableItemInfo>(1, WithValidity ? 3 : 2, &Target.GetKLData());
    const TKLStyle* ScanStyle = KLData.GetKLStyle();
    // A scanned document without a style of its own borrows the target's for drawing the swatches.
    TKLMakeInfoTableData Data(*Table, Styles, WithValidity, Panel,
                              ScanStyle ? *ScanStyle : Target.GetKLStyle(), Target.GetKLStyle());
    // The root query's row comes first; it is listed even when the document has no items to walk.
    TCustomKalamos* Owner = KLData.GetParentControl();
    // Only a root document with a control has a root query to list; a scan started on a nested
    // document skips this step.
    if ((KLData.GetFlags() & kldfRootDocument) && Owner) {
        const UnicodeString Query = KLReportGetRootDataQuery(*Owner);
        if (!Query.empty()) Data.AddRootRow(Query);
    }
    KLData.EnumItemsEx([&Data](TCustomKLData* Doc, int& ItemNo, void*&, bool&, bool&,
                               bool& ItemDeleted) { Data.Enum(Doc, ItemNo, ItemDeleted); },
                       &Data);
    Data.MakeHeader();
    return Table;
}

std::unique_ptr<TKLTableItemInfo> MakeInfoTable(TCustomKalamos& Source, TCustomKalamos& Target,
                                                const TKLInfoTableStyles& Styles, bool WithValidity,
                                                const TKLAControlPanel* ControlPanel) {
    return MakeInfoTable(Source.GetKLData(), Target, Styles, WithValidity, ControlPanel);
}

// Replaces the existing text and paragraph styles. A style's place in the list is its number, so
// entries must not be reordered without changing the numbers in TKLInfoTableStyles.
void KLPrepareInfoTableStyle(TKLStyle& Style, const UnicodeString& FontName, int Size) {
    const struct {
        const char16_t* Name;
        TColor Color;
        TFontStyles Style;
    } Fonts[] = {{u"Normal text", clInfoText, 0},
                 {u"Strong", clInfoText, fsBold},
                 {u"Table title", clBtnText, 0},
                 {u"Field", clHighlight, fsItalic}};
    Style.TextStyles.Clear();
    const TKLInfoTableStyles Numbers;
    for (const auto& D : Fonts) {
        TFontInfo F;
        F.StyleName = D.Name;
        F.FontName = FontName;
        // The count before adding is the index the new style will get, which is how the title is
        // recognised. It is a fifth larger, rounded: size 9 gives 10.8 and so 11.
        F.Size = Style.TextStyles.Count() == Numbers.TitleStyleNo ? int(std::lround(Size * 1.2)) : Size;
        F.Color = D.Color;
        F.Style = D.Style;
        Style.TextStyles.Add(F);
    }
    TParaInfo Centred;
    Centred.Alignment = klaCenter;
    Centred.StyleName = u"Centered";
    // Paragraph style 0 is the default one and 1 the centred one.
    Style.ParaStyles = {TParaInfo(), Centred};
}

// Sets only the look, not the content. Spacing of -1 lets neighbouring borders of width 1 overlap
// into a single line, and the one heading row is the row MakeHeader fills.
void KLPresentInfoTable(TKLTableItemInfo& Info) {
    Info.CellBorderWidth = 1;
    Info.CellBorderStyle = kltbsFlat;
    Info.CellHSpacing = Info.CellVSpacing = -1;
    Info.CellPadding = 4;
    Info.SetColorProperty(kltcpHeadingColor, clBtnFace);
    Info.SetIntegerProperty(kltipHeadingRowCount, 1);
}
