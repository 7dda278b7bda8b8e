/*
 * Supplies Russian number and currency words, with the words that change by count split into a
 * root array and three ending arrays. One index must select the same word in all four arrays of a
 * group, so adding or moving an entry means changing the four together.
 */
#include "Qnalutf8_rus.h"

const char16_t* const SpellNumber_Digits_Ru[9] = {u"один",  u"два",  u"три",    u"четыре", u"пять",
                                                  u"шесть", u"семь", u"восемь", u"девять"};
const char16_t* const SpellNumber_Digits_Fem_Ru[2] = {u"одна", u"две"};
const char16_t* const SpellNumber_Digits_Neu_Ru[1] = {u"одно"};
const char16_t* const SpellNumber_Teens_Ru[10] = {
    u"десять",     u"одиннадцать", u"двенадцать", u"тринадцать",   u"четырнадцать",
    u"пятнадцать", u"шестнадцать", u"семнадцать", u"восемнадцать", u"девятнадцать"};
const char16_t* const SpellNumber_Tens_Ru[8] = {u"двадцать",   u"тридцать",  u"сорок",       u"пятьдесят",
                                                u"шестьдесят", u"семьдесят", u"восемьдесят", u"девяносто"};
const char16_t* const SpellNumber_Hundreds_Ru[9] = {u"сто",       u"двести",    u"триста",
                                                    u"четыреста", u"пятьсот",   u"шестьсот",
                                                    u"семьсот",   u"восемьсот", u"девятьсот"};
const char16_t* const SpellNumber_Large_Root_Ru[6] = {u"тысяч",    u"миллион",     u"миллиард",
                                                      u"триллион", u"квадриллион", u"квинтиллион"};
// Entry 0 has its own endings because "тысяча" is feminine: 1 gives "тысяч" + "а" and 2 gives
// "тысяч" + "и", while 2 million gives "миллион" + "а".
const char16_t* const SpellNumber_Large_1_Ru[6] = {u"а", u"", u"", u"", u"", u""};
const char16_t* const SpellNumber_Large_234_Ru[6] = {u"и", u"а", u"а", u"а", u"а", u"а"};
const char16_t* const SpellNumber_Large_Ru[6] = {u"", u"ов", u"ов", u"ов", u"ов", u"ов"};
// The root stops where the forms part: for entry 3, "рубл" takes "ь" after 1, "я" after 2 and "ей"
// after 5.
const char16_t* const Currency_Root_Ru[5] = {u"", u"доллар", u"евро", u"рубл", u"реал"};
const char16_t* const Currency_1_Ru[5] = {u"", u"", u"", u"ь", u""};
const char16_t* const Currency_234_Ru[5] = {u"", u"а", u"", u"я", u"а"};
const char16_t* const Currency_Ru[5] = {u"", u"ов", u"", u"ей", u"ов"};
// Likewise "копе" becomes "копейка", "копейки" or "копеек".
const char16_t* const Currency_Small_Root_Ru[5] = {u"", u"цент", u"евроцент", u"копе", u"сентаво"};
const char16_t* const Currency_Small_1_Ru[5] = {u"", u"", u"", u"йка", u""};
const char16_t* const Currency_Small_234_Ru[5] = {u"", u"а", u"а", u"йки", u""};
const char16_t* const Currency_Small_Ru[5] = {u"", u"ов", u"ов", u"ек", u""};
