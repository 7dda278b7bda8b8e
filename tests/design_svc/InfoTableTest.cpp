// The template overview: how queries are cut into plain text and field codes, which objects get a
// row and in which order, what each row says in the panel's language, and the swatches.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "KLReportDocObject.h"
#include "KLReportInfo.h"
#include "KLReportTable.h"
#include "PseudoLanguage.h"
#include "graphics/KLRecordingGraphicInterface.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLPrint.h"
#include "kalamos/KLTable.h"

namespace {

using TPieces = std::vector<TKLQueryPiece>;

TEST(InfoTableQueries, CutQueriesIntoPlainTextAndFieldCodes) {
    struct TCase {
        const char16_t* Query;
        TPieces Expected;
    };
    const TCase Cases[] = {
        {u"a {{b}} {c}}d} e", {{u"a {b}} ", false}, {u"{c}d}", true}, {u" e", false}}},
        {u"x {y", {{u"x {y", false}}},  // an unclosed code is plain text
        {u"{x}{y}", {{u"{x}", true}, {u"{y}", true}}},
        {u"{", {{u"{", false}}},  // a brace at the end opens nothing
        {u"}} and }", {{u"}} and }", false}}},
        {u"{a{b}", {{u"{a{b}", true}}},  // "{" inside a code is an ordinary character
        {u"{{x}}", {{u"{x}}", false}}},
        {u"", {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Query));
        EXPECT_EQ(KLSplitQueryPieces(C.Query), C.Expected);
    }
}

// A viewer-like control with the four text styles and two paragraph styles the dialogs define.
struct TOverviewTarget : TCustomKalamos {
    TOverviewTarget() : TCustomKalamos(nullptr) {
        TKLStyle& S = GetKLStyle();
        while (S.TextStyles.Count() < 4) S.TextStyles.Add();
        S.TextStyles[1].Style = fsBold;
        S.TextStyles[2].Style = fsBold;
        S.TextStyles[3].Color = clBlue;
        S.TextStyles.Changed();
        while (S.ParaStyles.size() < 2) S.ParaStyles.emplace_back();
        S.ParaStyles[1].Alignment = klaCenter;
    }
};

// One line per row: the description's paragraphs joined by " / ", then " | " and the validity word
// when the table has that column.
std::vector<std::string> Rows(const TKLTableItemInfo& Table) {
    std::vector<std::string> Out;
    for (int r = 1; r < Table.GetRowCount(); ++r) {
        std::string Line = UnicodeToUTF8(Table.GetCells(r, 1)->GetAllText());
        for (size_t p; (p = Line.find("\r\n")) != std::string::npos;) Line.replace(p, 2, " / ");
        if (Table.GetColCount() == 3) Line += " | " + UnicodeToUTF8(Table.GetCells(r, 2)->GetAllText());
        Out.push_back(Line);
    }
    return Out;
}

// The items of a cell's document as (text, style) and the paragraph starts, for checking styles.
std::string Styled(const TCustomKLData& Data) {
    std::string Out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (i > 0) Out += Data.IsParaStart(i) ? " // " : " + ";
        Out += "[" + UnicodeToUTF8(Data.GetItemTextW(i)) + "]" + std::to_string(Data.GetItemStyle(i));
    }
    return Out;
}

// A template with a root query and a report table that holds a two-level cross-tab, a rule "Orders"
// with a nested rule with a nested rule, cell queries (one under a merge) and, in a cell, a report
// table of its own.
struct TTemplate {
    TCustomKalamos Doc{nullptr};
    TKLReportTableItemInfo* Outer = nullptr;
    TKLReportTableItemInfo* Inner = nullptr;

