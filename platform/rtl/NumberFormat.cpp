#include "rtl/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "rtl/KLExceptions.h"

namespace {
// The digits of a decimal, in place: a double has at most 17 significant digits, and rounding
// never adds one to a full set (it keeps fewer first), so no value needs the heap.
class TDigits {
public:
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    char back() const { return FData[FSize - 1]; }
    void pop_back() { --FSize; }
    char& operator[](size_t I) { return FData[I]; }
    char operator[](size_t I) const { return FData[I]; }
    void assign(const char* S, size_t N) {
        FSize = std::min(N, sizeof FData);
        std::memcpy(FData, S, FSize);
    }
    // Keeps the first N digits (N <= size()).
    void truncate(size_t N) { FSize = std::min(N, FSize); }
    // Puts C before the digits (a carry out of the first digit).
    void push_front(char C) {
        if (FSize == sizeof FData) --FSize;
        std::memmove(FData + 1, FData, FSize);
        FData[0] = C;
        ++FSize;
    }
    std::string_view view() const { return {FData, FSize}; }

private:
    char FData[20];
    size_t FSize = 0;
};

// A decimal digit string: value = 0.Digits x 10^Point. Digits has no leading zero; empty means 0.
struct TDecimal {
    TDigits Digits;
    int Point = 0;

    bool IsZero() const { return Digits.empty(); }
};

void StripTrailingZeros(TDecimal& D) {
    while (!D.Digits.empty() && D.Digits.back() == '0') D.Digits.pop_back();
    if (D.Digits.empty()) D.Point = 0;
}

// The digits of |Value|: 17 significant digits, which is exact enough for every double. Callers
// round further with RoundDigits (half away from zero, on these digits).
// The digits of a number that to_chars wrote in scientific form ("d.ddde+x").
TDecimal ReadScientific(std::string_view S) {
    TDecimal D;
    const size_t E = S.find('e');
    // The digits are gathered without their trailing zeros first, so that the string is made once and
    // a short value's digits fit in it without an allocation.
    char Digits[32];
    size_t Count = 0;
    for (size_t I = 0; I < E; ++I)
        if (S[I] != '.') Digits[Count++] = S[I];
    while (Count > 0 && Digits[Count - 1] == '0') --Count;
    D.Digits.assign(Digits, Count);
    int Exp = 0;
    std::from_chars(S.data() + E + (S[E + 1] == '+' ? 2 : 1), S.data() + S.size(), Exp);
    D.Point = Count == 0 ? 0 : Exp + 1;
    return D;
}

TDecimal ToDecimal(double Value) {
    Value = std::fabs(Value);
    if (Value == 0.0) return TDecimal();
    char Buf[64];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, Value, std::chars_format::scientific, 16);
    return ReadScientific(std::string_view(Buf, static_cast<size_t>(R.ptr - Buf)));
}

// The shortest digits that read back as |Value|, when they are at most MaxDigits (at most 15) and
// Value is a normal number; false otherwise. They are then what ToDecimal and RoundDigits to
// MaxDigits give as well: the 17 digits of ToDecimal lie within half an ulp plus half a unit of their
// last digit of the shortest form, under 1.7e-16 of the value, while half a unit of the 15th digit is
// at least 5e-16 of it, so rounding them gives the shortest form back. (For subnormal numbers half an
// ulp is no longer that small.) The shortest form costs a fraction of the 17 digits.
bool ShortestDecimal(double Value, int MaxDigits, TDecimal& D) {
    Value = std::fabs(Value);
    if (MaxDigits > 15 || !(Value >= std::numeric_limits<double>::min()) || !std::isfinite(Value))
        return false;
    char Buf[32];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, Value, std::chars_format::scientific);
    D = ReadScientific(std::string_view(Buf, static_cast<size_t>(R.ptr - Buf)));
    return static_cast<int>(D.Digits.size()) <= MaxDigits;
}

