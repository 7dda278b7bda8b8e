// NumberFormat.h — numbers to text and back.
#pragma once
#include <cstdint>

#include "rtl/FormatSettings.h"

// Formats with a section pattern: "positive;negative;zero". "0" is a forced digit, "#" an optional
// one, the first "." the decimal point, a "," in the integer part turns on grouping by three, and
// "E+", "E-", "e+", "e-" followed by "0"s give scientific form. Text in '...' or "..." and every
// other character is copied. The section is chosen by the value after rounding to the first
// section's digits: -0.001 with "0.00" gives "0.00". An empty negative section means the first one
// with a leading "-"; an empty zero section means the first one. Rounding is half away from zero.
// An empty format gives FloatToStr. NaN and infinities give "NAN", "INF", "-INF".
UnicodeString FormatFloat(const UnicodeString& Format, double Value,
                          const TFormatSettings& Settings = FormatSettings());

// General format, 15 significant digits, the locale's decimal separator, no grouping; exponent form
// ("1E20", "1.5E-7") when the decimal exponent is 15 or more, or -5 or less (below 0.0001).
UnicodeString FloatToStr(double Value, const TFormatSettings& Settings = FormatSettings());

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };
// Precision significant digits (ffGeneral, ffExponent) or Digits decimals (ffFixed, ffNumber, the
// latter with grouping); Precision is clamped to 1..17 and Digits to 0..18.
UnicodeString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                          const TFormatSettings& Settings = FormatSettings());

UnicodeString IntToStr(int64_t Value);

// Text to double: surrounding blanks allowed, optional sign, digits with the locale's decimal
// separator, optional exponent. StrToFloat throws EConvertError.
bool TryStrToFloat(const UnicodeString& Text, double& Value,
                   const TFormatSettings& Settings = FormatSettings());
double StrToFloat(const UnicodeString& Text, const TFormatSettings& Settings = FormatSettings());

// Text to integer: surrounding blanks allowed, optional sign, decimal digits, or hexadecimal after
// "$" or "0x". Out-of-range values fail. The Str forms throw EConvertError.
bool TryStrToInt(const UnicodeString& Text, int& Value);
int StrToInt(const UnicodeString& Text);
bool TryStrToInt64(const UnicodeString& Text, int64_t& Value);
int64_t StrToInt64(const UnicodeString& Text);
