// The value comparison rules, value typing, and typed access of the processor base.
#include <gtest/gtest.h>

#include <cmath>

#include "KLReportDataProvider.h"
#include "rtl/KLExceptions.h"

namespace {
using QP = TKLReportQueryProcessor;

// Gives a variant of date type, which a plain double would not be. The whole part counts days and
// the fraction is the time of day, so 45000.5 is noon.
Variant Date(double Serial) {
    return VarFromDateTime(Serial);
}

// Reduces a result to -1, 0 or 1, as some rules fix only the direction: for 5 it gives 1 - 0 = 1.
int Sign(int V) {
    return (V > 0) - (V < 0);
}

struct CompareCase {
    const char* Name;
    TKLReportFieldType Type;
    Variant A, B;
    bool CaseSensitive;
    int Compare;  // exact result where the rule fixes it, else its sign
    // Kept apart from Compare because the two can disagree: stream and unknown kinds compare as 0
    // and are still not equal.
    bool Equal;
    // Stays false where only the sign is promised, as for a prefix or for texts that differ in
    // case.
    bool ExactCompare = false;
};

// The values sit close around the limits. For floats 5e-9 counts as equal and 2e-8 does not; for
// date-times half a millisecond, written as a fraction of the 86400000 in a day, is still equal.
// Text gives the difference of the first differing units, so a against c is -2.
TEST(ComparisonRules, CompareAndEqualityByFieldType) {
    const CompareCase Cases[] = {
        {"prefix sorts first", klrftText, Variant(u"ab"), Variant(u"abc"), true, -1, false},
        {"first differing unit", klrftText, Variant(u"abd"), Variant(u"abc"), true, 1, false, true},
        {"difference of units", klrftText, Variant(u"a"), Variant(u"c"), true, -2, false, true},
        {"case counts when asked", klrftText, Variant(u"ABC"), Variant(u"abc"), true, -1, false},
        {"case ignored by the locale", klrftText, Variant(u"ABC"), Variant(u"abc"), false, 0, true},
        {"integers", klrftInteger, Variant(7), Variant(int64_t(5)), false, 1, false, true},
        {"booleans", klrftBoolean, Variant(false), Variant(true), false, -1, false, true},
        {"float within tolerance", klrftFloat, Variant(1.0), Variant(1.0 + 5e-9), false, 0, true, true},
        {"float beyond tolerance", klrftFloat, Variant(1.0), Variant(1.0 + 2e-8), false, -1, false, true},
        {"date-times within a millisecond", klrftDateTime, Date(45000.5), Date(45000.5 + 0.5 / 86400000),
         false, 0, true, true},
        {"date-times apart", klrftDate, Date(45001), Date(45000), false, 1, false, true},
        {"null against null", klrftInteger, Null(), Null(), false, 0, true, true},
        {"null sorts first", klrftText, Null(), Variant(5), false, -1, false, true},
        {"unassigned against a value", klrftFloat, Variant(5), Unassigned(), false, 1, false, true},
        {"stream kinds are never equal", klrftBlob, Variant(1), Variant(2), false, 0, false, true},
        {"unknown kind is never equal", klrftUnknown, Variant(1), Variant(1), false, 0, false, true},
    };
    for (const CompareCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The comparison and the equality test are called separately with the same arguments,
        // since one result can't be derived from the other.
        int R = QP::CompareVariants(C.Type, C.A, C.B, C.CaseSensitive);
        if (C.ExactCompare)
            EXPECT_EQ(R, C.Compare);
        else
            EXPECT_EQ(Sign(R), C.Compare);
        EXPECT_EQ(QP::AreEqualVariants(C.Type, C.A, C.B, C.CaseSensitive), C.Equal);
    }
}

TEST(ComparisonRules, ToleranceOfExactlyOneHundredMillionthIsNotEqual) {
    // Starting from 0.0 keeps the difference at exactly the constant 1e-8. With 1.0 as the base,
    // rounding in the sum could move it to either side of the limit.
    Variant A(0.0), B(1e-8);
    EXPECT_NE(QP::CompareVariants(klrftFloat, A, B, false), 0);
    EXPECT_FALSE(QP::AreEqualVariants(klrftFloat, A, B, false));
}

TEST(ComparisonRules, ConversionErrorsPassThroughTheTypedRules) {
    // The text abc can't become a float, and the caller gets the exception. CompareVariantsEx
    // answers the same kind of mismatch with false instead.
    EXPECT_THROW(QP::CompareVariants(klrftFloat, Variant(u"abc"), Variant(1.0), false), Exception);
}

// A date value with no whole days is a time, also when negative, as -0.25 shows, while 1.75 has
// both parts and is a date-time. The huge 1e12 must be classified without raising, and 1 shifted
// by 40 checks an integer beyond 32 bits.
TEST(ComparisonRules, GetVariantType) {
    const std::pair<Variant, TKLReportFieldType> Cases[] = {
        {Date(0.75), klrftTime},       {Date(-0.25), klrftTime},    {Date(1.75), klrftDateTime},
        {Variant(true), klrftBoolean}, {Variant(3), klrftInteger},  {Variant(int64_t(1) << 40), klrftInteger},
        {Variant(2.5), klrftFloat},    {Variant(u"x"), klrftText},  {Null(), klrftUnknown},
        {Unassigned(), klrftUnknown},  {Date(1e12), klrftDateTime},
    };
    for (const auto& [V, Expected] : Cases) EXPECT_EQ(QP::GetVariantType(V), Expected);
}

// Here no field type is given, so the kinds of the two values decide whether they can be compared.
// Numeric text converts, so 12 against 5 gives a positive result, while abc against 5 is not
// comparable.
TEST(ComparisonRules, CompareVariantsExAcrossKinds) {
    struct Case {
        const char* Name;
        Variant A, B;
        bool CaseSensitive;
        // The function's return value. When it is false, Sign in the case has no meaning and is
        // not checked.
        bool Comparable;
        int Sign;
    } Cases[] = {
        {"Boolean against integer", Variant(true), Variant(1), false, true, 0},
        {"integer against float", Variant(10), Variant(2.5), false, true, 1},
        {"numeric text against integer", Variant(u"12"), Variant(5), false, true, 1},
        {"text that is no number", Variant(u"abc"), Variant(5), false, false, 0},
        {"Boolean against date", Variant(true), Date(45000), false, false, 0},
        {"date against time", Date(45000), Date(0.5), false, true, 1},
        {"texts ignoring case", Variant(u"Abc"), Variant(u"abc"), false, true, 0},
        {"texts with case", Variant(u"Abc"), Variant(u"abc"), true, true, -1},
        {"null first", Null(), Variant(u"x"), false, true, -1},
        {"value after unassigned", Variant(3), Unassigned(), false, true, 1},
        // A value of no known kind is never taken as equal to a text.
        {"text against an object", Variant(u"abc"), Variant(std::make_shared<IVariantObject>()), false, false,
         0},
        {"object against a text", Variant(std::make_shared<IVariantObject>()), Variant(u"abc"), false, false,
         0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A value that the comparisons here are not expected to give, so it shows whether the
        // result was written when the values can't be compared.
        int32_t Res = 99;
        EXPECT_EQ(QP::CompareVariantsEx(C.A, C.B, Res, C.CaseSensitive), C.Comparable);
        if (C.Comparable)
            EXPECT_EQ(Sign(Res), C.Sign);
        else
            EXPECT_EQ(Res, 99);  // left as it was
    }
}

// A processor over one record of fixed typed values.
class TFixedProcessor : public TKLReportQueryProcessor {
public:
    struct Field {
        // The declared type is independent of the value's own type, which lets a test pair a blob
        // type with a text value.
        TKLReportFieldType Type;
        Variant Value;  // null = empty
    };
    explicit TFixedProcessor(std::vector<Field> Fields) : FFields(std::move(Fields)) {}
    bool Execute() override { return true; }
    int32_t GetRecordCount() override { return 1; }
    bool MoveToFirstRecord() override { return true; }
    // There is a single record, so both this and MoveBy report that there is nowhere to go.
    bool MoveToNextRecord() override { return false; }
    bool MoveBy(uint32_t) override { return false; }
    TKLFieldHandle GetField(const UnicodeString&) override { return nullptr; }
    // The handle carries the index itself, and At turns it back into a position in FFields. Lookup
    // by name is not needed here and finds nothing.
    TKLFieldHandle GetField(int32_t Index) override { return KLIndexToHandle(Index); }
    TKLReportFieldType GetFieldType(TKLFieldHandle F) override { return At(F).Type; }
    UnicodeString GetFieldName(TKLFieldHandle) override { return u"f"; }
    UnicodeString GetAsString(TKLFieldHandle F) override { return VarToUStr(At(F).Value); }
    int64_t GetAsInteger(TKLFieldHandle F) override { return At(F).Value.ToInt64(); }
    long double GetAsFloat(TKLFieldHandle F) override { return At(F).Value.ToDouble(); }
    TDateTime GetAsDateTime(TKLFieldHandle F) override { return At(F).Value.ToDouble(); }
    bool GetAsBoolean(TKLFieldHandle F) override { return At(F).Value.ToBoolean(); }
    bool IsFieldEmpty(TKLFieldHandle F) override { return VarIsNull(At(F).Value); }
    int32_t GetFieldCount() override { return static_cast<int32_t>(FFields.size()); }

private:
    // The checked access of at raises for an index outside the list, so a wrong handle fails the
    // test instead of reading beyond the vector.
    const Field& At(TKLFieldHandle F) const { return FFields.at(KLHandleToIndex(F)); }
    std::vector<Field> FFields;
};

// A processor that supplies nothing but the abstract operations.
class TBareProcessor : public TFixedProcessor {
public:
    TBareProcessor() : TFixedProcessor({}) {}
    // Leads back to the base implementation, which the parent's override would otherwise hide. The
    // stream and nested readers are not overridden in the parent, so they reach the base without
    // help.
    int64_t GetAsInteger(TKLFieldHandle F) override { return TKLReportQueryProcessor::GetAsInteger(F); }
};

// GetAsVariant picks the typed reader by the field's declared type, so the result has that
// reader's type: 42 is stored as an int and comes back as varInt64, because GetAsInteger returns
// 64 bits.
TEST(QueryProcessorBase, GetAsVariantByFieldType) {
    TFixedProcessor P({{klrftText, Variant(u"abc")},
                       {klrftInteger, Variant(42)},
                       {klrftFloat, Variant(2.5)},
                       {klrftBoolean, Variant(true)},
                       {klrftDate, Date(45000)},
                       {klrftBlob, Variant(u"bytes")},
                       {klrftText, Null()},
                       {klrftUnknown, Variant(1)}});
    auto F = [&](int I) { return P.GetField(I); };
    EXPECT_EQ(VarType(P.GetAsVariant(F(0), true)), varUString);
    EXPECT_EQ(VarType(P.GetAsVariant(F(1), true)), varInt64);
    EXPECT_EQ(P.GetAsVariant(F(1), true).ToInt64(), 42);
    EXPECT_EQ(VarType(P.GetAsVariant(F(2), true)), varDouble);
    EXPECT_EQ(VarType(P.GetAsVariant(F(3), true)), varBoolean);
    EXPECT_EQ(VarType(P.GetAsVariant(F(4), true)), varDate);
    EXPECT_TRUE(VarIsNull(P.GetAsVariant(F(5), true)));  // stream kinds never give a value
    EXPECT_TRUE(VarIsNull(P.GetAsVariant(F(6), true)));
    EXPECT_EQ(P.GetAsVariant(F(6), false), Variant(u""));  // without AllowNull an empty text is ""
    // AllowNull is false here too, but an unknown type has no empty value to offer, unlike text,
    // so the result is still null.
    EXPECT_TRUE(VarIsNull(P.GetAsVariant(F(7), false)));
}

// The same rules as in the static comparison, reached through a field: 5e-9 is within the float
// tolerance and 2e-8 is beyond it.
TEST(QueryProcessorBase, IsEqualByFieldType) {
    TFixedProcessor P({{klrftText, Variant(u"Abc")},
                       {klrftFloat, Variant(1.0)},
                       {klrftDateTime, Date(45000.25)},
                       {klrftText, Null()},
                       {klrftBlob, Variant(u"x")}});
    auto F = [&](int I) { return P.GetField(I); };
    EXPECT_TRUE(P.IsEqual(F(0), Variant(u"abc"), false));
    EXPECT_FALSE(P.IsEqual(F(0), Variant(u"abc"), true));
    EXPECT_TRUE(P.IsEqual(F(1), Variant(1.0 + 5e-9), false));
    EXPECT_FALSE(P.IsEqual(F(1), Variant(1.0 + 2e-8), false));
    EXPECT_TRUE(P.IsEqual(F(2), Date(45000.25), false));
    EXPECT_TRUE(P.IsEqual(F(3), Null(), false));  // null: whether the field is empty
    EXPECT_FALSE(P.IsEqual(F(0), Null(), false));
    // The text matches exactly, yet a blob field is not equal to any value tried against it, as
    // with the static rule for stream kinds.
    EXPECT_FALSE(P.IsEqual(F(4), Variant(u"x"), true));
}

TEST(QueryProcessorBase, UnsupportedReadersNameTheMethodAndClass) {
    TBareProcessor P;
    try {
        P.GetAsInteger(nullptr);
        // Reached only if nothing was raised. A try block is used instead of EXPECT_THROW because
        // the message has to be read.
        FAIL();
    } catch (const EKalamosError& E) {
        // The text names the base class where the reader is missing, not TBareProcessor, the class
        // of the object.
        EXPECT_EQ(E.Message(), u"The method GetAsInteger is not supported in TKLReportQueryProcessor");
    }
    EXPECT_THROW(P.GetAsQueryProcessor(nullptr), EKalamosError);
    EXPECT_THROW(P.GetAsStream(nullptr), EKalamosError);
    // In the base class this does nothing that can fail, so a processor without its own way of
    // counting still reports success.
    EXPECT_TRUE(P.ForceRecordCount());
}

TEST(DataProviderBase, DesignDefaults) {
    // Overrides only what it must, so the calls below reach the defaults of the base class.
    class TProvider : public TKLReportDataProvider {
    public:
        TProvider() : TKLReportDataProvider(nullptr) {}
        std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString&) override {
            return nullptr;
        }
    } Provider;
    TKLStringList List;
    // Put in beforehand to show that GetTableList empties the list even when the provider has no
    // tables to add.
    List.Add(u"stale");
    Provider.GetTableList(List);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(Provider.GetDataQueryForTableName(u"T"), u"T");
    // The default for a table is its own name, but for a detail it is an empty text, so a provider
    // with detail queries has to supply its own.
    EXPECT_EQ(Provider.GetDataQueryForDetail(u"T", List), u"");
    EXPECT_FALSE(Provider.IsMasterDetailPredefined());
}
}  // namespace
