// The language tables: every registered table walked against the published figures, the fixed rows of
// the first tables, and their registration at start-up.
#include <gtest/gtest.h>

#include <set>

#include "kalamosactions/KLALanguages.h"
#include "KLReportLocalize.h"
#include "QNALanguageModules.h"
#include "LocalizeTestSupport.h"

namespace {

// How many entries of a language's table are the English text. Exact for English and the English
// copies; a translation may differ from its figure by a few texts that read the same in both languages.
struct TLanguageFigure {
    const char16_t* Name;
    int EqualToEnglish;
    bool Exact;
};
constexpr int TranslationLeeway = 6;
constexpr TLanguageFigure LanguageFigures[] = {
    {u"Portuguese (Brazilian)", 12, false},
    {u"Russian", 2, false},
    {u"English (US)", 488, true},
    {u"Japanese", 65, false},
    {u"Korean", 102, false},
    {u"Danish", 81, false},
    {u"Malay", 482, true},
    {u"Catalan", 80, false},
    {u"Thai", 64, false},
    {u"Armenian", 462, true},
    {u"Hindi", 2, false},
    {u"Bulgarian", 482, true},
    {u"Finnish", 5, false},
    {u"Romanian", 482, true},
    {u"Chinese (Big5)", 62, false},
    {u"Polish", 482, true},
    {u"Hungarian", 7, false},
    {u"Chinese (Simplified)", 62, false},
    {u"Turkish", 5, false},
    {u"Ukrainian", 61, false},
    {u"Spanish", 24, false},
    {u"Lithuanian", 107, false},
    {u"Farsi", 482, true},
    {u"Slovenian", 482, true},
    {u"Slovak", 482, true},
    {u"Dutch (NL)", 482, true},
    {u"Czech", 482, true},
    {u"Portuguese (Portuguese)", 67, false},
    {u"French", 482, true},
    {u"Italian", 482, true},
    {u"German", 71, false},
    {u"Norwegian", 111, false},
    {u"Swedish", 482, true},
    {u"Byelorussian", 482, true},
};

const TQNAMessages& English() {
    return *LocalizeTestTable(u"English (US)");
}

int EqualToEnglish(const TQNAMessages& Table) {
    int Count = 0;
    for (int I = 0; I < QNMessageCount; ++I) Count += UnicodeString(Table[I]) == English()[I];
    return Count;
}

TEST(LanguageTables, EveryRegisteredTableIsCompleteAndMatchesItsFigure) {
    ASSERT_NE(LocalizeTestTable(u"English (US)"), nullptr);
    int Walked = 0;
    for (int L = 0; L < KLA_GetLanguageCount(); ++L) {
        const std::u16string_view Name = KLA_GetLanguageName(L);
        SCOPED_TRACE(UnicodeToUTF8(Name));
        PQNAMessages Table = LocalizeTestTable(Name);
        if (!Table) continue;
        ++Walked;
        ASSERT_EQ(Table->size(), std::size_t(488));
        for (const char16_t* Text : *Table) ASSERT_NE(Text, nullptr);
        EXPECT_EQ(UnicodeString((*Table)[qnm_Empty]), u"");
        EXPECT_NE(UnicodeString((*Table)[qnm_flt_QN]).find(u"(*.qn)|*.qn"), UnicodeString::npos);

        const TLanguageFigure* Figure = nullptr;
        for (const TLanguageFigure& F : LanguageFigures)
            if (Name == F.Name) Figure = &F;
        ASSERT_NE(Figure, nullptr) << "a table for a language without a figure";
        const int Equal = EqualToEnglish(*Table);
        if (Figure->Exact)
            EXPECT_EQ(Equal, Figure->EqualToEnglish);
        else
            EXPECT_NEAR(Equal, Figure->EqualToEnglish, TranslationLeeway);
    }
    EXPECT_EQ(Walked, int(QNALanguageModules().size()));
}

TEST(LanguageTables, StartUpRegistersEachNameOnceAndASecondStartNothing) {
    std::set<std::u16string_view> Names;
    for (const TQNALanguageModule& Module : QNALanguageModules()) {
        SCOPED_TRACE(Module.Module);
        EXPECT_TRUE(Names.insert(Module.Name).second) << "registered twice";
        EXPECT_EQ(LocalizeTestTable(Module.Name), Module.Messages);
        EXPECT_EQ(QNAFindLanguageModule(Module.Name), &Module);
    }
    EXPECT_EQ(QNAStartLanguageModules(), 0);
    QNAStopLanguageModules();
    // Start-up order: the order of the figures (only the modules that exist).
    std::vector<std::u16string_view> Expected, Actual;
    for (const TLanguageFigure& F : LanguageFigures)
        if (QNAFindLanguageModule(F.Name)) Expected.push_back(F.Name);
    for (const TQNALanguageModule& Module : QNALanguageModules()) Actual.push_back(Module.Name);
    EXPECT_EQ(Actual, Expected);
}

// The six texts in which the English copies keep the older wording.
const std::pair<TQNMessageID, const char16_t*> OlderWordings[] = {
    {qnm_act_InsertTable, u"Insert &Report Table"},
    {qnm_act_InsertShape, u"&Shape"},
    {qnm_rgr_NoError,
     u"This rule seems to be valid.\r\nHowever, a correctness of field names and data queries is not "
     u"checked."},
    {qnm_ct_ErrorNoError,
     u"The cross tabulation seems to be valid.\r\nHowever, a correctness of field names, data queries, and "
     u"row "
     u"generation rules is not checked."},
    {qnm_ct_ErrorNoRules,
     u"The cross tabulation seems to be valid.\r\nHowever, a correctness of field names and data queries is "
     u"not "
     u"checked.\r\nYou have defined the columns of the cross tabulation, now you need to add at least one "
     u"row "
     u"generation rule."},
    {qnm_vv_ShapeScaleX, u"S&cale:"},
};

TEST(LanguageTables, EnglishCopiesHoldTheOlderWordingsAndArmenianPlainMarks) {
    for (const char16_t* Name : {u"Bulgarian", u"Byelorussian", u"Malay", u"Swedish", u"Armenian"}) {
        SCOPED_TRACE(UnicodeToUTF8(Name));
        ASSERT_NE(LocalizeTestTable(Name), nullptr);
        for (const auto& [Id, Text] : OlderWordings) EXPECT_EQ(LocalizeTestText(Name, Id), Text);
    }
    EXPECT_EQ(LocalizeTestText(u"Armenian", qnm_ri_OQ), u"\"");
    EXPECT_EQ(LocalizeTestText(u"Armenian", qnm_ri_CQ), u"\"");
    EXPECT_EQ(LocalizeTestText(u"Armenian", qnm_gen_UnknownField), u"Unknown field \"%s\"");
    for (const char16_t* Text : *LocalizeTestTable(u"Armenian"))
        EXPECT_EQ(UnicodeString(Text).find_first_of(u"“”–"), UnicodeString::npos) << UnicodeToUTF8(Text);
}

struct TTellingRow {
    TQNMessageID Id;
    const char16_t *English, *Catalan, *Big5, *Simplified;
};
constexpr TTellingRow TellingRows[] = {
    {qnm_menu_Report, u"&Report", u"&Informe", u"報告(&R)", u"报告(&R)"},
    {qnm_err_VariableUnknown, u"unknown variable %s", u"variable desconeguda %s", u"變量%s未知",
     u"变量%s未知"},
    {qnm_gen_True, u"true", u"true", u"真", u"真"},
    {qnm_cs_Title, u"Color Scale", u"Escala de color", u"色階", u"色阶"},
};

TEST(LanguageTables, TellingRowsOfCatalanAndChinese) {
    for (const TTellingRow& Row : TellingRows) {
        SCOPED_TRACE(QNMessageIdNames[Row.Id]);
        EXPECT_EQ(LocalizeTestText(u"English (US)", Row.Id), Row.English);
        EXPECT_EQ(LocalizeTestText(u"Catalan", Row.Id), Row.Catalan);
        EXPECT_EQ(LocalizeTestText(u"Chinese (Big5)", Row.Id), Row.Big5);
        EXPECT_EQ(LocalizeTestText(u"Chinese (Simplified)", Row.Id), Row.Simplified);
    }
}

// The ids from the first id of the wizard's groups to the last: kept in English by several tables.
std::vector<TQNMessageID> WizardIds() {
    std::vector<TQNMessageID> Ids;
    for (int I = qnm_it_GBHeader; I <= qnm_md_Add; ++I) Ids.push_back(static_cast<TQNMessageID>(I));
    return Ids;
}

void ExpectKeptInEnglish(std::u16string_view Name, std::vector<TQNMessageID> Ids) {
    SCOPED_TRACE(UnicodeToUTF8(Name));
    for (TQNMessageID Id : Ids) EXPECT_EQ(LocalizeTestText(Name, Id), English()[Id]) << QNMessageIdNames[Id];
}

TEST(LanguageTables, TheEntriesThatCatalanAndChineseKeepInEnglish) {
    std::vector<TQNMessageID> Catalan = {qnm_Empty,
                                         qnm_gen_True,
                                         qnm_gen_False,
                                         qnm_act_ReportWizard,
                                         qnm_act_ReportWizardH,
                                         qnm_fg_Text,
                                         qnm_fg_Data,
                                         qnm_ri_No,
                                         qnm_ri_OQ,
                                         qnm_ri_CQ,
                                         qnm_rgr_ErrorPos3,
                                         qnm_rgr_EssentialRule,
                                         qnm_cell_VisGauge,
                                         qnm_cell_CellName,
                                         qnm_cs_TabColors,
                                         qnm_cs_Auto,
                                         qnm_cs_Color,
                                         qnm_vv_TabColors,
                                         qnm_vv_TabGauge,
                                         qnm_vv_Colors,
                                         qnm_vv_Color,
                                         qnm_vv_AxisAuto,
                                         qnm_vv_Zones,
                                         qnm_vv_ZoneColor,
                                         qnm_vv_Gauge};
    std::vector<TQNMessageID> Chinese = {
        qnm_Empty,         qnm_act_ReportWizard,  qnm_act_ReportWizardH, qnm_msg_ConversionTitle,
        qnm_rgr_ErrorPos3, qnm_rgr_EssentialRule, qnm_cell_CellName};
    for (TQNMessageID Id : WizardIds()) {
        Catalan.push_back(Id);
        Chinese.push_back(Id);
    }
    ASSERT_EQ(Catalan.size(), 80u);
    ASSERT_EQ(Chinese.size(), 62u);
    ExpectKeptInEnglish(u"Catalan", Catalan);
    ExpectKeptInEnglish(u"Chinese (Big5)", Chinese);
    ExpectKeptInEnglish(u"Chinese (Simplified)", Chinese);
}

// The access key of a caption: the letter after a single "&"; 0 when there is none.
char16_t AccessKey(const UnicodeString& Text) {
    for (std::size_t I = 0; I + 1 < Text.size(); ++I) {
        if (Text[I] != u'&') continue;
        if (Text[I + 1] != u'&') return Text[I + 1];
        ++I;
    }
    return 0;
}

TEST(LanguageTables, ChineseTablesWriteAccessKeysAfterTheTextAndPlainQuotationMarks) {
    for (const char16_t* Name : {u"Chinese (Big5)", u"Chinese (Simplified)"}) {
        SCOPED_TRACE(UnicodeToUTF8(Name));
        const TQNAMessages& Table = *LocalizeTestTable(Name);
        EXPECT_EQ(UnicodeString(Table[qnm_ri_OQ]), u"\"");
        EXPECT_EQ(UnicodeString(Table[qnm_ri_CQ]), u"\"");
        // The digit keys stay where they are.
        EXPECT_NE(UnicodeString(Table[qnm_sp_Color1]).find(u" &1:"), UnicodeString::npos);
        EXPECT_NE(UnicodeString(Table[qnm_sp_Color2]).find(u" &2:"), UnicodeString::npos);
        for (int I = 0; I < qnm_it_GBHeader; ++I) {
            const UnicodeString Text = Table[I];
            EXPECT_EQ(Text.find_first_of(u"“”"), UnicodeString::npos) << QNMessageIdNames[I];
            const char16_t Key = AccessKey(English()[I]);
            if (!Key || Text == English()[I] || I == qnm_sp_Color1 || I == qnm_sp_Color2) continue;
            const char16_t Upper = Key >= u'a' && Key <= u'z' ? char16_t(Key - u'a' + u'A') : Key;
            const UnicodeString Suffix = UnicodeString(u"(&") + Upper + u")";
            EXPECT_NE(Text.find(Suffix), UnicodeString::npos)
                << QNMessageIdNames[I] << ": " << UnicodeToUTF8(Text);
        }
    }
}

}  // namespace
