// Qnalutf8_engus.h — the English (US) language module: number words.
//
// Constant word tables read by the number speller (KLReportSpellNumber). Currency tables are indexed
// by TKLCurrency (default, USD, EUR, RUB, BRL).
#pragma once

extern const char16_t* const SpellNumber_Digits_En[9];  // 1..9
extern const char16_t* const SpellNumber_Teens_En[10];  // 10..19
extern const char16_t* const SpellNumber_Tens_En[8];    // 20, 30 .. 90
extern const char16_t* const SpellNumber_Large_En[7];   // 10^2, 10^3, 10^6 .. 10^18
extern const char16_t* const Currency_1_En[5];
extern const char16_t* const Currency_Small_1_En[5];