// Keeps Keep digits, rounding half away from zero on the next one.
void RoundDigits(TDecimal& D, int Keep) {
    if (D.IsZero() || Keep >= static_cast<int>(D.Digits.size())) return;
    if (Keep < 0) {
        D = TDecimal();
        return;
    }
    const bool Up = D.Digits[static_cast<size_t>(Keep)] >= '5';
    D.Digits.truncate(static_cast<size_t>(Keep));
    if (Up) {
        int I = Keep - 1;
        while (I >= 0 && D.Digits[static_cast<size_t>(I)] == '9') D.Digits[static_cast<size_t>(I--)] = '0';
        if (I < 0) {
            D.Digits.push_front('1');
            D.Point++;
        } else {
            D.Digits[static_cast<size_t>(I)]++;
        }
    }
    StripTrailingZeros(D);
}

void RoundToDecimals(TDecimal& D, int Decimals) {
    RoundDigits(D, D.Point + Decimals);
}

// Appends the integer digits (none for a value below 1) to Out, a narrow or a wide string.
template <class TString>
void AppendIntegerDigits(TString& Out, const TDecimal& D) {
    for (int I = 0; I < D.Point; ++I)
        Out.push_back(I < static_cast<int>(D.Digits.size()) ? D.Digits[static_cast<size_t>(I)] : '0');
}

// Appends exactly Count fraction digits to Out.
template <class TString>
void AppendFractionDigits(TString& Out, const TDecimal& D, int Count) {
    for (int I = 0; I < Count; ++I) {
        const int Index = D.Point + I;
        Out.push_back(Index >= 0 && Index < static_cast<int>(D.Digits.size())
                          ? D.Digits[static_cast<size_t>(Index)]
                          : '0');
    }
}

// The integer digits ("" for a value below 1).
std::string IntegerDigits(const TDecimal& D) {
    std::string R;
    AppendIntegerDigits(R, D);
    return R;
}

// Exactly Count fraction digits.
std::string FractionDigits(const TDecimal& D, int Count) {
    std::string R;
    R.reserve(static_cast<size_t>(std::max(Count, 0)));
    AppendFractionDigits(R, D, Count);
    return R;
}

void AppendAscii(UnicodeString& Out, std::string_view S) {
    for (char C : S) Out.push_back(static_cast<char16_t>(C));
}

UnicodeString SpecialText(double Value) {
    if (std::isnan(Value)) return u"NAN";
    return Value < 0 ? u"-INF" : u"INF";
}

// Integer digits with a separator between groups of three.
void AppendGrouped(UnicodeString& Out, const std::string& Digits, WideChar Separator) {
    for (size_t I = 0; I < Digits.size(); ++I) {
        Out.push_back(static_cast<char16_t>(Digits[I]));
        const size_t Left = Digits.size() - I - 1;
        if (Left > 0 && Left % 3 == 0) Out.push_back(Separator);
    }
}

// ---- sections of a FormatFloat pattern ----

// One section's layout, read from its text.
struct TSection {
    UnicodeString Text;
    int IntPlaceholders = 0;   // 0 and # before the decimal point
    int MinIntDigits = 0;      // from the first 0 before the point
    int FracPlaceholders = 0;  // 0 and # after the point
    int MinFracDigits = 0;     // up to the last 0 after the point
    bool HasPoint = false;
    bool Grouping = false;
    bool Scientific = false;
};

// Length of an exponent marker ("E+00") at I, or 0 when there is none.
size_t ExponentLength(const UnicodeString& T, size_t I) {
    if (I + 2 >= T.size() + 0 || (T[I] != u'E' && T[I] != u'e')) return 0;
    if (T[I + 1] != u'+' && T[I + 1] != u'-') return 0;
    size_t J = I + 2;
    while (J < T.size() && T[J] == u'0') ++J;
    return J > I + 2 ? J - I : 0;
}

// Length of a quoted literal at I (up to and including the closing quote, or the end).
size_t QuotedLength(const UnicodeString& T, size_t I) {
    const size_t Close = T.find(T[I], I + 1);
    return Close == UnicodeString::npos ? T.size() - I : Close - I + 1;
}

