// Qnalutf8_ptbr.h — the Portuguese (Brazilian) language module: number words.
//
// Constant word tables read by the number speller (KLReportSpellNumber), for Brazil and Portugal alike.
// Currency tables are indexed by TKLCurrency (default, USD, EUR, RUB, BRL).
#pragma once

extern const char16_t* const SpellNumber_Digits_Pt[9];         // 1..9
extern const char16_t* const SpellNumber_Digits_Fem_Pt[2];     // 1, 2 in the female gender
extern const char16_t* const SpellNumber_Teens_PtBr[10];       // 10..19, Brazilian spelling
extern const char16_t* const SpellNumber_Tens_Pt[8];           // 20, 30 .. 90
extern const char16_t* const SpellNumber_Hundreds_Root_Pt[8];  // 200 .. 900, before "as"/"os"
extern const char16_t* const SpellNumber_Large_Root_Pt[5];  // 10^3, then 10^6 .. 10^18 before "hão"/"hões"
extern const char16_t* const Currency_1_Pt[5];              // singular
extern const char16_t* const Currency_Pt[5];                // plural
extern const char16_t* const Currency_Small_1_Pt[5];
extern const char16_t* const Currency_Small_Pt[5];
