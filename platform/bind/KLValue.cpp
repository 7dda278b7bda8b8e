/*
 * Builds typed values, checks their kind when they are read, and renders them as text. The
 * factories pair a type descriptor with one of a few storage forms: integers, characters and
 * enumerations become an int64_t, floats of every type a double, strings a UnicodeString. The
 * readers test the kind first and then take the matching form out of the variant, so kind and
 * storage must stay in step. Built-in types are recognized by the address of their single
 * descriptor, not by name. A value keeps only a pointer to its descriptor, which must outlive it.
 */
#include "bind/KLValue.h"

#include <limits>

#include "rtl/DateFormat.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"
#include "rtl/NumberFormat.h"

// Gives the type itself when it has no base. For a type derived from one that is derived from
// Boolean, two steps end at Boolean. After 64 steps the type reached so far is returned, so a loop
// yields one of its members rather than an error.
const TTypeInfo& TTypeInfo::UltimateBaseType() const {
    const TTypeInfo* Type = this;
    // A chain longer than any real derivation is a loop; stop rather than spin.
    for (int Depth = 0; Type->BaseType && Type->BaseType != Type && Depth < 64; ++Depth)
        Type = Type->BaseType;
    return *Type;
}

namespace {
UnicodeString Parenthesized(const UnicodeString& Text) {
    UnicodeString Result(1, u'(');
    Result += Text;
    Result += u')';
    return Result;
}

// The names are listed by ordinal, False at 0 and True at 1. The result counts as a Boolean type
// only once it is stored in one of the four statics whose addresses IsBoolean knows.
TTypeInfo MakeBoolean(const char16_t* Name) {
    return TTypeInfo{Name, tkEnumeration, nullptr, {u"False", u"True"}};
}
}  // namespace

// Each expansion is a function holding one static descriptor, built on the first call and the same
// object on every later one. IsBoolean and ToString compare addresses, so returning a copy would
// break them.
#define KL_BUILTIN_TYPE(Function, ...)            \
    const TTypeInfo& Function() {                 \
        static const TTypeInfo Info{__VA_ARGS__}; \
        return Info;                              \
    }

KL_BUILTIN_TYPE(TypeInfoInteger, u"Integer", tkInteger, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoInt64, u"Int64", tkInt64, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoChar, u"AnsiChar", tkChar, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoWideChar, u"Char", tkWChar, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoShortString, u"ShortString", tkString, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoAnsiString, u"AnsiString", tkLString, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoWideString, u"WideString", tkWString, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoUnicodeString, u"string", tkUString, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoDouble, u"Double", tkFloat, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoSingle, u"Single", tkFloat, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoExtended, u"Extended", tkFloat, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoTDateTime, u"TDateTime", tkFloat, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoTDate, u"TDate", tkFloat, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoTTime, u"TTime", tkFloat, nullptr, {})
KL_BUILTIN_TYPE(TypeInfoTObject, u"TObject", tkClass, nullptr, {})
#undef KL_BUILTIN_TYPE

const TTypeInfo& TypeInfoBoolean() {
    static const TTypeInfo Info = MakeBoolean(u"Boolean");
    return Info;
}
const TTypeInfo& TypeInfoByteBool() {
    static const TTypeInfo Info = MakeBoolean(u"ByteBool");
    return Info;
}
const TTypeInfo& TypeInfoWordBool() {
    static const TTypeInfo Info = MakeBoolean(u"WordBool");
    return Info;
}
const TTypeInfo& TypeInfoLongBool() {
    static const TTypeInfo Info = MakeBoolean(u"LongBool");
    return Info;
}

// ---------------------------------------------------------------------------------------------------------

TValue TValue::From(int32_t Value) {
    // Widened so that the variant holds an int64_t, the form the integer readers fetch; the 32-bit
    // width survives only in the type.
    return TValue(TypeInfoInteger(), int64_t(Value));
}
TValue TValue::From(int64_t Value) {
    return TValue(TypeInfoInt64(), Value);
}
TValue TValue::From(bool Value) {
    return TValue(TypeInfoBoolean(), int64_t(Value ? 1 : 0));
}
TValue TValue::From(double Value) {
    return TValue(TypeInfoDouble(), Value);
}
TValue TValue::From(const UnicodeString& Value) {
    return TValue(TypeInfoUnicodeString(), Value);
}
TValue TValue::From(TObject* Value) {
    return TValue(TypeInfoTObject(), Value);
}

TValue TValue::FromChar(char16_t Value, bool Wide) {
    // Wide chooses the type only; the code unit is stored unchanged either way.
    return TValue(Wide ? TypeInfoWideChar() : TypeInfoChar(), int64_t(Value));
}

TValue TValue::FromString(const UnicodeString& Value, const TTypeInfo& Type) {
    // Without this test a string could be stored under an integer kind, and ToString would then
    // ask the variant for an int64_t it does not hold.
    if (Type.Kind != tkString && Type.Kind != tkLString && Type.Kind != tkWString && Type.Kind != tkUString)
        throw EInvalidCast(u"Type " + Type.Name + u" is not a string type");
    return TValue(Type, Value);
}

TValue TValue::FromFloat(double Value, const TTypeInfo& Type) {
    if (Type.Kind != tkFloat) throw EInvalidCast(u"Type " + Type.Name + u" is not a float type");
    // The value stays a full double whatever the type, so 0.1 stored as a Single is not rounded to
    // single precision.
    return TValue(Type, Value);
}

