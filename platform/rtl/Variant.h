// Variant.h — the value type passed between data sources, expressions and the generator.
//
// A Variant is empty (unassigned), null, a Boolean, a 32- or 64-bit integer, a double, a date-time
// (a double serial with its own tag), a string, or an opaque shared object. True is 1 wherever a
// Boolean becomes a number.
#pragma once
#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <variant>

#include "rtl/DateUtils.h"
#include "rtl/KLUnicode.h"

// Type codes, with the values the platform's variant codes have.
enum TVarType : uint16_t {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varDispatch = 0x0009,
    varError = 0x000A,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varString = 0x0100,
    varAny = 0x0101,
    varUString = 0x0102,
};

// Base of the objects an "other" variant can hold (interfaces, arrays, objects of the layers above).
class IVariantObject {
public:
    virtual ~IVariantObject() = default;
};

class Variant {
    struct TDate {
        double Value;
    };
    struct TOther {
        std::shared_ptr<IVariantObject> Object;
    };

public:
    struct TNullTag {};

    Variant() noexcept = default;
    Variant(TNullTag) noexcept : FValue(TNullTag{}) {}
    Variant(bool Value) noexcept : FValue(Value) {}
    // Any integer type: up to 32 bits (signed, or unsigned up to 16) is varInteger, wider is varInt64.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char16_t> && !std::same_as<T, char>) Variant(T Value)
    noexcept : FValue(Widen(Value)) {}
    Variant(double Value) noexcept : FValue(Value) {}
    Variant(float Value) noexcept : FValue(static_cast<double>(Value)) {}
    Variant(const UnicodeString& Value) : FValue(Value) {}
    Variant(UnicodeString&& Value) noexcept : FValue(std::move(Value)) {}
    Variant(const char16_t* Value) : FValue(UnicodeString(Value ? Value : u"")) {}
    Variant(std::u16string_view Value) : FValue(UnicodeString(Value)) {}
    Variant(const char*) = delete;  // would silently become a Boolean; use a UTF-16 literal
    Variant(std::shared_ptr<IVariantObject> Value) noexcept : FValue(TOther{std::move(Value)}) {}

    static Variant FromDateTime(TDateTime Value) noexcept { return Variant(TDate{Value}); }

    TVarType VarType() const noexcept;

    // Direct access to the stored value; valid only for the matching type.
    bool AsBooleanRaw() const { return std::get<bool>(FValue); }
    int32_t AsIntegerRaw() const { return std::get<int32_t>(FValue); }
    int64_t AsInt64Raw() const { return std::get<int64_t>(FValue); }
    double AsDoubleRaw() const { return std::get<double>(FValue); }
    TDateTime AsDateRaw() const { return std::get<TDate>(FValue).Value; }
    const UnicodeString& AsStringRaw() const { return std::get<UnicodeString>(FValue); }
    const std::shared_ptr<IVariantObject>& AsObjectRaw() const { return std::get<TOther>(FValue).Object; }

    // Conversions; each throws EVariantTypeCastError when the value has no such reading, and the
    // integer ones EVariantOverflowError when it is out of range.
    UnicodeString ToString() const;  // empty and null give ""; see VarToUStr
    double ToDouble() const;         // strings accept "." as well as the locale's separator
    int32_t ToInt32() const;         // doubles are rounded half to even
    int64_t ToInt64() const;
    bool ToBoolean() const;        // numbers: non-zero; strings: "true"/"false" in any case, or a number
    TDateTime ToDateTime() const;  // numbers as serials; strings as ISO 8601, then the short date format
    // The number this value stands for in arithmetic: an int32, int64 or double variant (a date
    // gives its serial as a double, a Boolean 1 or 0, a string its number).
    Variant ToNumber() const;

    Variant& operator+=(const Variant& Other);
    Variant& operator-=(const Variant& Other);
    Variant& operator*=(const Variant& Other);
    Variant& operator/=(const Variant& Other);

private:
    explicit Variant(TDate Value) noexcept : FValue(Value) {}
    // Integers of up to 32 bits (signed, or unsigned up to 16) are kept as int32, wider ones as int64.
    template <typename T>
    static constexpr auto Widen(T Value) noexcept {
        if constexpr ((std::is_signed_v<T> && sizeof(T) <= 4) || (!std::is_signed_v<T> && sizeof(T) <= 2))
            return static_cast<int32_t>(Value);
        else
            return static_cast<int64_t>(Value);
    }

    std::variant<std::monostate, TNullTag, bool, int32_t, int64_t, double, TDate, UnicodeString, TOther>
        FValue;
};

// The null and the unassigned value.
inline Variant Null() noexcept {
    return Variant(Variant::TNullTag{});
}
inline Variant Unassigned() noexcept {
    return Variant();
}
inline Variant VarFromDateTime(TDateTime Value) noexcept {
    return Variant::FromDateTime(Value);
}

inline TVarType VarType(const Variant& V) noexcept {
    return V.VarType();
}
// Empty, or an object variant holding nothing.
bool VarIsClear(const Variant& V) noexcept;
bool VarIsEmpty(const Variant& V) noexcept;
bool VarIsNull(const Variant& V) noexcept;
// Boolean and integers.
bool VarIsOrdinal(const Variant& V) noexcept;
bool VarIsFloat(const Variant& V) noexcept;
bool VarIsNumeric(const Variant& V) noexcept;
bool VarIsStr(const Variant& V) noexcept;
inline bool VarIsType(const Variant& V, TVarType Type) noexcept {
    return V.VarType() == Type;
}
bool VarIsType(const Variant& V, std::initializer_list<TVarType> Types) noexcept;

// Text of a value: empty and null give ""; Booleans "True"/"False"; integers in decimal; doubles
// as FloatToStr; dates as DateTimeToStr (no time at exact midnight); objects throw.
UnicodeString VarToUStr(const Variant& V);
inline UnicodeString VarToStr(const Variant& V) {
    return VarToUStr(V);
}
// Converts to the given type code (varEmpty, varNull, varBoolean, varInteger, varInt64, varDouble,
// varDate, varUString/varString); throws EVariantTypeCastError for other codes or impossible casts.
Variant VarAsType(const Variant& V, TVarType Type);
inline TDateTime VarToDateTime(const Variant& V) {
    return V.ToDateTime();
}

// Arithmetic: int32 op int32 gives int32, promoted to int64 on overflow; int64 overflow throws
// EVariantOverflowError; a double makes the result double; date plus or minus a number is a date
// (date minus date is a double); string + string concatenates. Empty, null and objects throw
// EVariantTypeCastError.
Variant operator+(const Variant& A, const Variant& B);
Variant operator-(const Variant& A, const Variant& B);
Variant operator*(const Variant& A, const Variant& B);
// Always a double division; a zero divisor throws EZeroDivide.
Variant operator/(const Variant& A, const Variant& B);
Variant operator-(const Variant& A);

// Three-way comparison: negative, 0 or positive. Numbers by value (int64 exactly, mixed kinds as
// doubles; Booleans are 0/1); strings with each other case-sensitively by code unit; a string
// against a number or date is converted first; dates by serial. Empty equals empty and null equals
// null; anything else throws EVariantTypeCastError.
int VarCompareValue(const Variant& A, const Variant& B);
bool operator==(const Variant& A, const Variant& B);
bool operator!=(const Variant& A, const Variant& B);
bool operator<(const Variant& A, const Variant& B);
bool operator<=(const Variant& A, const Variant& B);
bool operator>(const Variant& A, const Variant& B);
bool operator>=(const Variant& A, const Variant& B);
