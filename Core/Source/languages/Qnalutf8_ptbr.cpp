/*
 * Supplies Portuguese number and currency words as constant arrays; some entries are complete
 * words, others are roots that need an ending before they can be shown.
 */
#include "Qnalutf8_ptbr.h"

const char16_t* const SpellNumber_Digits_Pt[9] = {u"um",   u"dois", u"três", u"quatro", u"cinco",
                                                  u"seis", u"sete", u"oito", u"nove"};
const char16_t* const SpellNumber_Digits_Fem_Pt[2] = {u"uma", u"duas"};
const char16_t* const SpellNumber_Teens_PtBr[10] = {u"dez",     u"onze",    u"doze",      u"treze",
                                                    u"catorze", u"quinze",  u"dezesseis", u"dezessete",
                                                    u"dezoito", u"dezenove"};
const char16_t* const SpellNumber_Tens_Pt[8] = {u"vinte",    u"trinta",  u"quarenta", u"cinquenta",
                                                u"sessenta", u"setenta", u"oitenta",  u"noventa"};
// The index is the hundreds digit minus 2: 300 is entry 1, "trezent", completed to "trezentos" or
// "trezentas".
const char16_t* const SpellNumber_Hundreds_Root_Pt[8] = {
    u"duzent", u"trezent", u"quatrocent", u"quinhent", u"seiscent", u"setecent", u"oitocent", u"novecent"};
// "mil" serves twice: alone it is 10^3, and with "hão" it is 10^6, "milhão". So 10^9 is entry 1,
// "bil", not entry 2.
const char16_t* const SpellNumber_Large_Root_Pt[5] = {u"mil", u"bil", u"tril", u"quatril", u"quintil"};
const char16_t* const Currency_1_Pt[5] = {u"", u"dólar", u"euro", u"rublo", u"real"};
const char16_t* const Currency_Pt[5] = {u"", u"dólares", u"euros", u"rublos", u"reais"};
const char16_t* const Currency_Small_1_Pt[5] = {u"", u"cent", u"cêntimo", u"copeque", u"centavo"};
const char16_t* const Currency_Small_Pt[5] = {u"", u"cents", u"cêntimos", u"copeques", u"centavos"};
