// Dataset processors and the dataset data providers, over memory and scripted datasets.
#include <gtest/gtest.h>

#include "KLReportDBDataProvider.h"
#include "KLReportGenerator.h"
#include "kalamos/KLControl.h"
#include "db/KLMemDataSet.h"
#include "rtl/KLComponentStream.h"
#include "rtl/KLExceptions.h"

namespace {
// The count checks below compare against this marker, which keeps an unknown count apart from a
// real count of 0.
constexpr int32_t NA = KLReportRecordCountNotAvailable;

// A scripted dataset of Count records with one integer field N = 1..Count.
std::unique_ptr<TKLScriptedDataSet> Numbers(int Count) {
    // The value of N equals the record's one-based position, so reading N shows where the cursor
    // stands. A Count of 0 gives a dataset that has the field but no records.
    auto D = std::make_unique<TKLScriptedDataSet>();
    D->AddFieldDef(u"N", ftInteger);
    for (int I = 1; I <= Count; ++I) D->AppendRecord({I});
    return D;
}

// The cases pair a requested mode with what the dataset can deliver. Execute settles the count and
// may lower the mode, so both are read only after it has run.
TEST(DBQueryProcessor, RecordCountModes) {
    struct Case {
        const char* Name;
        TKLReportRecordCountMode Mode;
        int Records;
        // With no value the dataset counts its own records; -1 makes it report an unknown count,
        // and 0 makes it claim to be empty although it holds three records.
        std::optional<int> OwnCount;
        // A failing Last costs the count but not the query: Execute still succeeds, the count
        // becomes NA and the mode drops to klrrcmDoNotUse.
        bool LastFails;
        int32_t Count;
        // Differs from Mode in one case only, the forward-only one. An unknown count of -1 leaves
        // klrrcmUseIfAvailable in place.
        TKLReportRecordCountMode ModeAfter;
    } Cases[] = {
        {"not used, empty", klrrcmDoNotUse, 0, {}, false, 0, klrrcmDoNotUse},
        {"not used, records", klrrcmDoNotUse, 3, {}, false, NA, klrrcmDoNotUse},
        {"if available", klrrcmUseIfAvailable, 3, {}, false, 3, klrrcmUseIfAvailable},
        {"if available, forward only", klrrcmUseIfAvailable, 3, {}, true, NA, klrrcmDoNotUse},
        {"if available, count unknown", klrrcmUseIfAvailable, 3, -1, false, NA, klrrcmUseIfAvailable},
        {"always, own count 0 trusted", klrrcmUseAlways, 3, 0, false, 0, klrrcmUseAlways},
        {"always, own count unknown", klrrcmUseAlways, 3, -1, false, 3, klrrcmUseAlways},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = Numbers(C.Records);
        // The script has to be in place before Execute, because the count and the mode are settled
        // during that call.
        D->ReportRecordCount(C.OwnCount);
        if (C.LastFails) D->RaiseOn(dscLast);
        // The processor gets a raw pointer while D keeps ownership. D is declared first, so it
        // outlives the processor at the end of the loop body.
        TKLReportDBQueryProcessor P(D.get(), false, C.Mode);
        ASSERT_TRUE(P.Execute());
        EXPECT_EQ(P.GetRecordCount(), C.Count);
        EXPECT_EQ(P.UseRecordCount(), C.ModeAfter);
        if (C.Records > 0) {
            EXPECT_EQ(D->RecNo(), 1);  // on the first record after Execute
        }
    }
}

TEST(DBQueryProcessor, DataSetThatCountsOnlyAfterFetchingEverything) {
    auto D = Numbers(3);
    // The count of 3 can be had only once Last has been called, so getting it shows that Execute
    // went to the end and still took the count afterwards.
    D->CountOnlyAfterLast(true);
    TKLReportDBQueryProcessor P(D.get(), false, klrrcmUseIfAvailable);
    ASSERT_TRUE(P.Execute());
    EXPECT_EQ(P.GetRecordCount(), 3);
    // A provider that vouches for its counts skips the fetch; this dataset then has none to give.
    auto E = Numbers(3);
    E->CountOnlyAfterLast(true);
    TKLReportDBQueryProcessor Q(E.get(), false, klrrcmUseIfAvailable);
    // Has to be set before Execute, which is where the choice to skip Last is made. The CallCount
    // check at the end confirms that the call was left out, not just that the count is missing.
    Q.SetSupportsRecordCountByDefault(true);
    ASSERT_TRUE(Q.Execute());
    EXPECT_EQ(Q.GetRecordCount(), NA);
    EXPECT_EQ(E->CallCount(dscLast), 0);
}

TEST(DBQueryProcessor, ForceRecordCountTrustsZeroAndLowersTheModeOnFailure) {
    auto D = Numbers(3);
    // The claim of 0 contradicts the three records on purpose. If 0 were handled like -1, the
    // processor would walk the records and dscNext would be called.
    D->ReportRecordCount(0);
    TKLReportDBQueryProcessor P(D.get(), false, klrrcmUseAlways);
    ASSERT_TRUE(P.Execute());
    EXPECT_EQ(D->CallCount(dscNext), 0);  // not walked

    auto Failing = Numbers(3);
    Failing->ReportRecordCount(-1);
    // An own count of -1 leaves walking as the way to count. When Next raises on that walk,
    // Execute absorbs it, gives NA as the count and lowers the mode, so later calls no longer rely
    // on a count.
    Failing->RaiseOn(dscNext, 1);
    TKLReportDBQueryProcessor F(Failing.get(), false, klrrcmUseAlways);
    ASSERT_TRUE(F.Execute());
    EXPECT_EQ(F.GetRecordCount(), NA);
    EXPECT_EQ(F.UseRecordCount(), klrrcmDoNotUse);

    // A dataset whose own count raises fails the query instead of going on with an unknown count.
    auto NoCount = Numbers(2);
    // Unlike a failed walk, this failure leaves the mode at klrrcmUseAlways and shows in the
    // result of Execute.
    NoCount->RaiseOn(dscRecordCount);
    TKLReportDBQueryProcessor C(NoCount.get(), false, klrrcmUseAlways);
    EXPECT_FALSE(C.Execute());
    EXPECT_EQ(C.UseRecordCount(), klrrcmUseAlways);
}

TEST(DBQueryProcessor, WalkAndReopenWithoutCount) {
    auto D = Numbers(3);
    TKLReportDBQueryProcessor P(D.get(), false, klrrcmDoNotUse);
    ASSERT_TRUE(P.Execute());
    // The field is defined as N, so finding it as n shows that the lookup ignores case.
    TKLFieldHandle N = P.GetField(u"n");
    ASSERT_NE(N, nullptr);
    std::vector<int64_t> Seen;
    // Execute already stands on the first record, so the value is read before the first move.
    // Moving first would lose the 1 and collect only 2 and 3.
    do Seen.push_back(P.GetAsInteger(N));
    while (P.MoveToNextRecord());
    EXPECT_EQ(Seen, (std::vector<int64_t>{1, 2, 3}));
    // Execute has opened the dataset already, so the check needs this starting value and asks only
    // for an increase.
    int Opens = D->CallCount(dscOpen);
    EXPECT_TRUE(P.MoveToFirstRecord());
    EXPECT_GT(D->CallCount(dscOpen), Opens);  // re-opened: the count is not relied on
    EXPECT_EQ(P.GetAsInteger(N), 1);
    // From record 1 a move by 2 lands on record 3, the last one. One more step has nowhere to go
    // and is reported as false rather than raised.
    EXPECT_TRUE(P.MoveBy(2));
    EXPECT_EQ(P.GetAsInteger(N), 3);
    EXPECT_FALSE(P.MoveBy(1));
    EXPECT_EQ(P.GetField(u"missing"), nullptr);
    EXPECT_THROW(P.GetAsInteger(nullptr), EDatabaseError);  // no field is never read
    // The stream reader answers a null handle with a null stream, while GetAsInteger raises for
    // the same handle.
    EXPECT_EQ(P.GetAsStream(nullptr), nullptr);
}

TEST(DBQueryProcessor, AbsorbedAndPassingExceptions) {
    // Opening, positioning and looking fields up by name report failure; they never raise.
    auto D = Numbers(3);
    // An exception from Open is turned into a false result of Execute, so callers must check that
    // result before they read.
    D->RaiseOn(dscOpen);
    TKLReportDBQueryProcessor Closed(D.get(), false, klrrcmUseIfAvailable);
    EXPECT_FALSE(Closed.Execute());

    auto E = Numbers(3);
    TKLReportDBQueryProcessor P(E.get(), false, klrrcmUseIfAvailable);
    ASSERT_TRUE(P.Execute());
    // The faults are scripted after a successful Execute, so that they hit the single call under
    // test and not the opening.
    E->RaiseOn(dscFirst);
    EXPECT_FALSE(P.MoveToFirstRecord());
    E->RaiseOn(dscMoveBy);
    EXPECT_FALSE(P.MoveBy(1));
    E->RaiseOn(dscFindField);
    EXPECT_EQ(P.GetField(u"N"), nullptr);
    // Moving to the next record and the typed readers let them pass.
    E->ClearScript();
    // ClearScript has removed the earlier faults, which leaves this as the only one. Since false
    // from MoveToNextRecord means the end of the data, a passing exception keeps a failed read
    // from looking like a normal end.
    E->RaiseOn(dscNext);
    EXPECT_THROW(P.MoveToNextRecord(), EDatabaseError);
}

// One record holds a value of each kind, so the readers can be tried on fields that suit them and
// on fields that don't.
TEST(DBQueryProcessor, TypedReads) {
    auto D = std::make_unique<TKLMemDataSet>();
    D->AddFieldDef(u"Flag", ftBoolean);
    // The value 3000000000 lies above 2147483647, the largest signed 32-bit number. Read as signed
    // 32 bits it would come out as -1294967296.
    D->AddFieldDef(u"Big", ftLongWord);
    D->AddFieldDef(u"Text", ftWideString);
    D->AddFieldDef(u"Data", ftBlob);
    // A nested dataset field: its child list describes the inner records, here with the single
    // text field Item, and the record below supplies two of them.
    D->AddFieldDef(TFieldDef{u"Lines", ftDataSet, 0, {{u"Item", ftWideString, 0, {}}}});
    D->AppendRecord({true, int64_t(3000000000), u"abc", TKLMemValue::Bytes({1, 2, 3}),
                     TKLMemValue::Records({{u"pen"}, {u"ink"}})});
    TKLReportDBQueryProcessor P(D.get(), false, klrrcmUseIfAvailable);
    ASSERT_TRUE(P.Execute());
    // The name is looked up again at each use, so the reads after Close also go through a lookup
    // on the closed dataset.
    auto F = [&](const char16_t* Name) { return P.GetField(Name); };
    EXPECT_EQ(P.GetFieldType(F(u"Flag")), klrftBoolean);
    EXPECT_EQ(P.GetAsInteger(F(u"Flag")), 1);
    EXPECT_EQ(P.GetAsInteger(F(u"Big")), 3000000000);  // unsigned 32-bit values keep their value
    // The text abc is no number, so the conversion raises. Asking the same field for a stream or a
    // nested processor gives null instead.
    EXPECT_THROW(P.GetAsInteger(F(u"Text")), Exception);
    EXPECT_EQ(P.GetAsStream(F(u"Text")), nullptr);
    auto Blob = P.GetAsStream(F(u"Data"));
    ASSERT_NE(Blob, nullptr);
    // The stream has to arrive rewound, or a reader starting at the current position would miss
    // bytes. The size of 3 matches the bytes 1, 2, 3 in the record.
    EXPECT_EQ(Blob->Position(), 0);
    EXPECT_EQ(Blob->Size(), 3);
    // The blob has content, yet it reads as null here: its bytes can be had through GetAsStream
    // but not as a variant.
    EXPECT_TRUE(VarIsNull(P.GetAsVariant(F(u"Data"), true)));
    EXPECT_EQ(P.GetAsQueryProcessor(F(u"Text")), nullptr);
    auto Nested = P.GetAsQueryProcessor(F(u"Lines"));
    ASSERT_NE(Nested, nullptr);
    // The nested processor needs its own Execute before its fields are read. Afterwards it stands
    // on its first record, which is why Item gives pen and not ink.
    ASSERT_TRUE(Nested->Execute());
    EXPECT_EQ(Nested->GetRecordCount(), 2);
    EXPECT_EQ(Nested->GetAsString(Nested->GetField(u"Item")), u"pen");
    // On a closed dataset the stream reader answers nil, while the other readers raise.
    D->Close();
    EXPECT_EQ(P.GetAsStream(F(u"Data")), nullptr);
    EXPECT_THROW(P.GetAsString(F(u"Text")), EDatabaseError);
}

// FieldTypeOf is static and needs no open dataset. ftDataSet maps to klrftUnknown even though such
// a field can be read through GetAsQueryProcessor.
TEST(DBQueryProcessor, FieldTypeMap) {
    const std::pair<TFieldType, TKLReportFieldType> Cases[] = {
        {ftFixedChar, klrftText},       {ftADT, klrftText},      {ftAutoInc, klrftInteger},
        {ftFMTBcd, klrftFloat},         {ftDate, klrftDate},     {ftTime, klrftTime},
        {ftTimeStamp, klrftDateTime},   {ftVarBytes, klrftBlob}, {ftMemo, klrftAnsiMemo},
        {ftWideMemo, klrftUnicodeMemo}, {ftFmtMemo, klrftRTF},   {ftGuid, klrftUnknown},
        {ftDataSet, klrftUnknown},
    };
    // Streaming From into the failure message tells which source type was mapped differently, as
    // the loop has no trace of its own.
    for (const auto& [From, To] : Cases) EXPECT_EQ(TKLReportDBQueryProcessor::FieldTypeOf(From), To) << From;
}

// A memory dataset that counts how many of its kind are alive.
class TCountedDataSet : public TKLMemDataSet {
public:
    // Shared by all instances, so an object left over from an earlier step would upset the exact
    // values of 1 and 0 expected later.
    static inline int Alive = 0;
    TCountedDataSet() { ++Alive; }
    ~TCountedDataSet() override { --Alive; }
};

// The provider with its protected events within reach.
class TOpenDBProvider : public TKLReportDBDataProvider {
public:
    TOpenDBProvider() : TKLReportDBDataProvider(nullptr) {}
    using TKLReportDBDataProvider::AfterQueryOpen;
    using TKLReportDBDataProvider::OnDataSetCreated;
};

// Members are destroyed in reverse order: OrdersSource, Items, Orders, then Provider. The
// provider's items thus outlive their datasets, and rely on being told when one is freed so as not
// to keep a dangling pointer.
struct ProviderFixture : ::testing::Test {
    TOpenDBProvider Provider;
    std::unique_ptr<TKLMemDataSet> Orders = std::make_unique<TKLMemDataSet>();
    std::unique_ptr<TKLMemDataSet> Items = std::make_unique<TKLMemDataSet>();
    TDataSource OrdersSource{nullptr};