TSection ReadSection(const UnicodeString& Text) {
    TSection S;
    S.Text = Text;
    bool SeenZero = false;
    for (size_t I = 0; I < Text.size();) {
        const char16_t C = Text[I];
        if (C == u'\'' || C == u'"') {
            I += QuotedLength(Text, I);
            continue;
        }
        if (const size_t Len = ExponentLength(Text, I)) {
            if (!S.Scientific) S.Scientific = true;
            I += Len;
            continue;
        }
        if (C == u'0' || C == u'#') {
            if (S.Scientific) {
                // placeholders after the exponent are literals
            } else if (S.HasPoint) {
                ++S.FracPlaceholders;
                if (C == u'0') S.MinFracDigits = S.FracPlaceholders;
            } else {
                ++S.IntPlaceholders;
                if (C == u'0') SeenZero = true;
                if (SeenZero) ++S.MinIntDigits;
            }
        } else if (C == u'.' && !S.HasPoint && !S.Scientific) {
            S.HasPoint = true;
        } else if (C == u',' && !S.HasPoint && !S.Scientific) {
            S.Grouping = true;
        }
        ++I;
    }
    return S;
}

std::vector<UnicodeString> SplitSections(const UnicodeString& Format) {
    std::vector<UnicodeString> Parts(1);
    for (size_t I = 0; I < Format.size();) {
        const char16_t C = Format[I];
        if (C == u'\'' || C == u'"') {
            const size_t Len = QuotedLength(Format, I);
            Parts.back().append(Format, I, Len);
            I += Len;
            continue;
        }
        if (C == u';') {
            if (Parts.size() == 3) break;
            Parts.emplace_back();
        } else {
            Parts.back().push_back(C);
        }
        ++I;
    }
    return Parts;
}

// Rounds |Value| as the section shows it; sets Exponent for the scientific form.
TDecimal RoundForSection(double Value, const TSection& S, int& Exponent) {
    TDecimal D = ToDecimal(Value);
    Exponent = 0;
    if (S.Scientific) {
        const int Lead = std::max(1, S.MinIntDigits);
        if (!D.IsZero()) {
            RoundDigits(D, Lead + S.FracPlaceholders);
            Exponent = D.Point - Lead;
            D.Point = Lead;
        }
    } else {
        RoundToDecimals(D, S.FracPlaceholders);
    }
    return D;
}

UnicodeString RenderSection(const TSection& S, const TDecimal& D, int Exponent, bool Negative,
                            const TFormatSettings& Settings) {
    std::string Int = IntegerDigits(D);
    if (static_cast<int>(Int.size()) < S.MinIntDigits)
        Int.insert(0, static_cast<size_t>(S.MinIntDigits) - Int.size(), '0');
    std::string Frac = FractionDigits(D, S.FracPlaceholders);
    size_t FracShown = Frac.size();
    while (FracShown > static_cast<size_t>(S.MinFracDigits) && Frac[FracShown - 1] == '0') --FracShown;

    // Integer digits are spread over the placeholders right-aligned; extra ones go at the first.
    const int IntLen = static_cast<int>(Int.size());
    const int Skip = S.IntPlaceholders - IntLen;  // leading placeholders that show nothing, if > 0
    int IntEmitted = 0;
    int IntSeen = 0;
    int FracSeen = 0;
    bool PointDone = false;
    bool ExpDone = false;

    UnicodeString Out;
    if (Negative) Out.push_back(u'-');
    auto EmitIntDigits = [&](int Count) {
        for (int K = 0; K < Count && IntEmitted < IntLen; ++K) {
            Out.push_back(static_cast<char16_t>(Int[static_cast<size_t>(IntEmitted++)]));
            const int Left = IntLen - IntEmitted;
            if (S.Grouping && Left > 0 && Left % 3 == 0) Out.push_back(Settings.ThousandSeparator);
        }
    };
    auto EmitPoint = [&]() {
        if (PointDone) return;
        PointDone = true;
        EmitIntDigits(IntLen);  // no integer placeholders: the digits go before the point
        if (FracShown > 0) Out.push_back(Settings.DecimalSeparator);
    };

    const UnicodeString& T = S.Text;
    for (size_t I = 0; I < T.size();) {
        const char16_t C = T[I];
        if (C == u'\'' || C == u'"') {
            const size_t Len = QuotedLength(T, I);
            const size_t Inner = Len >= 2 && I + Len <= T.size() && T[I + Len - 1] == C ? Len - 2 : Len - 1;
            Out.append(T, I + 1, Inner);
            I += Len;
            continue;
        }
        if (const size_t Len = ExponentLength(T, I); Len && !ExpDone) {
            if (!PointDone && S.HasPoint) EmitPoint();
            EmitIntDigits(IntLen);
            ExpDone = true;
            Out.push_back(T[I]);
            if (Exponent < 0)
                Out.push_back(u'-');
            else if (T[I + 1] == u'+')
                Out.push_back(u'+');
            std::string E = std::to_string(Exponent < 0 ? -Exponent : Exponent);
            const size_t MinDigits = Len - 2;
            if (E.size() < MinDigits) E.insert(0, MinDigits - E.size(), '0');
            AppendAscii(Out, E);
            I += Len;
            continue;
        }
        if ((C == u'0' || C == u'#') && !ExpDone) {
            if (!PointDone && !(S.HasPoint && IntSeen >= S.IntPlaceholders)) {
                // an integer placeholder
                if (IntSeen == 0 && Skip < 0) EmitIntDigits(-Skip);
                if (IntSeen >= Skip) EmitIntDigits(1);
                ++IntSeen;
            } else {
                if (FracSeen < static_cast<int>(FracShown))
                    Out.push_back(static_cast<char16_t>(Frac[static_cast<size_t>(FracSeen)]));
                ++FracSeen;
            }
        } else if (C == u'.' && S.HasPoint && !PointDone && !ExpDone) {
            EmitPoint();
        } else if (C == u',' && !PointDone && !ExpDone) {
            // grouping marker: not shown
        } else {
            Out.push_back(C);
        }
        ++I;
    }
    if (!PointDone && S.HasPoint) EmitPoint();
    return Out;
}

