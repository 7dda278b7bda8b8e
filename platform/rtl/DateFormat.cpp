/*
 * Writes date-time values as text by a pattern and reads such text back. Formatting decodes the
 * value once into its parts and then walks the pattern, re-entering the walk when a field stands
 * for one of the settings' own formats. The readers come in Try forms that answer false on bad
 * text, and the throwing forms only wrap them. A date is split into tokens that are matched to
 * day, month and year in the order of the short date format, while a time is scanned from left to
 * right. The ISO 8601 reader has a fixed layout and takes no settings.
 */
#include "rtl/DateFormat.h"

#include <cmath>
#include <vector>

#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"
#include "rtl/NumberFormat.h"

namespace {
// DayOfWeek runs from 1 for Sunday to 7 for Saturday, and both it and Month are reduced by 1 to
// index the name arrays.
struct TParts {
    int Year, Month, Day, Hour, Min, Sec, MSec, DayOfWeek;
};

// Folds ASCII letters only, which is enough for the pattern letters; other characters come back
// unchanged.
char16_t Lower(char16_t C) {
    return (C >= u'A' && C <= u'Z') ? static_cast<char16_t>(C + 32) : C;
}

// Only F is folded, so What must be given in lower case.
bool StartsWithNoCase(const UnicodeString& F, size_t I, std::u16string_view What) {
    if (I + What.size() > F.size()) return false;
    for (size_t K = 0; K < What.size(); ++K)
        if (Lower(F[I + K]) != What[K]) return false;
    return true;
}

size_t RunLength(const UnicodeString& F, size_t I) {
    const char16_t C = Lower(F[I]);
    size_t J = I;
    while (J < F.size() && Lower(F[J]) == C) ++J;
    return J - I;
}

// MinDigits is a minimum, not a fixed width: 5 with two digits gives "05", while 123 stays "123".
void AppendNumber(UnicodeString& Out, int Value, int MinDigits) {
    UnicodeString S = IntToStr(Value);
    if (static_cast<int>(S.size()) < MinDigits) S.insert(0, static_cast<size_t>(MinDigits) - S.size(), u'0');
    Out += S;
}

// Whether an am/pm marker follows position I (outside quotes): the hours are then on a 12-hour clock.
bool TwelveHourAhead(const UnicodeString& F, size_t I) {
    while (I < F.size()) {
        const char16_t C = F[I];
        // Quoted text is jumped over whole, so an "a/p" inside quotes does not switch the clock.
        // An unclosed quote makes the rest of the pattern literal, hence no marker can follow.
        if (C == u'\'' || C == u'"') {
            const size_t Close = F.find(C, I + 1);
            if (Close == UnicodeString::npos) return false;
            I = Close + 1;
            continue;
        }
        if (StartsWithNoCase(F, I, u"am/pm") || StartsWithNoCase(F, I, u"a/p") ||
            StartsWithNoCase(F, I, u"ampm"))
            return true;
        ++I;
    }
    return false;
}

void FormatInto(UnicodeString& Out, const UnicodeString& F, const TParts& P, const TFormatSettings& S,
                int Depth);

// The outer pattern runs at depth 0 and nested formats at 1 to 3, so a format that names itself is
// expanded three times and then adds nothing.
void AppendFormat(UnicodeString& Out, const UnicodeString& F, const TParts& P, const TFormatSettings& S,
                  int Depth) {
    // Settings formats may name other formats ("c", "ddddd"); a loop of them stops here.
    if (Depth < 3) FormatInto(Out, F, P, S, Depth + 1);
}

void FormatInto(UnicodeString& Out, const UnicodeString& F, const TParts& P, const TFormatSettings& S,
                int Depth) {
    // "m" and "mm" are minutes right after an hour field; only letters count as fields here, so
    // separators and quoted text between them do not matter.
    bool LastWasHour = false;
    for (size_t I = 0; I < F.size();) {
        const char16_t Raw = F[I];
        const char16_t C = Lower(Raw);
        // The flag is read before the current letter updates it. In "hh:mm mm" the colon leaves it
        // set, the first "mm" gives minutes and clears it, and the second gives the month.
        const bool AfterHour = LastWasHour;
        if (C >= u'a' && C <= u'z') LastWasHour = C == u'h';
        if (Raw == u'\'' || Raw == u'"') {
            // An unclosed quote copies everything to the end of the pattern, and a pair of quotes
            // with nothing between them adds nothing.
            const size_t Close = F.find(Raw, I + 1);
            const size_t End = Close == UnicodeString::npos ? F.size() : Close;
            Out.append(F, I + 1, End - I - 1);
            I = Close == UnicodeString::npos ? F.size() : Close + 1;
            continue;
        }
        if (C == u'a') {
            const int Hour = P.Hour;
            // The marker is written with the letters of the pattern itself: "am/pm", "AM/PM", "a/p".
            if (StartsWithNoCase(F, I, u"am/pm")) {
                Out.append(F, Hour < 12 ? I : I + 3, 2);
                I += 5;
            } else if (StartsWithNoCase(F, I, u"a/p")) {
                Out.push_back(F[Hour < 12 ? I : I + 2]);
                I += 3;
            } else if (StartsWithNoCase(F, I, u"ampm")) {
                Out += Hour < 12 ? S.TimeAMString : S.TimePMString;
                I += 4;
            } else {
                // An "a" that starts no marker is plain text, copied in its own case.
                Out.push_back(Raw);
                ++I;
            }
            continue;
        }
        const size_t Count = (C >= u'a' && C <= u'z') ? RunLength(F, I) : 1;
        switch (C) {
            case u'c':
                // Exactly one "c" is consumed, so "cc" writes the value twice.
                AppendFormat(Out, S.ShortDateFormat, P, S, Depth);
                if (P.Hour || P.Min || P.Sec || P.MSec) {
                    Out.push_back(u' ');
                    AppendFormat(Out, S.LongTimeFormat, P, S, Depth);
                }
                I += 1;
                continue;
            case u'd':
                if (Count == 1 || Count == 2)
                    AppendNumber(Out, P.Day, static_cast<int>(Count));
                else if (Count == 3)
                    Out += S.ShortDayNames[static_cast<size_t>(P.DayOfWeek - 1)];
                else if (Count == 4)
                    Out += S.LongDayNames[static_cast<size_t>(P.DayOfWeek - 1)];
                else if (Count == 5)
                    AppendFormat(Out, S.ShortDateFormat, P, S, Depth);
                else
                    AppendFormat(Out, S.LongDateFormat, P, S, Depth);
                // At most six letters belong to one field. Seven are read as the long date
                // followed by a plain day number.
                I += std::min<size_t>(Count, 6);
                continue;
            case u'm':
                // Only one or two letters can mean minutes, so "h:mmm" still writes the short
                // month name.
                if (Count <= 2 && AfterHour)
                    AppendNumber(Out, P.Min, static_cast<int>(Count));
                else if (Count <= 2)
                    AppendNumber(Out, P.Month, static_cast<int>(Count));
                else if (Count == 3)
                    Out += S.ShortMonthNames[static_cast<size_t>(P.Month - 1)];
                else
                    Out += S.LongMonthNames[static_cast<size_t>(P.Month - 1)];
                I += std::min<size_t>(Count, 4);
                continue;
            case u'y':
                // One or two letters give two digits, so 2005 becomes "05"; three or more give at
                // least four digits.
                if (Count <= 2)
                    AppendNumber(Out, P.Year % 100, 2);
                else
                    AppendNumber(Out, P.Year, 4);
                I += Count <= 2 ? Count : std::min<size_t>(Count, 4);
                continue;
            case u'h': {
                int Hour = P.Hour;
                // On the 12-hour clock, hour 0 and hour 12 both show as 12, and hour 13 shows as
                // 1. The search starts at the hour field, so a marker placed before it does not
                // change the hour.
                if (TwelveHourAhead(F, I)) {
                    Hour %= 12;
                    if (Hour == 0) Hour = 12;
                }
                AppendNumber(Out, Hour, Count >= 2 ? 2 : 1);
                I += std::min<size_t>(Count, 2);
                continue;
            }
            case u'n':
                AppendNumber(Out, P.Min, Count >= 2 ? 2 : 1);
                I += std::min<size_t>(Count, 2);
                continue;
            case u's':
                AppendNumber(Out, P.Sec, Count >= 2 ? 2 : 1);
                I += std::min<size_t>(Count, 2);
                continue;
            case u'z':
                // Fewer than three letters write the number unpadded: 7 milliseconds are "7" for
                // "z" and "007" for "zzz".
                AppendNumber(Out, P.MSec, Count >= 3 ? 3 : 1);
                I += Count >= 3 ? 3 : Count;
                continue;
            case u't':
                AppendFormat(Out, Count >= 2 ? S.LongTimeFormat : S.ShortTimeFormat, P, S, Depth);
                I += std::min<size_t>(Count, 2);
                continue;
            // An unquoted slash or colon stands for the settings' separator; a pattern that needs
            // the character itself must quote it.
            case u'/':
                Out.push_back(S.DateSeparator);
                ++I;
                continue;
            case u':':
                Out.push_back(S.TimeSeparator);
                ++I;
                continue;
            default:
                Out.push_back(Raw);
                ++I;
                continue;
        }
    }
}

// ---- parsing ----

bool IsDigit(char16_t C) {
    return C >= u'0' && C <= u'9';
}
// Everything above 0x7F counts as a letter, which keeps month names with accents or in other
// scripts together as one token.
bool IsLetter(char16_t C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C > 0x7F;
}

struct TToken {
    UnicodeString Text;
    bool Number;
};

// Splits a date text into numbers and words, separated by the date separator, blanks, "/", "-",
// "." or ","; any other character makes the text no date.
bool Tokenize(const UnicodeString& Text, WideChar DateSeparator, std::vector<TToken>& Tokens) {
    // A change between digits and letters also ends a token, so "5mar2024" gives "5", "mar" and
    // "2024". Runs of separators count as one, because each is merely skipped.
    for (size_t I = 0; I < Text.size();) {
        const char16_t C = Text[I];
        if (IsDigit(C) || IsLetter(C)) {
            const bool Number = IsDigit(C);
            size_t J = I;
            while (J < Text.size() && (Number ? IsDigit(Text[J]) : IsLetter(Text[J]))) ++J;
            Tokens.push_back({Text.substr(I, J - I), Number});
            // A date has at most three parts, so a fourth token settles that the text as a whole
            // is no date. TryStrToDateTime then goes on to split it.
            if (Tokens.size() > 3) return false;
            I = J;
        } else if (C == DateSeparator || C == u' ' || C == u'/' || C == u'-' || C == u'.' || C == u',' ||
                   C == u'\t') {
            ++I;
        } else {
            return false;
        }
    }
    return !Tokens.empty();
}

// Month names are compared without regard to case, and 0 means that the word is no month.
int MonthFromName(const UnicodeString& Name, const TFormatSettings& S) {
    for (size_t M = 0; M < 12; ++M)
        if (AnsiSameText(Name, S.LongMonthNames[M]) || AnsiSameText(Name, S.ShortMonthNames[M]))
            return static_cast<int>(M) + 1;
    return 0;
}

// The order of day, month and year in the short date format, as a string such as "mdy".
std::u16string DateOrder(const TFormatSettings& S) {
    // Keeps the first appearance of each letter, so "dd.mm.yyyy" gives "dmy" and "yyyy-mm-dd"
    // gives "ymd". Quoted text is passed over, as its letters are not fields.
    std::u16string Order;
    for (size_t I = 0; I < S.ShortDateFormat.size(); ++I) {
        const char16_t C = S.ShortDateFormat[I];
        if (C == u'\'' || C == u'"') {
            const size_t Close = S.ShortDateFormat.find(C, I + 1);
            if (Close == UnicodeString::npos) break;
            I = Close;
            continue;
        }
        const char16_t L = Lower(C);
        if ((L == u'd' || L == u'm' || L == u'y') && Order.find(L) == std::u16string::npos)
            Order.push_back(L);
    }
    // Adding the missing letters guarantees that the result holds each of the three exactly once.
    // TryStrToDate relies on this when it erases a letter at the position found.
    for (char16_t L : std::u16string(u"mdy"))
        if (Order.find(L) == std::u16string::npos) Order.push_back(L);
    return Order;
}

int CurrentYear() {
    int Y, M, D;
    DecodeDate(Now(), Y, M, D);
    return Y;
}

// Places a two-digit year in the century window of the settings.
int ExpandYear(int Year, const TFormatSettings& S) {
    // The window covers the 100 years that start at Base. With 2020 as the current year and a
    // window of 50, Base is 1970: 70 becomes 1970, while 69 is first 1969 and then moves up to
    // 2069. A window of 0 or less uses the current century. The result depends on the clock, so
    // the same text can mean another year later on.
    const int Current = CurrentYear();
    if (S.TwoDigitYearCenturyWindow <= 0) return Year + Current / 100 * 100;
    const int Base = Current - S.TwoDigitYearCenturyWindow;
    Year += Base / 100 * 100;
    if (Year < Base) Year += 100;
    return Year;
}

bool ReadSmallNumber(const UnicodeString& T, int& Value) {
    // Nine digits reach at most 999999999, which still fits a 32-bit int, so the loop below cannot
    // overflow.
    if (T.empty() || T.size() > 9) return false;
    Value = 0;
    for (char16_t C : T) {
        if (!IsDigit(C)) return false;
        Value = Value * 10 + (C - u'0');
    }
    return true;
}

// The message reads like "'abc' is not a valid date".
[[noreturn]] void RaiseNotDate(const UnicodeString& Text, const char16_t* Kind) {
    throw EConvertError(u"'" + Text + u"' is not a valid " + Kind);
}

// Reads digits at I into Value (at most MaxDigits of them); the count read, 0 when none.
int ReadDigits(const UnicodeString& T, size_t& I, int MaxDigits, int& Value) {
    int Count = 0;
    Value = 0;
    while (I < T.size() && IsDigit(T[I]) && Count < MaxDigits) {
        Value = Value * 10 + (T[I++] - u'0');
        ++Count;
    }
    return Count;
}
}  // namespace

