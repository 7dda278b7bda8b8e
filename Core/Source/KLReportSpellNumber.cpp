/*
 * Spells whole numbers and amounts of money in English, Russian or Portuguese words. SpellNumber
 * and SpellCurrency read the language, currency and option texts and pass on to the function of
 * that language. A number is cut into groups of three digits, each group is spelt by the
 * language's SpellHundreds function, and the results are put together from the lowest group up. An
 * amount is first split into whole units and cents, which are spelt separately and joined with the
 * currency's names; an amount that cannot be split gives a question mark.
 */
#include "KLReportSpellNumber.h"

#include <array>
#include <cmath>

#include "rtl/KLMath.h"
#include "rtl/KLStrings.h"
#include "Qnalutf8_engus.h"
#include "Qnalutf8_ptbr.h"
#include "Qnalutf8_rus.h"

// Read by SpellNumber_En alone, so it also affects English currency texts but no Russian or
// Portuguese ones. When set, 1234567 gets a comma after its millions and after its thousands.
bool QNSpellNumber_UseComma = false;

namespace {

constexpr int MaxGroups = 7;  // groups of three digits, up to 10^18
using TGroups = std::array<int, MaxGroups>;

// The magnitude as unsigned, so that the most negative value has one too.
uint64_t Magnitude(int64_t Value) {
    // The subtraction is done on unsigned values, where wrapping is defined; -Value would overflow
    // for INT64_MIN, whose magnitude is 2^63.
    return Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
}

// The lowest group comes first: 1234567 becomes 567, 234, 1, and the unused groups stay 0.
TGroups SplitGroups(uint64_t Value) {
    TGroups Groups{};
    for (int I = 0; I < MaxGroups && Value != 0; ++I, Value /= 1000) Groups[I] = int(Value % 1000);
    return Groups;
}

// The separator appears only between two non-empty texts, so callers can pass a missing part
// without testing for it.
UnicodeString Join(const UnicodeString& A, const UnicodeString& Separator, const UnicodeString& B) {
    if (A.empty()) return B;
    if (B.empty()) return A;
    return A + Separator + B;
}

// Cents as digits, at least two of them: 05.
UnicodeString TwoDigits(int64_t Cents) {
    UnicodeString Text = KLIntToStrW(Cents);
    return Text.size() < 2 ? u"0" + Text : Text;
}

// 100 is accepted from callers that pass cents directly; amounts that come through SplitAmount
// have at most 99.
bool ValidCents(int64_t Cents) {
    return Cents >= 0 && Cents <= 100;
}

// Splits an amount into whole units (cut toward zero) and cents. The cents are rounded half to even
// from the fraction; 100 of them carry into the whole part, so 0.999 is one unit and no cents.
bool SplitAmount(long double Value, int64_t& Whole, int64_t& Cents) {
    // Stricter than FitsInt64 and kept in long double: -2^63 is refused too, as the words are spelt
    // from the magnitude, which must fit as well.
    constexpr long double Limit = KLInt64Limit;
    // The finite test has to be there for NaN, which both comparisons would let through to the
    // integer conversion.
    if (!std::isfinite(Value) || Value >= Limit || Value <= -Limit) return false;
    long double W = std::trunc(Value);
    Whole = int64_t(W);
    // The cents carry no sign: -2.5 gives Whole = -2 and Cents = 50, and the minus is spelt with
    // the whole part.
    Cents = int64_t(std::nearbyint(std::fabs(Value - W) * 100));
    if (Cents == 100) {
        Cents = 0;
        // The carry goes away from zero: -1.999 first gives -1 and 100 cents, then -2 and none.
        // Where int64_t has no room for one more unit the amount is refused.
        if (Value < 0) {
            if (Whole == INT64_MIN) return false;
            --Whole;
        } else {
            if (Whole == INT64_MAX) return false;
            ++Whole;
        }
    }
    return true;
}

// Russian plural form of a count: 0 after 1 (21, 101), 1 after 2-4, 2 otherwise (and for 10-20).
int RussianPluralForm(uint64_t N) {
    // The last two digits are tested first because 11 to 14 end in 1 to 4 and yet take the last
    // form: 112 gives 2, while 122 gives 1.
    uint64_t LastTwo = N % 100, Last = N % 10;
    if (LastTwo >= 10 && LastTwo <= 20) return 2;
    if (Last == 1) return 0;
    if (Last >= 2 && Last <= 4) return 1;
    return 2;
}

UnicodeString RussianWord(const char16_t* Root, uint64_t N, const char16_t* One, const char16_t* Few,
                          const char16_t* Many) {
    // The order of the endings must match the numbers RussianPluralForm returns.
    const char16_t* Endings[3] = {One, Few, Many};
    return UnicodeString(Root) + Endings[RussianPluralForm(N)];
}

// Spells one group from 1 to 999. In US style 345 becomes "three hundred forty-five", otherwise
// "three hundred and forty five". The digit, teen and tens tables start at 1, 10 and 20, hence the
// offsets in their indexes.
UnicodeString SpellHundreds_En(int N, bool USStyle) {
    int Hundreds = N / 100, Rest = N % 100;
    UnicodeString Words;
    if (Rest >= 10 && Rest <= 19) {
        Words = SpellNumber_Teens_En[Rest - 10];
    } else {
        UnicodeString Unit = Rest % 10 ? SpellNumber_Digits_En[Rest % 10 - 1] : u"";
        UnicodeString Tens = Rest >= 20 ? SpellNumber_Tens_En[Rest / 10 - 2] : u"";
        Words = Join(Tens, USStyle ? u"-" : u" ", Unit);
    }
    if (Hundreds == 0) return Words;
    // Entry 0 of this table is the word for hundreds, so SpellNumber_En can use the group number
    // as the index without an offset: entry 1 belongs to the thousands.
    UnicodeString Head = UnicodeString(SpellNumber_Digits_En[Hundreds - 1]) + u" " + SpellNumber_Large_En[0];
    return Join(Head, USStyle ? u" " : u" and ", Words);
}

UnicodeString SpellHundreds_Ru(int N, TKLGrammaticalGender Gender) {
    int Rest = N % 100, Unit = Rest % 10;
    UnicodeString Words;
    if (Rest >= 10 && Rest <= 19) {
        Words = SpellNumber_Teens_Ru[Rest - 10];
    } else {
        // Gender changes only 1 and 2, and the neuter differs from the masculine only at 1. Every
        // other case takes the common digit table, and the teens above have one form for all
        // genders.
        if (Unit == 1 && Gender == klggNeuter)
            Words = SpellNumber_Digits_Neu_Ru[0];
        else if ((Unit == 1 || Unit == 2) && Gender == klggFemale)
            Words = SpellNumber_Digits_Fem_Ru[Unit - 1];
        else if (Unit > 0)
            Words = SpellNumber_Digits_Ru[Unit - 1];
        if (Rest >= 20) Words = Join(SpellNumber_Tens_Ru[Rest / 10 - 2], u" ", Words);
    }
    if (N >= 100) Words = Join(SpellNumber_Hundreds_Ru[N / 100 - 1], u" ", Words);
    return Words;
}

UnicodeString SpellHundreds_Pt(int N, TKLGrammaticalGender Gender, bool Brazilian) {
    // Exactly 100 is "cem"; from 101 to 199 the word is "cento", as in "cento e um", which is
    // handled below.
    if (N == 100) return u"cem";
    int Hundreds = N / 100, Rest = N % 100, Unit = Rest % 10;
    UnicodeString Words;
    if (Rest >= 10 && Rest <= 19) {
        Words = SpellNumber_Teens_PtBr[Rest - 10];
        // European spelling has an a as the fourth letter where the Brazilian has an e:
        // "dezasseis" for "dezesseis", "dezanove" for "dezenove". 18, "dezoito", is the same in
        // both.
        if (!Brazilian && (Rest == 16 || Rest == 17 || Rest == 19)) Words[3] = u'a';
    } else {
        if ((Unit == 1 || Unit == 2) && Gender == klggFemale)
            Words = SpellNumber_Digits_Fem_Pt[Unit - 1];
        else if (Unit > 0)
            Words = SpellNumber_Digits_Pt[Unit - 1];
        if (Rest >= 20) Words = Join(SpellNumber_Tens_Pt[Rest / 10 - 2], u" e ", Words);
    }
    if (Hundreds == 0) return Words;
    // "Cento" has no gender, while 200 to 900 end in "os" or "as". Their table of roots starts at
    // 200, hence the index Hundreds - 2.
    UnicodeString Head = Hundreds == 1 ? UnicodeString(u"cento")
                                       : UnicodeString(SpellNumber_Hundreds_Root_Pt[Hundreds - 2]) +
                                             (Gender == klggFemale ? u"as" : u"os");
    return Join(Head, u" e ", Words);
}

}  // namespace

