/*
 * Holds the English number and currency words as constant arrays looked up by position. Including
 * the header matters: its extern declarations give these const arrays external linkage, which they
 * would otherwise lack.
 */
#include "Qnalutf8_engus.h"

const char16_t* const SpellNumber_Digits_En[9] = {u"one", u"two",   u"three", u"four", u"five",
                                                  u"six", u"seven", u"eight", u"nine"};
// Indexed by the number minus 10: 13 is entry 3, "thirteen".
const char16_t* const SpellNumber_Teens_En[10] = {u"ten",      u"eleven",  u"twelve",  u"thirteen",
                                                  u"fourteen", u"fifteen", u"sixteen", u"seventeen",
                                                  u"eighteen", u"nineteen"};
const char16_t* const SpellNumber_Tens_En[8] = {u"twenty", u"thirty",  u"forty",  u"fifty",
                                                u"sixty",  u"seventy", u"eighty", u"ninety"};
// From "thousand" on, the index is the power of ten divided by 3: 10^9 is entry 3, "billion".
const char16_t* const SpellNumber_Large_En[7] = {u"hundred",  u"thousand",    u"million",    u"billion",
                                                 u"trillion", u"quadrillion", u"quintillion"};
const char16_t* const Currency_1_En[5] = {u"", u"dollar", u"euro", u"ruble", u"real"};
const char16_t* const Currency_Small_1_En[5] = {u"", u"cent", u"cent", u"kopek", u"centavo"};
