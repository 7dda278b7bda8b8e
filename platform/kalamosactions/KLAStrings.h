// KLAStrings.h — the actions library's own texts, fetched by number in a panel's language, and the
// small text helpers that go with them.
//
// The own texts are the captions the actions library supplies to every dialog (OK, Cancel, the title
// of error boxes, the labels of its picture and table dialogs). Every language has them; all of them
// are in English so far. An unknown number gives the empty text.
#pragma once
#include "rtl/KLUnicode.h"

class TKLAControlPanel;

// Own text Number in the language of Panel (nil: the main panel).
UnicodeString KLA_GetS(int Number, const TKLAControlPanel* Panel);
// The same text, for the captions of controls.
UnicodeString KLA_GetSAsIs(int Number, const TKLAControlPanel* Panel);
// A language's text as document text. Texts are UTF-16 throughout, so it comes back unchanged.
UnicodeString KLA_GetUnicodeString(const UnicodeString& Text, const TKLAControlPanel* Panel);
// The comma written between a caption and its unit name: ",", so that a caption reads "Sizes, cm".
UnicodeString KLA_GetComma(const TKLAControlPanel* Panel);
UnicodeString KLA_GetCommaAsIs(const TKLAControlPanel* Panel);
