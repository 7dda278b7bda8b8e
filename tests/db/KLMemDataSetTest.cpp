/*
 * Drives an in-memory dataset through its public calls: cursor moves, events, typed reads, blob
 * streams, nested and master-linked details, bookmarks and data source notices. A scripted dataset
 * and the comparison of field names are checked at the end. Several tests start from the three
 * orders of MakeOrders, which come back closed, so Open has to run before a test moves, counts or
 * reads. Field objects read the record the cursor stands on, so the order of moves and reads is
 * part of what each test states. Each test builds its own datasets, and nothing is shared between
 * tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "KLDbTestSupport.h"
#include "db/KLMemDataSet.h"
#include "rtl/DateUtils.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"
#include "rtl/KLUnicode.h"

namespace {

// Orders with an integer key, a text, a date, a memo, a picture, an address and nested order lines.
std::unique_ptr<TKLMemDataSet> MakeOrders() {
    auto Orders = std::make_unique<TKLMemDataSet>();
    Orders->AddFieldDef(u"No", ftInteger);
    Orders->AddFieldDef(u"Customer", ftWideString, 40);
    Orders->AddFieldDef(u"Shipped", ftDate);
    Orders->AddFieldDef(u"Note", ftWideMemo);
    Orders->AddFieldDef(u"Picture", ftGraphic);
    // The child definitions become fields of their own, found by a dotted path such as
    // Address.City.
    Orders->AddFieldDef(
        TFieldDef{u"Address", ftADT, 0, {{u"Street", ftWideString, 0, {}}, {u"City", ftWideString, 0, {}}}});
    Orders->AddFieldDef(
        TFieldDef{u"Lines", ftDataSet, 0, {{u"Item", ftWideString, 0, {}}, {u"Qty", ftInteger, 0, {}}}});
    // Values go by position, in the order of the definitions above. The euro sign lies outside
    // Latin-1, so it shows whether the memo keeps full UTF-16 units.
    Orders->AppendRecord({1, u"Ann", VarFromDateTime(EncodeDate(2024, 3, 5)), u"fragile \u20AC",
                          TKLMemValue::Bytes({0x89, 'P', 'N', 'G'}),
                          TKLMemValue::Parts({u"Main St", u"Oslo"}),
                          TKLMemValue::Records({{u"pen", 2}, {u"ink", 1}})});
    // A record may be shorter than the definitions. The five fields after Customer are then null,
    // which the tests of null blobs and of orders without lines rely on.
    Orders->AppendRecord({2, u"Bob"});
    // This record sets an empty blob against the null blob of the second one. The two must stay
    // distinct when read.
    Orders->AppendRecord(
        {3, u"Cy", Null(), u"", TKLMemValue::Bytes({}), Null(), TKLMemValue::Records({{u"cap", 5}})});
    return Orders;
}

}  // namespace

TEST(KLMemDataSet, CursorMovesAndReportsItsEnds) {
    auto Orders = MakeOrders();
    // Before Open there is neither a cursor nor a count, so both calls raise instead of giving a
    // default.
    EXPECT_THROW(Orders->First(), EDatabaseError);
    EXPECT_THROW(Orders->RecordCount(), EDatabaseError);
    Orders->Open();
    EXPECT_EQ(Orders->RecordCount(), 3);
    EXPECT_TRUE(Orders->Bof());
    EXPECT_FALSE(Orders->Eof());
    // The rows are steps of one walk, each starting where the last one ended, so they can't be
    // reordered. From record 1, a distance of 1 leads to record 2, then 5 moves only 1 to record 3
    // and sets Eof. Later -9 moves -1 from record 2 to record 1 and sets Bof.
    struct Case {
        int Distance, Moved, RecNo;
        bool Bof, Eof;
    } Cases[] = {
        {1, 1, 2, false, false},   {5, 1, 3, false, true},
        {1, 0, 3, false, true},  // at the end nothing moves
        {-1, -1, 2, false, false}, {-9, -1, 1, true, false},
        {-1, 0, 1, true, false},
    };
    for (const Case& C : Cases) {
        // MoveBy returns the signed distance really covered, which is shorter than the one asked
        // for when an end is in the way.
        EXPECT_EQ(Orders->MoveBy(C.Distance), C.Moved) << C.Distance;
        EXPECT_EQ(Orders->RecNo(), C.RecNo);
        EXPECT_EQ(Orders->Bof(), C.Bof);
        EXPECT_EQ(Orders->Eof(), C.Eof);
    }
    // Last sets Eof at once while the cursor stays on the third record, whose fields remain
    // readable.
    Orders->Last();
    EXPECT_TRUE(Orders->Eof());
    EXPECT_EQ(Orders->FieldByName(u"no").AsInteger(), 3);
    int Walked = 0;
    // Stepping with Next sets Eof only when a step finds no further record. The loop body
    // therefore still runs for the third record and the count is 3.
    for (Orders->First(); !Orders->Eof(); Orders->Next()) ++Walked;
    EXPECT_EQ(Walked, 3);
    Orders->SetRecNo(2);
    EXPECT_EQ(Orders->FieldByName(u"Customer").AsString(), u"Bob");
    // Record numbers run from 1 to RecordCount, so 4 is out of range and raises where MoveBy would
    // stop at the end.
    EXPECT_THROW(Orders->SetRecNo(4), EDatabaseError);

    // With no records Bof and Eof hold together, the record number is 0 and a field reads as null,
    // with 0 as its integer value.
    TKLMemDataSet Empty;
    Empty.AddFieldDef(u"A", ftInteger);
    Empty.Open();
    EXPECT_TRUE(Empty.Eof() && Empty.Bof() && Empty.IsEmpty());
    EXPECT_EQ(Empty.RecNo(), 0);
    EXPECT_EQ(Empty.MoveBy(1), 0);
    EXPECT_TRUE(Empty.FieldByName(u"A").IsNull());
    EXPECT_EQ(Empty.FieldByName(u"A").AsInteger(), 0);
}

TEST(KLMemDataSet, EventsComeInOrder) {
    auto Orders = MakeOrders();
    std::string Log;
    Orders->BeforeOpen = [&](TDataSet&) { Log += "bo "; };
    Orders->AfterOpen = [&](TDataSet&) { Log += "ao "; };
    Orders->BeforeScroll = [&](TDataSet&) { Log += "bs "; };
    // The record number is logged after the move, so the log also proves that the cursor has
    // arrived when AfterScroll runs.
    Orders->AfterScroll = [&](TDataSet& D) { Log += "as" + std::to_string(D.RecNo()) + " "; };
    Orders->BeforeClose = [&](TDataSet&) { Log += "bc "; };
    // The dataset must already count as closed here. An active one would put "open!" in the log
    // and fail the comparison.
    Orders->AfterClose = [&](TDataSet& D) { Log += D.Active() ? "open!" : "ac"; };
    Orders->Open();
    Orders->Next();
    Orders->Prior();
    Orders->Prior();  // on the first record: tries to go before it and sets Bof
    Orders->Prior();  // at Bof: nothing happens
    Orders->Close();
    // Open adds no scroll pair. Next gives "bs as2", the first Prior "bs as1", and the second
    // Prior another "bs as1" although the record stays the same. The third Prior adds nothing.
    EXPECT_EQ(Log, "bo ao bs as2 bs as1 bs as1 bc ac");
}

TEST(KLMemDataSet, TypedReadsConvertOrRaise) {
    TKLMemDataSet Data;
    Data.AddFieldDef(u"I", ftInteger);
    Data.AddFieldDef(u"Big", ftLargeint);
    Data.AddFieldDef(u"Word", ftLongWord);
    Data.AddFieldDef(u"F", ftFloat);
    Data.AddFieldDef(u"B", ftBoolean);
    Data.AddFieldDef(u"S", ftWideString);
    Data.AddFieldDef(u"D", ftDate);
    Data.AddFieldDef(u"T", ftTime);
    // The text "12" is converted when it is stored in the integer field. The Big value, 2 to the
    // power 40, needs more than 32 bits, and 3000000000 fits an unsigned 32 bit number but not a
    // signed one, whose highest value is 2147483647.
    Data.AppendRecord({u"12", int64_t(1) << 40, 3000000000LL, 2.5, true, u"x7",
                       VarFromDateTime(EncodeDate(2024, 3, 5)), VarFromDateTime(EncodeTime(13, 30, 0, 0))});
    // An empty list makes a record in which all eight fields are null.
    Data.AppendRecord({});
    Data.Open();
    EXPECT_EQ(Data.FieldByName(u"I").AsInteger(), 12);
    EXPECT_EQ(Data.FieldByName(u"I").AsString(), u"12");
    EXPECT_EQ(Data.FieldByName(u"Big").AsLargeInt(), int64_t(1) << 40);
    // A value too large for the requested type raises. It is not cut to its low 32 bits.
    EXPECT_THROW(Data.FieldByName(u"Big").AsInteger(), EConvertError);
    EXPECT_EQ(Data.FieldByName(u"Word").AsLargeInt(), 3000000000LL);
    EXPECT_EQ(Data.FieldByName(u"F").AsString(), u"2.5");
    EXPECT_EQ(Data.FieldByName(u"B").AsString(), u"True");
    EXPECT_EQ(Data.FieldByName(u"B").AsInteger(), 1);
    EXPECT_THROW(Data.FieldByName(u"S").AsFloat(), EConvertError);
    EXPECT_THROW(Data.FieldByName(u"S").AsDateTime(), EConvertError);
    EXPECT_EQ(Data.FieldByName(u"D").AsString(), u"3/5/2024");
    EXPECT_EQ(Data.FieldByName(u"D").AsDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_EQ(Data.FieldByName(u"T").AsString(), u"1:30:00 PM");
    Data.Next();
    // Null turns into an empty text and the number 0 for each field type here, so only IsNull
    // tells it from a real zero.
    for (int I = 0; I < Data.FieldCount(); ++I) {
        EXPECT_TRUE(Data.Fields()[I].IsNull());
        EXPECT_EQ(Data.Fields()[I].AsString(), u"");
        EXPECT_EQ(Data.Fields()[I].AsFloat(), 0.0);
    }
    // The two lookups differ in how they fail: FindField returns a null pointer, FieldByName
    // raises.
    EXPECT_EQ(Data.FindField(u"nope"), nullptr);
    EXPECT_THROW(Data.FieldByName(u"nope"), EDatabaseError);
    EXPECT_THROW(Data.Fields()[99], EListError);

    // A value that does not suit its field adds nothing.
    EXPECT_THROW(Data.AppendRecord({u"not a number"}), EConvertError);
    // Nine values for eight fields are too many. The count of 2 below shows that neither refused
    // record was left behind in part.
    EXPECT_THROW(Data.AppendRecord({1, 2, 3, 4, 5, 6, 7, 8, 9}), EArgumentException);
    EXPECT_EQ(Data.RecordCount(), 2);

    Data.Close();  // a field added later is null in the records already there
    // Definitions can be added only while the dataset is closed, as the last line of this test
    // confirms.
    Data.AddFieldDef(u"Extra", ftInteger);
    Data.Open();
    EXPECT_EQ(Data.FieldByName(u"I").AsInteger(), 12);
    EXPECT_TRUE(Data.FieldByName(u"Extra").IsNull());
    EXPECT_THROW(Data.AddFieldDef(u"Late", ftInteger), EDatabaseError);
}

TEST(KLMemDataSet, BlobsAndMemosStreamTheirContent) {
    auto Orders = MakeOrders();
    Orders->Open();
    // The field pointers are fetched once and used across the moves below. They belong to the
    // dataset and show whichever record is current.
    TField* Note = Orders->FindField(u"Note");
    TField* Picture = Orders->FindField(u"Picture");
    ASSERT_TRUE(dynamic_cast<TMemoField*>(Note));
    // The cast to TBlobField further down is not checked at run time, so this assertion has to
    // hold first.
    ASSERT_TRUE(dynamic_cast<TGraphicField*>(Picture));
    EXPECT_TRUE(Note->IsBlob());
    EXPECT_EQ(Note->AsString(), u"fragile \u20AC");
    auto Memo = Orders->CreateBlobStream(Note, bmRead);
    // A memo streams its UTF-16 units with the low byte first and no terminator. The nine units
    // give 18 bytes, and the euro sign 20AC comes out as AC 20.
    EXPECT_EQ(Memo->ReadRest(),
              (TBytes{'f', 0, 'r', 0, 'a', 0, 'g', 0, 'i', 0, 'l', 0, 'e', 0, ' ', 0, 0xAC, 0x20}));
    auto Bytes = Orders->CreateBlobStream(Picture, bmRead);
    EXPECT_EQ(Bytes->ReadRest(), (TBytes{0x89, 'P', 'N', 'G'}));
    TMemoryStream Saved;
    static_cast<TBlobField*>(Picture)->SaveToStream(Saved);
    EXPECT_EQ(Saved.Size(), 4);
    EXPECT_THROW(Orders->CreateBlobStream(Orders->FindField(u"No"), bmRead), EDatabaseError);
    // Blob streams of this dataset are for reading, so asking for bmWrite raises even on a proper
    // blob field.
    EXPECT_THROW(Orders->CreateBlobStream(Picture, bmWrite), EDatabaseError);
    Orders->Next();  // null blobs give empty streams
    EXPECT_TRUE(Picture->IsNull());
    EXPECT_EQ(Orders->CreateBlobStream(Picture, bmRead)->Size(), 0);
    Orders->Next();  // an empty blob is not null
    EXPECT_FALSE(Picture->IsNull());
}

TEST(KLMemDataSet, StructuredAndNestedFields) {
    auto Orders = MakeOrders();
    Orders->Open();
    auto* Address = dynamic_cast<TObjectField*>(Orders->FindField(u"Address"));
    ASSERT_TRUE(Address);
    ASSERT_EQ(Address->FieldCount(), 2);
    EXPECT_EQ(Address->Fields()[1].FullName(), u"Address.City");
    // A dotted path is followed into the child fields, ignoring case. An unknown child gives null,
    // just as an unknown top-level name does.
    EXPECT_EQ(Orders->FindField(u"address.city")->AsString(), u"Oslo");
    EXPECT_EQ(Orders->FindField(u"Address.Nope"), nullptr);

    auto* Lines = dynamic_cast<TDataSetField*>(Orders->FindField(u"Lines"));
    ASSERT_TRUE(Lines);
    TDataSet* Detail = Lines->NestedDataSet();
    ASSERT_TRUE(Detail && Detail->Active());
    EXPECT_EQ(Detail->RecordCount(), 2);
    EXPECT_EQ(Detail->FieldByName(u"Item").AsString(), u"pen");
    Orders->Next();  // no lines: rebound, open and empty
    // Asking for the nested dataset is what binds it to the current master record. The object
    // stays the same, so a pointer to it can be compared, but its rows change.
    EXPECT_EQ(Lines->NestedDataSet(), Detail);
    EXPECT_TRUE(Detail->Active());
    EXPECT_EQ(Detail->RecordCount(), 0);
    Orders->Next();
    // NestedDataSet is called again after the move because the detail would otherwise still be
    // closed.
    EXPECT_EQ(Lines->NestedDataSet()->FieldByName(u"Qty").AsInteger(), 5);
    Orders->Prior();
    EXPECT_FALSE(Detail->Active());  // a move of the master leaves the old detail behind
}

TEST(KLMemDataSet, FieldsAndBookmarksAcrossReopening) {
    auto Orders = MakeOrders();
    Orders->Open();
    TField* Customer = Orders->FindField(u"Customer");
    Orders->Next();
    TBookmark Mark = Orders->GetBookmark();
    Orders->Last();
    EXPECT_TRUE(Orders->BookmarkValid(Mark));
    // The comparison is positive when the first bookmark lies later: record 3 against record 2.
    EXPECT_GT(Orders->CompareBookmarks(Orders->GetBookmark(), Mark), 0);
    Orders->GotoBookmark(Mark);
    EXPECT_EQ(Customer->AsString(), u"Bob");
    Orders->Close();
    // The field object outlives Close, but it has no record to read, so the access raises.
    EXPECT_THROW(Customer->AsString(), EDatabaseError);
    Orders->Open();
    EXPECT_EQ(Orders->FindField(u"Customer"), Customer);  // same definitions: same field objects
    EXPECT_EQ(Customer->AsString(), u"Ann");
    // A bookmark belongs to one opening. It is refused after the reopening even though the same
    // records are there.
    EXPECT_FALSE(Orders->BookmarkValid(Mark));
    EXPECT_THROW(Orders->GotoBookmark(Mark), EDatabaseError);
}

TEST(KLMemDataSet, DetailFollowsItsMasterSource) {
    TKLMemDataSet Customers;
    Customers.AddFieldDef(u"Id", ftInteger);
    Customers.AppendRecord({1});
    Customers.AppendRecord({2});
    Customers.AppendRecord({3});
    // The source lives on the heap so that it can be freed below while both datasets still exist.
    auto Source = std::make_unique<TDataSource>();
    Source->SetDataSet(&Customers);
    TKLMemDataSet Orders;
    Orders.AddFieldDef(u"No", ftInteger);
    // The key types differ on purpose, integer in the master and 64 bit here, so the link has to
    // match by value.
    Orders.AddFieldDef(u"Cust", ftLargeint);
    // Orders 1 and 2 go to customer 1, order 3 to customer 2 and none to customer 3, which gives
    // the counts 2, 1 and 0 below.
    for (int No = 1; No <= 3; ++No) Orders.AppendRecord({No, No == 3 ? 2 : 1});
    Orders.SetMasterSource(Source.get());
    Orders.MasterFields = u"Id";
    Orders.DetailFields = u"Cust";
    EXPECT_EQ(Orders.GetMasterSourceProperty(), Source.get());
    Customers.Open();
    Orders.Open();
    EXPECT_EQ(Orders.RecordCount(), 2);
    // Moving the master is enough to refresh the open detail. No call on Orders is needed.
    Customers.Next();
    EXPECT_EQ(Orders.RecordCount(), 1);
    EXPECT_EQ(Orders.FieldByName(u"No").AsInteger(), 3);
    Customers.Next();
    EXPECT_EQ(Orders.RecordCount(), 0);
    Source.reset();  // the detail forgets a freed master source
    EXPECT_EQ(Orders.GetMasterSourceProperty(), nullptr);
    // Customer 1 has two orders, so a count that stays 0 shows that the detail no longer follows
    // the master.
    Customers.First();
    EXPECT_EQ(Orders.RecordCount(), 0);

    TKLMemDataSet Wrong;
    Wrong.AddFieldDef(u"No", ftInteger);
    TDataSource Other;
    Other.SetDataSet(&Customers);
    Wrong.SetMasterSource(&Other);
    // MasterFields is set without DetailFields. The pair is incomplete, so Open raises and leaves
    // the dataset closed.
    Wrong.MasterFields = u"Id";
    EXPECT_THROW(Wrong.Open(), EDatabaseError);
    EXPECT_FALSE(Wrong.Active());
}

TEST(KLMemDataSet, DataSourcesHearChangesUnlessControlsAreDisabled) {
    auto Orders = MakeOrders();
    TDataSource Source;
    Source.SetDataSet(Orders.get());
    int Changes = 0;
    Source.OnDataChange = [&](TDataSource&) { ++Changes; };
    Orders->Open();
    Orders->Next();
    // Open and Next have reported one change each.
    EXPECT_EQ(Changes, 2);
    Orders->DisableControls();
    // Disabling is counted, so it takes two calls of EnableControls before the source hears of
    // anything again.
    Orders->DisableControls();
    Orders->Next();
    Orders->First();
    Orders->EnableControls();
    EXPECT_EQ(Changes, 2);
    Orders->EnableControls();
    EXPECT_EQ(Changes, 3);  // one change for all that happened meanwhile
    // The dataset goes first here, and the source must drop its pointer to it.
    Orders.reset();
    EXPECT_EQ(Source.DataSet(), nullptr);
}

TEST(KLScriptedDataSet, FailsChosenCallsAndReportsChosenCounts) {
    TKLScriptedDataSet Data;
    Data.AddFieldDef(u"A", ftInteger);
    for (int I = 0; I < 4; ++I) Data.AppendRecord({I});
    Data.RaiseOn(dscOpen);
    EXPECT_THROW(Data.Open(), EDatabaseError);
    EXPECT_FALSE(Data.Active());
    // Clearing the script removes the planned failure, so the same dataset can open now.
    Data.ClearScript();
    Data.Open();
    Data.RaiseOn(dscLast);  // a dataset that moves forward only
    EXPECT_THROW(Data.Last(), EDatabaseError);
    // The number is how many calls succeed before the failure: two pass and the third raises. The
    // failing call is counted too, hence 3.
    Data.RaiseOn(dscNext, 2);
    Data.Next();
    Data.Next();
    EXPECT_THROW(Data.Next(), EDatabaseError);
    EXPECT_EQ(Data.CallCount(dscNext), 3);
    EXPECT_EQ(Data.CallCount(dscMoveBy), 0);  // Next is not counted as MoveBy
    // The scripted count replaces the real one of 4, even with values that match no real state,
    // such as -1.
    for (int Count : {-1, 0, 7}) {
        Data.ReportRecordCount(Count);
        EXPECT_EQ(Data.RecordCount(), Count);
    }
    Data.ReportRecordCount(std::nullopt);
    EXPECT_EQ(Data.RecordCount(), 4);
    Data.CountOnlyAfterLast(true);  // fetching on demand: counted once Last has fetched everything
    EXPECT_EQ(Data.RecordCount(), -1);
    // This lifts the failure planned for Last but keeps the counting mode, as the -1 after the
    // reopening shows.
    Data.ClearScript();
    Data.Last();
    EXPECT_EQ(Data.RecordCount(), 4);
    Data.Close();
    Data.Open();
    EXPECT_EQ(Data.RecordCount(), -1);
    Data.RaiseOn(dscFindField);
    EXPECT_THROW(Data.FindField(u"A"), EDatabaseError);
}

// Field lookups compare names without the collator where they can: the answers must be the collator's.
TEST(KLDataSetFieldNames, AgreeWithTheLocaleIgnoringCase) {
    // This takes each pair of the 95 printable ASCII characters, 9025 in all. The character stands
    // between two letters, so a space is compared inside a name and not at its end.
    for (char16_t A = 0x20; A < 0x7F; ++A)
        for (char16_t B = 0x20; B < 0x7F; ++B) {
            const UnicodeString X{u'n', A, u'x'}, Y{u'n', B, u'x'};
            ASSERT_EQ(SameFieldName(X, Y), AnsiSameText(X, Y)) << int(A) << " " << int(B);
        }
    // These are names where plain folding of ASCII letters may differ from the collator: sharp s
    // against ss, accented letters, a control character, a trailing space and a name that is the
    // start of another.
    const UnicodeString Names[] = {u"",
                                   u"Id",
                                   u"ID",
                                   u"id ",
                                   u"Stra\u00DFe",
                                   u"STRASSE",
                                   u"strasse",
                                   u"\u00C9t\u00E9",
                                   u"\u00E9T\u00C9",
                                   u"a\u0001b",
                                   u"ab",
                                   u"Qty",
                                   u"Qty.Total"};
    // The expected answer comes from AnsiSameText for each ordered pair, so the check also covers
    // both directions of a comparison.
    for (const UnicodeString& X : Names)
        for (const UnicodeString& Y : Names)
            EXPECT_EQ(SameFieldName(X, Y), AnsiSameText(X, Y))
                << UnicodeToUTF8(X) << " / " << UnicodeToUTF8(Y);

    // The first field of the name in any case is found; a name of other letters goes to the collator.
    TKLMemDataSet Data;
    Data.AddFieldDef(u"Amount", ftInteger);
    Data.AddFieldDef(u"amount", ftInteger);
    Data.AddFieldDef(u"\u00C9tat", ftInteger);
    Data.Open();
    EXPECT_EQ(Data.FindField(u"AMOUNT"), &Data.Fields()[0]);
    // The exact spelling of the second field still finds the first one, because position decides
    // and not the better match.
    EXPECT_EQ(Data.FindField(u"amount"), &Data.Fields()[0]);
    EXPECT_EQ(Data.FindField(u"\u00E9TAT"), &Data.Fields()[2]);
    EXPECT_EQ(Data.FindField(u"Amount "), nullptr);
}
