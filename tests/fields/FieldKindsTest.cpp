// The kinds of field codes: values, pictures and documents, error texts, aggregates, and the
// document-free evaluation of codes.
#include <gtest/gtest.h>

#include "FieldsTestRun.h"
#include "KLReportFieldKinds.h"
#include "KLReportFunctions.h"
#include "KLReportGenerationSession.h"
#include "graphics/KLBitmap.h"

namespace {

// Encodes a blank bitmap, so picture fields get bytes that really decode. The string is built from
// a range, which keeps the zero bytes inside a PNG.
std::string PngBytes(int W, int H) {
    std::vector<uint8_t> P = TBitmap(W, H).SaveToPNG();
    return std::string(P.begin(), P.end());
}

// Builds one paragraph per argument in a throwaway control and returns it saved in the native
// format, ready to serve as the bytes of a document field.
std::string NativeOf(std::initializer_list<const char16_t*> Paras) {
    TTestDoc D;
    for (const char16_t* P : Paras) D.Para({P});
    return D.Data.SaveKLFToString();
}

// One record with stream fields and a field of no kind.
TTestTable StreamRecord() {
    TTestTable T;
    T.Fields = {{u"Pic", klrftBlob},      {u"Png", klrftPng},       {u"Bad", klrftPng},   {u"Doc", klrftKLF},
                {u"Memo", klrftAnsiMemo}, {u"TextBlob", klrftBlob}, {u"U", klrftUnknown}, {u"F", klrftFloat},
                {u"Y", klrftText},        {u"M", klrftText}};
    // Values follow the order of Fields. The first six are null because stream columns take their
    // bytes from Blobs, keyed by row and column; the processor also decides from Blobs whether
    // such a field is empty.
    T.Rows = {{Null(), Null(), Null(), Null(), Null(), Null(), 1, 2.5, u"yes", u"maybe"}};
    T.Blobs[{0, 0}] = PngBytes(200, 100);
    T.Blobs[{0, 1}] = PngBytes(20, 10);
    T.Blobs[{0, 2}] = "not a picture";
    T.Blobs[{0, 3}] = NativeOf({u"one", u"two"});
    T.Blobs[{0, 4}] = "l1\r\nl2";
    T.Blobs[{0, 5}] = "hello";
    return T;
}

// An item holds just a style index, so the colour is looked up through the style table of the same
// document.
TColor ColorOfItem(const TTestDoc& D, int i) {
    return D.Style.TextStyles[D.Data.GetItemStyle(i)].Color;
}

TEST(FieldKinds, PicturesAndEmbeddedDocuments) {
    TFieldsRun R;
    R.RootQuery(u"R", StreamRecord());
    R.Doc.Para({u"<{Pic \"width=50\"}>"}).Para({u"<{Png}>"}).Para({u"<{Doc}>"}).Para({u"<{Memo}>"});
    R.Doc.Para({u"<{TextBlob}>"});
    EXPECT_TRUE(R.Run());
    // A picture is an item of its own, hence the "+" on both sides. The embedded document's first
    // paragraph continues the one holding "<", and ">" continues its last one. The memo's CR LF
    // starts a new paragraph, while plain text merges with the text around it.
    EXPECT_EQ(Shape(R.Doc.Data), "<+▣+>|<+▣+>|<+one|two+>|<l1|l2>|<hello>");
    EXPECT_EQ(R.Codes(), "");
    auto* Pic = dynamic_cast<TKLGraphicItemInfo*>(R.Doc.Data.GetItem(1));
    ASSERT_NE(Pic, nullptr);
    // The source is 200 by 100. With just the width given as 50, the height follows in proportion:
    // 100 * 50 / 200 = 25.
    EXPECT_EQ(Pic->ImageWidth, 50);
    EXPECT_EQ(Pic->ImageHeight, 25);
    EXPECT_EQ(R.Doc.Data.CheckInvariants(), "");
}

TEST(FieldKinds, StreamsInAStringAreTextOrNothing) {
    TFieldsRun R;
    R.RootQuery(u"R", StreamRecord());
    R.Doc.Para({u"x"});
    // A hint is a plain string and has no place for a picture, so the PNG field gives an empty
    // text without an error, while the text blob and the number are written as usual.
    R.Doc.Data.GetItem(0)->SetHint(u"[{Png}][{TextBlob}][{F}]");
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(R.Doc.Data.GetItem(0)->GetHint(), u"[][hello][2.5]");
    EXPECT_EQ(R.Codes(), "");
}

struct TErrorCase {
    const char16_t* Code;
    const char* Text;  // written in the error colour
    // Numeric codes in the form TFieldsRun::Codes() returns: joined by blanks, in the order they
    // were reported.
    const char* Errors;
};

const TErrorCase ErrorCases[] = {
    {u"{Nope}", "Unknown field \"{Nope}\"", "9"},
    {u"{bogus:F}", "Unknown rule \"{bogus}\"", "13"},
    {u"{%nope}", "Unknown variable \"{nope}\"", "5"},
    {u"{%}", "Unknown variable \"{}\"", "7"},
    {u"{%obj object}", "Invalid value in variable \"{obj}\"", "8"},
    {u"{=1+}", "Error in expression", "41"},
    {u"{#x}", "Unknown field \"{#x}\"", "29"},
    {u"{Bad}", "Invalid or unsupported value in field \"{Bad}\"", "10"},
    {u"{U}", "Type of field \"{U}\" is not supported", "11"},
    // "image" asks for a picture only: a blob of text is not read as a document then.
    {u"{TextBlob image}", "Invalid or unsupported value in field \"{TextBlob}\"", "10"},
};

class FieldKindsErrors : public ::testing::TestWithParam<TErrorCase> {};

// Runs once per row of ErrorCases, with the code placed between "<" and ">" so that the extent of
// the error text shows in the result.
TEST_P(FieldKindsErrors, AreWrittenInTheErrorColour) {
    const TErrorCase& C = GetParam();
    TFieldsRun R;
    R.RootQuery(u"R", StreamRecord());
    R.Generator.Variables().SetOwnsObjects(true);
    // The variables own their objects here, so the list is not deleted by the test. It exists for
    // the "{%obj object}" case: a string list is an object, but not one that can be inserted as a
    // picture.
    R.Generator.Variables().AddObject(u"obj=", new TStringList);
    // The joined string is a temporary that lives until the end of this statement, so the pointer
    // stays valid while Para() runs.
    R.Doc.Para({(u"<" + UnicodeString(C.Code) + u">").c_str()});
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), "<+" + std::string(C.Text) + "+>");
    // Item 0 is "<" and item 2 is ">". The error text stands between them as item 1 because its
    // style differs from theirs.
    EXPECT_EQ(ColorOfItem(R.Doc, 1), R.Generator.ErrorColor);
    EXPECT_EQ(R.Codes(), C.Errors);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldKindsErrors, ::testing::ValuesIn(ErrorCases));