// Case does not matter. Russian is known by "ru" or any "ru-" name, a bare "pt" means Brazilian,
// and a name that matches nothing here is taken as English.
TNumLanguage LanguageFromName(const UnicodeString& Language) {
    UnicodeString L = KLLowerCaseW(Language);
    if (L == u"ru" || L.starts_with(u"ru-")) return lRussian;
    if (L == u"pt" || L == u"pt-br") return lPortugueseBr;
    if (L == u"pt-pt") return lPortuguesePt;
    return lEnglish;
}

// Looks for the letter anywhere in the options, in either case; f wins when both f and n are
// there.
TKLGrammaticalGender GenderFromOptions(const UnicodeString& Options) {
    UnicodeString L = KLLowerCaseW(Options);
    if (L.find(u'f') != UnicodeString::npos) return klggFemale;
    if (L.find(u'n') != UnicodeString::npos) return klggNeuter;
    return klggMale;
}

// An unknown name gives klcDefault, which each SpellCurrency function replaces with a currency
// that suits its language.
TKLCurrency CurrencyFromName(const UnicodeString& Currency) {
    UnicodeString L = KLLowerCaseW(Currency);
    if (L == u"usd" || L == u"$") return klcUSD;
    if (L == u"sur" || L == u"rur" || L == u"rub" || L == u"₽") return klcRUB;
    if (L == u"eur" || L == u"euro" || L == u"€") return klcEUR;
    if (L == u"brl" || L == u"r$") return klcBRL;
    return klcDefault;
}

