// Field codes: the scanner with its escapes in text items and strings, every place codes are found,
// the dispatch by kind, the word splitter, the query escapes and aggregate codes.
#include <gtest/gtest.h>

#include "kalamos/KLTable.h"
#include "KLReportFunctions.h"
#include "KLReportTable.h"
#include "GeneratorTestSupport.h"

namespace {

// The steps that insert values are replaced by echoes writing the kind's mark and the code in
// square brackets, so a result shows which step was called and with what text.
struct FieldCodes : ::testing::Test {
    TTestHandlers Handlers;
    TTestGenerator Gen{Handlers};
    TRecorder Rec;
    void SetUp() override {
        Rec.Attach(Gen);
        TTestSteps& H = Gen.Steps;
        H.InsertDataField = Handlers.Echo(klrfckData, u"d");
        H.InsertVariableField = Handlers.Echo(klrfckVariable, u"%");
        H.InsertExpressionField = Handlers.Echo(klrfckExpression, u"=");
    }
};

// The same scanning rules in a text item and in a string; values are never scanned again.
TEST_F(FieldCodes, EscapesAndKindsAreTheSameInTextItemsAndStrings) {
    // In plain text "{{" gives one brace and starts no code; in a code "}}" gives one brace and a
    // single "}" closes it, so "{a}}b}" is the code "a}b". The first character, after an optional
    // quote, selects the kind, with data as the fallback. A code that never closes stays as text:
    // in the last case "}}" still becomes "}", but the final "{{" keeps both braces.
    struct {
        const char16_t* Text;
        const char16_t* Result;
        std::vector<TKLReportFieldCodeKind> Kinds;
    } Cases[] = {
        {u"{{x}}", u"{x}}", {}},
        {u"{a}}b}", u"[d:a}b]", {klrfckData}},
        {u"a{b", u"a{b", {}},
        {u"ab{", u"ab{", {}},
        {u"x}y", u"x}y", {}},
        {u"{x{y} {z}", u"[d:x{y] [d:z]", {klrfckData, klrfckData}},
        {u"{{{a}", u"{[d:a]", {klrfckData}},
        {u"{'%a b'} z", u"[%:'%a b'] z", {klrfckVariable}},
        {u"{'#'}", u"[#:'#']", {klrfckCrossTab}},
        {u"{'}", u"[d:']", {klrfckData}},
        {u"{$if x}", u"[$:$if x]", {klrfckCommand}},
        {u"{=\"}}\" + 1}", u"[=:=\"}\" + 1]", {klrfckExpression}},
        {u"{}{%v}", u"[d:][%:%v]", {klrfckData, klrfckVariable}},
        // Escapes before, between and after codes, and inside a code that never closes.
        {u"{{x}}{y}{{z}}", u"{x}}[d:y]{z}}", {klrfckData}},
        {u"{{a {b}} {{", u"{a {b} {{", {}},
    };
    // Each case runs through both entry points against one table of expectations, so a difference
    // between the two scanners shows up as a failure.
    for (bool InDocument : {false, true}) {
        for (const auto& C : Cases) {
            SCOPED_TRACE(UnicodeToUTF8(C.Text) + (InDocument ? " (document)" : " (string)"));
            // The handlers live as long as the fixture, so kinds seen in the previous case must be
            // dropped before counting.
            Handlers.Seen.clear();
            UnicodeString Out;
            if (InDocument) {
                TCustomKalamos Doc(nullptr);
                FillDoc(Doc, {C.Text});
                ASSERT_TRUE(Gen.Execute(Doc, false));
                Out = Doc.GetAllText();
            } else {
                TCustomKalamos Doc(nullptr);
                // A session without levels is enough, because the echo steps never look a field
                // up.
                TKLReportGenerationSession Session(Gen, Doc.GetKLData());
                Out = C.Text;
                // The string is rewritten in place: it goes in as the template and comes out as
                // the result.
                ASSERT_TRUE(ProcessString(TKLReportRun(Gen), Out, Session));
            }
            EXPECT_EQ(UnicodeToUTF8(Out), UnicodeToUTF8(C.Result));
            std::vector<TKLReportFieldCodeKind> Kinds;
            for (const auto& S : Handlers.Seen) Kinds.push_back(S.first);
            EXPECT_EQ(Kinds, C.Kinds);
        }
    }
}

// Codes in text items, in item and checkpoint strings, and in the cells of a plain table; each cell's
// attributes once, also when a code deletes the cell's first item.
TEST_F(FieldCodes, CodesAreFoundInEveryPlaceOfTheDocument) {
    TCustomKalamos Doc(nullptr);
    TCustomKLData& Data = Doc.GetKLData();
    FillDoc(Doc, {u"text {a}"});
    TCustomKLItemInfo* Item = Data.GetItem(0);
    Item->SetTag(u"tag {b}");
    Item->SetHint(u"{c}");
    Item->SetCheckpoint(TKLCheckpointData{u"cp {d}", u"{e}"});
    auto Table = std::make_unique<TKLTableItemInfo>(1, 2, &Data);
    // The document takes over the table below, so the plain pointer for the later checks has to be
    // taken before the move.
    TKLTableItemInfo* T = Table.get();
    for (int Col = 0; Col < 2; ++Col) {
        TKLTableCellData* Cell = T->GetCells(0, Col);
        Cell->Clear();
        // The first cell starts with a code that removes its own item, the second with an ordinary
        // one. Both end with {g}, which shows whether the scan reaches the item after the first.
        Cell->AddNL(Col == 0 ? u"{del}" : u"{f}", 0, 0);
        Cell->AddNL(u"{g}", 0, 0);
    }
    Data.AddItem(u"", std::move(Table));

    std::vector<TKLTableCellData*> CellsSeen;
    // Keeps the address of each cell in the order of the calls, so a repeated or skipped cell
    // changes the list.
    Gen.Steps.ProcessCellAttributes = [&](TKLReportRun, TKLTableCellData& Cell, TKLReportGenerationSession&) {
        CellsSeen.push_back(&Cell);
        return true;
    };
    Gen.Steps.InsertDataField = [&](TKLReportRun, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                    const UnicodeString& Code, TKLReportGenerationSession&, UnicodeString& S,
                                    bool& ItemDeleted) {
        Handlers.Seen.emplace_back(klrfckData, Code);
        if (Code == u"del") {
            KLData->DeleteItems(ItemNo, 1);
            // Tells the caller that the item it was scanning is gone and that ItemNo now stands
            // for the item that followed. Without it the scan would go on in an item that no
            // longer exists.
            ItemDeleted = true;
            return true;
        }
        // The step gets both the item position and the string, and PutValue takes both, so one
        // handler serves text items as well as tags, hints and checkpoints.
        PutValue(KLData, ItemNo, Pos, S, u"<" + Code + u">");
        return true;
    };
    ASSERT_TRUE(Gen.Execute(Doc, false));
    EXPECT_EQ(Data.GetItemTextW(0), u"text <a>");
    EXPECT_EQ(Item->GetTag(), u"tag <b>");
    EXPECT_EQ(Item->GetHint(), u"<c>");
    EXPECT_EQ(Item->GetCheckpoint()->Name, u"cp <d>");
    EXPECT_EQ(Item->GetCheckpoint()->Tag, u"<e>");
    // The first item was deleted and the one that moved into its place was still filled.
    EXPECT_EQ(T->GetCells(0, 0)->GetAllText(), u"<g>");
    EXPECT_EQ(T->GetCells(0, 1)->GetAllText(), u"<f>\r\n<g>");
    EXPECT_EQ(CellsSeen, (std::vector<TKLTableCellData*>{T->GetCells(0, 0), T->GetCells(0, 1)}));
    EXPECT_TRUE(Rec.Errors.empty());
}

TEST_F(FieldCodes, AReportTableGoesToTheTablePassWhichHandlesItsCells) {
    TCustomKalamos Doc(nullptr);
    TCustomKLData& Data = Doc.GetKLData();
    auto Table = std::make_unique<TKLReportTableItemInfo>(1, 1, &Data);
    TKLReportTableItemInfo* T = Table.get();
    T->GetCells(0, 0)->Clear();
    T->GetCells(0, 0)->AddNL(u"{x}", 0, 0);
    // The table goes in before the text, so it is item 0 and the text is item 1, the index used
    // further down.
    Data.AddItem(u"", std::move(Table));
    FillDoc(Doc, {u"after {y}"});

    // The library's pass over a table without rules fills its cells once.
    ASSERT_TRUE(Gen.Execute(Doc, false));
    EXPECT_TRUE(Rec.Errors.empty());
    EXPECT_EQ(T->GetCells(0, 0)->GetAllText(), u"[d:x]");

    // The first run has replaced both codes by values, so they are written again for the second
    // run to have something to find.
    T->GetCells(0, 0)->Clear();
    T->GetCells(0, 0)->AddNL(u"{x}", 0, 0);
    Data.SetItemTextW(1, u"after {y}");
    int Passes = 0;
    // This replacement fills nothing. If the cell changed anyway, the general scan would have
    // entered a report table that belongs to the table pass.
    Gen.Steps.TablePass = [&](TKLReportRun, TCustomKLData& KLData, int& ItemNo, TKLReportTableItemInfo& Pass,
                              TKLReportGenerationSession&, bool&) {
        ++Passes;
        EXPECT_EQ(&Pass, T);
        EXPECT_EQ(KLData.GetItem(ItemNo), T);
        return true;
    };
    Handlers.Seen.clear();
    ASSERT_TRUE(Gen.Execute(Doc, false));
    EXPECT_EQ(Passes, 1);
    EXPECT_EQ(T->GetCells(0, 0)->GetAllText(), u"{x}");  // the pass did not fill it
    // The scan goes on behind the table once the pass returns true.
    EXPECT_EQ(Data.GetItemTextW(1), u"after [d:y]");
}

// Error texts go where the code was, in the error colour in a document; the scan goes on after them.
TEST_F(FieldCodes, ErrorTextsAreWrittenInTheErrorColourWhereTheCodeWas) {
    Gen.Steps.InsertDataField = [](TKLReportRun G, TCustomKLData* KLData, int& ItemNo, int& Pos,
                                   const UnicodeString& Code, TKLReportGenerationSession&, UnicodeString& S,
                                   bool&) {
        // The same call serves both targets: in a document the message becomes an item of its own,
        // in a string it is spliced in as plain text.
        G.InsertErrorMsg(KLData, ItemNo, Pos,
                         TCustomKLReportGenerator::GetErrorText(G.Text(klrgtiUnknownField), Code), S);
        return true;
    };
    Gen.ErrorColor = 0x00FF00;
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"ab{x}cd{y}"});
    ASSERT_TRUE(Gen.Execute(Doc, false));
    const TCustomKLData& Data = Doc.GetKLData();
    // Two codes in one item split it into four: text, message, text, message.
    ASSERT_EQ(Data.ItemCount(), 4);
    EXPECT_EQ(Data.GetItemTextW(0), u"ab");
    EXPECT_EQ(Data.GetItemTextW(1), u"Unknown field \"{x}\"");
    EXPECT_EQ(Data.GetItemTextW(2), u"cd");
    EXPECT_EQ(Data.GetItemTextW(3), u"Unknown field \"{y}\"");
    // The message continues the paragraph; a new paragraph start here would break the line.
    EXPECT_FALSE(Data.IsParaStart(1));
    const TFontInfos& Styles = Doc.GetKLStyle().TextStyles;
    EXPECT_EQ(Styles[Data.GetItemStyle(1)].Color, 0x00FF00);
    // Both messages share one style, so repeated errors do not add a style each.
    EXPECT_EQ(Data.GetItemStyle(1), Data.GetItemStyle(3));
    EXPECT_EQ(Styles[Data.GetItemStyle(0)].Color, Styles[0].Color);

    TKLReportGenerationSession Session(Gen, Doc.GetKLData());
    UnicodeString S = u"q={x}&r={y}";
    ASSERT_TRUE(ProcessString(TKLReportRun(Gen), S, Session));
    EXPECT_EQ(S, u"q=Unknown field \"{x}\"&r=Unknown field \"{y}\"");
}