    void SetUp() override {
        Orders->SetName(u"tblOrders");
        Orders->AddFieldDef(u"OrderNo", ftInteger);
        // A structured field with two children. The field list shows it as Address followed by
        // Address.Street and Address.City.
        Orders->AddFieldDef(TFieldDef{
            u"Address", ftADT, 0, {{u"Street", ftWideString, 0, {}}, {u"City", ftWideString, 0, {}}}});
        Orders->AddFieldDef(TFieldDef{u"Lines", ftDataSet, 0, {{u"Item", ftWideString, 0, {}}}});
        Orders->AppendRecord({1});
        Items->AddFieldDef(u"OrderNo", ftInteger);
        OrdersSource.SetDataSet(Orders.get());
        // This link from Items through OrdersSource to Orders is what makes Items a detail table
        // and tblOrders a master table in the design questions.
        Items->SetMasterSource(&OrdersSource);
        Items->MasterFields = u"OrderNo";
        // The item has no name yet, so it takes tblOrders from the dataset. Orders must therefore
        // have been named before this line.
        Provider.DataSets().Add()->SetDataSet(Orders.get());  // named after the dataset
        TKLDataSetItem* ItemsItem = Provider.DataSets().Add();
        // Named explicitly, since the Items dataset is given no name of its own to take over.
        ItemsItem->SetName(u"Items");
        ItemsItem->SetDataSet(Items.get());
        // An item with a name but no dataset. It appears in the table list, shows as undefined and
        // gives no query processor.
        Provider.DataSets().Add()->SetName(u"Empty");
    }
};

TEST_F(ProviderFixture, ItemsByNameIgnoringCase) {
    EXPECT_EQ(Provider.DataSets().Items(0)->Name(), u"tblOrders");
    EXPECT_EQ(Provider.DataSets().Items(0)->GetDisplayName(), u"tblOrders (tblOrders)");
    EXPECT_EQ(Provider.DataSets().Items(2)->GetDisplayName(), u"(undefined)");
    auto P = Provider.CreateQueryProcessor(u"TBLORDERS");
    ASSERT_NE(P, nullptr);
    EXPECT_TRUE(P->Execute());
    EXPECT_EQ(Provider.CreateQueryProcessor(u"nothing"), nullptr);
    EXPECT_EQ(Provider.CreateQueryProcessor(u"Empty"), nullptr);
    // The processor has to be gone before the check, because it is its destruction that must leave
    // Orders open.
    P.reset();
    EXPECT_TRUE(Orders->Active());  // an item's dataset stays with the application, open
}

TEST_F(ProviderFixture, ItemCountModeWins) {
    // The two settings disagree so that the result shows which one counts: the provider's mode
    // would give NA for a dataset with records, the item's mode gives 1.
    Provider.UseRecordCount = klrrcmDoNotUse;
    Provider.DataSets().Items(0)->UseRecordCount = klrrcmUseAlways;
    auto P = Provider.CreateQueryProcessor(u"tblOrders");
    ASSERT_TRUE(P->Execute());
    EXPECT_EQ(P->GetRecordCount(), 1);
}

TEST_F(ProviderFixture, RenamesAndFreeNotification) {
    TKLDataSetItem* First = Provider.DataSets().Items(0);
    First->SetName(u"TBLORDERS");  // the item's own name in another case
    EXPECT_EQ(First->Name(), u"TBLORDERS");
    // Names are compared without regard to case, so items clashes with the existing Items. The
    // refused rename leaves the old name untouched.
    EXPECT_THROW(First->SetName(u"items"), EKalamosError);
    EXPECT_EQ(First->Name(), u"TBLORDERS");
    // A name taken from a dataset never duplicates another item's.
    auto Other = std::make_unique<TKLMemDataSet>();
    Other->SetName(u"Items");
    TKLDataSetItem* Added = Provider.DataSets().Add();
    // Items is already in use, so the new item stays unnamed. Unlike an explicit SetName with a
    // taken name, this raises nothing, and the dataset is still attached.
    Added->SetDataSet(Other.get());
    EXPECT_EQ(Added->Name(), u"");
    // Freeing the dataset clears the item's pointer, while the item itself stays in the
    // collection.
    Other.reset();
    EXPECT_EQ(Added->DataSet(), nullptr);
}

// A descendant provider with an item class of its own.
class TTaggedItem : public TKLDataSetItem {
    KL_DECLARE_CLASS(TTaggedItem, TKLDataSetItem)
public:
    explicit TTaggedItem(TCollection* Collection) : TKLDataSetItem(Collection) {}
};
KL_IMPLEMENT_CLASS(TTaggedItem, TKLDataSetItem) {}

class TTaggedProvider : public TKLReportDBDataProvider {
public:
    TTaggedProvider() : TKLReportDBDataProvider(nullptr) {}
    // A virtual call made in the base constructor would not reach this override, so the collection
    // can get this class only if it is asked for after the base part is built.
    TKLDataSetItemClass GetDataSetItemClass() const override { return TTaggedItem::StaticClass(); }
};

TEST(DBDataProvider, DescendantChoosesTheItemClass) {
    TTaggedProvider Provider;
    EXPECT_EQ(Provider.DataSets().ItemClass(), TTaggedItem::StaticClass());
    // ItemClass shows only what the collection reports. The cast checks that Add really creates an
    // object of that class.
    EXPECT_NE(dynamic_cast<TTaggedItem*>(Provider.DataSets().Add()), nullptr);
}

TEST_F(ProviderFixture, CopiedCollectionsWatchTheirDataSetsToo) {
    TKLReportDBDataProvider Copy(nullptr);
    // The items are copied but the datasets are shared: both collections then point to the same
    // Items object, and each has to be told when it is freed.
    Copy.SetDataSets(Provider.DataSets());
    ASSERT_EQ(Copy.DataSets().Count(), 3);
    EXPECT_EQ(Copy.DataSets().Items(1)->Name(), u"Items");
    EXPECT_EQ(Copy.DataSets().Items(1)->DataSet(), Items.get());
    auto P = Copy.CreateQueryProcessor(u"items");
    EXPECT_NE(P, nullptr);
    // The processor works on the Items dataset, so it is released before that dataset is
    // destroyed.
    P.reset();
    Items.reset();
    EXPECT_EQ(Copy.DataSets().Items(1)->DataSet(), nullptr);
    EXPECT_EQ(Provider.DataSets().Items(1)->DataSet(), nullptr);
    // The item is still found by its name, but without a dataset there is nothing to run, so the
    // answer is null as for an item that never had one.
    EXPECT_EQ(Copy.CreateQueryProcessor(u"items"), nullptr);
}

TEST_F(ProviderFixture, DesignQuestions) {
    TKLStringList List;
    Provider.GetTableList(List);
    EXPECT_EQ(List.Text(), u"tblOrders\r\nItems\r\nEmpty\r\n");
    // The same list is passed in again with the table names still in it. The expected text holds
    // field names alone, so the call replaces the content. Lines is listed without its inner Item,
    // unlike the children of Address.
    Provider.GetFieldList(u"tblorders", List);
    EXPECT_EQ(List.Text(), u"OrderNo\r\nAddress\r\nAddress.Street\r\nAddress.City\r\nLines\r\n");
    EXPECT_TRUE(Provider.IsDetailTableName(u"Items"));
    EXPECT_FALSE(Provider.IsDetailTableName(u"tblOrders"));
    EXPECT_TRUE(Provider.IsMasterTableName(u"tblOrders"));
    Provider.GetDetailTableList(u"tblOrders", List);
    EXPECT_EQ(List.Text(), u"Items\r\n");
}

TEST_F(ProviderFixture, CreatedDataSetsAreDressedAndFreedWithTheirProcessor) {
    int Created = 0;
    bool Destroy = true;
    // The handler passes back a dataset and who frees it through its reference parameters. For
    // other query texts it returns early and leaves them as they were.
    Provider.OnCreateDataSet = [&](TKLReportCustomDBDataProvider&, const UnicodeString& Query,
                                   TDataSet*& DataSet, bool& DestroyAfterUse, TKLReportRecordCountMode&) {
        if (Query != u"made") return;
        auto* D = new TCountedDataSet;
        D->AddFieldDef(u"X", ftInteger);
        DataSet = D;
        // Destroy is captured by reference, so the same handler serves both halves of the test
        // once the variable is switched.
        DestroyAfterUse = Destroy;
    };
    int Opened = 0;
    Provider.AfterQueryOpen = [&](TDataSet&) { ++Opened; };
    Provider.OnDataSetCreated = [&](TKLReportCustomDBDataProvider&, TDataSet&) { ++Created; };
    {
        // The enclosing block ends the processor's life before Alive is checked. With
        // DestroyAfterUse true, destroying the processor frees the dataset and brings the count
        // from 1 back to 0.
        auto P = Provider.CreateQueryProcessor(u"made");
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(TCountedDataSet::Alive, 1);
        EXPECT_TRUE(P->Execute());
        EXPECT_EQ(Opened, 1);
        EXPECT_EQ(Created, 1);
    }
    EXPECT_EQ(TCountedDataSet::Alive, 0);

    Destroy = false;
    auto P = Provider.CreateQueryProcessor(u"made");
    // The pointer is fetched while the processor still exists, as the dataset outlives it in this
    // half and would otherwise be out of reach for the delete below.
    TDataSet* Kept = static_cast<TKLReportDBQueryProcessor&>(*P).DataSet();
    P->Execute();
    P.reset();
    // Execute ran a second time, yet both counters stay at 1: a dataset that is not handed over
    // gets neither event.
    EXPECT_EQ(Opened, 1);  // not dressed
    EXPECT_EQ(Created, 1);
    EXPECT_EQ(TCountedDataSet::Alive, 1);
    // With DestroyAfterUse false the dataset belongs to the caller, so the test frees it and
    // brings Alive back to 0.
    delete Kept;
}

TEST_F(ProviderFixture, DetailQueryText) {
    TKLStringList None;
    // Without conditions there is nothing to filter, so the query is the bare item name and not a
    // SELECT statement.
    EXPECT_EQ(Provider.GetDataQueryForDetail(u"Items", None), u"Items");
    auto Note = std::make_unique<TKLMemDataSet>();
    Note->AddFieldDef(u"OrderNo", ftInteger);
    // The field types decide the quoting: Note is text, so its field code is put in string quotes,
    // while the integer OrderNo is left without them.
    Note->AddFieldDef(u"Note", ftWideString);
    TKLDataSetItem* Item = Provider.DataSets().Add();
    Item->SetName(u"Order Items");
    Item->SetDataSet(Note.get());
    // The space in Order Items forces the identifier to be quoted, which brings these two
    // characters into the query text.
    Provider.SQLIdentifierOpenQuote = u'[';
    Provider.SQLIdentifierCloseQuote = u']';
    TKLStringList Conditions;
    Conditions.Add(u"OrderNo={OrderNo}");
    Conditions.Add(u"Note={Customer Name}");
    // The field code stays one valid field code inside the string quotes.
    EXPECT_EQ(Provider.GetDataQueryForDetail(u"Order Items", Conditions),
              u"SELECT * FROM [Order Items] WHERE OrderNo={OrderNo} AND Note='{'Customer Name'}'");
    // Missing is no field of the dataset. With it in the list, Note also loses its string quotes,
    // although its field code and the table name remain quoted.
    Conditions.Add(u"Missing=1");
    EXPECT_EQ(
        Provider.GetDataQueryForDetail(u"Order Items", Conditions),
        u"SELECT * FROM [Order Items] WHERE OrderNo={OrderNo} AND Note={'Customer Name'} AND Missing=1");
}

TEST(DBDataProviderEscapes, IdentifiersAndStrings) {
    TKLReportDBDataProvider Provider(nullptr);
    // With the default settings a name with a space gets double quotes, while one without is
    // passed through unchanged.
    EXPECT_EQ(Provider.GetSQLIdentifier(u"my table"), u"\"my table\"");
    EXPECT_EQ(Provider.GetSQLIdentifier(u"mytable"), u"mytable");
    // Slash and single quote get a backslash in front, and tab and line feed become the
    // two-character forms \t and \n. The doubled backslashes are only C++ notation.
    EXPECT_EQ(Provider.GetSQLString(u"a/b'c"), u"'a\\/b\\'c'");
    EXPECT_EQ(Provider.GetSQLString(u"a\tb\n"), u"'a\\tb\\n'");
    EXPECT_EQ(TKLReportCustomDBDataProvider::QuoteQNDataField(u"{Customer Name}"), u"{'Customer Name'}");
    // Inside a field code a quote is doubled rather than given a backslash as in GetSQLString, so
    // O'Neil X becomes 'O''Neil X'. A name without a space, such as CustNo, needs no quotes.
    EXPECT_EQ(TKLReportCustomDBDataProvider::QuoteQNDataField(u"{O'Neil X}"), u"{'O''Neil X'}");
    EXPECT_EQ(TKLReportCustomDBDataProvider::QuoteQNDataField(u"{CustNo}"), u"{CustNo}");
}
}  // namespace

