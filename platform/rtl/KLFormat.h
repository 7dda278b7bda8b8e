// KLFormat.h — the safe formatter for texts with placeholders.
//
// Placeholders: "%" [index ":"] ["-"] [width] ["." precision] type, where type is one of
//   s  the argument's text (precision: at most that many characters)
//   d  a decimal integer (precision: minimum digits)
//   u  an unsigned decimal integer
//   x  upper-case hexadecimal (precision: minimum digits)
//   f e g n   fixed, exponent, general, grouped fixed (precision: decimals or digits)
// and "%%" is one "%". The formatter never reads past its arguments and never throws: a placeholder
// without an argument, with an argument of the wrong kind, or of an unknown type stays as it stands.
#pragma once
#include <initializer_list>
#include <span>

#include "rtl/Variant.h"

UnicodeString KLFormatW(const UnicodeString& Format, std::span<const Variant> Args);
UnicodeString KLFormatW(const UnicodeString& Format, std::initializer_list<Variant> Args);
inline UnicodeString Format(const UnicodeString& Fmt, std::span<const Variant> Args) {
    return KLFormatW(Fmt, Args);
}
inline UnicodeString Format(const UnicodeString& Fmt, std::initializer_list<Variant> Args) {
    return KLFormatW(Fmt, Args);
}
