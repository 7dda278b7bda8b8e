// Number and money words in English, Russian and Portuguese.
#include <gtest/gtest.h>
#include <unicode/rbnf.h>

#include <climits>
#include <functional>
#include <limits>
#include <memory>

#include "KLReportSpellNumber.h"

namespace {

std::string U8(const UnicodeString& S) {
    return UnicodeToUTF8(S);
}

// The strings are UTF-8. An empty Language means English; in Options "$" selects the US style of
// English, and "f" (or "F") and "n" select a gender.
struct TNumberCase {
    int64_t Value;
    const char* Language;
    const char* Options;
    const char* Expected;
};

// In Russian the scales carry their own gender whatever the option says: 1000 is "одна тысяча" in
// the default male form, and 1000000 with "f" stays "один миллион". Teens override the last digit,
// so 21000 takes "тысяча" but 111000 takes "тысяч".
TEST(SpellNumber, WordsByLanguage) {
    // INT64_MIN has a magnitude, 9223372036854775808, that int64_t cannot hold, so its words
    // cannot be built by simply negating the value. In Portuguese " e " comes before a last group
    // that is a round hundred or below 100 (1100, 1500, 2001) but not before the 230 of 1230;
    // "duzentos mil" in 1200000 goes without it too.
    const TNumberCase Cases[] = {
        // English: units, teens, tens, hundreds with and without the US style, scales, signs.
        {0, "", "", "zero"},
        {7, "en", "", "seven"},
        {15, "", "", "fifteen"},
        {40, "", "", "forty"},
        {42, "", "", "forty two"},
        {42, "", "$", "forty-two"},
        {100, "", "", "one hundred"},
        {342, "", "", "three hundred and forty two"},
        {342, "", "$", "three hundred forty-two"},
        {1000, "", "", "one thousand"},
        {1000001, "", "", "one million one"},
        {1234567, "", "$", "one million two hundred thirty-four thousand five hundred sixty-seven"},
        {-5, "", "", "minus five"},
        {INT64_MIN, "", "$",
         "minus nine quintillion two hundred twenty-three quadrillion three hundred seventy-two trillion "
         "thirty-six billion eight hundred fifty-four million seven hundred seventy-five thousand eight "
         "hundred eight"},
        {12, "de", "", "twelve"},  // unknown languages fall back to English
        // Russian: genders of 1 and 2, plural endings of the scales, female thousands.
        {0, "ru", "", "ноль"},
        {1, "ru", "", "один"},
        {1, "ru", "f", "одна"},
        {1, "ru", "n", "одно"},
        {2, "ru", "F", "две"},
        {2, "ru", "n", "два"},
        {11, "ru", "", "одиннадцать"},
        {21, "ru", "f", "двадцать одна"},
        {345, "ru", "", "триста сорок пять"},
        {1000, "ru", "", "одна тысяча"},
        {2001, "ru", "", "две тысячи один"},
        {5000, "ru", "", "пять тысяч"},
        {12000, "ru", "", "двенадцать тысяч"},
        {21000, "ru", "", "двадцать одна тысяча"},
        {111000, "ru", "", "сто одиннадцать тысяч"},
        {1000000, "ru", "f", "один миллион"},
        {22000000, "ru", "", "двадцать два миллиона"},
        {5000000, "ru", "", "пять миллионов"},
        {2000000000, "ru", "", "два миллиарда"},
        {-3, "RU-RU", "", "минус три"},
        // Portuguese: "cem", "cento", gendered hundreds, "mil", the " e " joins, Portugal's teens.
        {0, "pt", "", "zero"},
        {2, "pt", "f", "duas"},
        {16, "pt", "", "dezesseis"},
        {16, "pt-pt", "", "dezasseis"},
        {17, "pt-PT", "", "dezassete"},
        {18, "pt-pt", "", "dezoito"},
        {19, "pt-pt", "", "dezanove"},
        {21, "pt-br", "", "vinte e um"},
        {100, "pt", "", "cem"},
        {101, "pt", "", "cento e um"},
        {123, "pt", "", "cento e vinte e três"},
        {200, "pt", "f", "duzentas"},
        {300, "pt", "", "trezentos"},
        {1000, "pt", "", "mil"},
        {1100, "pt", "", "mil e cem"},
        {1500, "pt", "", "mil e quinhentos"},
        {1230, "pt", "", "mil duzentos e trinta"},
        {2001, "pt", "", "dois mil e um"},
        {1000000, "pt", "", "um milhão"},
        {2000000, "pt", "", "dois milhões"},
        {1000005, "pt", "", "um milhão e cinco"},
        {1005000, "pt", "", "um milhão e cinco mil"},
        {1200000, "pt", "", "um milhão duzentos mil"},
        {3000000000, "pt", "", "três bilhões"},
        {-7, "pt", "", "menos sete"},
    };
    for (const TNumberCase& C : Cases)
        EXPECT_EQ(U8(SpellNumber(C.Value, UTF8ToUnicode(C.Language), UTF8ToUnicode(C.Options))), C.Expected)
            << C.Value << " " << C.Language << " " << C.Options;
}

TEST(SpellNumber, CommaSeparatesEnglishGroups) {
    // The flag is global and would add commas to the English words of other tests, so it is reset
    // right after the call. The second call then shows that its effect ends with the reset.
    QNSpellNumber_UseComma = true;
    UnicodeString Words = SpellNumber(1234567, u"en", u"");
    QNSpellNumber_UseComma = false;
    EXPECT_EQ(U8(Words), "one million, two hundred and thirty four thousand, five hundred and sixty seven");
    EXPECT_EQ(U8(SpellNumber(1234567, u"en", u"")),
              "one million two hundred and thirty four thousand five hundred and sixty seven");
}

// An empty Currency takes the default of the language: dollar in English, rouble in Russian, real
// in Portuguese and euro for pt-pt. In Options "0" leaves out the small units and "#" writes them
// as digits.
struct TCurrencyCase {
    long double Value;
    const char* Language;
    const char* Currency;
    const char* Options;
    const char* Expected;
};

// Units and small units choose their Russian endings separately: 21.02 gives "рубль" for 21 and
// "копейки" for 2, whereas 111 ends in a teen and takes "рублей". Zero cents are written as
// digits, "00 копеек", even without "#".
TEST(SpellCurrency, LayoutsByLanguage) {
    // Cents must be rounded, not cut off: the literals are doubles, and 2.07 is stored slightly
    // below its decimal value, so cutting would give 06. Rounding comes before "0" drops the
    // cents, so 0.999 gives "one dollar". With "#", English and Russian pad to two digits (07/100,
    // 05 копеек) while Portuguese does not (7 centavos). With neither language nor currency given,
    // 123.45 comes out in the US style, without "and" after the hundred.
    const TCurrencyCase Cases[] = {
        // English: plural by "s", "only" without whole units, cents as digits, zero amounts.
        {1.01, "", "usd", "", "one dollar and one cent"},
        {0.5, "", "usd", "", "only fifty cents"},
        {0, "", "usd", "", "zero dollars and zero cents"},
        {0, "", "usd", "0", "zero dollars"},
        {0, "", "$", "#", "zero dollars and 00/100"},
        {12.3, "", "usd", "#", "twelve dollars and 30/100"},
        {123.45, "", "", "", "one hundred twenty-three dollars and forty-five cents"},
        {2.07, "", "€", "#", "two euros and 07/100"},
        {5, "", "rub", "0", "five rubles"},
        {-1, "", "usd", "0", "minus one dollar"},
        {0.999, "", "usd", "0", "one dollar"},  // the rounded cents carry into the whole part
        {1.9999, "", "usd", "", "two dollars and zero cents"},
        // Russian: plural rules on units and small units, the female kopek, digits for zero cents.
        {21.02, "ru", "rub", "", "двадцать один рубль две копейки"},
        {111, "ru", "rub", "", "сто одиннадцать рублей 00 копеек"},
        {121.05, "ru", "", "#", "сто двадцать один рубль 05 копеек"},
        {3.03, "ru", "₽", "", "три рубля три копейки"},
        {2.5, "ru", "usd", "", "два доллара пятьдесят центов"},
        {1, "ru", "eur", "", "один евро 00 евроцентов"},
        {0.01, "ru", "", "", "ноль рублей одна копейка"},
        {0, "ru", "", "", "ноль рублей 00 копеек"},
        {0, "ru", "", "0", "ноль рублей"},
        {5, "ru", "", "0", "пять рублей"},
        // Portuguese: singular for exactly 1, "de" after cents alone, real in Brazil, euro in Portugal.
        {2.5, "pt", "", "", "dois reais e cinquenta centavos"},
        {1, "pt", "brl", "", "um real e zero centavos"},
        {0.5, "pt", "", "", "cinquenta centavos de real"},
        {0.01, "pt", "r$", "", "um centavo de real"},
        {3.07, "pt", "", "#", "três reais e 7 centavos"},
        {0, "pt", "", "", "zero reais e zero centavos"},
        {0, "pt", "", "#", "zero reais e 0 centavos"},
        {0, "pt", "", "0", "zero reais"},
        {2, "pt-pt", "", "", "dois euros e zero cêntimos"},
        {2, "pt", "usd", "0", "dois dólares"},
    };
    for (const TCurrencyCase& C : Cases)
        EXPECT_EQ(U8(SpellCurrency(C.Value, UTF8ToUnicode(C.Language), UTF8ToUnicode(C.Currency),
                                   UTF8ToUnicode(C.Options))),
                  C.Expected)
            << double(C.Value) << " " << C.Language << " " << C.Currency << " " << C.Options;
}

TEST(SpellCurrency, CentsOutOfRangeAndHugeAmountsGiveQuestionMark) {
    const TKLSpellCurrencyOptions None;
    // Cents may run from 0 to 100 inclusive, so -1 and 101 are the nearest values refused.
    for (int64_t Cents : {int64_t(-1), int64_t(101)}) {
        EXPECT_EQ(SpellCurrency_En(int64_t(5), Cents, None, klcUSD), u"?");
        EXPECT_EQ(SpellCurrency_Ru(int64_t(5), Cents, None, klcRUB), u"?");
        EXPECT_EQ(SpellCurrency_Pt(int64_t(5), Cents, None, klcBRL, true), u"?");
    }
    // 100 is accepted but not carried: the whole part stays 0, which gives the "only" wording. The
    // carry seen with 0.999 above belongs to SpellCurrency.
    EXPECT_EQ(U8(SpellCurrency_En(int64_t(0), 100, None, klcUSD)), "only one hundred cents");
    // 1e30 is far above the int64_t maximum of about 9.2e18, and NaN compares false with any
    // bound; converting either to an integer is undefined, so both have to be caught first.
    EXPECT_EQ(SpellCurrency(1e30L, u"en", u"usd", u""), u"?");
    EXPECT_EQ(SpellCurrency(std::numeric_limits<long double>::quiet_NaN(), u"ru", u"", u""), u"?");
}

// ICU's spell-out rules agree with the US style of English and with the male Russian words.
TEST(SpellNumber, AgreesWithIcuSpellOut) {
    struct TLocaleCase {
        const char* Locale;
        std::function<UnicodeString(int64_t)> Spell;
    };
    const TLocaleCase Locales[] = {
        {"en", [](int64_t V) { return SpellNumber_En(V, true); }},
        {"ru", [](int64_t V) { return SpellNumber_Ru(V, klggMale); }},
    };
    // The samples lie where the wording changes: teens, tens with and without units, the step from
    // 999 to 1001, and thousands counted by 1, 2, 5, 11 and 21, which differ in Russian.
    const int64_t Samples[] = {0,
                               1,
                               9,
                               13,
                               20,
                               21,
                               99,
                               100,
                               101,
                               110,
                               999,
                               1000,
                               1001,
                               2001,
                               5000,
                               11000,
                               21000,
                               111111,
                               1000000,
                               2000000,
                               123456789,
                               1000000000,
                               987654321012LL,
                               -42};
    for (const TLocaleCase& L : Locales) {
        // ICU reports errors through Status, which must hold a success code on entry. Format may
        // be used only once the check has passed.
        UErrorCode Status = U_ZERO_ERROR;
        icu::RuleBasedNumberFormat Format(icu::URBNF_SPELLOUT, icu::Locale(L.Locale), Status);
        ASSERT_TRUE(U_SUCCESS(Status));
        for (int64_t V : Samples) {
            icu::UnicodeString Icu;
            Format.format(int64_t(V), Icu);
            // The buffer need not be null-terminated, so the length is passed along with the
            // pointer.
            UnicodeString Expected(reinterpret_cast<const char16_t*>(Icu.getBuffer()), Icu.length());
            EXPECT_EQ(U8(L.Spell(V)), U8(Expected)) << L.Locale << " " << V;
        }
    }
}

}  // namespace