UnicodeString FormatDateTime(const UnicodeString& Format, TDateTime Value, const TFormatSettings& Settings) {
    TParts P{};
    // Throws for a value outside the valid range, so the month and weekday used as array indexes
    // later are in bounds.
    DecodeDateTime(Value, P.Year, P.Month, P.Day, P.Hour, P.Min, P.Sec, P.MSec);
    P.DayOfWeek = DayOfWeek(Value);
    UnicodeString Out;
    FormatInto(Out, Format.empty() ? UnicodeString(u"c") : Format, P, Settings, 0);
    return Out;
}

UnicodeString DateToStr(TDateTime Value, const TFormatSettings& Settings) {
    return FormatDateTime(u"ddddd", Value, Settings);
}

UnicodeString TimeToStr(TDateTime Value, const TFormatSettings& Settings) {
    return FormatDateTime(u"tt", Value, Settings);
}

UnicodeString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) {
    return FormatDateTime(u"c", Value, Settings);
}

bool TryStrToDate(const UnicodeString& Text, TDateTime& Value, const TFormatSettings& Settings) {
    std::vector<TToken> Tokens;
    // A single token is too little for a date, so "5" or "March" alone is refused.
    if (!Tokenize(Trim(Text), Settings.DateSeparator, Tokens) || Tokens.size() < 2) return false;
    std::u16string Order = DateOrder(Settings);
    int Day = 0, Month = 0, Year = 0;
    bool YearGiven = false, ShortYear = false;
    // A month given by name takes the month's place; the numbers fill the others in order.
    size_t NameIndex = Tokens.size();
    for (size_t K = 0; K < Tokens.size(); ++K)
        if (!Tokens[K].Number) {
            if (NameIndex != Tokens.size()) return false;
            NameIndex = K;
            Month = MonthFromName(Tokens[K].Text, Settings);
            if (Month == 0) return false;
        }
    // With the month known by name only day and year remain to be filled, so "5 March 2024" and
    // "March 5 2024" read alike under the order "mdy".
    if (NameIndex != Tokens.size()) Order.erase(Order.find(u'm'), 1);
    // With two tokens the year is the part taken as missing. Under "mdy", "3/5" is month 3 and day
    // 5, and "March 5" leaves just the day to fill.
    if (Tokens.size() == 2 && NameIndex == Tokens.size()) Order.erase(Order.find(u'y'), 1);
    if (Tokens.size() == 2 && NameIndex != Tokens.size()) Order.erase(Order.find(u'y'), 1);
    size_t Slot = 0;
    for (size_t K = 0; K < Tokens.size(); ++K) {
        if (K == NameIndex) continue;
        if (Slot >= Order.size()) return false;
        int N = 0;
        if (!ReadSmallNumber(Tokens[K].Text, N)) return false;
        switch (Order[Slot++]) {
            case u'd':
                Day = N;
                break;
            case u'm':
                Month = N;
                break;
            default:
                Year = N;
                YearGiven = true;
                // The digits written decide, not the value: "24" goes through the century window,
                // while "0024" stays the year 24.
                ShortYear = Tokens[K].Text.size() <= 2;
                break;
        }
    }
    if (!YearGiven)
        Year = CurrentYear();
    else if (ShortYear)
        Year = ExpandYear(Year, Settings);
    // The parts have not been range-checked so far; this call refuses dates such as 31 April and
    // then leaves Value as it was.
    return TryEncodeDate(Year, Month, Day, Value);
}