TEST(FieldKinds, TypeErrorsAreWrittenOnlyWhenTheRunStops) {
    TFieldsRun Go;
    Go.RootQuery(u"R", StreamRecord());
    // An unknown type word is reported as error 12, but the field still has a usable value, so a
    // run that goes on writes 2.5 as if no type were given.
    Go.Doc.Para({u"<{F bogus}>"});
    EXPECT_TRUE(Go.Run());
    EXPECT_EQ(Shape(Go.Doc.Data), "<2.5>");
    EXPECT_EQ(Go.Codes(), "12");

    TFieldsRun Stop;
    Stop.RootQuery(u"R", StreamRecord());
    Stop.Doc.Para({u"<{F bogus}>"});
    // Index 0 makes the handler refuse to proceed at the first error. Run() then returns false,
    // and the message takes the place of the value.
    Stop.StopAt = 0;
    EXPECT_FALSE(Stop.Run());
    EXPECT_EQ(Shape(Stop.Doc.Data), "<+Wrong type or format in {bogus}+>");
}

TEST(FieldKinds, VariablesTextsAndObjects) {
    TFieldsRun R;
    R.Generator.Variables().SetOwnsObjects(true);
    R.Generator.Variables().Add(u"n=5551234");
    // Nothing follows the "=", so the variable's text is empty and its content is the attached
    // object.
    R.Generator.Variables().AddObject(u"pic=", new TBitmap(4, 4));
    R.Generator.Variables().AddObject(u"list=", new TStringList);
    // The mask spreads the seven digits as 000-0000, giving 555-1234. OBJECT in capitals checks
    // that the type word is matched without regard to case.
    R.Doc.Para({u"<{%n int}>"}).Para({u"<{%n \"000-0000;0;_\"}>"}).Para({u"<{%pic OBJECT}>"});
    R.Doc.Data.GetItem(0)->SetHint(u"{%list object}");
    EXPECT_TRUE(R.Run());
    // A type word other than "object" leaves the text as it is; a format is an edit mask.
    EXPECT_EQ(Shape(R.Doc.Data), "<5551234>|<555-1234>|<+▣+>");
    EXPECT_EQ(R.Doc.Data.GetItem(0)->GetHint(), u"Invalid value in variable \"{list}\"");
    EXPECT_EQ(R.Codes(), "8");
}