UnicodeString SpellNumber_En(int64_t Value, bool USStyle) {
    // Zero has no non-empty group, so the loop below would leave the text empty.
    if (Value == 0) return u"zero";
    TGroups Groups = SplitGroups(Magnitude(Value));
    UnicodeString Result;
    for (int I = 0; I < MaxGroups; ++I) {
        if (Groups[I] == 0) continue;
        UnicodeString Words = SpellHundreds_En(Groups[I], USStyle);
        if (I > 0) Words += UnicodeString(u" ") + SpellNumber_Large_En[I];
        // Each higher group goes in front of what is already spelt: for 1234 the 234 comes first,
        // then "one thousand" is put before it. Groups of zero are skipped, so 1000005 is "one
        // million five".
        Result = Join(Words, QNSpellNumber_UseComma ? u", " : u" ", Result);
    }
    if (Value < 0) Result = u"minus " + Result;
    return Trim(Result);
}

UnicodeString SpellNumber_Ru(int64_t Value, TKLGrammaticalGender Gender) {
    if (Value == 0) return u"ноль";
    TGroups Groups = SplitGroups(Magnitude(Value));
    UnicodeString Result;
    for (int I = 0; I < MaxGroups; ++I) {
        int N = Groups[I];
        if (N == 0) continue;
        // The caller's gender concerns only the last three digits. The word for a thousand is
        // feminine in Russian and the larger ones are masculine, so 2002 in the masculine has a
        // feminine two before the thousands and a masculine one at the end.
        TKLGrammaticalGender GroupGender = I == 0 ? Gender : I == 1 ? klggFemale : klggMale;
        UnicodeString Words = SpellHundreds_Ru(N, GroupGender);
        if (I > 0)
            Words += u" " + RussianWord(SpellNumber_Large_Root_Ru[I - 1], N, SpellNumber_Large_1_Ru[I - 1],
                                        SpellNumber_Large_234_Ru[I - 1], SpellNumber_Large_Ru[I - 1]);
        Result = Join(Words, u" ", Result);
    }
    if (Value < 0) Result = u"минус " + Result;
    return Trim(Result);
}