bool IsBlank(char16_t C) {
    return C <= u' ';
}

// Copies Text without surrounding blanks into ASCII, or fails on a non-ASCII character.
bool TrimmedAscii(const UnicodeString& Text, std::string& Out) {
    size_t B = 0, E = Text.size();
    while (B < E && IsBlank(Text[B])) ++B;
    while (E > B && IsBlank(Text[E - 1])) --E;
    Out.clear();
    for (size_t I = B; I < E; ++I) {
        if (Text[I] > 0x7F) return false;
        Out.push_back(static_cast<char>(Text[I]));
    }
    return true;
}

template <typename T>
bool TryParseInteger(const UnicodeString& Text, T& Value) {
    std::string S;
    if (!TrimmedAscii(Text, S) || S.empty()) return false;
    size_t I = 0;
    bool Negative = false;
    if (S[I] == '+' || S[I] == '-') Negative = S[I++] == '-';
    int Base = 10;
    if (I < S.size() && S[I] == '$') {
        Base = 16, ++I;
    } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Base = 16, I += 2;
    }
    if (I == S.size() || S[I] == '+' || S[I] == '-') return false;
    using U = std::make_unsigned_t<T>;
    U Magnitude = 0;
    const auto R = std::from_chars(S.data() + I, S.data() + S.size(), Magnitude, Base);
    if (R.ec != std::errc() || R.ptr != S.data() + S.size()) return false;
    if (Base == 16) {
        // Hexadecimal is the bit pattern: "$FFFFFFFF" is -1 in 32 bits.
        const T Bits = static_cast<T>(Magnitude);
        if (Negative && Bits == std::numeric_limits<T>::min()) return false;
        Value = Negative ? static_cast<T>(-Bits) : Bits;
        return true;
    }
    const U Limit = Negative ? static_cast<U>(std::numeric_limits<T>::max()) + 1u
                             : static_cast<U>(std::numeric_limits<T>::max());
    if (Magnitude > Limit) return false;
    Value = Negative ? static_cast<T>(U(0) - Magnitude) : static_cast<T>(Magnitude);
    return true;
}

// The decimal exponent of the leading digit of a checked number text ("123e5" gives 7, "0.001" -2).
int64_t DecimalMagnitude(const std::string& S) {
    int64_t Magnitude = 0;
    bool Started = false, Point = false;
    size_t I = 0;
    for (; I < S.size() && S[I] != 'e'; ++I) {
        const char C = S[I];
        if (C == '.') {
            Point = true;
        } else if (C >= '0' && C <= '9') {
            if (!Started && C != '0') Started = true;
            if (Started && !Point) ++Magnitude;
            if (!Started && Point) --Magnitude;
        }
    }
    if (I < S.size()) {
        int64_t Exp = 0;
        const char* P = S.data() + I + 1;
        if (*P == '+') ++P;
        const auto R = std::from_chars(P, S.data() + S.size(), Exp);
        // The digits before the exponent are far fewer than this bound, so the sum cannot overflow.
        constexpr int64_t Bound = int64_t(1) << 62;
        if (R.ec == std::errc::result_out_of_range) Exp = *P == '-' ? -Bound : Bound;
        Magnitude += std::clamp(Exp, -Bound, Bound);
    }
    return Magnitude;
}