    TTemplate() {
        Doc.AddNLW(u"Orders of {customer}", 0, 0);
        auto Table = std::make_unique<TKLReportTableItemInfo>(5, 3, &Doc.GetKLData());
        Outer = Table.get();
        TKLCrossTab& CrossTab = Outer->GetCrossTabulation();
        CrossTab.Levels().Add()->FieldName = u"year";
        CrossTab.Levels().Add()->CaptionFieldName = u"month name";
        TKLRowGenerationRule* Rule = Outer->RowGenerationRules().Add();
        Rule->Name = u"Orders";
        Rule->DataQuery = u"orders";
        Rule->FirstRow = 1;
        Rule->RowCount = 4;
        Rule->KeyFieldNames = u"year;month";
        TKLRowGenerationNestedRule* Lines = Rule->SubRules().Add();
        Lines->DataQuery = u"lines {orders:id}";
        Lines->RowCount = 2;
        TKLRowGenerationNestedRule* Notes = Lines->SubRules().Add();
        Notes->Name = u"Notes";
        Notes->RowCount = 1;  // no data query: not valid
        Outer->MergeCells(3, 0, 2, 2, false);
        Outer->GetReportCells(3, 0)->SetDataQuery(u"merged {x}");
        Outer->GetReportCells(1, 2)->SetDataQuery(u"cell");
        auto InnerTable = std::make_unique<TKLReportTableItemInfo>(1, 1, Outer->GetCells(0, 0));
        Inner = InnerTable.get();
        Inner->GetReportCells(0, 0)->SetDataQuery(u"inner");
        Outer->GetCells(0, 0)->Clear();
        Outer->GetCells(0, 0)->AddItem(u"", std::move(InnerTable));
        Doc.AddItem(u"", std::move(Table));
        KLReportSetRootDataQuery(Doc, u"customers", false);
    }
};

TEST(InfoTable, ADocumentWithoutQueriesHasTheHeaderAlone) {
    TOverviewTarget Target;
    TCustomKalamos Empty(nullptr);
    for (bool WithValidity : {false, true}) {
        std::unique_ptr<TKLTableItemInfo> T = MakeInfoTable(Empty, Target, {}, WithValidity, nullptr);
        ASSERT_EQ(T->GetRowCount(), 1);
        EXPECT_EQ(T->GetColCount(), WithValidity ? 3 : 2);
        EXPECT_EQ(T->GetCells(0, 0)->ColSpan(), 2);
        EXPECT_EQ(T->GetCells(0, 1), nullptr);
        EXPECT_EQ(Styled(*T->GetCells(0, 0)), "[Report Queries]2");
        EXPECT_EQ(T->GetCells(0, 0)->GetItemPara(0), 1);
        if (WithValidity) {
            EXPECT_EQ(Styled(*T->GetCells(0, 2)), "[Valid]2");
            EXPECT_EQ(T->GetCells(0, 2)->GetBestWidth(), 40);
        }
    }
}

TEST(InfoTable, ListsEveryQueryInDocumentOrder) {
    TTemplate Tpl;
    TOverviewTarget Target;
    std::unique_ptr<TKLTableItemInfo> T = MakeInfoTable(Tpl.Doc, Target, {}, true, nullptr);
    const std::vector<std::string> Expected = {
        "Whole document / “customers” | ",
        "Cross tabulation header and columns / Columns are generated from the same data as rows; levels are "
        "independent from each other / Level 1 / Field “year” from the first row generation rule / Level 2 / "
        "Field “(undefined field)” and caption field “month name” from the first row generation rule | no",
        "Table row generation rule Orders / “orders” / Key fields for rows of the cross tabulation: "
        "year;month | "
        "yes",
        "Table row generation rule (level 2) / “lines {orders:id}” | yes",
        "Table row generation rule Notes (level 3) / “” | no",
        "Table cell / “cell” | ",
        "Table cell / “merged {x}” | ",  // once, although the merge covers four places
        "Table cell / “inner” | ",       // the table inside a cell comes after the outer table's rows
    };
    EXPECT_EQ(Rows(*T), Expected);
    // Field codes stand out in the field style (3) inside one paragraph between the quote marks.
    EXPECT_EQ(Styled(*T->GetCells(4, 1)),
              "[Table row generation rule (level 2)]1 // [“lines ]0 + [{orders:id}]3 + [”]0");
    // Rows keep no border between the swatch and the description.
    EXPECT_FALSE(T->GetCells(4, 0)->VisibleBorders & klcbRight);
    EXPECT_FALSE(T->GetCells(4, 1)->VisibleBorders & klcbLeft);
    EXPECT_EQ(T->GetCells(4, 2)->VisibleBorders, unsigned(klcbAll));
    EXPECT_EQ(Tpl.Outer->GetCells(0, 0)->ItemCount(), 1);  // the scanned document is left as it was

    std::unique_ptr<TKLTableItemInfo> Two = MakeInfoTable(Tpl.Doc.GetKLData(), Target, {}, false, nullptr);
    EXPECT_EQ(Two->GetColCount(), 2);
    EXPECT_EQ(Two->GetRowCount(), T->GetRowCount());
}