bool TryStrToTime(const UnicodeString& Text, TDateTime& Value, const TFormatSettings& Settings) {
    const UnicodeString T = Trim(Text);
    size_t I = 0;
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
    auto IsTimeSep = [&](char16_t C) { return C == u':' || C == Settings.TimeSeparator; };
    // Only the hour is required, so "7" is seven o'clock.
    if (ReadDigits(T, I, 2, Hour) == 0) return false;
    if (I < T.size() && IsTimeSep(T[I])) {
        ++I;
        if (ReadDigits(T, I, 2, Min) == 0) return false;
        if (I < T.size() && IsTimeSep(T[I])) {
            ++I;
            if (ReadDigits(T, I, 2, Sec) == 0) return false;
            // The point is consumed only when a digit follows; otherwise it stays in the text and
            // is judged as part of the marker.
            if (I < T.size() && (T[I] == u'.' || T[I] == Settings.DecimalSeparator) && I + 1 < T.size() &&
                IsDigit(T[I + 1])) {
                ++I;
                const size_t From = I;
                const int Count = ReadDigits(T, I, 3, MSec);
                // The digits are a decimal fraction, not a count: ".5" is 500 milliseconds and
                // ".25" is 250. A fourth digit is refused just below.
                for (int K = Count; K < 3; ++K) MSec *= 10;
                if (I < T.size() && IsDigit(T[I])) return false;
                (void)From;
            }
        }
    }
    while (I < T.size() && T[I] == u' ') ++I;
    // All that is left must be a marker as a whole, so stray characters after the time make the
    // text invalid.
    const UnicodeString Marker = T.substr(I);
    if (!Marker.empty()) {
        bool Pm;
        if (AnsiSameText(Marker, Settings.TimeAMString) || SameText(Marker, u"AM") || SameText(Marker, u"A"))
            Pm = false;
        else if (AnsiSameText(Marker, Settings.TimePMString) || SameText(Marker, u"PM") ||
                 SameText(Marker, u"P"))
            Pm = true;
        else
            return false;
        // With a marker the hour must be 1 to 12. The remainder turns 12 into 0 before the
        // afternoon is added, so 12 AM is 0, 12 PM is 12 and 1 PM is 13.
        if (Hour < 1 || Hour > 12) return false;
        Hour %= 12;
        if (Pm) Hour += 12;
    }
    return TryEncodeTime(Hour, Min, Sec, MSec, Value);
}