TEST(DBDataProvider, StreamsItsDataSetsAndTheGeneratorItsProvider) {
    // A form holding the datasets, the provider and the generator; the copy is read into another.
    struct TFormTree {
        // Declared first because the initializers below pass its address. The components are held
        // by raw pointers and handed to the form.
        TComponent Form{nullptr};
        TKLMemDataSet* Orders = new TKLMemDataSet(&Form);
        TKLReportDBDataProvider* Provider = new TKLReportDBDataProvider(&Form);
        TKLReportGenerator* Generator = new TKLReportGenerator(&Form);
        TFormTree() {
            Orders->SetName(u"tblOrders");
            Orders->AddFieldDef(u"OrderNo", ftInteger);
            Orders->AppendRecord({1});
            Provider->SetName(u"Provider1");
        }
    };
    TFormTree Source;
    TKLDataSetItem* Item = Source.Provider->DataSets().Add();
    Item->SetDataSet(Source.Orders);
    // Set after the dataset, so it replaces the name taken from tblOrders. With the two names
    // different, the test can tell the item's own name from the dataset's.
    Item->SetName(u"Orders");
    Source.Generator->SetDataProvider(Source.Provider);
    auto Write = [](const TComponent& C) {
        TMemoryStream S;
        // The writer is a temporary that is destroyed at the end of this statement, before the
        // bytes are taken from the stream.
        TWriter(S).WriteObject(C);
        return S.Bytes();
    };
    auto Read = [](const TBytes& Bytes, TComponent& C) {
        TKLReadOnlyStream S(Bytes);
        TReader(S).ReadComponent(C);
    };
    const TBytes ProviderBytes = Write(*Source.Provider);
    const TBytes GeneratorBytes = Write(*Source.Generator);

    TFormTree Copy;
    // The target form already has a provider and a dataset with the same names as the source, so
    // references in the stream can be matched to them.
    Read(ProviderBytes, *Copy.Provider);
    Read(GeneratorBytes, *Copy.Generator);
    ASSERT_EQ(Copy.Provider->DataSets().Count(), 1);
    EXPECT_EQ(Copy.Provider->DataSets().Items(0)->Name(), u"Orders");
    // The item must point to the dataset of the second form. The source's dataset is still alive,
    // so a pointer carried over unchanged would show up here as a mismatch.
    EXPECT_EQ(Copy.Provider->DataSets().Items(0)->DataSet(), Copy.Orders);
    EXPECT_NE(Copy.Provider->CreateQueryProcessor(u"Orders"), nullptr);
    EXPECT_EQ(Copy.Generator->DataProvider(), Copy.Provider);
    delete Copy.Orders;  // freed later: the item forgets it
    EXPECT_EQ(Copy.Provider->DataSets().Items(0)->DataSet(), nullptr);
}

