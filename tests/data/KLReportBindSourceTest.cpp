// Typed-value processors over bind-source adapters, and the bind-source data provider.
#include <gtest/gtest.h>

#include "KLReportBindSourceDataProvider.h"
#include "rtl/KLComponentStream.h"
#include "rtl/KLExceptions.h"

namespace {
// An adapter with members Id (integer) and Name (text) and Count items, Id = 0..Count-1.
std::unique_ptr<TKLListBindSourceAdapter> Items(int Count) {
    auto A = std::make_unique<TKLListBindSourceAdapter>();
    A->SetMembers({u"Id", u"Name"});
    // Id equals the item's position, so reading Id shows where a processor stands. With Count 0
    // the adapter still has its two members but no item to read.
    for (int I = 0; I < Count; ++I)
        A->AddItem({TValue::From(int32_t(I)), TValue::From(u"n" + KLIntToStrW(I))});
    return A;
}

// A Max of -1 lifts the cap, 0 allows no records at all, and a larger Max gives the smaller of
// itself and the item count: 1500 items under 1000 give 1000, while 3 items give 3.
TEST(BindSourceProcessor, CountsAreCappedAndTheWalkStopsAtTheLastRecord) {
    struct Case {
        int Items, Max, Count;
    } Cases[] = {{1500, 1000, 1000}, {1500, -1, 1500}, {1500, 0, 0}, {0, 1000, 0}, {3, 1000, 3}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Items * 10000 + C.Max);
        auto A = Items(C.Items);
        TKLReportBindSourceAdapterQueryProcessor P(A.get(), C.Max);
        ASSERT_TRUE(P.Execute());
        EXPECT_EQ(P.GetRecordCount(), C.Count);
        // Execute already leaves the processor on the first record, so a non-empty walk starts at
        // 1 and the loop adds only the successful moves.
        int Walked = C.Count > 0 ? 1 : 0;
        while (P.MoveToNextRecord()) ++Walked;
        EXPECT_EQ(Walked, C.Count);
        // The processor walks by moving the adapter's own index. Capped at 1000 of 1500 items it
        // ends on 999; with Max 0 it rests on item 0; an adapter without items reports -1.
        EXPECT_EQ(A->ItemIndex(), C.Count > 0 ? C.Count - 1 : (C.Items > 0 ? 0 : -1));  // never below 0
    }
}

TEST(BindSourceProcessor, ReadingStartsAtItemZeroAndMoveByReportsPartialMoves) {
    auto A = Items(5);
    // The adapter is deliberately left on item 3, so the test would read 3 instead of 0 if Execute
    // kept the current position.
    A->SetItemIndex(3);
    TKLReportBindSourceAdapterQueryProcessor P(A.get(), -1);
    ASSERT_TRUE(P.Execute());
    // Member names match without regard to case: "ID" finds Id here and "name" finds Name below.
    TKLFieldHandle Id = P.GetField(u"ID");
    EXPECT_EQ(P.GetAsInteger(Id), 0);  // agrees with the count, which counts from item 0
    EXPECT_TRUE(P.MoveBy(3));
    EXPECT_EQ(P.GetAsInteger(Id), 3);
    // Five steps from item 3 would reach 8, but the last index is 4. The move goes as far as it
    // can and returns false, so false does not mean that nothing moved.
    EXPECT_FALSE(P.MoveBy(5));  // stops at the last item
    EXPECT_EQ(P.GetAsInteger(Id), 4);
    EXPECT_FALSE(P.MoveToNextRecord());
    EXPECT_EQ(A->ItemIndex(), 4);
    EXPECT_TRUE(P.MoveToFirstRecord());
    EXPECT_EQ(P.GetAsString(P.GetField(u"name")), u"n0");
}

