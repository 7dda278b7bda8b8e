// KLReportDataProvider.cpp — base readers, typed value access and the comparison rules.
#include "KLReportDataProvider.h"

#include <cmath>

#include "rtl/DateUtils.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLFormat.h"
#include "rtl/KLStrings.h"
#include "KLReportTypes.h"

// The first %s takes the method name and the second the class name, in the order RaiseMethodError
// passes them; a reworded text must keep that order.
const char16_t* const KLRS_MethodNotSupported = u"The method %s is not supported in %s";
const char16_t* const KLRS_InvalidFieldIndex = u"Invalid field index: %d";
const char16_t* const KLRS_InvalidCalendarField = u"Invalid field for a calendar query processor";
const char16_t* const KLRS_DataQueryInvalid = u"Data query is invalid";
const char16_t* const KLRS_InvalidRecordIndex = u"Invalid record index";
const char16_t* const KLRS_DuplicateDataSetName = u"Duplicate dataset name %s";
const char16_t* const KLRS_DuplicateBindSourceName = u"Duplicate bind source name %s";

namespace {
// An absolute bound, not a relative one: 0.1 + 0.2 equals 0.3 under it, and so do 1e-9 and 2e-9,
// whatever their ratio.
constexpr double FloatTolerance = 1e-8;

// The subtraction works on the variants themselves, so a conversion that fails here raises through
// the calling comparison.
double Magnitude(const Variant& A, const Variant& B) {
    return std::fabs((A - B).ToDouble());
}
}  // namespace

KL_IMPLEMENT_CLASS(TKLReportQueryProcessor, TPersistent) {}
KL_IMPLEMENT_CLASS(TKLReportStandardQueryProcessor, TKLReportQueryProcessor) {}
KL_IMPLEMENT_CLASS(TKLReportDataProvider, TComponent) {}

// Since this never returns, the default readers below need no return statement after calling it.
void TKLReportQueryProcessor::RaiseMethodError(const UnicodeString& MethodName) const {
    throw EKalamosError(Format(KLRS_MethodNotSupported, {Variant(MethodName), Variant(ClassName())}));
}

// GetAsVariant and IsEqual pick a reader by GetFieldType, so a descendant that reports
// klrftInteger for a field must override this reader, or both of them raise for that field. The
// same holds for the float, date-time and Boolean readers.
int64_t TKLReportQueryProcessor::GetAsInteger(TKLFieldHandle) {
    RaiseMethodError(u"GetAsInteger");
}
long double TKLReportQueryProcessor::GetAsFloat(TKLFieldHandle) {
    RaiseMethodError(u"GetAsFloat");
}
TDateTime TKLReportQueryProcessor::GetAsDateTime(TKLFieldHandle) {
    RaiseMethodError(u"GetAsDateTime");
}
std::unique_ptr<TStream> TKLReportQueryProcessor::GetAsStream(TKLFieldHandle) {
    RaiseMethodError(u"GetAsStream");
}
bool TKLReportQueryProcessor::GetAsBoolean(TKLFieldHandle) {
    RaiseMethodError(u"GetAsBoolean");
}
std::unique_ptr<TKLReportQueryProcessor> TKLReportQueryProcessor::GetAsQueryProcessor(TKLFieldHandle) {
    RaiseMethodError(u"GetAsQueryProcessor");
}

// With AllowNull false an empty field is still read, and the result is whatever the descendant's
// typed reader returns for it.
Variant TKLReportQueryProcessor::GetAsVariant(TKLFieldHandle Field, bool AllowNull) {
    if (AllowNull && IsFieldEmpty(Field)) return Null();
    TKLReportFieldType Type = GetFieldType(Field);
    switch (Type) {
        case klrftText:
            return Variant(GetAsString(Field));
        case klrftInteger:
            return Variant(GetAsInteger(Field));
        case klrftFloat:
            // The reader's long double is narrowed here, so digits beyond double precision are
            // lost.
            return Variant(static_cast<double>(GetAsFloat(Field)));
        case klrftBoolean:
            return Variant(GetAsBoolean(Field));
        default:
            // The date and time kinds are recognised by the helper instead of by cases of their
            // own, and all share one reader.
            if (KLIsDateTimeFieldType(Type)) return VarFromDateTime(GetAsDateTime(Field));
            return Null();
    }
}

// Emptiness counts only when Val is null. For any other Val the field is read even if it is empty,
// and the reader's result is compared.
bool TKLReportQueryProcessor::IsEqual(TKLFieldHandle Field, const Variant& Val, bool CaseSensitive) {
    if (VarIsNull(Val)) return IsFieldEmpty(Field);
    TKLReportFieldType Type = GetFieldType(Field);
    switch (Type) {
        case klrftText:
            if (CaseSensitive) return Variant(GetAsString(Field)) == Val;
            return AnsiCompareText(GetAsString(Field), VarToUStr(Val)) == 0;
        case klrftInteger:
            return Variant(GetAsInteger(Field)) == Val;
        case klrftFloat:
            // Compared within the tolerance, because a stored float and a computed one seldom
            // match bit for bit.
            return Magnitude(Variant(static_cast<double>(GetAsFloat(Field))), Val) < FloatTolerance;
        case klrftBoolean:
            return Variant(GetAsBoolean(Field)) == Val;
        default:
            if (KLIsDateTimeFieldType(Type)) return SameDateTime(GetAsDateTime(Field), Val.ToDouble());
            return false;
    }
}

