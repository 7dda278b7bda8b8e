// KLALanguages.h — the languages the actions library knows, and the message tables that add-on
// libraries attach to them.
//
// The set of languages is fixed: 34 languages, each known by its exact English name ("English (US)",
// "Chinese (Big5)"); names are compared exactly, case and blanks included. Each language has one slot
// in which an add-on library attaches its message table for that language. The registry does not know
// the layout of an attached table: whoever attaches a table reads it back. Attaching stores the
// pointer only (the table must outlive every reader) and a table is never detached; attaching to a
// slot again replaces the pointer. Slots may be read from any thread.
#pragma once
#include <string_view>

#include "rtl/KLUnicode.h"

class TKLAControlPanel;

// The language every control panel starts in, and the one whose table stands in for a language that
// has none.
inline constexpr std::u16string_view KLADefaultLanguage = u"English (US)";

// The languages in the registry's order.
int KLA_GetLanguageCount();
// The name of language Index; empty out of range.
std::u16string_view KLA_GetLanguageName(int Index);
// The index of the language of exactly this name; -1 when there is none.
int KLA_FindLanguage(std::u16string_view Name);

// Attaches Table to the language of exactly this name. False, attaching nothing, when there is no
// such language.
bool KLA_SetLanguageQNMessages(std::u16string_view Name, const void* Table);
// The table attached to the language of exactly this name; nil when the language is unknown or has
// no table.
const void* KLA_GetLanguageQNMessagesOf(std::u16string_view Name);
// The table for a panel (nil: the main panel): the one attached to its current language, else the one
// attached to the default language, else nil.
const void* KLA_GetLanguageQNMessages(const TKLAControlPanel* Panel);