[[noreturn]] void RaiseNotNumber(const UnicodeString& Text, const char16_t* Kind) {
    throw EConvertError(u"'" + Text + u"' is not a valid " + Kind + u" value");
}

template <typename T>
T ParseIntegerOrRaise(const UnicodeString& Text) {
    T Value = 0;
    if (!TryParseInteger<T>(Text, Value)) RaiseNotNumber(Text, u"integer");
    return Value;
}
}  // namespace

UnicodeString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                          const TFormatSettings& Settings) {
    if (!std::isfinite(Value)) return SpecialText(Value);
    Precision = std::clamp(Precision, 1, 17);
    Digits = std::clamp(Digits, 0, 18);
    TDecimal D;
    if (!ShortestDecimal(Value, Precision, D)) {
        D = ToDecimal(Value);
        RoundDigits(D, Precision);
    }
    const bool Negative = std::signbit(Value) && !D.IsZero();
    UnicodeString Out;
    if (Negative) Out.push_back(u'-');

    auto AppendExponentForm = [&](const TDecimal& M, int MinFracDigits, bool PlusSign, int MinExpDigits) {
        const std::string All = M.IsZero() ? std::string("0") : std::string(M.Digits.view());
        Out.push_back(static_cast<char16_t>(All[0]));
        std::string Rest = All.substr(1);
        if (static_cast<int>(Rest.size()) < MinFracDigits)
            Rest.resize(static_cast<size_t>(MinFracDigits), '0');
        if (!Rest.empty()) {
            Out.push_back(Settings.DecimalSeparator);
            AppendAscii(Out, Rest);
        }
        const int Exp = M.IsZero() ? 0 : M.Point - 1;
        Out.push_back(u'E');
        if (Exp < 0)
            Out.push_back(u'-');
        else if (PlusSign)
            Out.push_back(u'+');
        std::string E = std::to_string(Exp < 0 ? -Exp : Exp);
        if (static_cast<int>(E.size()) < MinExpDigits)
            E.insert(0, static_cast<size_t>(MinExpDigits) - E.size(), '0');
        AppendAscii(Out, E);
    };

    switch (Format) {
        case ffGeneral:
            if (!D.IsZero() && (D.Point > Precision || D.Point < -3)) {
                AppendExponentForm(D, 0, false, 0);
            } else {
                // Straight into the text: the usual value goes through no temporary string.
                if (D.Point > 0)
                    AppendIntegerDigits(Out, D);
                else
                    Out.push_back(u'0');
                const int FracCount = static_cast<int>(D.Digits.size()) - D.Point;
                if (FracCount > 0) {
                    Out.push_back(Settings.DecimalSeparator);
                    AppendFractionDigits(Out, D, FracCount);
                }
            }
            break;
        case ffExponent:
            AppendExponentForm(D, Precision - 1, true, Digits);
            break;
        case ffFixed:
        case ffNumber: {
            if (D.Point > Precision) {
                AppendExponentForm(D, 0, false, 0);
                break;
            }
            RoundToDecimals(D, Digits);
            if (Negative && D.IsZero()) Out.clear();  // -0.001 to two decimals shows no sign
            std::string Int = IntegerDigits(D);
            if (Int.empty()) Int = "0";
            if (Format == ffNumber)
                AppendGrouped(Out, Int, Settings.ThousandSeparator);
            else
                AppendAscii(Out, Int);
            if (Digits > 0) {
                Out.push_back(Settings.DecimalSeparator);
                AppendAscii(Out, FractionDigits(D, Digits));
            }
            break;
        }
    }
    return Out;
}