TValue TValue::FromOrdinal(const TTypeInfo& Type, int64_t Ordinal) {
    if (Type.Kind != tkEnumeration && Type.Kind != tkInteger && Type.Kind != tkInt64 && Type.Kind != tkChar &&
        Type.Kind != tkWChar)
        throw EInvalidCast(u"Type " + Type.Name + u" is not an ordinal type");
    // The ordinal is not checked against the type's range: an enumeration of three names accepts
    // 7, which ToString then prints as the number 7.
    return TValue(Type, Ordinal);
}

// Never returns, which lets AsExtended and AsString end on this call without a return statement.
void TValue::RaiseInvalidCast() const {
    throw EInvalidCast(u"Invalid class typecast");
}

bool TValue::IsEmpty() const {
    if (!FType) return true;
    // A nil object counts as empty although its type is set. ToString relies on this before it
    // calls ClassName through the pointer.
    if (auto* Object = std::get_if<TObject*>(&FData)) return *Object == nullptr;
    return false;
}

bool TValue::IsBoolean() const {
    if (Kind() != tkEnumeration) return false;
    const TTypeInfo& Base = FType->UltimateBaseType();
    return &Base == &TypeInfoBoolean() || &Base == &TypeInfoByteBool() || &Base == &TypeInfoWordBool() ||
           &Base == &TypeInfoLongBool();
}

bool TValue::IsOrdinal() const {
    const TTypeKind K = Kind();
    return K == tkInteger || K == tkInt64 || K == tkChar || K == tkWChar || K == tkEnumeration;
}

UnicodeString TValue::ToString() const {
    if (IsEmpty()) return u"(empty)";
    switch (Kind()) {
        case tkInteger:
        case tkInt64:
            return IntToStr(std::get<int64_t>(FData));
        case tkChar:
        case tkWChar:
            return UnicodeString(1, static_cast<char16_t>(std::get<int64_t>(FData)));
        case tkEnumeration: {
            const int64_t Ordinal = std::get<int64_t>(FData);
            // Booleans are settled before the name lookup because any nonzero ordinal means True:
            // -1 gives "True", while as an index it would fall outside the names and print as -1.
            if (IsBoolean()) return Ordinal ? u"True" : u"False";
            // The names come from the ultimate base type; a derived type's own EnumNames are not
            // consulted.
            const auto& Names = FType->UltimateBaseType().EnumNames;
            if (Ordinal >= 0 && Ordinal < static_cast<int64_t>(Names.size())) return Names[Ordinal];
            return IntToStr(Ordinal);
        }
        case tkFloat: {
            const double Value = std::get<double>(FData);
            try {
                // These tests match the exact type and do not follow BaseType; the other float
                // types go on to FloatToStr.
                if (FType == &TypeInfoTDateTime()) return DateTimeToStr(Value);
                if (FType == &TypeInfoTDate()) return DateToStr(Value);
                if (FType == &TypeInfoTTime()) return TimeToStr(Value);
            } catch (const Exception&) {
                // a serial outside the calendar is shown as the number it is
            }
            return FloatToStr(Value);
        }
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            return std::get<UnicodeString>(FData);
        case tkClass:
            return Parenthesized(std::get<TObject*>(FData)->ClassName());
        default:
            return Parenthesized(FType->Name);
    }
}

int64_t TValue::AsOrdinal() const {
    if (!IsOrdinal()) RaiseInvalidCast();
    return std::get<int64_t>(FData);
}

int64_t TValue::AsInt64() const {
    const TTypeKind K = Kind();
    // Characters are refused here though AsOrdinal takes them: the character A reads as 65 there
    // and raises here.
    if (K != tkInteger && K != tkInt64 && K != tkEnumeration) RaiseInvalidCast();
    return std::get<int64_t>(FData);
}

int32_t TValue::AsInteger() const {
    const int64_t Value = AsInt64();
    // Tested before the cast, which would otherwise drop the high bits: 2,147,483,648 raises
    // instead of becoming -2,147,483,648.
    if (Value < std::numeric_limits<int32_t>::min() || Value > std::numeric_limits<int32_t>::max())
        RaiseInvalidCast();
    return static_cast<int32_t>(Value);
}

long double TValue::AsExtended() const {
    const TTypeKind K = Kind();
    if (K == tkInteger || K == tkInt64) return static_cast<long double>(std::get<int64_t>(FData));
    if (K == tkFloat) return std::get<double>(FData);
    // Enumerations end up here, although AsInt64 accepts them.
    RaiseInvalidCast();
}

bool TValue::AsBoolean() const {
    if (!IsBoolean()) RaiseInvalidCast();
    return std::get<int64_t>(FData) != 0;
}

UnicodeString TValue::AsString() const {
    switch (Kind()) {
        case tkChar:
        case tkWChar:
            return UnicodeString(1, static_cast<char16_t>(std::get<int64_t>(FData)));
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            return std::get<UnicodeString>(FData);
        default:
            RaiseInvalidCast();
    }
}

TObject* TValue::AsObject() const {
    // The empty value has kind tkUnknown, so it must be let through before the kind test, which
    // would raise.
    if (!FType) return nullptr;
    if (Kind() != tkClass) RaiseInvalidCast();
    return std::get<TObject*>(FData);
}