// A one-row matrix of two cells with the values of "Amount".
class TTestMatrix : public IKLReportValueMatrix {
public:
    // The bounds are inclusive: row 0 to 0 and columns 0 to 1, which matches the two entries in
    // Indexes and Values.
    void GetRange(int& FirstRow, int& LastRow, int& FirstCol, int& LastCol) override {
        FirstRow = LastRow = FirstCol = 0;
        LastCol = 1;
    }
    const TKLReportIntegerArray& GetIndexes(int) override { return Indexes; }
    const TKLReportVariantArray& GetValues(int) override { return Values; }
    TKLReportFieldType GetFieldType(int) override { return klrftInteger; }
    bool IsReady() override { return true; }
    // The result is the number of the value, with -1 for an unknown name. sum(Nope) relies on that
    // to fail.
    int GetValueID(const UnicodeString& Name) override { return Name == u"Amount" ? 0 : -1; }
    TKLReportIntegerArray Indexes{0, 1};
    TKLReportVariantArray Values{10, 32};
};

TEST(FieldKinds, AggregatesOverTheNearestCrossTabValues) {
    TFieldsRun R;
    R.RootQuery(u"R", StreamRecord());
    R.Generator.OnProcessRecord = [](TCustomKLReportGenerator*, const UnicodeString&,
                                     TKLRowGenerationCustomRule*, TKLReportTableCellData*,
                                     TKLReportGenerationSession* Session, int, TKLReportQueryProcessor*) {
        // The event comes before the record's codes are evaluated, so a matrix attached to the
        // innermost session level here is found by the aggregates below.
        Session->Last().CrossTabValuesIfc = std::make_shared<TTestMatrix>();
    };
    R.Doc.Para({u"<{sum(Amount)}>"})
        .Para({u"<{average(\"Amount\") \"0.0\"}>"})
        .Para({u"<{max(Amount) text}>"})
        .Para({u"<{sum(Nope)}>"})
        .Para({u"<{nosuch(Amount)}>"});
    EXPECT_TRUE(R.Run());
    // The sum is 10 + 32 = 42 and the average 42 / 2 = 21, shown as 21.0 by the format. With the
    // type "text" the maximum gives an empty text and no error. The unknown value and the unknown
    // function give an en dash, with errors 38 and 37.
    EXPECT_EQ(Shape(R.Doc.Data), "<42>|<21.0>|<>|<\u2013>|<\u2013>");
    EXPECT_EQ(R.Codes(), "38 37");
}

