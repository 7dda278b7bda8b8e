/*
 * Checks the typed value box and the sources that serve such values to bindings. The value tests
 * build a value through a From factory with its type information, then compare its kind, text and
 * typed readers; a reader asked for a kind it does not accept throws EInvalidCast. The adapter
 * test fills a list adapter row by row and reads it through fields, which look at the current
 * item, so an item must be current before a field is read. The last test covers the link between a
 * source and an adapter that it does not own.
 */
#include <gtest/gtest.h>

#include "bind/KLBindSource.h"
#include "bind/KLValue.h"
#include "rtl/DateUtils.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLStringList.h"

TEST(KLValue, KindsTextsAndReaders) {
    // Declared before the table because one case holds its address, and the later object checks
    // compare against that same address.
    TStringList Lines;
    struct Case {
        TValue Value;
        TTypeKind Kind;
        const char16_t* Text;
        bool Empty, Boolean, Ordinal;
    } Cases[] = {
        {TValue(), tkUnknown, u"(empty)", true, false, false},
        {TValue::From(int32_t(-5)), tkInteger, u"-5", false, false, true},
        {TValue::From(int64_t(1) << 40), tkInt64, u"1099511627776", false, false, true},
        {TValue::From(true), tkEnumeration, u"True", false, true, true},
        {TValue::From(2.5), tkFloat, u"2.5", false, false, false},
        {TValue::FromFloat(EncodeDate(2024, 3, 5), TypeInfoTDate()), tkFloat, u"3/5/2024", false, false,
         false},
        {TValue::FromFloat(EncodeTime(13, 30, 0, 0), TypeInfoTTime()), tkFloat, u"1:30:00 PM", false, false,
         false},
        {TValue::From(u"text"), tkUString, u"text", false, false, false},
        {TValue::FromString(u"old", TypeInfoAnsiString()), tkLString, u"old", false, false, false},
        {TValue::FromChar(u'x'), tkWChar, u"x", false, false, true},
        {TValue::From(static_cast<TObject*>(nullptr)), tkClass, u"(empty)", true, false, false},
        {TValue::From(&Lines), tkClass, u"(TStringList)", false, false, false},
    };
    // Kind and emptiness are checked apart: a null object pointer still reports tkClass yet counts
    // as empty. In the same way true is both Boolean and ordinal, while an integer is ordinal
    // only.
    for (const Case& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Text));
        EXPECT_EQ(C.Value.Kind(), C.Kind);
        EXPECT_EQ(C.Value.ToString(), C.Text);
        EXPECT_EQ(C.Value.IsEmpty(), C.Empty);
        EXPECT_EQ(C.Value.IsBoolean(), C.Boolean);
        EXPECT_EQ(C.Value.IsOrdinal(), C.Ordinal);
    }
    EXPECT_EQ(TValue::From(int32_t(7)).AsInt64(), 7);
    EXPECT_EQ(TValue::From(int32_t(7)).AsExtended(), 7.0L);
    EXPECT_EQ(TValue::From(true).AsOrdinal(), 1);
    EXPECT_EQ(TValue::From(&Lines).AsObject(), &Lines);
    EXPECT_EQ(dynamic_cast<TStrings*>(TValue::From(&Lines).AsObject()), &Lines);
    EXPECT_EQ(TValue().AsObject(), nullptr);
    // Readers do not parse text, so the string "7" is refused rather than read as the number 7.
    EXPECT_THROW(TValue::From(u"7").AsInt64(), EInvalidCast);
    EXPECT_THROW(TValue::From(u"7").AsExtended(), EInvalidCast);
    EXPECT_THROW(TValue::From(int32_t(1)).AsBoolean(), EInvalidCast);
    EXPECT_THROW(TValue::From(int32_t(1)).AsString(), EInvalidCast);
    EXPECT_THROW(TValue::From(2.5).AsObject(), EInvalidCast);
    // 2^40 does not fit 32 bits; the reader must throw instead of dropping the high bits.
    EXPECT_THROW(TValue::From(int64_t(1) << 40).AsInteger(), EInvalidCast);
    EXPECT_THROW(TValue::FromFloat(1, TypeInfoInteger()), EInvalidCast);
}

