// KLValue.h — TValue, a value that carries its run-time type: what bind sources hand out for a member.
//
// A TValue is empty, an integer (32 or 64 bits), a character, a string of one of the string kinds, an
// enumeration value (Booleans are enumerations), a float whose type tells dates and times apart, or an
// object reference (not owned). Its type information says which type it is; an enumeration's type may be
// derived from another, and a Boolean is an enumeration whose ultimate base type is one of the four
// Boolean types.
#pragma once
#include <cstdint>
#include <variant>
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/KLUnicode.h"

// The kinds of types, in the platform's order.
enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
    tkClassRef,
    tkPointer,
    tkProcedure
};

// Run-time information on a type: its name, kind, the type it is derived from (nullptr: none, the type
// is its own base) and, for enumerations, the names of the values by ordinal.
struct TTypeInfo {
    UnicodeString Name;
    TTypeKind Kind = tkUnknown;
    const TTypeInfo* BaseType = nullptr;
    std::vector<UnicodeString> EnumNames;

    // Follows BaseType until a type is its own base.
    const TTypeInfo& UltimateBaseType() const;
};

// The platform's built-in types. Each is made on first use.
const TTypeInfo& TypeInfoInteger();
const TTypeInfo& TypeInfoInt64();
const TTypeInfo& TypeInfoChar();
const TTypeInfo& TypeInfoWideChar();
const TTypeInfo& TypeInfoShortString();
const TTypeInfo& TypeInfoAnsiString();
const TTypeInfo& TypeInfoWideString();
const TTypeInfo& TypeInfoUnicodeString();
const TTypeInfo& TypeInfoBoolean();
const TTypeInfo& TypeInfoByteBool();
const TTypeInfo& TypeInfoWordBool();
const TTypeInfo& TypeInfoLongBool();
const TTypeInfo& TypeInfoDouble();
const TTypeInfo& TypeInfoSingle();
const TTypeInfo& TypeInfoExtended();
const TTypeInfo& TypeInfoTDateTime();
const TTypeInfo& TypeInfoTDate();
const TTypeInfo& TypeInfoTTime();
const TTypeInfo& TypeInfoTObject();

class TValue {
public:
    // The empty value.
    TValue() = default;

    static TValue From(int32_t Value);
    static TValue From(int64_t Value);
    static TValue From(bool Value);
    static TValue From(double Value);
    static TValue From(const UnicodeString& Value);
    static TValue From(const char16_t* Value) { return From(UnicodeString(Value)); }
    static TValue From(TObject* Value);
    // A character of an 8-bit (tkChar) or wide (tkWChar) character type.
    static TValue FromChar(char16_t Value, bool Wide = true);
    // A string of one of the string types (short, 8-bit, wide or Unicode string).
    static TValue FromString(const UnicodeString& Value, const TTypeInfo& Type);
    // A float of a given float type: TypeInfoTDateTime(), TypeInfoTDate(), TypeInfoTTime(), ...
    static TValue FromFloat(double Value, const TTypeInfo& Type);
    // A value of an enumeration type (or of a Boolean type).
    static TValue FromOrdinal(const TTypeInfo& Type, int64_t Ordinal);

    TTypeKind Kind() const { return FType ? FType->Kind : tkUnknown; }
    // nullptr for the empty value.
    const TTypeInfo* TypeInfo() const { return FType; }
    // True for the empty value and for a nil object.
    bool IsEmpty() const;
    // An enumeration whose ultimate base type is Boolean, ByteBool, WordBool or LongBool.
    bool IsBoolean() const;
    bool IsOrdinal() const;  // integers, characters and enumerations

    // The value's own text: numbers in decimal, floats as FloatToStr (dates and times by their type),
    // enumerations by their value's name, characters and strings as they are, objects as their class
    // name in parentheses; the empty value gives "(empty)".
    UnicodeString ToString() const;

    // Readers; a value of another kind raises EInvalidCast.
    int64_t AsOrdinal() const;       // integers, characters, enumerations
    int64_t AsInt64() const;         // integers and enumerations
    int32_t AsInteger() const;       // as AsInt64, raising EInvalidCast outside 32 bits
    long double AsExtended() const;  // integers and floats
    bool AsBoolean() const;          // Boolean enumerations
    UnicodeString AsString() const;  // strings and characters
    TObject* AsObject() const;       // objects (nil included) and the empty value (nil)

private:
    template <class T>
    TValue(const TTypeInfo& Type, T&& Data) : FType(&Type), FData(std::forward<T>(Data)) {}
    [[noreturn]] void RaiseInvalidCast() const;

    const TTypeInfo* FType = nullptr;
    std::variant<std::monostate, int64_t, double, UnicodeString, TObject*> FData;
};
