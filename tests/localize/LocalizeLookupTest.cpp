// Lookup of the numbered texts: the English table against its reference, panels and the main panel,
// the fallbacks, and the registration of a table with the actions library.
#include <gtest/gtest.h>

#include "kalamosactions/KLAControlPanel.h"
#include "kalamosactions/KLALanguages.h"
#include "rtl/KLExceptions.h"
#include "KLReportLocalize.h"
#include "LocalizeTestSupport.h"

namespace {

// Puts a language's table back when the test is over.
class TAttachedTableRestorer {
public:
    explicit TAttachedTableRestorer(std::u16string_view Name)
        : FName(Name), FTable(KLA_GetLanguageQNMessagesOf(Name)) {}
    ~TAttachedTableRestorer() { KLA_SetLanguageQNMessages(FName, FTable); }

private:
    std::u16string_view FName;
    const void* FTable;
};

TEST(LocalizeLookup, EveryEnglishTextIsTheReferenceTextUnderItsIdAndOrdinal) {
    const std::vector<TEnglishReference> Reference = LocalizeTestEnglishReference();
    ASSERT_EQ(Reference.size(), std::size_t(QNMessageCount));
    TKLAControlPanel English(nullptr);
    for (std::size_t I = 0; I < Reference.size(); ++I) {
        const TEnglishReference& Ref = Reference[I];
        SCOPED_TRACE(Ref.IdName);
        ASSERT_EQ(Ref.Ordinal, int(I));
        const auto Id = static_cast<TQNMessageID>(I);
        EXPECT_EQ(QNMessageIdNames[I], Ref.IdName);
        EXPECT_EQ(QNA_GetS(Id, &English), Ref.Text);
        EXPECT_EQ(QNA_GetSAsIs(Id, &English), Ref.Text);
        EXPECT_EQ(QNA_GetUS(Id, &English), Ref.Text);
    }
}

TEST(LocalizeLookup, APanelReadsItsLanguageAndANilPanelTheMainOne) {
    TKLAControlPanel Panel(nullptr);
    EXPECT_EQ(Panel.Language(), u"English (US)");
    EXPECT_EQ(QNA_GetS(qnm_menu_Report, &Panel), u"&Report");
    ASSERT_TRUE(Panel.SetLanguage(u"Catalan"));
    EXPECT_EQ(QNA_GetS(qnm_menu_Report, &Panel), u"&Informe");
    EXPECT_EQ(QNA_GetSHAsIs(qnm_cs_Title, &Panel), u" Escala de color ");
    EXPECT_EQ(QNA_GetUSH(qnm_Empty, &Panel), u"  ");
    // The entry itself, not a copy.
    EXPECT_EQ(QNA_GetPC(qnm_cs_Title, &Panel), (*LocalizeTestTable(u"Catalan"))[qnm_cs_Title]);
    // Names are exact; an unknown one changes nothing.
    EXPECT_FALSE(Panel.SetLanguage(u"catalan"));
    EXPECT_FALSE(Panel.SetLanguage(u"Catalan "));
    EXPECT_EQ(Panel.Language(), u"Catalan");

    // The main panel is another panel: nil reads it, and follows its language.
    EXPECT_EQ(QNA_GetS(qnm_menu_Report, nullptr), u"&Report");
    ASSERT_TRUE(MainKLAControlPanel().SetLanguage(u"Chinese (Simplified)"));
    EXPECT_EQ(QNA_GetS(qnm_menu_Report, nullptr), u"报告(&R)");
    EXPECT_EQ(QNA_GetS(qnm_menu_Report, &Panel), u"&Informe");
    ASSERT_TRUE(MainKLAControlPanel().SetLanguage(u"English (US)"));
    EXPECT_EQ(QNA_GetS(qnm_menu_Report, nullptr), u"&Report");
}

TEST(LocalizeLookup, NothingIsReadOutsideATableAndALanguageWithoutATableReadsEnglish) {
    TKLAControlPanel Panel(nullptr);
    ASSERT_TRUE(Panel.SetLanguage(u"Catalan"));
    for (int Id : {QNMessageCount, QNMessageCount + 1, 0xFFFF}) {
        SCOPED_TRACE(Id);
        const auto OutOfRange = static_cast<TQNMessageID>(Id);
        EXPECT_EQ(QNA_GetS(OutOfRange, &Panel), u"");
        ASSERT_NE(QNA_GetPC(OutOfRange, &Panel), nullptr);
        EXPECT_EQ(QNA_GetSHAsIs(OutOfRange, &Panel), u"  ");
    }

    TAttachedTableRestorer KeepCatalan(u"Catalan"), KeepEnglish(u"English (US)");
    KLA_SetLanguageQNMessages(u"Catalan", nullptr);
    EXPECT_EQ(QNA_GetS(qnm_menu_Report, &Panel), u"&Report");  // the table of English (US)
    // With no English table attached either, the library's own English table answers.
    KLA_SetLanguageQNMessages(u"English (US)", nullptr);
    EXPECT_EQ(QNA_GetS(qnm_menu_Report, &Panel), u"&Report");
    EXPECT_EQ(QNA_GetS(qnm_gen_True, nullptr), u"true");
}

TEST(LocalizeLookup, RegistrationIsRefusedForALanguageTheActionsLibraryDoesNotKnow) {
    const TQNAMessages& English = *QNA_GetMessages(nullptr);
    for (const char16_t* Name : {u"Klingon", u"english (us)", u"English(US)", u""}) {
        SCOPED_TRACE(UnicodeToUTF8(Name));
        try {
            QNA_RegisterLanguage(Name, &English);
            ADD_FAILURE() << "registered";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), UnicodeString(u"Cannot register Quillon language \"") + Name +
                                       u"\": this language was not registered for KalamosActions");
        }
    }

    // A known name takes the table, and its panels read it from then on.
    TAttachedTableRestorer KeepMalay(u"Malay");
    TQNAMessages Own = English;
    Own[qnm_menu_Report] = u"&Laporan";
    QNA_RegisterLanguage(u"Malay", &Own);
    TKLAControlPanel Panel(nullptr);
    ASSERT_TRUE(Panel.SetLanguage(u"Malay"));
    EXPECT_EQ(QNA_GetS(qnm_menu_Report, &Panel), u"&Laporan");
    EXPECT_EQ(QNA_GetMessages(&Panel), &Own);
}

}  // namespace