TEST(InfoTable, DescribesEachKindOfColumnGeneration) {
    struct TCase {
        TKLColGenerationType Type;
        int Levels;
        const char* Sentence;
    };
    const TCase Cases[] = {
        {klcgtAutoSeparate, 1, "Columns are generated from the same data as rows"},
        {klcgtAutoGroup, 2,
         "Columns are generated from the same data as rows; only in existing combinations"},
        {klcgtDataQuerySeparate, 2,
         "Columns are generated using data queries, independently from each other"},
        {klcgtDataQueryCascade, 1, "Columns are generated using a data query"},
        {klcgtDataQueryCascade, 2,
         "Columns are generated using data queries; lower levels depend on upper levels"},
        {klcgtRange, 2, "Columns are generated from the range of values"},
    };
    TOverviewTarget Target;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Sentence);
        TCustomKalamos Doc(nullptr);
        auto Table = std::make_unique<TKLReportTableItemInfo>(2, 2, &Doc.GetKLData());
        TKLCrossTab& CrossTab = Table->GetCrossTabulation();
        CrossTab.ColumnGenerationType = C.Type;
        for (int i = 0; i < C.Levels; ++i) CrossTab.Levels().Add();
        Doc.AddItem(u"", std::move(Table));
        std::unique_ptr<TKLTableItemInfo> T = MakeInfoTable(Doc, Target, {}, false, nullptr);
        ASSERT_EQ(T->GetRowCount(), 2);
        const TCustomKLData& Description = *T->GetCells(1, 1);
        EXPECT_EQ(UnicodeToUTF8(Description.GetItemTextW(1)), C.Sentence);
    }

    // A data-query level names its query in the paragraph of its field; a range shows "?" for an
    // empty bound.
    TCustomKalamos Doc(nullptr);
    auto Table = std::make_unique<TKLReportTableItemInfo>(2, 2, &Doc.GetKLData());
    TKLCrossTab& CrossTab = Table->GetCrossTabulation();
    CrossTab.ColumnGenerationType = klcgtDataQuerySeparate;
    TKLCrossTabLevel* Level = CrossTab.Levels().Add();
    Level->FieldName = u"year";
    Level->DataQueryFieldName = u"y";
    Level->DataQuery = u"years {from}";
    Doc.AddItem(u"", std::move(Table));
    std::unique_ptr<TKLTableItemInfo> T = MakeInfoTable(Doc, Target, {}, false, nullptr);
    EXPECT_EQ(
        Rows(*T)[0],
        "Cross tabulation header and columns / Columns are generated using a data query / Level 1 / Field "
        "“y” from “years {from}” / The field above is matched with the field “year” from row generation "
        "rules");
    CrossTab.ColumnGenerationType = klcgtRange;
    Level->MinValue = 1;
    Level->Step = 0.5;
    T = MakeInfoTable(Doc, Target, {}, false, nullptr);
    EXPECT_EQ(
        Rows(*T)[0],
        "Cross tabulation header and columns / Columns are generated from the range of values / Level 1 / "
        "Values from 1 to ? with the step 0.5 are matched with the field “year” from row generation rules");
}

// A rule's swatch shows one square per level, each in the colour of the rule at that depth.
TEST(InfoTable, RuleSwatchesNestOneSquarePerLevel) {
    TTemplate Tpl;
    TOverviewTarget Target;
    TKLGraphicRecorderScope Recorder;
    std::unique_ptr<TKLTableItemInfo> T = MakeInfoTable(Tpl.Doc, Target, {}, false, nullptr);
    // Root (none), cross-tab, three rules, three cells: each filled square comes with its outline.
    std::vector<TKLGraphicCall> Squares = Recorder.Log().CallsOf("Rectangle");
    EXPECT_EQ(Squares.size(), 2u * (1 + (1 + 2 + 3) + 3));
    EXPECT_EQ(T->GetCells(1, 0)->GetBestWidth(), 32);
    EXPECT_EQ(T->GetCells(1, 0)->ItemCount(), 1);  // the empty swatch of the root query is a clear picture

    // Deep nesting stops drawing once a square no longer fits.
    TCustomKalamos Doc(nullptr);
    auto Table = std::make_unique<TKLReportTableItemInfo>(1, 1, &Doc.GetKLData());
    TKLRowGenerationCustomRule* Rule = Table->RowGenerationRules().Add();
    for (int i = 0; i < 9; ++i) Rule = Rule->SubRules().Add();
    Doc.AddItem(u"", std::move(Table));
    Recorder.Log().Clear();
    T = MakeInfoTable(Doc, Target, {}, false, nullptr);
    EXPECT_EQ(T->GetRowCount(), 11);
    for (const TKLGraphicCall& Call : Recorder.Log().CallsOf("Rectangle")) {
        SCOPED_TRACE(Call.Text);
        EXPECT_LT(Call.Ints[0], Call.Ints[2]);
        EXPECT_LT(Call.Ints[1], Call.Ints[3]);
    }
}