TEST(KLValue, BooleansAreFoundThroughTheirUltimateBaseType) {
    // SubFlag reaches TypeInfoByteBool in two steps, through Flag, so looking at the direct base
    // alone would miss that it is a Boolean.
    const TTypeInfo Flag{u"TFlag", tkEnumeration, &TypeInfoByteBool(), {}};
    const TTypeInfo SubFlag{u"TSubFlag", tkEnumeration, &Flag, {}};
    const TTypeInfo Colour{u"TColour", tkEnumeration, nullptr, {u"clRed", u"clGreen"}};
    TTypeInfo Loop{u"TLoop", tkEnumeration, nullptr, {}};
    Loop.BaseType = &Loop;  // its own base: the end of the chain
    EXPECT_TRUE(TValue::FromOrdinal(SubFlag, 1).IsBoolean());
    EXPECT_TRUE(TValue::FromOrdinal(SubFlag, 0).AsBoolean() == false);
    EXPECT_EQ(TValue::FromOrdinal(TypeInfoLongBool(), 1).ToString(), u"True");
    const TValue Green = TValue::FromOrdinal(Colour, 1);
    EXPECT_FALSE(Green.IsBoolean());
    EXPECT_EQ(Green.ToString(), u"clGreen");
    EXPECT_EQ(Green.AsInt64(), 1);
    EXPECT_THROW(Green.AsBoolean(), EInvalidCast);
    // The walk along the bases has to stop at a type that names itself as base, or this call would
    // not return.
    EXPECT_FALSE(TValue::FromOrdinal(Loop, 0).IsBoolean());
}

TEST(KLBindSource, ListAdapterServesMembersOfTheCurrentItem) {
    TKLListBindSourceAdapter Adapter;
    Adapter.SetMembers({u"Name", u"Qty"});
    EXPECT_EQ(Adapter.ItemIndex(), -1);
    EXPECT_THROW(Adapter.Fields(0).GetTValue(), EArgumentOutOfRangeException);  // no current item
    Adapter.AddItem({TValue::From(u"pen"), TValue::From(int32_t(2))});
    // A row may be shorter than the member list; the missing Qty reads back as an empty value
    // below. A longer row is refused.
    Adapter.AddItem({TValue::From(u"ink")});
    EXPECT_THROW(Adapter.AddItem({TValue(), TValue(), TValue()}), EArgumentException);
    TStringList Names;
    // The old entry shows that GetMemberNames replaces the list's content: two names remain, not
    // three.
    Names.Add(u"stale");
    Adapter.GetMemberNames(Names);
    ASSERT_EQ(Names.Count(), 2);
    EXPECT_EQ(Names.Strings(1), u"Qty");
    EXPECT_EQ(Adapter.ItemCount(), 2);
    // No call selected an item: adding rows to the empty adapter moved the index from -1 to 0.
    EXPECT_EQ(Adapter.ItemIndex(), 0);
    EXPECT_EQ(Adapter.Fields(1).GetTValue().AsInt64(), 2);
    Adapter.SetItemIndex(1);
    EXPECT_EQ(Adapter.FindField(u"name")->GetTValue().AsString(), u"ink");
    EXPECT_TRUE(Adapter.Fields(1).GetTValue().IsEmpty());
    EXPECT_THROW(Adapter.Fields(2), EArgumentOutOfRangeException);
    EXPECT_THROW(Adapter.Fields(-1), EArgumentOutOfRangeException);
    EXPECT_THROW(Adapter.SetItemIndex(2), EArgumentOutOfRangeException);
    EXPECT_THROW(Adapter.SetItemIndex(-2), EArgumentOutOfRangeException);
    // A refused SetItemIndex leaves the current item as it was.
    EXPECT_EQ(Adapter.ItemIndex(), 1);
    Adapter.First();
    EXPECT_EQ(Adapter.ItemIndex(), 0);
    Adapter.ClearItems();
    Adapter.First();
    EXPECT_EQ(Adapter.ItemIndex(), -1);
    // An unknown name gives null, whereas Fields throws for a bad index.
    EXPECT_EQ(Adapter.FindField(u"nope"), nullptr);
}

TEST(KLBindSource, AdapterBindSourceForgetsAFreedAdapter) {
    TAdapterBindSource Source;
    EXPECT_EQ(Source.InternalAdapter(), nullptr);
    auto Adapter = std::make_unique<TKLListBindSourceAdapter>();
    Source.SetAdapter(Adapter.get());
    EXPECT_EQ(Source.InternalAdapter(), Adapter.get());
    // The source holds a plain pointer, so destroying the adapter has to reset it; otherwise
    // InternalAdapter would return a dangling address.
    Adapter.reset();
    EXPECT_EQ(Source.InternalAdapter(), nullptr);
}
