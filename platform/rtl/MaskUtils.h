// MaskUtils.h — edit masks: laying a stored text out in a mask such as "!(999)000-0000;0;_".
//
// A mask has up to three fields, separated by ";" in its last four characters: the mask itself,
// a save flag ("0": the stored text holds no literals) and the blank character (default "_").
// Mask characters: L l (letter), A a (letter or digit), C c (any), 0 9 # (digit, # also a sign) —
// upper case required, lower case optional; "\" makes the next character literal; "!", ">", "<"
// are directives ("!" lays optional positions out from the right); ":" and "/" are the time and
// date separators; everything else is a literal.
#pragma once
#include "rtl/FormatSettings.h"

constexpr WideChar DefaultBlank = u'_';

// Whether the mask's stored texts hold its literals (true unless the save field is "0").
bool MaskGetMaskSave(const UnicodeString& EditMask);
// The blank character of the mask (DefaultBlank unless the mask gives one after its save field).
WideChar MaskGetMaskBlank(const UnicodeString& EditMask);
// Whether the mask has a position for a character of the text (a mask character); a mask of literals and
// directives alone, such as a date pattern, cannot lay a text out.
bool MaskHasInputPositions(const UnicodeString& EditMask);
// Lays a text without literals out in the mask: literals are put in, missing positions become Blank.
UnicodeString MaskDoFormatText(const UnicodeString& EditMask, const UnicodeString& Value, WideChar Blank,
                               const TFormatSettings& Settings = FormatSettings());
// Puts back the literals a text holding literals lacks at their places, and fills positions past
// its end with Blank.
UnicodeString PadInputLiterals(const UnicodeString& EditMask, const UnicodeString& Value, WideChar Blank,
                               const TFormatSettings& Settings = FormatSettings());
// PadInputLiterals or MaskDoFormatText, by the mask's save flag, with a blank as the blank character.
UnicodeString FormatMaskText(const UnicodeString& EditMask, const UnicodeString& Value,
                             const TFormatSettings& Settings = FormatSettings());