TEST(BindSourceProcessor, ValueTypesAndStreams) {
    TStringList Lines;
    Lines.Add(u"ab");
    // Both types are enumerations, and their base type tells them apart: Colour has none and is
    // reported as an integer, MyBool is based on Boolean and is reported as a Boolean.
    TTypeInfo Colour{u"TColour", tkEnumeration, nullptr, {u"Red", u"Green"}};
    TTypeInfo MyBool{u"TMyBool", tkEnumeration, &TypeInfoBoolean(), {u"False", u"True"}};
    TKLListBindSourceAdapter A;
    A.SetMembers(
        {u"Lines", u"Nothing", u"Day", u"When", u"Flag", u"Colour", u"Derived", u"Big", u"Ch", u"Other"});
    // Values are in the order of the member names above. The objects are held by pointer, so Lines
    // must live as long as its field is read. The last value is an object that is not a string
    // list, which gives the unknown type.
    A.AddItem({TValue::From(&Lines), TValue::From(static_cast<TObject*>(nullptr)),
               TValue::FromFloat(45000, TypeInfoTDate()), TValue::FromFloat(45000.5, TypeInfoTDateTime()),
               TValue::From(true), TValue::FromOrdinal(Colour, 1), TValue::FromOrdinal(MyBool, 1),
               TValue::From(int64_t(1) << 40), TValue::FromChar(u'x'), TValue::From(&A)});
    TKLReportBindSourceAdapterQueryProcessor P(&A, -1);
    ASSERT_TRUE(P.Execute());
    auto F = [&](int I) { return P.GetField(I); };
    const TKLReportFieldType Types[] = {klrftUnicodeMemo, klrftBlob,    klrftDate,    klrftDateTime,
                                        klrftBoolean,     klrftInteger, klrftBoolean, klrftInteger,
                                        klrftText,        klrftUnknown};
    for (int I = 0; I < 10; ++I) EXPECT_EQ(P.GetFieldType(F(I)), Types[I]) << I;
    EXPECT_EQ(P.GetAsInteger(F(4)), 1);
    // An enumeration value reads as its ordinal, here 1 for Green.
    EXPECT_EQ(P.GetAsInteger(F(5)), 1);
    EXPECT_EQ(P.GetAsDateTime(F(3)), 45000.5);
    // A null object still has the blob type, but it counts as empty and yields no stream, so
    // callers must check the pointer before reading.
    EXPECT_TRUE(P.IsFieldEmpty(F(1)));
    EXPECT_EQ(P.GetAsStream(F(1)), nullptr);
    auto Stream = P.GetAsStream(F(0));
    ASSERT_NE(Stream, nullptr);
    EXPECT_EQ(Stream->Position(), 0);
    TBytes Bytes = Stream->ReadRest();
    // The string list streams as little-endian UTF-16: the byte order mark FF FE, then "ab" and a
    // closing CR LF at two bytes a character, ten bytes in all.
    EXPECT_EQ(Bytes, (TBytes{0xFF, 0xFE, 'a', 0, 'b', 0, '\r', 0, '\n', 0}));
    EXPECT_EQ(VarType(P.GetAsVariant(F(2), true)), varDate);
    // Conversion is not symmetric: a Boolean reads as an integer above, but the 64-bit integer in
    // member 7 is refused as a Boolean.
    EXPECT_THROW(P.GetAsBoolean(F(7)), EInvalidCast);
}

TEST(BindSourceProcessor, BadHandles) {
    auto A = Items(1);
    TKLReportBindSourceAdapterQueryProcessor P(A.get(), -1);
    ASSERT_TRUE(P.Execute());
    // A failed lookup returns a null handle without throwing. Asking for its type is harmless too;
    // only reading a value through it raises the error, where null appears as index -1.
    EXPECT_EQ(P.GetField(u"missing"), nullptr);
    EXPECT_EQ(P.GetFieldType(nullptr), klrftUnknown);
    try {
        P.GetAsString(nullptr);
        FAIL();
    } catch (const EKalamosError& E) {
        EXPECT_EQ(E.Message(), u"Invalid field index: -1");
    }
    // The members have indices 0 and 1, so 2 is the first one out of range. The check accepts the
    // exception from either of the two nested calls.
    EXPECT_THROW(P.GetAsInteger(P.GetField(2)), EKalamosError);
    // With no item to stand on, a field's type is unknown rather than an error.
    auto Empty = Items(0);
    TKLReportBindSourceAdapterQueryProcessor Q(Empty.get(), -1);
    ASSERT_TRUE(Q.Execute());
    EXPECT_EQ(Q.GetFieldType(Q.GetField(0)), klrftUnknown);
}

