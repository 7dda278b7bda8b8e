// Re-localisation of a generator's texts and of the error-text tables.
#include <gtest/gtest.h>

#include <thread>

#include "kalamos/KLControl.h"
#include "kalamosactions/KLAControlPanel.h"
#include "KLReportErrors.h"
#include "KLReportGenerator.h"
#include "KLReportLocalize.h"
#include "LocalizeTestSupport.h"

namespace {

// These tests copy texts from a panel's language into a report generator or into four error-text
// tables, then compare each with what QNA_GetS returns for the same panel. A few literal texts pin
// the language itself, so that a lookup and a copy that are wrong in the same way do not agree
// unnoticed. The global error tables outlive a test, so the tests that rewrite them first create a
// TGlobalErrorTextsReset.
struct TSlot {
    TKLReportGeneratorTextItem Slot;
    TQNMessageID Id;
};
// Pairs each generator text with its message id. A slot paired with the wrong id would show a
// valid text for the wrong error, which is why each pair is checked in every language.
constexpr TSlot LocalizedSlots[] = {
    {klrgtiUnknownVariable, qnm_gen_UnknownVariable},
    {klrgtiInvalidVariableValue, qnm_gen_InvalidVariableValue},
    {klrgtiUnknownTableGenerationRule, qnm_gen_UnknownTableGenerationRule},
    {klrgtiUnknownField, qnm_gen_UnknownField},
    {klrgtiInvalidFieldValue, qnm_gen_InvalidFieldValue},
    {klrgtiUnsupportedFieldType, qnm_gen_UnsupportedFieldType},
    {klrgtiTypeOrFormatError, qnm_gen_TypeOrFormatError},
    {klrgtiErrorInExpression, qnm_gen_ErrorInExpression},
    {klrgtiTrue, qnm_gen_True},
    {klrgtiFalse, qnm_gen_False},
};

TEST(LocalizeGenerator, TenTextsTakeThePanelsLanguageAndTwoKeepTheirs) {
    TKLReportGenerator Gen(nullptr);
    // Texts that no language table would supply mark the two slots that localising must leave
    // alone.
    Gen.Texts().SetText(klrgtiKLF, u"own KLF");
    Gen.Texts().SetText(klrgtiInvalidFunctionResult, u"own failure");
    for (const char16_t* Language : {u"English (US)", u"Catalan", u"Chinese (Big5)"}) {
        SCOPED_TRACE(UnicodeToUTF8(Language));
        TKLAControlPanel Panel(nullptr);
        ASSERT_TRUE(Panel.SetLanguage(Language));
        ASSERT_TRUE(QNA_LocalizeReportGenerator(&Gen, &Panel));
        for (const TSlot& S : LocalizedSlots) EXPECT_EQ(Gen.Texts().GetText(S.Slot), QNA_GetS(S.Id, &Panel));
        EXPECT_EQ(Gen.Texts().GetText(klrgtiKLF), u"own KLF");
        EXPECT_EQ(Gen.Texts().GetText(klrgtiInvalidFunctionResult), u"own failure");
    }
    // The loop ended with Chinese (Big5), and its panel is already destroyed, so the generator
    // must hold the text itself instead of reading it through the panel.
    EXPECT_EQ(Gen.Texts().GetText(klrgtiTrue), u"真");
    // Catalan keeps the English truth words.
    TKLAControlPanel Catalan(nullptr);
    ASSERT_TRUE(Catalan.SetLanguage(u"Catalan"));
    ASSERT_TRUE(QNA_LocalizeReportGenerator(&Gen, &Catalan));
    EXPECT_EQ(Gen.Texts().GetText(klrgtiTrue), u"true");
    EXPECT_EQ(Gen.Texts().GetText(klrgtiFalse), u"false");
    // A nil panel is the main panel; a nil generator is refused.
    ASSERT_TRUE(QNA_LocalizeReportGenerator(&Gen, nullptr));
    EXPECT_EQ(Gen.Texts().GetText(klrgtiUnknownVariable), u"Unknown variable “%s”");
    EXPECT_FALSE(QNA_LocalizeReportGenerator(nullptr, &Catalan));
}

TEST(LocalizeGenerator, IsRefusedWhileARunOfTheGeneratorIsGoing) {
    TKLReportGenerator Gen(nullptr);
    TCustomKalamos Doc(nullptr);
    Doc.GetKLData().AddNL(u"no codes", 0, 0);
    TKLAControlPanel Catalan(nullptr);
    ASSERT_TRUE(Catalan.SetLanguage(u"Catalan"));
    // Starts as true so that the test also fails if the handler is never called.
    bool DuringRun = true;
    // The handler runs inside Execute, so this call reaches the generator before its run has
    // ended.
    Gen.OnGenerated = [&](TObject*, bool) { DuringRun = QNA_LocalizeReportGenerator(&Gen, &Catalan); };
    ASSERT_TRUE(Gen.Execute(Doc, false));
    EXPECT_FALSE(DuringRun);
    // A refused call must leave the texts untouched, not partly replaced.
    EXPECT_EQ(Gen.Texts().GetText(klrgtiUnknownVariable),
              TKLReportGeneratorTexts::GetInitialText(klrgtiUnknownVariable));
    // The same call succeeds once Execute has returned, which shows that the run was the reason
    // for the refusal.
    EXPECT_TRUE(QNA_LocalizeReportGenerator(&Gen, &Catalan));
    EXPECT_EQ(Gen.Texts().GetText(klrgtiUnknownVariable), QNA_GetS(qnm_gen_UnknownVariable, &Catalan));
}

// Puts the default texts back into the global tables when a test is over.
struct TGlobalErrorTextsReset {
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so later
    // tests do not inherit translated texts.
    ~TGlobalErrorTextsReset() { KLReportResetErrorTexts(); }
};

// The first and the last text of each run, and the two texts that keep theirs.
void ExpectLocalized(const TKLReportGeneratorErrorTypeStr& Types, const TKLReportGeneratorErrorStr& Errors,
                     const TKLReportParserErrorStr& Parser, const TKLReportExprEvalErrorStr& Eval,
                     const TKLAControlPanel& Panel) {
    // Checking both ends of a run of consecutive entries exposes an offset between the table's
    // index and the message id, which a single entry might not show.
    EXPECT_EQ(Types[klretRuleError], QNA_GetS(qnm_et_RuleError, &Panel));
    EXPECT_EQ(Types[klretExpressionError], QNA_GetS(qnm_et_ExpressionError, &Panel));
    EXPECT_EQ(Types[klretOtherError], u"kept type");
    EXPECT_EQ(Errors[klrgeRuleInvalidRange], QNA_GetS(qnm_err_RuleInvalidRange, &Panel));
    EXPECT_EQ(Errors[klrgeVariableUnknown], QNA_GetS(qnm_err_VariableUnknown, &Panel));
    EXPECT_EQ(Errors[klrgeInternalError], QNA_GetS(qnm_err_InternalError, &Panel));
    // Entry 0 of the parser table is not localised; the translated run starts at index 1.
    EXPECT_EQ(Parser[0], u"kept parser");
    EXPECT_EQ(Parser[1], QNA_GetS(qnm_perr_NoExponent, &Panel));
    EXPECT_EQ(Parser[KLParserErrorCodeCount - 1], QNA_GetS(qnm_perr_EmptyExpression, &Panel));
    EXPECT_EQ(Eval[klreelWrongOperandType], QNA_GetS(qnm_eerr_WrongOperandType, &Panel));
    EXPECT_EQ(Eval[klreelArgumentOutOfRange], QNA_GetS(qnm_eerr_ArgumentOutOfRange, &Panel));
}

TEST(LocalizeErrorMessages, NilTablesMeanTheGlobalOnesAndGivenTablesAloneChange) {
    TGlobalErrorTextsReset Reset;
    TKLAControlPanel Catalan(nullptr);
    ASSERT_TRUE(Catalan.SetLanguage(u"Catalan"));

    // The markers go in before localising, since the check is that the call leaves these two
    // entries as they were.
    KLReportGeneratorErrorTypeStr[klretOtherError] = u"kept type";
    KLReportParserErrorStr[0] = u"kept parser";
    // With the table arguments left out, the global tables are rewritten.
    QNA_LocalizeErrorMessages(&Catalan);
    ExpectLocalized(KLReportGeneratorErrorTypeStr, KLReportGeneratorErrorStr, KLReportParserErrorStr,
                    KLReportExprEvalErrorStr, Catalan);
    EXPECT_EQ(KLReportGeneratorErrorStr[klrgeVariableUnknown], u"variable desconeguda %s");

    // The application's own tables: only they change.
    KLReportResetErrorTexts();
    // The local tables start empty, so a translated text found in them can only have been written
    // by the call under test.
    TKLReportGeneratorErrorTypeStr Types{};
    TKLReportGeneratorErrorStr Errors{};
    TKLReportParserErrorStr Parser{};
    TKLReportExprEvalErrorStr Eval{};
    Types[klretOtherError] = u"kept type";
    Parser[0] = u"kept parser";
    // Taken after the reset, so it holds the default texts; a call that also wrote to the global
    // table would make the comparison below fail.
    const TKLReportGeneratorErrorStr GlobalBefore = KLReportGeneratorErrorStr;
    QNA_LocalizeErrorMessages(&Catalan, &Types, &Errors, &Parser, &Eval);
    ExpectLocalized(Types, Errors, Parser, Eval, Catalan);
    EXPECT_EQ(KLReportGeneratorErrorStr, GlobalBefore);

    // A nil panel is the main panel (English).
    QNA_LocalizeErrorMessages(nullptr, &Types, &Errors, &Parser, &Eval);
    EXPECT_EQ(Errors[klrgeVariableUnknown], u"unknown variable %s");
    EXPECT_EQ(Types[klretOtherError], u"kept type");
}

// The global tables rewritten while another thread reads them: every text read is a whole text of one
// language or the other.
TEST(LocalizeErrorMessages, AReaderInAnotherThreadSeesWholeTexts) {
    // Declared before the thread, so the defaults are restored only after the reader has been
    // joined.
    TGlobalErrorTextsReset Reset;
    TKLAControlPanel English(nullptr), Catalan(nullptr);
    // The last fatal assertion comes before the thread starts. Returning between its creation and
    // the join would destroy a joinable std::thread, which ends the program.
    ASSERT_TRUE(Catalan.SetLanguage(u"Catalan"));
    std::thread Reader([] {
        for (int I = 0; I < 2000; ++I) {
            UnicodeString Type, Text;
            KLReportGetErrorString(klrgeVariableUnknown, Type, Text, nullptr);
            // The reader may run before the first rewrite, so the default text must equal the
            // English one for this check to hold. A mixture of both languages or a cut-off text
            // matches neither.
            if (Text != u"unknown variable %s" && Text != u"variable desconeguda %s")
                ADD_FAILURE() << UnicodeToUTF8(Text);
        }
    });
    // Even rounds write English and odd ones Catalan, so the text changes from each round to the
    // next. The last round, 199, leaves Catalan for the reset to replace.
    for (int I = 0; I < 200; ++I) QNA_LocalizeErrorMessages(I % 2 ? &Catalan : &English);
    Reader.join();
}

}  // namespace