bool TryStrToDateTime(const UnicodeString& Text, TDateTime& Value, const TFormatSettings& Settings) {
    const UnicodeString T = Trim(Text);
    // The whole text is tried as a date before any split. Otherwise "5 3 20" would be taken as the
    // date "5 3" at 20 o'clock and not as a date with a year.
    if (TryStrToDate(T, Value, Settings)) return true;
    // A date followed by a time: try every blank as the place where the time begins.
    for (size_t I = T.find(u' '); I != UnicodeString::npos; I = T.find(u' ', I + 1)) {
        TDateTime D, Tm;
        // The first blank with a valid date before it and a valid time after it wins. For "March 5
        // 2024 10:30" the second blank fails, because "2024 10:30" is no time, and the third
        // succeeds.
        if (TryStrToDate(T.substr(0, I), D, Settings) && TryStrToTime(T.substr(I + 1), Tm, Settings)) {
            Value = ComposeDateTime(D, Tm);
            return true;
        }
    }
    // A time alone gives just the fraction of a day, with no current date added.
    return TryStrToTime(T, Value, Settings);
}

TDateTime StrToDate(const UnicodeString& Text, const TFormatSettings& Settings) {
    TDateTime V;
    if (!TryStrToDate(Text, V, Settings)) RaiseNotDate(Text, u"date");
    return V;
}