TEST(InfoTable, TakesEveryTextFromTheMessageTables) {
    TKLPseudoLanguage Pseudo;
    TTemplate Tpl;
    TOverviewTarget Target;
    std::unique_ptr<TKLTableItemInfo> T = MakeInfoTable(Tpl.Doc, Target, {}, true, nullptr);
    auto P = [](TQNMessageID Id) { return UnicodeToUTF8(PseudoText(Id)); };
    EXPECT_EQ(UnicodeToUTF8(T->GetCells(0, 0)->GetAllText()), P(qnm_ri_ReportQueries));
    EXPECT_EQ(UnicodeToUTF8(T->GetCells(0, 2)->GetAllText()), P(qnm_ri_Valid));
    const std::vector<std::string> R = Rows(*T);
    const std::string OQ = P(qnm_ri_OQ), CQ = P(qnm_ri_CQ);
    EXPECT_EQ(R[0], P(qnm_ri_WholeDocument) + " / " + OQ + "customers" + CQ + " | ");
    EXPECT_EQ(R[1], P(qnm_ri_CrossTabHeaderAndColumns) + " / " + P(qnm_ri_ColsFromSourceDataIndep) + " / " +
                        P(qnm_ri_CrossTabLevelN) + " / " + P(qnm_ri_Field_) + P(qnm_ri_From1stRGR) + " / " +
                        P(qnm_ri_CrossTabLevelN) + " / " + P(qnm_ri_Field_) + P(qnm_ri_AndCaptionField_) +
                        P(qnm_ri_From1stRGR) + " | " + P(qnm_ri_No));
    EXPECT_EQ(R[2], P(qnm_ri_RowGenerationRule) + " Orders / " + OQ + "orders" + CQ + " / " +
                        P(qnm_ri_KeyFieldsForCrossTab) + ": year;month | " + P(qnm_ri_Yes));
    EXPECT_EQ(R[3], P(qnm_ri_RowGenerationRule) + " " + P(qnm_ri_LevelN) + " / " + OQ + "lines {orders:id}" +
                        CQ + " | " + P(qnm_ri_Yes));
    EXPECT_EQ(R[5], P(qnm_ri_Cell) + " / " + OQ + "cell" + CQ + " | ");
}

// The overview as a person sees it, for review.
TEST(InfoTable, Picture) {
    TTemplate Tpl;
    TOverviewTarget Target;
    std::unique_ptr<TKLTableItemInfo> T = MakeInfoTable(Tpl.Doc, Target, {}, true, nullptr);
    T->CellBorderWidth = 1;
    T->CellBorderStyle = kltbsFlat;
    T->CellHSpacing = T->CellVSpacing = -1;
    T->SetIntegerProperty(kltipCellPadding, 4);
    T->SetColorProperty(kltcpHeadingColor, clBtnFace);
    T->SetIntegerProperty(kltipHeadingRowCount, 1);
    Target.AddItem(u"", std::move(T));
    const std::vector<std::string> Pages = KLPrintToPNG(Target.GetKLData());
    ASSERT_FALSE(Pages.empty());
    QImage Page =
        QImage::fromData(reinterpret_cast<const uchar*>(Pages[0].data()), int(Pages[0].size()), "PNG");
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    EXPECT_TRUE(Page.save(QStringLiteral(KL_TEST_SHOTS "/design_svc_overview.png")));
}

}  // namespace