// FieldType, not the variants' own types, chooses the rule. The two tests for missing values come
// first so that no null reaches a conversion: two missing values are equal, and a missing one
// never equals a present one.
bool TKLReportQueryProcessor::AreEqualVariants(TKLReportFieldType FieldType, const Variant& Val1,
                                               const Variant& Val2, bool CaseSensitive) {
    if (VarIsClearOrNull(Val1)) return VarIsClearOrNull(Val2);
    if (VarIsClearOrNull(Val2)) return false;
    switch (FieldType) {
        case klrftText:
            if (CaseSensitive) return Val1 == Val2;
            return AnsiCompareText(VarToUStr(Val1), VarToUStr(Val2)) == 0;
        case klrftInteger:
        case klrftBoolean:
            return Val1 == Val2;
        case klrftFloat:
            return Magnitude(Val1, Val2) < FloatTolerance;
        default:
            if (KLIsDateTimeFieldType(FieldType)) return SameDateTime(Val1.ToDouble(), Val2.ToDouble());
            // A kind without a rule is unequal even to itself here, whereas CompareVariants
            // returns 0 for it, so the two functions are not interchangeable for unknown kinds.
            return false;
    }
}

// Missing values sort before all others. For text the result is what the string comparison
// returns, so callers should rely on its sign rather than on exactly 1 or -1.
int32_t TKLReportQueryProcessor::CompareVariants(TKLReportFieldType FieldType, const Variant& Val1,
                                                 const Variant& Val2, bool CaseSensitive) {
    if (VarIsClearOrNull(Val1)) return VarIsClearOrNull(Val2) ? 0 : -1;
    if (VarIsClearOrNull(Val2)) return 1;
    switch (FieldType) {
        case klrftText:
            if (CaseSensitive) return CompareStr(VarToUStr(Val1), VarToUStr(Val2));
            return AnsiCompareText(VarToUStr(Val1), VarToUStr(Val2));
        case klrftInteger:
        case klrftBoolean:
            if (Val1 == Val2) return 0;
            return Val1 > Val2 ? 1 : -1;
        case klrftFloat:
            // The tolerance must be tested before the order: 1.000000001 against 1.0 differs by
            // 1e-9 and gives 0, where the test below alone would give 1.
            if (Magnitude(Val1, Val2) < FloatTolerance) return 0;
            return Val1 > Val2 ? 1 : -1;
        default:
            if (KLIsDateTimeFieldType(FieldType)) return CompareDateTime(Val1.ToDouble(), Val2.ToDouble());
            return 0;
    }
}

TKLReportFieldType TKLReportQueryProcessor::GetVariantType(const Variant& V) {
    if (VarIsFloat(V)) return klrftFloat;
    TVarType T = VarType(V);
    if (T == varDate) {
        try {
            int Year = 0, Month = 0, Day = 0;
            DecodeDate(V.AsDateRaw(), Year, Month, Day);
            // 30 December 1899 is day zero of the date-time count, so a value decoding to it has
            // no day part: 0.75 is the time 18:00, while 1.75 is a date-time on the next day.
            return (Year == 1899 && Month == 12 && Day == 30) ? klrftTime : klrftDateTime;
        } catch (const Exception&) {
            // A day number that cannot be decoded is still a date-time value; catching the error
            // keeps this function free of exceptions.
            return klrftDateTime;
        }
    }
    // Tested ahead of VarIsOrdinal so that a Boolean keeps its own kind and is not reported as an
    // integer.
    if (T == varBoolean) return klrftBoolean;
    if (VarIsOrdinal(V)) return klrftInteger;
    if (VarIsStr(V)) return klrftText;
    return klrftUnknown;
}

namespace {
// Folds related kinds together so that CompareVariantsEx can match them: a Boolean pairs with an
// integer, and a pure time such as 0.75 pairs with a full date-time.
TKLReportFieldType NormalisedType(const Variant& V) {
    TKLReportFieldType T = TKLReportQueryProcessor::GetVariantType(V);
    if (T == klrftBoolean) return klrftInteger;
    if (KLIsDateTimeFieldType(T)) return klrftDateTime;
    return T;
}
}  // namespace

