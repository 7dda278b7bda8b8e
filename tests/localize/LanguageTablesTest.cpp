// The language tables: every registered table walked against the published figures, the fixed rows of
// the first tables, and their registration at start-up.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "kalamosactions/KLALanguages.h"
#include "KLReportLocalize.h"
#include "QNALanguageModules.h"
#include "LocalizeTestSupport.h"

namespace {

// What a language's table holds, and how many of its entries are the English text.
enum TLanguageContent {
    klcExact,       // English, or an English copy: the figure is exact
    klcListed,      // a translation whose English entries are listed (checked by their own tests)
    klcTranslated,  // a translation: only a few texts read the same in both languages
    klcButWizard,   // translated but for the wizard's texts
    klcButWizardAndExpressions,  // translated but for the wizard's and the expression engine's texts
};
struct TLanguageFigure {
    const char16_t* Name;
    // An exact count, the centre of a range or an upper limit, depending on Content.
    int EqualToEnglish;
    TLanguageContent Content;
};
// The figures count the entries the translators of each table left in English. Which ones beyond the
// kept groups is not known, so a translation may hold fewer English texts than its figure, never many more.
constexpr int TranslationLeeway = 6;
// The order of the rows matters: the start-up test compares it with the order in which the modules
// are registered. A language that gains a table needs a row here, at its place in that order.
constexpr TLanguageFigure LanguageFigures[] = {
    {u"Portuguese (Brazilian)", 12, klcTranslated},
    {u"Russian", 2, klcTranslated},
    {u"English (US)", 488, klcExact},
    {u"Japanese", 65, klcButWizard},
    {u"Korean", 102, klcButWizardAndExpressions},
    {u"Danish", 81, klcButWizard},
    {u"Malay", 482, klcExact},
    {u"Catalan", 80, klcListed},
    {u"Thai", 64, klcButWizard},
    {u"Armenian", 462, klcExact},
    {u"Hindi", 2, klcTranslated},
    {u"Bulgarian", 482, klcExact},
    {u"Finnish", 5, klcTranslated},
    {u"Romanian", 482, klcExact},
    {u"Chinese (Big5)", 62, klcListed},
    {u"Polish", 482, klcExact},
    {u"Hungarian", 7, klcTranslated},
    {u"Chinese (Simplified)", 62, klcListed},
    {u"Turkish", 5, klcTranslated},
    {u"Ukrainian", 61, klcButWizard},
    {u"Spanish", 24, klcTranslated},
    {u"Lithuanian", 107, klcButWizardAndExpressions},
    {u"Farsi", 482, klcExact},
    {u"Slovenian", 482, klcExact},
    {u"Slovak", 482, klcExact},
    {u"Dutch (NL)", 482, klcExact},
    {u"Czech", 482, klcExact},
    {u"Portuguese (Portuguese)", 67, klcButWizard},
    {u"French", 482, klcExact},
    {u"Italian", 482, klcExact},
    {u"German", 71, klcButWizard},
    {u"Norwegian", 111, klcButWizardAndExpressions},
    {u"Swedish", 482, klcExact},
    {u"Byelorussian", 482, klcExact},
};

// The id ranges that a table of the content stays English in (first, last).
std::vector<std::pair<int, int>> KeptInEnglish(TLanguageContent Content) {
    // Both ends are included, so the wizard range holds 55 ids and the other three hold 13, 6 and
    // 10. A table that keeps all four in English therefore has at least 84 English entries, which
    // leaves 18 of Korean's 102 outside these ranges.
    const std::pair<int, int> Wizard{433, 487}, Parser{91, 103}, Evaluator{104, 109},
        FunctionGroups{125, 134};
    switch (Content) {
        case klcButWizard:
            return {Wizard};
        case klcButWizardAndExpressions:
            return {Wizard, Parser, Evaluator, FunctionGroups};
        // A fully translated table has no range that must stay English, so the caller's loop over
        // the ranges does nothing for it.
        default:
            return {};
    }
}

// The lookup result is dereferenced unchecked, so the English table must be registered before this
// is called. The completeness test asserts that first.
const TQNAMessages& English() {
    return *LocalizeTestTable(u"English (US)");
}

// Counts positions where both tables hold the same text under the same id. The entries are
// pointers, so one side is wrapped in a UnicodeString to compare characters instead of addresses.
// English compared with itself gives the full 488.
int EqualToEnglish(const TQNAMessages& Table) {
    int Count = 0;
    for (int I = 0; I < QNMessageCount; ++I) Count += UnicodeString(Table[I]) == English()[I];
    return Count;
}

// Walks the languages of the actions library rather than the module list, then compares the number
// of tables found with the number of modules. A module whose table cannot be reached by a library
// name therefore shows up as a shortfall at the end.
TEST(LanguageTables, EveryRegisteredTableIsCompleteAndMatchesItsFigure) {
    ASSERT_NE(LocalizeTestTable(u"English (US)"), nullptr);
    int Walked = 0;
    for (int L = 0; L < KLA_GetLanguageCount(); ++L) {
        const std::u16string_view Name = KLA_GetLanguageName(L);
        SCOPED_TRACE(UnicodeToUTF8(Name));
        PQNAMessages Table = LocalizeTestTable(Name);
        // A language without a table is allowed, and it is left out of the count.
        if (!Table) continue;
        ++Walked;
        // The size and null checks are fatal because the lines after them index the table by id
        // and build strings from its entries.
        ASSERT_EQ(Table->size(), std::size_t(488));
        for (const char16_t* Text : *Table) ASSERT_NE(Text, nullptr);
        EXPECT_EQ(UnicodeString((*Table)[qnm_Empty]), u"");
        // The file pattern inside the filter text has to survive translation; only the words
        // around it may change.
        EXPECT_NE(UnicodeString((*Table)[qnm_flt_QN]).find(u"(*.qn)|*.qn"), UnicodeString::npos);

        const TLanguageFigure* Figure = nullptr;
        for (const TLanguageFigure& F : LanguageFigures)
            if (Name == F.Name) Figure = &F;
        // Without this stop the switch below would dereference a null figure.
        ASSERT_NE(Figure, nullptr) << "a table for a language without a figure";
        const int Equal = EqualToEnglish(*Table);
        switch (Figure->Content) {
            case klcExact:
                EXPECT_EQ(Equal, Figure->EqualToEnglish);
                break;
            case klcListed:
                // The leeway applies in both directions here: Catalan, with a figure of 80, passes
                // with 74 to 86 equal entries.
                EXPECT_NEAR(Equal, Figure->EqualToEnglish, TranslationLeeway);
                break;
            // Covers the three translated kinds. The ranges they keep must match English entry by
            // entry, while the total has only an upper limit: Russian, with a figure of 2, passes
            // with up to 8 equal entries, and a more complete translation still passes.
            default:
                for (const auto& [First, Last] : KeptInEnglish(Figure->Content))
                    for (int Id = First; Id <= Last; ++Id)
                        EXPECT_EQ(UnicodeString((*Table)[Id]), English()[Id])
                            << "id " << Id << " stays English";
                EXPECT_LE(Equal, Figure->EqualToEnglish + TranslationLeeway);
                break;
        }
    }
    EXPECT_EQ(Walked, int(QNALanguageModules().size()));
}

TEST(LanguageTables, StartUpRegistersEachNameOnceAndASecondStartNothing) {
    std::set<std::u16string_view> Names;
    for (const TQNALanguageModule& Module : QNALanguageModules()) {
        SCOPED_TRACE(Module.Module);
        // The insertion reports false when the name is already in the set, which is how a
        // duplicate is found.
        EXPECT_TRUE(Names.insert(Module.Name).second) << "registered twice";
        EXPECT_EQ(LocalizeTestTable(Module.Name), Module.Messages);
        // Addresses are compared, so the loop variable has to be a reference to the list's own
        // element; a copy would never match.
        EXPECT_EQ(QNAFindLanguageModule(Module.Name), &Module);
    }
    // The modules are already started when the test runs, so another start has nothing left to
    // register and returns 0.
    EXPECT_EQ(QNAStartLanguageModules(), 0);
    QNAStopLanguageModules();
    // Start-up order: the order of the figures (only the modules that exist).
    std::vector<std::u16string_view> Expected, Actual;
    // Figures without a module are dropped first, so an absent language does not shift the rest of
    // the sequence. Since both lists are compared whole, a module without a figure makes them
    // differ too.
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

// The six older wordings account for the figure of most English copies: 488 entries less 6 gives
// 482. Armenian's figure is lower still, at 462, and its marks are checked separately below.
TEST(LanguageTables, EnglishCopiesHoldTheOlderWordingsAndArmenianPlainMarks) {
    for (const char16_t* Name : {u"Bulgarian", u"Byelorussian", u"Malay", u"Swedish", u"Armenian"}) {
        SCOPED_TRACE(UnicodeToUTF8(Name));
        ASSERT_NE(LocalizeTestTable(Name), nullptr);
        for (const auto& [Id, Text] : OlderWordings) EXPECT_EQ(LocalizeTestText(Name, Id), Text);
    }
    EXPECT_EQ(LocalizeTestText(u"Armenian", qnm_ri_OQ), u"\"");
    EXPECT_EQ(LocalizeTestText(u"Armenian", qnm_ri_CQ), u"\"");
    EXPECT_EQ(LocalizeTestText(u"Armenian", qnm_gen_UnknownField), u"Unknown field \"%s\"");
    // Goes through the whole table, not just the quotation entries, because curly quotes or an en
    // dash could stand inside any message.
    for (const char16_t* Text : *LocalizeTestTable(u"Armenian"))
        EXPECT_EQ(UnicodeString(Text).find_first_of(u"“”–"), UnicodeString::npos) << UnicodeToUTF8(Text);
}

// One id with its expected text in four languages; the initialisers below depend on this field
// order.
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

// Literal texts catch what the counts cannot, such as two tables registered under each other's
// names. The two Chinese columns differ in most rows by their character forms, as in 報告 and 报告, so
// swapping those tables would fail.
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
    // The last id is included, and the loop relies on the enumeration running without gaps between
    // the two ends. The size checks on the lists below hold only if this yields 55 ids.
    for (int I = qnm_it_GBHeader; I <= qnm_md_Add; ++I) Ids.push_back(static_cast<TQNMessageID>(I));
    return Ids;
}

// Checks that the listed ids read as English, but not that other ids are translated. The count
// against the language's figure limits how many more there can be.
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
    // Ties the lists to the figures table: 25 single ids and 55 wizard ids make 80 for Catalan, 7
    // and 55 make 62 for Chinese. Changing a list means changing the figure as well.
    ASSERT_EQ(Catalan.size(), 80u);
    ASSERT_EQ(Chinese.size(), 62u);
    ExpectKeptInEnglish(u"Catalan", Catalan);
    ExpectKeptInEnglish(u"Chinese (Big5)", Chinese);
    ExpectKeptInEnglish(u"Chinese (Simplified)", Chinese);
}

