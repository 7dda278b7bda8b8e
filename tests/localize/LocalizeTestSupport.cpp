/*
 * Finds language tables by name and loads the English reference texts from a fixture file, one
 * entry for each line that matches the pattern, with escapes undone before the conversion to
 * Unicode. A name with no table gives an empty text instead of a null dereference.
 */
#include "LocalizeTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "kalamosactions/KLALanguages.h"

PQNAMessages LocalizeTestTable(std::u16string_view Name) {
    return static_cast<PQNAMessages>(KLA_GetLanguageQNMessagesOf(Name));
}

UnicodeString LocalizeTestText(std::u16string_view Name, TQNMessageID Id) {
    PQNAMessages Table = LocalizeTestTable(Name);
    return Table ? (*Table)[Id] : u"";
}

namespace {

// \r, \n and \" as the reference writes them.
std::string Unescape(const std::string& Text) {
    std::string Out;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '\\' || I + 1 == Text.size()) {
            Out += Text[I];
            continue;
        }
        const char C = Text[++I];
        Out += C == 'r' ? '\r' : C == 'n' ? '\n' : C;
    }
    return Out;
}

}  // namespace

std::vector<TEnglishReference> LocalizeTestEnglishReference() {
    std::ifstream In(KL_TEST_FIXTURES "/english_texts.txt");
    const std::regex Line(R"re(^\s*(\d+) (qnm_\w+) = "(.*)"$)re");
    std::vector<TEnglishReference> Result;
    std::string Text;
    while (std::getline(In, Text)) {
        std::smatch M;
        if (Text.empty() || Text[0] == '#') continue;
        if (!std::regex_match(Text, M, Line)) {
            ADD_FAILURE() << "unreadable reference line: " << Text;
            continue;
        }
        Result.push_back({std::stoi(M[1]), M[2], UTF8ToUnicode(Unescape(M[3]))});
    }
    return Result;
}