// Derives the kinds from the values and leaves the comparison to CompareVariants. The return value
// tells whether Res was set; on false Res keeps what the caller had in it.
bool TKLReportQueryProcessor::CompareVariantsEx(const Variant& Val1, const Variant& Val2, int32_t& Res,
                                                bool CaseSensitive) {
    if (VarIsClearOrNull(Val1)) {
        Res = VarIsClearOrNull(Val2) ? 0 : -1;
        return true;
    }
    if (VarIsClearOrNull(Val2)) {
        Res = 1;
        return true;
    }
    TKLReportFieldType T1 = NormalisedType(Val1), T2 = NormalisedType(Val2);
    // Both kinds become float, so the equal-kinds branch below takes the pair: 3 against
    // 3.000000001 then gives Res 0 through the tolerance.
    if ((T1 == klrftInteger && T2 == klrftFloat) || (T1 == klrftFloat && T2 == klrftInteger))
        T1 = T2 = klrftFloat;
    // A text that does not convert to the other value's kind raises inside CompareVariants. The
    // handler swallows that, and the function ends with false.
    try {
        // Boolean, date and time are absent because NormalisedType has already turned them into
        // integer and date-time.
        auto Comparable = [](TKLReportFieldType T) {
            return T == klrftText || T == klrftInteger || T == klrftFloat || T == klrftDateTime;
        };
        if (T1 == T2 && Comparable(T1)) {
            Res = CompareVariants(T1, Val1, Val2, CaseSensitive);
            return true;
        }
        // A text is compared as the other value's kind; a value of no known kind is not compared with a
        // text at all, since the unknown kind would make it equal to every text.
        if (T1 == klrftText && Comparable(T2)) {
            Res = CompareVariants(T2, Val1, Val2, CaseSensitive);
            return true;
        }
        // The operands keep their order although the kind comes from the first, so the sign of Res
        // still relates Val1 to Val2.
        if (T2 == klrftText && Comparable(T1)) {
            Res = CompareVariants(T1, Val1, Val2, CaseSensitive);
            return true;
        }
    } catch (...) {
    }
    return false;
}

std::unique_ptr<TKLReportStandardQueryProcessor> KLCreateStandardQueryProcessor(
    const UnicodeString& ClassName, const UnicodeString& DataQuery) {
    TClass Class = GetClass(ClassName);
    // The null test must stay first, since the others dereference Class. A registered class
    // without a creator taking the text is refused like an unknown one.
    if (!Class || !Class->InheritsFrom(TKLReportStandardQueryProcessor::StaticClass()) ||
        !Class->CreateWithText)
        return nullptr;
    std::unique_ptr<TObject> Object = Class->CreateWithText(DataQuery);
    auto* Processor = dynamic_cast<TKLReportStandardQueryProcessor*>(Object.get());
    if (!Processor) return nullptr;
    // Object owns the instance until the cast has succeeded, so a failed cast destroys it.
    // Ownership is given up only here, directly before the returned pointer takes over the same
    // instance.
    Object.release();
    return std::unique_ptr<TKLReportStandardQueryProcessor>(Processor);
}

// The list is cleared, not left alone, so that a list the caller reuses does not keep names from
// an earlier table.
void TKLReportDataProvider::GetFieldList(const UnicodeString&, TStrings& List) {
    List.Clear();
}
// This and the defaults below describe a provider without master-detail links: an empty query, no
// table that is a detail or a master, and an empty detail list.
UnicodeString TKLReportDataProvider::GetDataQueryForDetail(const UnicodeString&, TKLStringList&) {
    return UnicodeString();
}
bool TKLReportDataProvider::IsDetailTableName(const UnicodeString&) {
    return false;
}
bool TKLReportDataProvider::IsMasterTableName(const UnicodeString&) {
    return false;
}
void TKLReportDataProvider::GetDetailTableList(const UnicodeString&, TKLStringList& List) {
    List.Clear();
}

KL_IMPLEMENT_CLASS(TKLReportProviderItem, TCollectionItem) {}

int TKLReportProviderItem::IndexOfName(const TCollection& Collection, const UnicodeString& Name) {
    for (int I = 0; I < Collection.Count(); ++I) {
        // Items of another class give a null cast and are passed over, yet they still count in the
        // index returned.
        auto* Item = dynamic_cast<TKLReportProviderItem*>(Collection.Items(I));
        if (Item && AnsiSameText(Item->FName, Name)) return I;
    }
    return -1;
}

void TKLReportProviderItem::SetName(const UnicodeString& Value) {
    // Empty names skip the search, so several items may be unnamed at once; so does an item that
    // belongs to no collection.
    if (!Value.empty() && Value != FName && Collection()) {
        int Found = IndexOfName(*Collection(), Value);
        // Finding the item itself is no duplicate: renaming "Orders" to "ORDERS" finds its own
        // index and is allowed. The throw comes before the assignment, which is why a refused name
        // changes nothing.
        if (Found >= 0 && Collection()->Items(Found) != this)
            throw EKalamosError(Format(DuplicateNameText(), {Variant(Value)}));
    }
    FName = Value;
}

// Unlike SetName, a clash is not an error here: the item just stays unnamed.
void TKLReportProviderItem::AdoptName(const UnicodeString& ComponentName) {
    if (FName.empty() && (!Collection() || IndexOfName(*Collection(), ComponentName) < 0))
        FName = ComponentName;
}