// The access key of a caption: the letter after a single "&"; 0 when there is none.
char16_t AccessKey(const UnicodeString& Text) {
    // Stopping one short of the end keeps the look at the next character in range, so an empty
    // text or a final "&" gives 0.
    for (std::size_t I = 0; I + 1 < Text.size(); ++I) {
        if (Text[I] != u'&') continue;
        if (Text[I + 1] != u'&') return Text[I + 1];
        // A doubled "&" is a literal ampersand, so both characters are passed over. In "A&&B&C"
        // the scan skips the pair, goes on at B and returns C.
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
        // Ends where the wizard's ids begin, since those entries stay in English and keep their
        // keys inside the words.
        for (int I = 0; I < qnm_it_GBHeader; ++I) {
            const UnicodeString Text = Table[I];
            // Stands before the skip below, so it also covers entries without an access key and
            // those left in English.
            EXPECT_EQ(Text.find_first_of(u"“”"), UnicodeString::npos) << QNMessageIdNames[I];
            const char16_t Key = AccessKey(English()[I]);
            // Only a translated caption whose English text has a key is checked further. The two
            // colour captions are excepted because their digit keys stay in front.
            if (!Key || Text == English()[I] || I == qnm_sp_Color1 || I == qnm_sp_Color2) continue;
            // Only the letters a to z are raised; a digit or other character is used as it is. A
            // key of c is thus looked for as "(&C)".
            const char16_t Upper = Key >= u'a' && Key <= u'z' ? char16_t(Key - u'a' + u'A') : Key;
            const UnicodeString Suffix = UnicodeString(u"(&") + Upper + u")";
            // The suffix may stand anywhere in the text, so punctuation can follow it.
            EXPECT_NE(Text.find(Suffix), UnicodeString::npos)
                << QNMessageIdNames[I] << ": " << UnicodeToUTF8(Text);
        }
    }
}

}  // namespace