TEST(FieldCodeWords, ExtractFirstWordSplitsBlanksAndQuotes) {
    // Leading blanks are skipped. After an unquoted word one blank is removed as well, so "a  b"
    // leaves " b"; after a closing quote the blank stays. A doubled quote inside quotes gives one
    // quote, and a missing closing quote lets the word run to the end.
    struct {
        const char16_t* S;
        const char16_t* Word;
        const char16_t* Rest;
    } Cases[] = {
        {u"  abc def", u"abc", u"def"},
        {u"\tabc", u"abc", u""},
        {u"abc", u"abc", u""},
        {u"a  b", u"a", u" b"},
        {u"'a b' rest", u"a b", u" rest"},
        {u"'it''s' x", u"it's", u" x"},
        {u"'open", u"open", u""},
        {u"", u"", u""},
    };
    for (const auto& C : Cases) {
        UnicodeString S = C.S, W;
        // The source string is shortened in place to what follows the word, so the call can be
        // repeated to take a text apart.
        ExtractFirstWord(S, W);
        EXPECT_EQ(W, C.Word) << UnicodeToUTF8(C.S);
        EXPECT_EQ(S, C.Rest) << UnicodeToUTF8(C.S);
    }
    EXPECT_EQ(TCustomKLReportGenerator::EscapeDataQuery(u"a{b}c"), u"a{{b}c");
    // This variant is for a query inside a string literal of a code, where a closing brace would
    // end the code and a double quote the literal; each is doubled.
    EXPECT_EQ(TCustomKLReportGenerator::EscapeDataQueryForQueryFunction(u"x} \"q\""), u"x}} \"\"q\"\"");
}