UnicodeString FloatToStr(double Value, const TFormatSettings& Settings) {
    return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

UnicodeString FormatFloat(const UnicodeString& Format, double Value, const TFormatSettings& Settings) {
    if (!std::isfinite(Value)) return SpecialText(Value);
    if (Format.empty()) return FloatToStr(Value, Settings);
    const std::vector<UnicodeString> Parts = SplitSections(Format);
    const TSection Positive = ReadSection(Parts[0]);
    const bool HasNegative = Parts.size() > 1 && !Parts[1].empty();
    const bool HasZero = Parts.size() > 2 && !Parts[2].empty();
    const bool IsNegative = Value < 0;

    // The section is chosen by the value as it would be shown, so that a value rounding to zero
    // takes the zero section and shows no sign.
    const TSection Candidate = IsNegative && HasNegative ? ReadSection(Parts[1]) : Positive;
    int Exponent = 0;
    TDecimal D = RoundForSection(Value, Candidate, Exponent);
    if (D.IsZero()) {
        if (!HasZero) {
            D = RoundForSection(0.0, Positive, Exponent);
            return RenderSection(Positive, D, Exponent, false, Settings);
        }
        const TSection Zero = ReadSection(Parts[2]);
        D = RoundForSection(0.0, Zero, Exponent);
        return RenderSection(Zero, D, Exponent, false, Settings);
    }
    return RenderSection(Candidate, D, Exponent, IsNegative && !HasNegative, Settings);
}

UnicodeString IntToStr(int64_t Value) {
    char Buf[24];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, Value);
    UnicodeString Out;
    AppendAscii(Out, std::string_view(Buf, static_cast<size_t>(R.ptr - Buf)));
    return Out;
}

bool TryStrToFloat(const UnicodeString& Text, double& Value, const TFormatSettings& Settings) {
    // Checked by hand first: from_chars alone would accept "inf", "nan" and hexadecimal forms.
    size_t B = 0, E = Text.size();
    while (B < E && IsBlank(Text[B])) ++B;
    while (E > B && IsBlank(Text[E - 1])) --E;
    std::string S;
    size_t I = B;
    if (I < E && (Text[I] == u'+' || Text[I] == u'-')) {
        if (Text[I] == u'-') S.push_back('-');
        ++I;
    }
    int MantissaDigits = 0;
    bool Point = false;
    for (; I < E; ++I) {
        const char16_t C = Text[I];
        if (C >= u'0' && C <= u'9') {
            S.push_back(static_cast<char>(C));
            ++MantissaDigits;
        } else if (C == Settings.DecimalSeparator && !Point) {
            S.push_back('.');
            Point = true;
        } else {
            break;
        }
    }
    if (MantissaDigits == 0) return false;
    if (I < E && (Text[I] == u'e' || Text[I] == u'E')) {
        S.push_back('e');
        ++I;
        if (I < E && (Text[I] == u'+' || Text[I] == u'-')) S.push_back(static_cast<char>(Text[I++]));
        int ExpDigits = 0;
        for (; I < E && Text[I] >= u'0' && Text[I] <= u'9'; ++I, ++ExpDigits)
            S.push_back(static_cast<char>(Text[I]));
        if (ExpDigits == 0) return false;
    }
    if (I != E) return false;
    double Result = 0;
    const auto R = std::from_chars(S.data(), S.data() + S.size(), Result);
    if (R.ptr != S.data() + S.size()) return false;
    if (R.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a number the caller can use.
        if (DecimalMagnitude(S) > 0) return false;
        Result = S[0] == '-' ? -0.0 : 0.0;
    } else if (R.ec != std::errc()) {
        return false;
    }
    Value = Result;
    return true;
}

double StrToFloat(const UnicodeString& Text, const TFormatSettings& Settings) {
    double Value = 0;
    if (!TryStrToFloat(Text, Value, Settings)) RaiseNotNumber(Text, u"floating point");
    return Value;
}

bool TryStrToInt(const UnicodeString& Text, int& Value) {
    return TryParseInteger<int>(Text, Value);
}
int StrToInt(const UnicodeString& Text) {
    return ParseIntegerOrRaise<int>(Text);
}
bool TryStrToInt64(const UnicodeString& Text, int64_t& Value) {
    return TryParseInteger<int64_t>(Text, Value);
}
int64_t StrToInt64(const UnicodeString& Text) {
    return ParseIntegerOrRaise<int64_t>(Text);
}
