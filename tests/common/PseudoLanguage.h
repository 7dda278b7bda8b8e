// A pseudo-language for checking that a dialog or action fetches each text by the right id: while a
// TKLPseudoLanguage lives, the panel's language shows "#N" for message id N (the empty entry stays
// empty), so a test compares a caption with PseudoText(qnm_...) instead of with English words.
//
// The table is attached to one of the registered languages for the scope's lifetime and that
// language's own table and the panel's language are put back on exit. Tests that use it run on the
// main thread, one scope at a time.
#pragma once
#include <array>
#include <string>

#include "kalamosactions/KLAControlPanel.h"
#include "kalamosactions/KLALanguages.h"
#include "KLReportLocalize.h"

inline UnicodeString PseudoText(TQNMessageID Id) {
    if (Id == 0) return UnicodeString();
    UnicodeString Text = u"#";
    for (char C : std::to_string(static_cast<unsigned>(Id))) Text += static_cast<char16_t>(C);
    return Text;
}

class TKLPseudoLanguage {
public:
    // The language borrowed for the pseudo table: one whose real texts no pseudo-language test reads.
    static constexpr std::u16string_view Language = u"Armenian";

    explicit TKLPseudoLanguage(TKLAControlPanel* Panel = nullptr)
        : FPanel(Panel ? *Panel : MainKLAControlPanel()),
          FOldLanguage(FPanel.Language()),
          FOldTable(KLA_GetLanguageQNMessagesOf(Language)) {
        for (std::size_t Id = 0; Id < FTexts.size(); ++Id) {
            FTexts[Id] = PseudoText(static_cast<TQNMessageID>(Id));
            FTable[Id] = FTexts[Id].c_str();
        }
        KLA_SetLanguageQNMessages(Language, &FTable);
        FPanel.SetLanguage(UnicodeString(Language));
    }
    ~TKLPseudoLanguage() {
        FPanel.SetLanguage(FOldLanguage);
        KLA_SetLanguageQNMessages(Language, FOldTable);
    }
    TKLPseudoLanguage(const TKLPseudoLanguage&) = delete;
    TKLPseudoLanguage& operator=(const TKLPseudoLanguage&) = delete;

private:
    TKLAControlPanel& FPanel;
    UnicodeString FOldLanguage;
    const void* FOldTable;
    std::array<UnicodeString, QNMessageCount> FTexts;
    TQNAMessages FTable{};
};
