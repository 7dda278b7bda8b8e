// Helpers of the localisation tests: the tables by language name and the English reference texts.
#pragma once
#include <string>
#include <vector>

#include "rtl/KLUnicode.h"
#include "KLReportLocalize.h"

// The table registered under exactly this name; nil when none is.
PQNAMessages LocalizeTestTable(std::u16string_view Name);
// Text Id of the table registered under Name ("" when there is none).
UnicodeString LocalizeTestText(std::u16string_view Name, TQNMessageID Id);

struct TEnglishReference {
    int Ordinal;
    std::string IdName;
    UnicodeString Text;
};
// The reference English texts of fixtures/english_texts.txt, escapes decoded.
std::vector<TEnglishReference> LocalizeTestEnglishReference();
