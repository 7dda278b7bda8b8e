// KLReportSpellNumber.h — integers and money amounts written out in words.
//
// English, Russian and Portuguese (Brazil or Portugal), for cheques, invoices and contracts. The word
// tables live in the language modules Qnalutf8_engus, Qnalutf8_rus and Qnalutf8_ptbr. Nothing here
// raises: an amount that cannot be spelled gives "?".
#pragma once
#include <cstdint>
#include <set>

#include "rtl/KLUnicode.h"
#include "KLReportTypes.h"

enum TNumLanguage { lEnglish, lRussian, lPortuguesePt, lPortugueseBr };

enum TKLSpellCurrencyOption { klscoCentsAsNumbers, klscoNoZeroCents };
using TKLSpellCurrencyOptions = std::set<TKLSpellCurrencyOption>;

// Separates the English groups by ", " instead of a blank. False by default.
extern bool QNSpellNumber_UseComma;

// Argument words, compared lower-cased. Language: "ru" or "ru-..." Russian, "pt" and "pt-br" Brazil,
// "pt-pt" Portugal, anything else English. Options: "f" female, else "n" neuter, else male.
// Currency: "usd"/"$", "eur"/"euro"/"€", "sur"/"rur"/"rub"/"₽", "brl"/"r$", anything else default.
TNumLanguage LanguageFromName(const UnicodeString& Language);
TKLGrammaticalGender GenderFromOptions(const UnicodeString& Options);
TKLCurrency CurrencyFromName(const UnicodeString& Currency);

// Options: the gender letters above, and "$" for the US style of English (hyphens, no "and").
UnicodeString SpellNumber(int64_t Value, const UnicodeString& Language, const UnicodeString& Options);
// Options: "#" writes the cents as digits, "0" leaves out zero cents.
UnicodeString SpellCurrency(long double Value, const UnicodeString& Language, const UnicodeString& Currency,
                            const UnicodeString& Options);

UnicodeString SpellNumber_En(int64_t Value, bool USStyle);
UnicodeString SpellNumber_Ru(int64_t Value, TKLGrammaticalGender Gender);
UnicodeString SpellNumber_Pt(int64_t Value, TKLGrammaticalGender Gender, bool Brazilian);

// Whole units and cents (0 to 100; anything else gives "?"). The Value forms split an amount into its
// whole part and its cents rounded half to even; a rounding to 100 cents carries into the whole part.
UnicodeString SpellCurrency_En(int64_t Whole, int64_t Cents, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency);
UnicodeString SpellCurrency_En(long double Value, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency);
UnicodeString SpellCurrency_Ru(int64_t Whole, int64_t Cents, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency);
UnicodeString SpellCurrency_Ru(long double Value, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency);
UnicodeString SpellCurrency_Pt(int64_t Whole, int64_t Cents, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency, bool Brazilian);
UnicodeString SpellCurrency_Pt(long double Value, const TKLSpellCurrencyOptions& Options,
                               TKLCurrency Currency, bool Brazilian);