TEST(BindSourceProvider, ItemsAdaptersAndNotification) {
    TKLReportBindSourceDataProvider Provider(nullptr);
    auto Orders = Items(2);
    Orders->SetName(u"adOrders");
    auto Customers = Items(4);
    TAdapterBindSource Source(nullptr);
    Source.SetName(u"bsCustomers");
    Source.SetAdapter(Customers.get());

    TKLBindSourceItem* First = Provider.BindSources().Add();
    First->SetName(u"Orders");
    First->SetBindSourceAdapter(Orders.get());
    TKLBindSourceItem* Second = Provider.BindSources().Add();
    Second->SetBindSource(&Source);  // named after the bind source
    // An item with a name but no source is still listed as a table, yet no processor can be
    // created for it.
    Provider.BindSources().Add()->SetName(u"Nothing");
    EXPECT_EQ(First->GetDisplayName(), u"Adapter adOrders (Orders)");
    EXPECT_EQ(Second->GetDisplayName(), u"bsCustomers (bsCustomers)");

    TKLStringList Tables;
    Provider.GetTableList(Tables);
    EXPECT_EQ(Tables.Text(), u"Orders\r\nbsCustomers\r\nNothing\r\n");
    auto P = Provider.CreateQueryProcessor(u"orders");
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(P->Execute());
    EXPECT_EQ(P->GetRecordCount(), 2);
    auto Q = Provider.CreateQueryProcessor(u"BSCUSTOMERS");
    ASSERT_NE(Q, nullptr);
    ASSERT_TRUE(Q->Execute());
    EXPECT_EQ(Q->GetRecordCount(), 4);
    EXPECT_EQ(Provider.CreateQueryProcessor(u"Nothing"), nullptr);
    EXPECT_EQ(Provider.CreateQueryProcessor(u"unknown"), nullptr);

    // Names are unique without regard to case, but an item does not clash with itself, so changing
    // only the case is allowed. Taking the second item's name throws and leaves the old name in
    // place.
    First->SetName(u"ORDERS");
    EXPECT_THROW(First->SetName(u"bscustomers"), EKalamosError);
    EXPECT_EQ(First->Name(), u"ORDERS");

    // Destroying the adapter clears the item's reference. The item keeps its name, so the lookup
    // below still has a matching entry but no source to build a processor on.
    Orders.reset();
    EXPECT_EQ(First->BindSourceAdapter(), nullptr);
    EXPECT_EQ(First->GetDisplayName(), u"(undefined)");
    EXPECT_EQ(Provider.CreateQueryProcessor(u"orders"), nullptr);
}
TEST(BindSourceProvider, AnAdapterSharedByTwoItemsStaysWatched) {
    TKLReportBindSourceDataProvider Provider(nullptr);
    auto Shared = Items(2);
    TKLBindSourceItem* First = Provider.BindSources().Add();
    First->SetName(u"First");
    First->SetBindSourceAdapter(Shared.get());
    TKLBindSourceItem* Second = Provider.BindSources().Add();
    Second->SetName(u"Second");
    Second->SetBindSourceAdapter(Shared.get());
    // Releasing one reference must not end the provider's watch on the adapter while another item
    // uses it. Otherwise the second item would keep a dangling pointer after the reset below.
    First->SetBindSourceAdapter(nullptr);  // the second item still reads it
    Shared.reset();
    EXPECT_EQ(Second->BindSourceAdapter(), nullptr);
    EXPECT_EQ(Provider.CreateQueryProcessor(u"Second"), nullptr);
}
}  // namespace

TEST(BindSourceProvider, StreamsItsAdaptersAndBindSources) {
    // Form owns the three components and frees them, hence the plain new. It must stay the first
    // member, because members are initialised in order and the others take its address.
    struct TFormTree {
        TComponent Form{nullptr};
        TKLListBindSourceAdapter* Adapter = new TKLListBindSourceAdapter(&Form);
        TAdapterBindSource* Source = new TAdapterBindSource(&Form);
        TKLReportBindSourceDataProvider* Provider = new TKLReportBindSourceDataProvider(&Form);
        // Both trees use the same component names, since the streamed references are found again
        // by name: the copy must bind to its own adapter and bind source, not to those of the
        // original.
        TFormTree() {
            Adapter->SetName(u"adOrders");
            Source->SetName(u"bsCustomers");
        }
    };
    TFormTree Source;
    Source.Provider->BindSources().Add()->SetBindSourceAdapter(Source.Adapter);
    Source.Provider->BindSources().Add()->SetBindSource(Source.Source);
    TMemoryStream S;
    TWriter(S).WriteObject(*Source.Provider);

    TFormTree Copy;
    TKLReadOnlyStream In(S.Bytes());
    TReader(In).ReadComponent(*Copy.Provider);
    ASSERT_EQ(Copy.Provider->BindSources().Count(), 2);
    EXPECT_EQ(Copy.Provider->BindSources().Items(0)->BindSourceAdapter(), Copy.Adapter);
    EXPECT_EQ(Copy.Provider->BindSources().Items(0)->Name(), u"adOrders");
    EXPECT_EQ(Copy.Provider->BindSources().Items(1)->BindSource(), Copy.Source);
    // Deleting an owned component early also removes it from its form, so it is not freed twice.
    // The streamed reference must be watched just like one set in code.
    delete Copy.Source;
    EXPECT_EQ(Copy.Provider->BindSources().Items(1)->BindSource(), nullptr);
}
