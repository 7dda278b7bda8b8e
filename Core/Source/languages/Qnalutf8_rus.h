// Qnalutf8_rus.h — the Russian language module: number words.
//
// Constant word tables read by the number speller (KLReportSpellNumber). A Russian word is a root
// followed by the ending that the plural rule picks: after 1, after 2-4, or otherwise. Currency
// tables are indexed by TKLCurrency (default, USD, EUR, RUB, BRL).
#pragma once

extern const char16_t* const SpellNumber_Digits_Ru[9];      // 1..9, male
extern const char16_t* const SpellNumber_Digits_Fem_Ru[2];  // 1, 2 female
extern const char16_t* const SpellNumber_Digits_Neu_Ru[1];  // 1 neuter
extern const char16_t* const SpellNumber_Teens_Ru[10];      // 10..19
extern const char16_t* const SpellNumber_Tens_Ru[8];        // 20, 30 .. 90
extern const char16_t* const SpellNumber_Hundreds_Ru[9];    // 100 .. 900
extern const char16_t* const SpellNumber_Large_Root_Ru[6];  // 10^3 .. 10^18
extern const char16_t* const SpellNumber_Large_1_Ru[6];
extern const char16_t* const SpellNumber_Large_234_Ru[6];
extern const char16_t* const SpellNumber_Large_Ru[6];
extern const char16_t* const Currency_Root_Ru[5];
extern const char16_t* const Currency_1_Ru[5];
extern const char16_t* const Currency_234_Ru[5];
extern const char16_t* const Currency_Ru[5];
extern const char16_t* const Currency_Small_Root_Ru[5];
extern const char16_t* const Currency_Small_1_Ru[5];
extern const char16_t* const Currency_Small_234_Ru[5];
extern const char16_t* const Currency_Small_Ru[5];