UnicodeString SpellNumber_Pt(int64_t Value, TKLGrammaticalGender Gender, bool Brazilian) {
    if (Value == 0) return u"zero";
    TGroups Groups = SplitGroups(Magnitude(Value));
    UnicodeString Result = Groups[0] ? SpellHundreds_Pt(Groups[0], Gender, Brazilian) : u"";
    for (int I = 1; I < MaxGroups; ++I) {
        int N = Groups[I];
        if (N == 0) continue;
        UnicodeString Words;
        // 1000 is plain "mil", without a word for one, and "mil" has no plural. From the millions
        // up the one is spelt and the ending tells singular from plural: "um milhão", "dois
        // milhões".
        if (I == 1)
            Words = N == 1 ? UnicodeString(u"mil") : SpellHundreds_Pt(N, Gender, Brazilian) + u" mil";
        else
            Words = SpellHundreds_Pt(N, Gender, Brazilian) + u" " + SpellNumber_Large_Root_Pt[I - 2] +
                    (N == 1 ? u"hão" : u"hões");
        int Below = Groups[I - 1];
        // After "mil" the "e" comes before a rest under 100 or of full hundreds: "mil e
        // cinquenta", "mil e duzentos", but 1234 has none. Above that only a group under 100 takes
        // it. A zero group selects it too, and Join drops it when nothing lower was spelt.
        bool WithE = I == 1 ? (Below < 100 || Below % 100 == 0) : Below < 100;
        Result = Join(Words, WithE ? u" e " : u" ", Result);
    }
    if (Value < 0) Result = u"menos " + Result;
    return Trim(Result);
}

UnicodeString SpellNumber(int64_t Value, const UnicodeString& Language, const UnicodeString& Options) {
    switch (TNumLanguage L = LanguageFromName(Language)) {
        case lRussian:
            return SpellNumber_Ru(Value, GenderFromOptions(Options));
        case lPortuguesePt:
        case lPortugueseBr:
            return SpellNumber_Pt(Value, GenderFromOptions(Options), L == lPortugueseBr);
        case lEnglish:
            break;
    }
    // The options mean different things by language: $ selects US style in English, while f and n
    // set the gender in the other two.
    return SpellNumber_En(Value, Options.find(u'$') != UnicodeString::npos);
}

UnicodeString SpellCurrency(long double Value, const UnicodeString& Language, const UnicodeString& Currency,
                            const UnicodeString& Options) {
    TKLSpellCurrencyOptions Opts;
    // # writes the cents as digits and 0 leaves them out when they are zero; both can be given
    // together.
    if (Options.find(u'#') != UnicodeString::npos) Opts.insert(klscoCentsAsNumbers);
    if (Options.find(u'0') != UnicodeString::npos) Opts.insert(klscoNoZeroCents);
    TKLCurrency Cur = CurrencyFromName(Currency);
    switch (TNumLanguage L = LanguageFromName(Language)) {
        case lRussian:
            return SpellCurrency_Ru(Value, Opts, Cur);
        case lPortuguesePt:
        case lPortugueseBr:
            return SpellCurrency_Pt(Value, Opts, Cur, L == lPortugueseBr);
        case lEnglish:
            break;
    }
    // The three-argument overloads take the unsplit amount and do the rounding to cents
    // themselves.
    return SpellCurrency_En(Value, Opts, Cur);
}

UnicodeString SpellCurrency_En(int64_t Whole, int64_t Cents, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency) {
    if (!ValidCents(Cents)) return u"?";
    // The default has to be replaced before Currency is used as an index into the name tables.
    if (Currency == klcDefault) Currency = klcUSD;
    UnicodeString Unit = Currency_1_En[Currency], Small = Currency_Small_1_En[Currency];
    bool AsNumbers = Options.contains(klscoCentsAsNumbers), NoZeroCents = Options.contains(klscoNoZeroCents);
    UnicodeString Result;
    if (Whole == 0 && Cents == 0) {
        Result = u"zero " + Unit + u"s";
        if (!NoZeroCents) Result += AsNumbers ? u" and 00/100" : u" and zero " + Small + u"s";
        return Result;
    }
    if (Whole != 0)
        Result = SpellNumber_En(Whole, true) + u" " + Unit + (Whole == 1 || Whole == -1 ? u"" : u"s");
    else
        Result = u"only ";
    if (Cents != 0 || !NoZeroCents) {
        UnicodeString CentsText =
            AsNumbers ? TwoDigits(Cents) + u"/100"
                      : SpellNumber_En(Cents, true) + u" " + Small + (Cents == 1 ? u"" : u"s");
        Result += (Whole != 0 ? u" and " : u"") + CentsText;
    }
    return Trim(Result);
}

