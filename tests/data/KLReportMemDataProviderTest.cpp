// Condition queries: the condition grammar, its values, and which provider serves them.
#include <gtest/gtest.h>

#include "KLReportMemDataProvider.h"
#include "db/KLMemDataSet.h"
#include "rtl/FormatSettings.h"

namespace {
// Checks how condition queries such as "Orders,CustNo=1005" are parsed and served. The grammar
// tests go through Parse, which flattens the parser's list into name and value pairs that can be
// compared with literals. The provider tests go through a fixture with one registered dataset and
// a creation handler, and look at which processor, if any, comes back. A live-object counter shows
// whether datasets made on demand are gone after a refused query.
struct Expected {
    UnicodeString Name;
    Variant Value;
};

// Ok takes the parser's verdict, while the return value holds whatever conditions List contains,
// even after a failure, so callers check Ok before they index the result.
std::vector<Expected> Parse(const UnicodeString& Text, bool& Ok) {
    TKLList List;
    Ok = TKLReportDBMemDataProvider::ParseConditions(Text, List);
    std::vector<Expected> R;
    for (int I = 0; I < List.Count(); ++I) {
        auto* C = List.ItemAs<TKLReportCondition>(I);
        R.push_back({C->FieldName, C->Value});
    }
    return R;
}

TEST(ConditionGrammar, ValidListsAndTheirValues) {
    struct Case {
        const char16_t* Text;
        std::vector<Expected> Conditions;
    } Cases[] = {
        {u"CustNo=1005, Country='USA'", {{u"CustNo", Variant(1005)}, {u"Country", Variant(u"USA")}}},
        {u"  A = 1 ,B='x'  ", {{u"A", Variant(1)}, {u"B", Variant(u"x")}}},
        {u"Name='it''s'", {{u"Name", Variant(u"it's")}}},
        {u"Name=''", {{u"Name", Variant(u"")}}},
        {u"Name='a b, c=d'", {{u"Name", Variant(u"a b, c=d")}}},
        {u"Flag=TRUE,Off=false", {{u"Flag", Variant(true)}, {u"Off", Variant(false)}}},
        {u"X=-12", {{u"X", Variant(-12)}}},
        {u"X=+7", {{u"X", Variant(7)}}},
        {u"X=2.5", {{u"X", Variant(2.5)}}},
        {u"Big=9000000000", {{u"Big", Variant(int64_t(9000000000))}}},
        {u",odd'name=5", {{u",odd'name", Variant(5)}}},  // odd, but what the grammar reads
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Text));
        bool Ok = false;
        std::vector<Expected> Got = Parse(C.Text, Ok);
        ASSERT_TRUE(Ok);
        // Fatal on purpose: the loop below indexes C.Conditions by the size of Got, so a longer
        // result would read past its end.
        ASSERT_EQ(Got.size(), C.Conditions.size());
        for (size_t I = 0; I < Got.size(); ++I) {
            EXPECT_EQ(Got[I].Name, C.Conditions[I].Name);
            // The kind is compared apart from the value, so 1005 read as a double fails even if
            // the two variants compare equal. 9000000000 exceeds 32 bits and is expected as
            // int64_t.
            EXPECT_EQ(VarType(Got[I].Value), VarType(C.Conditions[I].Value));
            EXPECT_EQ(Got[I].Value, C.Conditions[I].Value);
        }
    }
}

TEST(ConditionGrammar, MalformedListsFailWithoutRaising) {
    for (const char16_t* Text :
         {u"", u"   ", u"A=1,", u"A 1", u"A=1 B=2", u"A=abc", u"A=", u"A='open", u"A='x'y", u"A,B=1", u"A=+",
          u"A=-", u"A=99999999999999999999", u"A='x' =", u"A=1 ,, B=2", u"A==1"}) {
        // Starts true so that a throw, which skips the assignment inside Parse, also fails the
        // check on Ok.
        bool Ok = true;
        EXPECT_NO_THROW(Parse(Text, Ok));
        EXPECT_FALSE(Ok) << UnicodeToUTF8(Text);
    }
}