TEST(FieldKinds, ValueStringsWithoutADocument) {
    TFieldsRun R;
    R.Generator.Variables().Add(u"v=12.5");
    R.Generator.Variables().Add(u"t=abc");
    TKLReportGenerationSession Session(R.Generator, R.Doc.Data);
    // A new processor already stands on row 0, so the fields can be read without moving to the
    // first record.
    Session.Push(std::make_unique<TTestProcessor>(StreamRecord()), nullptr, nullptr, u"");
    struct {
        const char16_t* Code;
        // Whether a value was obtained. This is separate from the return value of
        // CalculateValueString, which is true for the failing cases as well.
        bool Ok;
        const char* Value;
    } Cases[] = {
        {u"Y bool", true, "True"}, {u"M bool", false, ""},  {u"F int", true, "2"},
        {u"%v", true, "12.5"},     {u"%v int", true, "12"}, {u"%t", false, ""},
        {u"F \"x", true, "2.5"},   {u"", true, ""},         {u"Nope", false, ""},
    };
    // Halves are not rounded up in the integer cases: 2.5 gives 2 and 12.5 gives 12. "yes"
    // converts to a boolean, "maybe" does not.
    for (const auto& C : Cases) {
        Variant V;
        bool Ok = false;
        EXPECT_TRUE(R.Generator.CalculateValueString(C.Code, Session, V, Ok)) << UnicodeToUTF8(C.Code);
        EXPECT_EQ(Ok, C.Ok) << UnicodeToUTF8(C.Code);
        if (Ok) {
            EXPECT_EQ(UnicodeToUTF8(VarToUStr(V)), C.Value) << UnicodeToUTF8(C.Code);
        }
    }
    // Three cases fail but four codes are recorded, so an error can be reported for a code that
    // still succeeds.
    EXPECT_EQ(R.Codes(), "10 6 15 9");
}

}  // namespace

namespace {

// One level of cross-tab columns: the current column's value of "Year" and its caption.
class TTestColumn : public IKLReportCrossTabColumn {
public:
    IKLReportCrossTabColumn* GetParentColumn() const override { return nullptr; }
    UnicodeString GetLevelFieldName() const override { return u"Year"; }
    UnicodeString GetLevelCaptionFieldName() const override { return u"YearCaption"; }
    // Selects the second entry of both arrays below, 2024 and "this year", which therefore have to
    // stay the same length and in the same order.
    int GetCurrentValueIndex() const override { return 1; }
    const TKLReportVariantArray& GetSourceFieldValues() const override { return Values; }
    const TKLReportStringArray& GetSourceFieldCaptions() const override { return Captions; }
    TKLReportVariantArray Values{2023, 2024};
    TKLReportStringArray Captions{u"last year", u"this year"};
};

TEST(FieldKinds, CrossTabFieldsOfTheCurrentColumn) {
    TFieldsRun R;
    R.RootQuery(u"R", StreamRecord());
    // The session gets a plain pointer to this object, so it has to outlive the run.
    TTestColumn Column;
    R.Generator.OnProcessRecord = [&](TCustomKLReportGenerator*, const UnicodeString&,
                                      TKLRowGenerationCustomRule*, TKLReportTableCellData*,
                                      TKLReportGenerationSession* Session, int,
                                      TKLReportQueryProcessor*) { Session->CrossTab = &Column; };
    // A bare "#" stands for the current value of the column's level, while the caption field reads
    // the parallel array of captions.
    R.Doc.Para({u"<{#}>"}).Para({u"<{#YearCaption}>"}).Para({u"<{#Year float \"#,##0.0\"}>"});
    R.Doc.Para({u"<{#Nope}>"}).Para({u"<{'=1/0'}>"});
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data),
              "<2024>|<this year>|<2,024.0>|<+Unknown field \"{#Nope}\"+>|<+Error in expression+>");
    // With a cross-tab column set, an unknown name is error 28; without one, "{#x}" in ErrorCases
    // gives 29. Division by zero is 42 and a malformed expression 41, although both write the same
    // text.
    EXPECT_EQ(R.Codes(), "28 42");
}

}  // namespace
