/*
 * Maps exact language names to positions in a fixed list and keeps one attached table pointer per
 * position. Attaching and reading both go through KLA_FindLanguage, so an unknown name never
 * reaches the slot array. The lookup for a panel adds the fallback to the default language.
 */
#include "KLALanguages.h"

#include <array>
#include <atomic>

#include "KLAControlPanel.h"

namespace {

// The position of a name is also its slot in GAttachedTables and the index callers see, so
// reordering the list changes those indexes.
constexpr std::array<std::u16string_view, 34> KLALanguageNames = {
    u"Portuguese (Brazilian)",
    u"Russian",
    u"English (US)",
    u"Japanese",
    u"Korean",
    u"Danish",
    u"Malay",
    u"Catalan",
    u"Thai",
    u"Armenian",
    u"Hindi",
    u"Bulgarian",
    u"Finnish",
    u"Romanian",
    u"Chinese (Big5)",
    u"Polish",
    u"Hungarian",
    u"Chinese (Simplified)",
    u"Turkish",
    u"Ukrainian",
    u"Spanish",
    u"Lithuanian",
    u"Farsi",
    u"Slovenian",
    u"Slovak",
    u"Dutch (NL)",
    u"Czech",
    u"Portuguese (Portuguese)",
    u"French",
    u"Italian",
    u"German",
    u"Norwegian",
    u"Swedish",
    u"Byelorussian",
};

// One slot per language; nil until a table is attached.
std::array<std::atomic<const void*>, KLALanguageNames.size()> GAttachedTables{};

}  // namespace

int KLA_GetLanguageCount() {
    return static_cast<int>(KLALanguageNames.size());
}

std::u16string_view KLA_GetLanguageName(int Index) {
    if (Index < 0 || Index >= KLA_GetLanguageCount()) return {};
    return KLALanguageNames[Index];
}

int KLA_FindLanguage(std::u16string_view Name) {
    for (int I = 0; I < KLA_GetLanguageCount(); ++I)
        if (KLALanguageNames[I] == Name) return I;
    return -1;
}

bool KLA_SetLanguageQNMessages(std::u16string_view Name, const void* Table) {
    const int Index = KLA_FindLanguage(Name);
    if (Index < 0) return false;
    // The atomic store makes everything written to the table beforehand visible to a thread that
    // loads this pointer.
    GAttachedTables[Index].store(Table);
    return true;
}

const void* KLA_GetLanguageQNMessagesOf(std::u16string_view Name) {
    const int Index = KLA_FindLanguage(Name);
    return Index < 0 ? nullptr : GAttachedTables[Index].load();
}

// A panel set to "Danish" with an empty slot gets the "English (US)" table, or null if that slot
// is empty too.
const void* KLA_GetLanguageQNMessages(const TKLAControlPanel* Panel) {
    if (const void* Table = KLA_GetLanguageQNMessagesOf(KLAPanelOrMain(Panel).Language())) return Table;
    return KLA_GetLanguageQNMessagesOf(KLADefaultLanguage);
}
