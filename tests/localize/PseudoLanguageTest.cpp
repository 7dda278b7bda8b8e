// The pseudo-language the dialog tests check their texts with: "#N" while it lives, the real tables after.
#include <gtest/gtest.h>

#include "PseudoLanguage.h"

namespace {

TEST(PseudoLanguage, ShowsIdsWhileAliveAndRestoresTheLanguageAndItsTable) {
    const UnicodeString Before = MainKLAControlPanel().Language();
    const void* ArmenianTable = KLA_GetLanguageQNMessagesOf(TKLPseudoLanguage::Language);
    {
        TKLPseudoLanguage Pseudo;
        EXPECT_EQ(QNA_GetS(qnm_menu_Report, nullptr), u"#1");
        EXPECT_EQ(QNA_GetS(qnm_pgs_Applying, nullptr), PseudoText(qnm_pgs_Applying));
        EXPECT_EQ(QNA_GetS(qnm_Empty, nullptr), u"");
    }
    EXPECT_EQ(MainKLAControlPanel().Language(), Before);
    EXPECT_EQ(KLA_GetLanguageQNMessagesOf(TKLPseudoLanguage::Language), ArmenianTable);
    EXPECT_NE(QNA_GetS(qnm_menu_Report, nullptr), u"#1");
}

}  // namespace