UnicodeString SpellCurrency_Ru(int64_t Whole, int64_t Cents, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency) {
    if (!ValidCents(Cents)) return u"?";
    if (Currency == klcDefault) Currency = klcRUB;
    auto UnitName = [Currency](uint64_t N) {
        return RussianWord(Currency_Root_Ru[Currency], N, Currency_1_Ru[Currency], Currency_234_Ru[Currency],
                           Currency_Ru[Currency]);
    };
    auto SmallName = [Currency](uint64_t N) {
        return RussianWord(Currency_Small_Root_Ru[Currency], N, Currency_Small_1_Ru[Currency],
                           Currency_Small_234_Ru[Currency], Currency_Small_Ru[Currency]);
    };
    TKLGrammaticalGender SmallGender = Currency == klcRUB ? klggFemale : klggMale;  // the kopek
    bool AsNumbers = Options.contains(klscoCentsAsNumbers), NoZeroCents = Options.contains(klscoNoZeroCents);
    UnicodeString Result;
    if (Whole == 0 && Cents == 0) {
        Result = u"ноль " + UnitName(0);
        if (!NoZeroCents) Result += u" 00 " + SmallName(0);
        return Result;
    }
    // Zero units are spelt here too, unlike in English and Portuguese, which turn to the cents
    // alone. The unit's form is chosen by the magnitude, so -1 takes the same form as 1.
    Result = SpellNumber_Ru(Whole, klggMale) + u" " + UnitName(Magnitude(Whole));
    if (Cents != 0 || !NoZeroCents) {
        UnicodeString CentsText =
            Cents == 0 || AsNumbers ? TwoDigits(Cents) : SpellNumber_Ru(Cents, SmallGender);
        Result += u" " + CentsText + u" " + SmallName(uint64_t(Cents));
    }
    return Trim(Result);
}

UnicodeString SpellCurrency_Pt(int64_t Whole, int64_t Cents, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency, bool Brazilian) {
    if (!ValidCents(Cents)) return u"?";
    if (Currency == klcDefault) Currency = Brazilian ? klcBRL : klcEUR;
    bool AsNumbers = Options.contains(klscoCentsAsNumbers), NoZeroCents = Options.contains(klscoNoZeroCents);
    UnicodeString Result;
    if (Whole == 0 && Cents == 0) {
        Result = u"zero " + UnicodeString(Currency_Pt[Currency]);
        if (!NoZeroCents)
            Result += (AsNumbers ? u" e 0 " : u" e zero ") + UnicodeString(Currency_Small_Pt[Currency]);
        return Result;
    }
    // Unlike the other two languages, digits here are not padded: five cents are 5, not 05.
    UnicodeString CentsText = AsNumbers ? KLIntToStrW(Cents) : SpellNumber_Pt(Cents, klggMale, Brazilian);
    UnicodeString SmallWord = Cents == 1 ? Currency_Small_1_Pt[Currency] : Currency_Small_Pt[Currency];
    if (Whole == 0) {
        // Without whole units the currency follows the cents in the singular, as in "cinquenta
        // centavos de real".
        Result = CentsText + u" " + SmallWord + u" de " + Currency_1_Pt[Currency];
    } else {
        Result = SpellNumber_Pt(Whole, klggMale, Brazilian) + u" " +
                 (Whole == 1 ? Currency_1_Pt[Currency] : Currency_Pt[Currency]);
        if (Cents != 0 || !NoZeroCents) Result += u" e " + CentsText + u" " + SmallWord;
    }
    return Trim(Result);
}

UnicodeString SpellCurrency_En(long double Value, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency) {
    int64_t Whole, Cents;
    // Whole and Cents are set only when SplitAmount succeeds, and only then are they read. NaN,
    // infinities and amounts beyond the 64-bit range give the question mark.
    return SplitAmount(Value, Whole, Cents) ? SpellCurrency_En(Whole, Cents, Options, Currency) : u"?";
}

UnicodeString SpellCurrency_Ru(long double Value, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency) {
    int64_t Whole, Cents;
    return SplitAmount(Value, Whole, Cents) ? SpellCurrency_Ru(Whole, Cents, Options, Currency) : u"?";
}

UnicodeString SpellCurrency_Pt(long double Value, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency, bool Brazilian) {
    int64_t Whole, Cents;
    // Brazilian is handed on because it decides both the default currency and the spelling of the
    // teens.
    return SplitAmount(Value, Whole, Cents) ? SpellCurrency_Pt(Whole, Cents, Options, Currency, Brazilian)
                                            : u"?";
}