TDateTime StrToTime(const UnicodeString& Text, const TFormatSettings& Settings) {
    TDateTime V;
    if (!TryStrToTime(Text, V, Settings)) RaiseNotDate(Text, u"time");
    return V;
}

TDateTime StrToDateTime(const UnicodeString& Text, const TFormatSettings& Settings) {
    TDateTime V;
    if (!TryStrToDateTime(Text, V, Settings)) RaiseNotDate(Text, u"date and time");
    return V;
}

bool TryISO8601ToDate(const UnicodeString& Text, TDateTime& Value) {
    const UnicodeString T = Trim(Text);
    size_t I = 0;
    int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
    if (ReadDigits(T, I, 4, Year) != 4) return false;
    // The character after the year fixes the form of the whole date: "2024-03-05" and "20240305"
    // are read, but "2024-0305" is refused.
    const bool Extended = I < T.size() && T[I] == u'-';
    if (Extended) ++I;
    if (ReadDigits(T, I, 2, Month) != 2) return false;
    if (Extended) {
        if (I >= T.size() || T[I] != u'-') return false;
        ++I;
    }
    if (ReadDigits(T, I, 2, Day) != 2) return false;
    if (I < T.size() && (T[I] == u'T' || T[I] == u't' || T[I] == u' ')) {
        ++I;
        if (ReadDigits(T, I, 2, Hour) != 2) return false;
        // The time chooses its form separately from the date, so "20240305T10:30" is accepted.
        const bool Colons = I < T.size() && T[I] == u':';
        if (Colons) ++I;
        if (ReadDigits(T, I, 2, Min) != 2) return false;
        // Seconds are optional. With colons another colon must announce them; without colons a
        // digit directly after the minutes does.
        if (I < T.size() && (Colons ? T[I] == u':' : IsDigit(T[I]))) {
            if (Colons) ++I;
            if (ReadDigits(T, I, 2, Sec) != 2) return false;
            if (I < T.size() && (T[I] == u'.' || T[I] == u',')) {
                ++I;
                const int Count = ReadDigits(T, I, 3, MSec);
                if (Count == 0) return false;
                // Scales a short fraction to milliseconds, so ".5" is 500. Longer ones are cut,
                // not rounded: ".1239" gives 123.
                for (int K = Count; K < 3; ++K) MSec *= 10;
                while (I < T.size() && IsDigit(T[I])) ++I;  // finer fractions are dropped
            }
        }
        // A zone designator is accepted; values are wall-clock times.
        if (I < T.size() && (T[I] == u'Z' || T[I] == u'z')) {
            ++I;
        } else if (I < T.size() && (T[I] == u'+' || T[I] == u'-')) {
            ++I;
            int ZH = 0, ZM = 0;
            // The offset is checked for form and range only. Its minutes may be absent or follow
            // with or without a colon, as in "+05", "+0530" and "+05:30".
            if (ReadDigits(T, I, 2, ZH) != 2 || ZH > 23) return false;
            if (I < T.size() && T[I] == u':') ++I;
            if (I < T.size() && ReadDigits(T, I, 2, ZM) != 2) return false;
            if (ZM > 59) return false;
        }
    }
    // The whole text must have been used. A zone is looked for only after a time, so a date
    // directly followed by "Z" fails.
    if (I != T.size()) return false;
    return TryEncodeDateTime(Year, Month, Day, Hour, Min, Sec, MSec, Value);
}

TDateTime ISO8601ToDate(const UnicodeString& Text) {
    TDateTime V;
    if (!TryISO8601ToDate(Text, V)) RaiseNotDate(Text, u"ISO 8601 date");
    return V;
}

UnicodeString DateToISO8601(TDateTime Value) {
    // The quotes keep the hyphens, colons and "T" literal; unquoted, a colon would become the
    // settings' time separator and "T" would expand to the short time. Minutes are written as
    // "nn", which cannot be taken for the month.
    return FormatDateTime(u"yyyy'-'mm'-'dd'T'hh':'nn':'ss'.'zzz", Value, TFormatSettings::Create());
}