TEST(ConditionGrammar, DecimalPointWhateverTheLocale) {
    TFormatSettings Comma = FormatSettings();
    Comma.DecimalSeparator = u',';
    Comma.ThousandSeparator = u'.';
    SetFormatSettings(Comma);
    bool Ok = false;
    std::vector<Expected> Got = Parse(u"X=2.5", Ok);
    // Restored before the assertions, because a failed ASSERT_TRUE leaves the test at once and the
    // comma would stay in force for later tests.
    ResetFormatSettings();
    ASSERT_TRUE(Ok);
    EXPECT_EQ(Got[0].Value, Variant(2.5));
}

// A memory dataset that counts how many of its kind are alive.
class TCountedDataSet : public TKLMemDataSet {
public:
    static inline int Alive = 0;
    TCountedDataSet() { ++Alive; }
    ~TCountedDataSet() override { --Alive; }
};

// A provider whose memory datasets take conditions; it records what its processors were given.
class TConditionProvider : public TKLReportDBMemDataProvider {
public:
    TConditionProvider() : TKLReportDBMemDataProvider(nullptr) {}
    bool Supports = true;

protected:
    // Read at each call, so a test can flip Supports between two queries on the same provider.
    bool DoesDataSetSupportConditions(TDataSet&) override { return Supports; }
};

struct MemProviderFixture : ::testing::Test {
    TConditionProvider Provider;
    TKLMemDataSet Orders;
    void SetUp() override {
        Orders.AddFieldDef(u"CustNo", ftInteger);
        Orders.AppendRecord({1005});
        Provider.DataSets().Add()->SetName(u"Orders");
        Provider.DataSets().Items(0)->SetDataSet(&Orders);
        Provider.OnCreateDataSet = [](TKLReportCustomDBDataProvider&, const UnicodeString& Query,
                                      TDataSet*& DataSet, bool&, TKLReportRecordCountMode&) {
            // Other names leave DataSet untouched, so "Nothing" gets no dataset here. The new
            // object is handed over without an owner, and Alive tells whether it was released.
            if (Query == u"Made") DataSet = new TCountedDataSet;
        };
    }
};

TEST_F(MemProviderFixture, QueryWithoutCommaGoesToTheDatasetProvider) {
    // Lower case on purpose: the item is registered as "Orders", so this also needs a match that
    // ignores case.
    auto P = Provider.CreateQueryProcessor(u"orders");
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(dynamic_cast<TKLReportDBQueryProcessorWithConditions*>(P.get()), nullptr);
}

TEST_F(MemProviderFixture, ConditionsReachTheProcessorInOrder) {
    auto P = Provider.CreateQueryProcessor(u"Orders,CustNo=1005, Country='USA'");
    auto* C = dynamic_cast<TKLReportDBQueryProcessorWithConditions*>(P.get());
    ASSERT_NE(C, nullptr);
    ASSERT_EQ(C->ConditionCount(), 2);
    EXPECT_EQ(C->Conditions(1).FieldName, u"Country");
    // Orders has no Country field, yet Execute succeeds: the conditions are carried by the
    // processor and not checked against this dataset's fields.
    EXPECT_TRUE(C->Execute());
    // The table name is the text before the first comma, as written.
    EXPECT_EQ(Provider.CreateQueryProcessor(u"Orders ,CustNo=1"), nullptr);
}

TEST_F(MemProviderFixture, UnservedConditionQueriesFreeTheirDataSets) {
    EXPECT_EQ(Provider.CreateQueryProcessor(u"Made, A=1,"), nullptr);  // malformed
    EXPECT_EQ(TCountedDataSet::Alive, 0);
    Provider.Supports = false;  // the base class serves no condition query
    EXPECT_EQ(Provider.CreateQueryProcessor(u"Made, A=1"), nullptr);
    EXPECT_EQ(TCountedDataSet::Alive, 0);
    // A registered dataset is refused too. Orders with conditions gets a processor while Supports
    // is true, so the flag decides here.
    EXPECT_EQ(Provider.CreateQueryProcessor(u"Orders, CustNo=1005"), nullptr);
    EXPECT_EQ(Provider.CreateQueryProcessor(u"Nothing, A=1"), nullptr);
}
}  // namespace
