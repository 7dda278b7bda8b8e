// KLAStrings.h — the actions library's own texts, fetched by number in a panel's language, and the
// small text helpers that go with them.
//
// The own texts are the captions the actions library supplies to every dialog (OK, Cancel, the title
// of error boxes, the labels of its picture and table dialogs). Every language has them; all of them
// are in English so far. An unknown number gives the empty text.
#pragma once
#include <initializer_list>

#include "kalamos/KLStyle.h"
#include "rtl/Variant.h"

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

// The name of Units as a caption shows it: "cm", "in", "mm", "pc", "px", "pt"; Full gives the whole
// word ("centimeters").
UnicodeString KLA_GetUnitsName(TKLUnits Units, bool Full, const TKLAControlPanel* Panel);
UnicodeString KLA_GetUnitsNameAsIs(TKLUnits Units, bool Full, const TKLAControlPanel* Panel);
// The units for small gaps (paddings, spacings) beside the panel's display units: millimetres for
// centimetres, points for inches and picas, else the display units themselves.
TKLUnits KLA_GetFineUnits(const TKLAControlPanel* Panel);

// Document text as a control's text, and a text of the code page CodePage (0: the system's) as
// document text. Texts are UTF-16 throughout, so both come back unchanged.
UnicodeString KLA_FromUnicodeString(const UnicodeString& Text, const TKLAControlPanel* Panel = nullptr);
UnicodeString KLA_FromStringEx(const UnicodeString& Text, int CodePage);

// Formats a text with placeholders by the safe formatter (rtl/KLFormat.h): a text from a language
// table is never a printf format.
UnicodeString KLAFormat(const UnicodeString& Format, std::initializer_list<Variant> Args);
