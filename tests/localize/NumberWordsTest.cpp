// The number-word tables of the English, Portuguese and Russian modules.
#include <gtest/gtest.h>

#include <span>

#include "Qnalutf8_engus.h"
#include "Qnalutf8_ptbr.h"
#include "Qnalutf8_rus.h"
#include "KLReportTypes.h"

namespace {

// Goes through the listed tables word by word, then pins a few entries by index, because the loop
// alone would still pass if two words had changed places.
TEST(NumberWords, NoWordBeginsOrEndsWithABlankAndTheTelltaleWordsHold) {
    // Each span takes its length from the array behind it, so tables of different sizes fit in one
    // list without counts. A further table is checked only once it is added here.
    const std::span<const char16_t* const> Tables[] = {SpellNumber_Digits_En,
                                                       SpellNumber_Teens_En,
                                                       SpellNumber_Tens_En,
                                                       SpellNumber_Large_En,
                                                       Currency_1_En,
                                                       Currency_Small_1_En,
                                                       SpellNumber_Digits_Pt,
                                                       SpellNumber_Digits_Fem_Pt,
                                                       SpellNumber_Teens_PtBr,
                                                       SpellNumber_Tens_Pt,
                                                       SpellNumber_Hundreds_Root_Pt,
                                                       SpellNumber_Large_Root_Pt,
                                                       Currency_1_Pt,
                                                       Currency_Pt,
                                                       Currency_Small_1_Pt,
                                                       Currency_Small_Pt,
                                                       SpellNumber_Digits_Ru,
                                                       SpellNumber_Digits_Fem_Ru,
                                                       SpellNumber_Digits_Neu_Ru,
                                                       SpellNumber_Teens_Ru,
                                                       SpellNumber_Tens_Ru,
                                                       SpellNumber_Hundreds_Ru,
                                                       SpellNumber_Large_Root_Ru,
                                                       SpellNumber_Large_1_Ru,
                                                       SpellNumber_Large_234_Ru,
                                                       SpellNumber_Large_Ru,
                                                       Currency_Root_Ru,
                                                       Currency_1_Ru,
                                                       Currency_234_Ru,
                                                       Currency_Ru,
                                                       Currency_Small_Root_Ru,
                                                       Currency_Small_1_Ru,
                                                       Currency_Small_234_Ru,
                                                       Currency_Small_Ru};
    for (const auto& Table : Tables)
        for (const char16_t* Word : Table) {
            // This has to come first and has to be fatal: building a string view from a null
            // pointer is undefined. ASSERT_NE leaves the test at once, so the remaining tables and
            // the single checks below are then not reached.
            ASSERT_NE(Word, nullptr);
            const std::u16string_view W = Word;
            // Empty words are allowed, and testing for them first keeps front() and back() off an
            // empty view, where they are undefined. Only u' ' counts as a blank here; a tab or a
            // no-break space would pass.
            EXPECT_TRUE(W.empty() || (W.front() != u' ' && W.back() != u' ')) << UnicodeToUTF8(W);
        }
    // Singular and plural are separate tables under the same currency index.
    EXPECT_EQ(std::u16string_view(Currency_1_Pt[klcRUB]), u"rublo");
    EXPECT_EQ(std::u16string_view(Currency_Pt[klcRUB]), u"rublos");
    // Index 1 already holds three hundred, so the index is not the hundreds digit. The entry is a
    // stem that still needs its ending, as in trezentos or trezentas.
    EXPECT_EQ(std::u16string_view(SpellNumber_Hundreds_Root_Pt[1]), u"trezent");
    EXPECT_EQ(std::u16string_view(Currency_Small_1_En[klcUSD]), u"cent");
    EXPECT_EQ(std::u16string_view(Currency_Small_1_En[klcEUR]), u"cent");
}

}  // namespace