namespace {
// A provider that counts the runs it is held for.
class TRunCountingProvider : public TKLReportDataProvider {
public:
    using TKLReportDataProvider::TKLReportDataProvider;
    // The test is about how long a run holds the provider, so no data is supplied.
    std::unique_ptr<TKLReportQueryProcessor> CreateQueryProcessor(const UnicodeString&) override {
        return nullptr;
    }
    // The hold lasts as long as the returned object: Begun rises here, and Ended rises when the
    // scope is destroyed.
    std::unique_ptr<TKLReportProviderRunScope> BeginRun() noexcept override {
        struct TScope : TKLReportProviderRunScope {
            explicit TScope(int& E) : Ended(E) {}
            ~TScope() override { ++Ended; }
            // Refers to the provider's own counter, so the provider must outlive the scopes it
            // hands out.
            int& Ended;
        };
        ++Begun;
        return std::make_unique<TScope>(Ended);
    }
    int Begun = 0, Ended = 0;
};
}  // namespace

TEST(DBDataProvider, ARunHoldsItsProviderUntilItEnds) {
    TRunCountingProvider Provider(nullptr);
    TKLReportGenerator Generator(nullptr);
    Generator.SetDataProvider(&Provider);
    TCustomKalamos Control(nullptr);
    Control.GetKLData().AddNL(u"{missing}", 0, 0);
    std::vector<std::pair<int, int>> SeenAtEnd;
    // The counters are captured at the moment the event fires, since values read after Wait could
    // not show the order of the two.
    Generator.OnGenerated = [&](TObject*, bool) { SeenAtEnd.emplace_back(Provider.Begun, Provider.Ended); };
    Generator.Execute(Control, false);
    Generator.Execute(Control, true);
    // The second run has to be finished before SeenAtEnd is read.
    Generator.Wait();
    // Equal numbers mean that the hold had already ended when the event fired. A pair of 1 and 0
    // would show the provider still held by the first run at that point.
    EXPECT_EQ(SeenAtEnd, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
}