// A one-row matrix of two cells over the value field "amount".
class TTestMatrix : public IKLReportValueMatrix {
public:
    // Switched off later to show that values of an unfinished matrix are refused.
    bool Ready = true;
    // Both bounds are inclusive: row 0 with columns 0 and 1.
    void GetRange(int& FirstRow, int& LastRow, int& FirstCol, int& LastCol) override {
        FirstRow = LastRow = FirstCol = 0;
        LastCol = 1;
    }
    const TKLReportIntegerArray& GetIndexes(int) override { return Indexes; }
    const TKLReportVariantArray& GetValues(int) override { return Values; }
    TKLReportFieldType GetFieldType(int) override { return klrftInteger; }
    bool IsReady() override { return Ready; }
    // A result of -1 means that there is no such value field; it is what makes sum(price) a bad
    // parameter.
    int GetValueID(const UnicodeString& Name) override { return Name == u"amount" ? 0 : -1; }
    // Each cell refers to an entry of Values: cell 0 to 3 and cell 1 to 4, so the sum is 7.
    TKLReportIntegerArray Indexes{0, 1};
    TKLReportVariantArray Values{3, 4};
};

TEST_F(FieldCodes, AggregateCodesNeedParenthesesAKnownFunctionAndCrossTabValues) {
    TCustomKalamos Doc(nullptr);
    TKLReportGenerationSession Session(Gen, Doc.GetKLData());
    // The test keeps its own share of the matrix, so that it can change Ready after the session
    // has received it.
    auto Matrix = std::make_shared<TTestMatrix>();
    Session.Push(nullptr, nullptr, nullptr, u"").CrossTabValuesIfc = Matrix;
    // This inner level has no matrix, so the search must go past it to the outer level.
    Session.Push(nullptr, nullptr, nullptr, u"").IsFinished = true;  // finished levels are searched too
    // The function name ignores case, the field may be quoted, and text after the closing
    // parenthesis is allowed. A blank directly after the opening parenthesis is not accepted and
    // counts as a parenthesis error.
    struct {
        const char16_t* Code;
        bool Ok;
        int Error;  // -1: none
    } Cases[] = {
        {u"sum(amount) int", true, -1},
        {u"SUM(\"amount\")", true, -1},
        {u"sum( amount)", false, klrgeFuncParenthesisExpected},
        {u"amount)", false, klrgeFuncParenthesisExpected},
        {u"sum", false, klrgeFuncParenthesisExpected},
        {u"nosuch(amount)", false, klrgeFuncUnknown},
        {u"sum(price)", false, klrgeFuncBadParam},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Code));
        Rec.Errors.clear();
        Variant V;
        bool Ok = true;
        // The return value tells whether the run may go on, and Ok whether there is a value. A
        // reported error that the handler tolerates therefore gives true with Ok false.
        EXPECT_TRUE(DoCalculateFunction(TKLReportRun(Gen), C.Code, Session, V, Ok));
        EXPECT_EQ(Ok, C.Ok);
        if (C.Ok) {
            EXPECT_EQ(V.ToInt64(), 7);
        }
        ASSERT_EQ(Rec.Errors.size(), C.Error < 0 ? 0u : 1u);
        if (C.Error >= 0) {
            EXPECT_EQ(Rec.Errors[0].Code, C.Error);
            EXPECT_EQ(Rec.Errors[0].Text, C.Code);
        }
    }
    Matrix->Ready = false;
    Variant V;
    bool Ok = true;
    // The recorder now asks for a stop at the first error, which turns the return value itself to
    // false.
    Rec.StopAtError = 1;
    Rec.Errors.clear();
    EXPECT_FALSE(DoCalculateFunction(TKLReportRun(Gen), u"sum(amount)", Session, V, Ok));
    EXPECT_EQ(Rec.Errors[0].Code, klrgeFuncBadParam);
}

}  // namespace
