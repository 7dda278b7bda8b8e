// Type words, format strings, type checks, conversions and formatting of field values.
#include <gtest/gtest.h>

#include "FieldsTestRun.h"
#include "KLReportFieldFormat.h"
#include "KLReportPlugins.h"
#include "graphics/KLColors.h"
#include "rtl/DateUtils.h"

namespace {

// Checks how the type word and format string of a field code turn a data value into text. The
// first tests call the single steps directly: splitting the code, resolving the word to a type or
// field object, matching it with the source's type and decoding durations. The later ones put
// codes into a document over one typed record and run them, where those steps act together. In the
// table of codes, 10 stands for a value that does not convert, 12 for an unknown word, 14 for
// types or formats that do not fit and 15 for a malformed format.
TEST(FieldFormatSplit, TypeWordAndFormat) {
    struct {
        const char16_t* S;
        bool Valid;
        const char16_t* TypeWord;
        const char16_t* Format;
    } Cases[] = {
        {u"int \"0.00\"", true, u"int", u"0.00"},
        {u"\"dd.mm.yyyy hh:nn\"", true, u"", u"dd.mm.yyyy hh:nn"},
        {u"text \"\"", true, u"text", u""},
        {u"\"abc", false, u"", u""},
        {u"int abc", false, u"int", u""},
        {u"", true, u"", u""},
        {u"  float   \"a \"b\" c\"  ", true, u"float", u"a \"b\" c"},  // inner quotes stay
        {u"'my type' \"x\"", true, u"my type", u"x"},                  // a quoted type word
    };
    for (const auto& C : Cases) {
        UnicodeString S = C.S, TypeWord, Format;
        EXPECT_EQ(TCustomKLReportGenerator::DoExtractTypeAndFormat(S, TypeWord, Format), C.Valid)
            << UnicodeToUTF8(C.S);
        // The outputs are compared for refused inputs too: "int abc" fails but still yields the
        // word "int", with an empty format.
        EXPECT_EQ(TypeWord, C.TypeWord) << UnicodeToUTF8(C.S);
        EXPECT_EQ(Format, C.Format) << UnicodeToUTF8(C.S);
    }
}

// A field object that turns a value into upper-case text. The tests use only its address, to see
// that a registered word leads to it.
class TUpperObject : public TKLReportCustomFieldObject {
public:
    TKLReportFieldType GetFieldType(const UnicodeString&, TKLReportFieldType, bool) override {
        return klrftText;
    }
    bool GetValue(const UnicodeString&, UnicodeString&, Variant& Value, std::unique_ptr<TStream>&, int&,
                  std::unique_ptr<TKLReportFieldObjectData>&, bool) override {
        // The value is replaced in place, so the caller reads the result from the same variable.
        Value = KLUpperCaseW(VarToUStr(Value));
        return true;
    }
};

TEST(FieldFormatTypeWords, TableWordsTheKLFTextAndFieldObjects) {
    TKLReportFieldType T;
    TKLReportCustomFieldObject* O;
    // Words match in any case. The second argument is the generator's own word for its native
    // format, which is accepted beside "klf".
    ASSERT_TRUE(ResolveTypeWord(u"DateTime", u"klf", T, O));
    EXPECT_EQ(T, klrftDateTime);
    ASSERT_TRUE(ResolveTypeWord(u"image", u"klf", T, O));
    EXPECT_EQ(T, klrftGraphic);
    ASSERT_TRUE(ResolveTypeWord(u"DOC", u"doc", T, O));  // the generator's own word for the native format
    EXPECT_EQ(T, klrftKLF);
    ASSERT_TRUE(ResolveTypeWord(u"klf", u"doc", T, O));
    EXPECT_EQ(T, klrftKLF);
    EXPECT_FALSE(ResolveTypeWord(u"bogus", u"klf", T, O));

    TUpperObject Upper;
    // The manager gets the address of a local object, so the word must be taken out again before
    // this test ends.
    ASSERT_TRUE(KLReportPluginManager()->RegisterFieldObject(u"shout", &Upper));
    ASSERT_TRUE(ResolveTypeWord(u"Shout", u"klf", T, O));
    // For a field object the type stays unknown; O alone tells what the word means.
    EXPECT_EQ(T, klrftUnknown);
    EXPECT_EQ(O, &Upper);
    KLReportPluginManager()->UnRegisterFieldObject(u"shout", &Upper);
    // Each type's own word must lead back to that type. The loop relies on the values from
    // klrftText to klrftMetafile having no gaps.
    for (int i = klrftText; i <= klrftMetafile; ++i) {
        ASSERT_TRUE(ResolveTypeWord(KLReportFieldTypeWord(TKLReportFieldType(i)), u"x", T, O));
        EXPECT_EQ(T, i);
    }
}

TEST(FieldFormatTypes, CompatibilityOfSourceAndRequestedTypes) {
    struct {
        TKLReportFieldType Source, Requested;
        bool Accepted;
        // A refusal sets the requested type back to the source type, so the value can still be
        // shown as its own kind. An accepted request may change the source type as well: a date
        // asked for as text is then read as text.
        TKLReportFieldType SourceAfter, RequestedAfter;
    } Cases[] = {
        {klrftFloat, klrftUnknown, true, klrftFloat, klrftFloat},  // no type word
        {klrftDate, klrftText, true, klrftText, klrftText},        // read as text
        {klrftText, klrftInteger, true, klrftText, klrftInteger},
        {klrftText, klrftMilliseconds, true, klrftText, klrftMilliseconds},
        {klrftText, klrftBlob, false, klrftText, klrftText},
        {klrftInteger, klrftMinutes, true, klrftInteger, klrftMinutes},
        {klrftInteger, klrftDate, false, klrftInteger, klrftInteger},
        {klrftFloat, klrftInteger, true, klrftFloat, klrftInteger},
        {klrftFloat, klrftMinutes, false, klrftFloat, klrftFloat},
        {klrftBoolean, klrftDate, true, klrftBoolean, klrftDate},  // accepted; the conversion refuses it
        {klrftDateTime, klrftDate, true, klrftDate, klrftDate},
        {klrftDate, klrftInteger, false, klrftDate, klrftDate},
        {klrftSeconds, klrftFloat, true, klrftSeconds, klrftFloat},
        {klrftBlob, klrftPng, true, klrftPng, klrftPng},
        {klrftPng, klrftInteger, false, klrftPng, klrftPng},
        {klrftUnknown, klrftJpeg, true, klrftUnknown, klrftJpeg},
    };
    for (const auto& C : Cases) {
        // Copies, because the call changes both arguments.
        TKLReportFieldType S = C.Source, R = C.Requested;
        EXPECT_EQ(TCustomKLReportGenerator::AdjustFieldTypes(S, R), C.Accepted)
            << C.Source << " " << C.Requested;
        EXPECT_EQ(S, C.SourceAfter) << C.Source << " " << C.Requested;
        EXPECT_EQ(R, C.RequestedAfter) << C.Source << " " << C.Requested;
    }
}

TEST(FieldFormatTypes, DurationsUnderOneDay) {
    TDateTime T;
    // The arguments count milliseconds, seconds and minutes; 1500 milliseconds decode to second 1
    // and millisecond 500.
    ASSERT_TRUE(DecodeDuration(1500, 0, 0, T));
    int H, M, S, Ms;
    DecodeTime(T, H, M, S, Ms);
    EXPECT_EQ(S * 1000 + Ms, 1500);
    // 1439 minutes are 23:59, the last whole minute of a day. 1440 would be a full day, which a
    // time of day cannot show, so it is refused.
    EXPECT_TRUE(DecodeDuration(0, 0, 1439, T));
    EXPECT_FALSE(DecodeDuration(0, 0, 1440, T));
    EXPECT_FALSE(DecodeDuration(0, -5, 0, T));  // a negative count is refused, not raised
}

// One record of typed fields, shown one code at a time.
TTestTable TypedRecord() {
    TTestTable T;
    T.Fields = {{u"T", klrftText},      {u"Y", klrftText},    {u"L", klrftText},       {u"N", klrftText},
                {u"P", klrftText},      {u"I", klrftInteger}, {u"Five", klrftInteger}, {u"Min", klrftInteger},
                {u"Day", klrftInteger}, {u"F", klrftFloat},   {u"F35", klrftFloat},    {u"Tiny", klrftFloat},
                {u"Neg", klrftFloat},   {u"B", klrftBoolean}, {u"D", klrftDateTime},   {u"Nul", klrftText},
                {u"Neg1", klrftInteger}};
    // The values stand in the order of the fields above, so a new field needs its value at the
    // same place. 5000000000 does not fit 32 bits and is given both as an integer and as text, to
    // show that neither way cuts it off.
    T.Rows = {{u"abc", u"yes", u"a\r\nb", u"5000000000", u"5551234", int64_t(5000000000), 5, 90, 1440, 2.5,
               3.5, 0.000000001, -0.5, true, VarFromDateTime(EncodeDateTime(2024, 3, 5, 13, 45, 30, 500)),
               Null(), -1}};
    return T;
}

// The test sets the code between "<" and ">", so that a value shown as nothing still appears, as
// "<>".
struct TValueCase {
    const char16_t* Code;
    const char* Shape;   // the paragraph "<code>" afterwards
    const char* Errors;  // error codes reported
};

// After an error the field shows what can be shown: "{F date}" is refused and gives 2.5 as a
// float, "{T float}" keeps "abc", but 1440 minutes have no text and give "<>". A boolean as a date
// passes the type check and fails only in the conversion, so it is empty too. Ninety minutes as
// "hh:nn" give 01:30.
const TValueCase ValueCases[] = {
    {u"{F}", "<2.5>", ""},
    {u"{F int}", "<2>", ""},  // halves go to the even neighbour
    {u"{F35 int}", "<4>", ""},
    {u"{F \"0.00\"}", "<2.50>", ""},
    {u"{F bool}", "<true>", ""},
    {u"{F text}", "<2.5>", ""},
    {u"{I}", "<5000000000>", ""},
    {u"{I float}", "<5000000000>", ""},
    {u"{Five \"ROMAN\"}", "<V>", ""},
    {u"{Min minutes \"hh:nn\"}", "<01:30>", ""},
    {u"{Day minutes}", "<>", "10"},
    {u"{Neg1 seconds}", "<>", "10"},  // a negative duration is this field's error only
    {u"{T float}", "<abc>", "10"},
    {u"{N int}", "<5000000000>", ""},  // text read as a 64-bit integer
    {u"{Y bool \"Ja;Nein\"}", "<Ja>", ""},
    {u"{T bool}", "<abc>", "10"},
    {u"{B}", "<true>", ""},
    {u"{B \"Yes;No\"}", "<Yes>", ""},
    {u"{B int}", "<1>", ""},
    {u"{B date}", "<>", "14"},
    {u"{F date}", "<2.5>", "14"},  // refused: shown as its own kind
    {u"{D}", "<3/5/2024 1:45:30 PM>", ""},
    {u"{D date}", "<3/5/2024>", ""},
    {u"{D time}", "<1:45:30 PM>", ""},
    {u"{D \"yyyy-mm-dd hh:nn:ss.zzz\"}", "<2024-03-05 13:45:30.500>", ""},
    {u"{D time \"ss.zzz\"}", "<30.500>", ""},  // milliseconds survive dropping the date
    {u"{D date \"yyyy-mm-dd hh:nn\"}", "<2024-03-05 00:00>", ""},
    {u"{D int}", "<3/5/2024 1:45:30 PM>", "14"},
    {u"{Nul}", "<>", ""},
    {u"{L}", "<a|b>", ""},
    {u"{P \"000-0000;0;_\"}", "<555-1234>", ""},
    {u"{T \"dd.mm.yyyy\"}", "<abc>", "14"},  // a date pattern has no place for a text: the text as it is
    {u"{T \"0.00\"}", "<a.bc>", ""},         // an edit mask lays the text out
    {u"{F \"abc}", "<2.5>", "15"},           // a malformed format: the value without it
    {u"{F \"[fmt,]\"}", "<2,5>", ""},
    // A refused format still gives the separators its prefix set.
    {u"{F \"[fmt,][nocolor]0.00\"}", "<2,5>", "15"},
    {u"{F \"[fmt,][nocolor]\"}", "<2,5>", "15"},
    {u"{F bogus}", "<2.5>", "12"},
    {u"{D klf}", "<3/5/2024 1:45:30 PM>", "14"},
};

// Only carries the case; the plain TESTs with this name do not derive from it.
class FieldFormatValues : public ::testing::TestWithParam<TValueCase> {};

TEST(FieldFormatValues, AStoredValueThatDoesNotFitItsTypeIsTheErrorOfEachFieldThatReadsIt) {
    // SQLite keeps text in an integer column; reading it as an integer raises.
    TTestTable T;
    T.Fields = {{u"Bad", klrftInteger}, {u"Good", klrftInteger}};
    T.Rows = {{u"abc", int64_t(7)}};
    TFieldsRun R;
    R.RootQuery(u"R", T);
    // Bad is read by an expression, a condition and a set, each of which must fail alone. The last
    // code reads the other column and must still give 7*6 = 42.
    R.Doc.Para({u"<{=Bad+1}|{$if Bad>1}x{$endif}|{$set %v = Bad}{%v}|{=Good*6}>"});
    EXPECT_TRUE(R.Run());
    // Only the end is compared, since what the failed codes leave in the text is not the point
    // here.
    EXPECT_NE(Shape(R.Doc.Data).find("42>"), std::string::npos) << Shape(R.Doc.Data);
    // The failed read must be reported as an error of the field, not as an internal one.
    for (const auto& E : R.Errors) EXPECT_NE(E.Code, klrgeInternalError) << E.Text;
    // One error for each of the three readers of Bad is the least; "{%v}" may add another, as v
    // might not exist after the failed set.
    EXPECT_GE(R.Errors.size(), 3u) << R.Codes();
}

TEST_P(FieldFormatValues, ShownByTypeWordAndFormat) {
    const TValueCase& C = GetParam();
    TFieldsRun R;
    R.RootQuery(u"R", TypedRecord());
    // The joined string is a temporary that lives until the statement ends, long enough for Para
    // to read the pointer.
    R.Doc.Para({(u"<" + UnicodeString(C.Code) + u">").c_str()});
    EXPECT_TRUE(R.Run());
    EXPECT_EQ(Shape(R.Doc.Data), C.Shape);
    EXPECT_EQ(R.Codes(), C.Errors);
}

// Without a name function the cases are numbered from 0, so an entry added in the middle shifts
// the names of those behind it.
INSTANTIATE_TEST_SUITE_P(Cases, FieldFormatValues, ::testing::ValuesIn(ValueCases));

// The colour of the text item holding Text.
TColor ColorOf(const TTestDoc& D, const UnicodeString& Text) {
    // Compares whole items, so a text that joined its neighbour is not found and gives clNone. Of
    // equal texts the first counts.
    for (int i = 0; i < D.Data.ItemCount(); ++i)
        if (D.Data.GetItem(i)->IsText() && D.Data.GetItemTextW(i) == Text)
            return D.Style.TextStyles[D.Data.GetItemStyle(i)].Color;
    return clNone;
}

TEST(FieldFormatColours, FloatColoursBySignAndTheBandAroundZero) {
    TFieldsRun R;
    R.RootQuery(u"R", TypedRecord());
    // The sections stand for positive, negative and zero. 0.000000001 is above zero but so close
    // to it that the third one applies, giving "0.0" in green.
    R.Doc.Para({u"{Tiny \"[red]0.0;[blue]-0.0;[green]0.0\"}"})
        .Para({u"{Neg \"[red]0.0;[blue]-0.0;[green]0.0\"}"})
        .Para({u"{F \"[red]0.0;[blue]-0.0;[green]0.0\"}"})
        .Para({u"x{Five \"[teal]decimal;[red];[blue]\"}"});
    EXPECT_TRUE(R.Run());
    // The teal 5 cannot join the "x" before it, because a colour of its own needs an item of its
    // own.
    EXPECT_EQ(Shape(R.Doc.Data), "0.0|-0.5|2.5|x+5");
    EXPECT_EQ(ColorOf(R.Doc, u"0.0"), clGreen);
    EXPECT_EQ(ColorOf(R.Doc, u"-0.5"), clBlue);
    EXPECT_EQ(ColorOf(R.Doc, u"2.5"), clRed);
    EXPECT_EQ(ColorOf(R.Doc, u"5"), clTeal);
    EXPECT_EQ(R.Codes(), "");
}

TEST(FieldFormatValues, AFormatErrorStopsTheRunWithTheErrorText) {
    TFieldsRun R;
    R.RootQuery(u"R", TypedRecord());
    R.Doc.Para({u"<{F \"abc}>"});
    R.StopAt = 0;
    EXPECT_FALSE(R.Run());
    // When the run stops, the error text replaces the code; a run that goes on shows the value 2.5
    // instead, as in the table above. The message quotes the part after the field name.
    EXPECT_EQ(Shape(R.Doc.Data), "<+Wrong type or format in {\"abc}+>");
    EXPECT_EQ(ColorOf(R.Doc, u"Wrong type or format in {\"abc}"), R.Generator.ErrorColor);
}

}  // namespace
