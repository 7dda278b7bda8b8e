/*
 * Fetches interface texts by message id from the table of a panel's language and writes such texts
 * into a generator and the shared error tables. Each fetcher ends in QNA_GetPC, which takes its
 * table from QNA_GetMessages, so the fallbacks for a language without a table, an id out of range
 * and an empty entry sit in those two functions alone. The error tables are filled by position
 * from consecutive ids, which the static assertions tie to the table sizes.
 */
#include "KLReportLocalize.h"

#include <mutex>

#include "kalamosactions/KLALanguages.h"
#include "kalamosactions/KLAStrings.h"
#include "rtl/KLExceptions.h"
#include "rtl/KLFormat.h"
#include "KLReportGenerator.h"
#include "QNALanguageModules.h"
#include "QNALanguageTables.h"

namespace {

// The runs of ids that are read by position, tied to the enumerations they follow.
static_assert(qnm_et_ExpressionError - qnm_et_RuleError + 1 == klretOtherError);
// These checks compare lengths only. Swapping two ids within a run still compiles but attaches the
// wrong text to an error, so ids and enumerators must be kept in the same order.
static_assert(qnm_err_InternalError - qnm_err_RuleInvalidRange + 1 == KLReportGeneratorErrorCount);
// Adds 2 and not 1 because the success code at index 0 has no message: 13 ids serve a table of 14
// entries.
static_assert(qnm_perr_EmptyExpression - qnm_perr_NoExponent + 2 == KLParserErrorCodeCount);
static_assert(qnm_eerr_ArgumentOutOfRange - qnm_eerr_WrongOperandType + 1 == KLReportEvaluatorMessageCount);

struct TGeneratorTextSource {
    TQNMessageID Id;
    TKLReportGeneratorTextItem Slot;
};

// Pairs ids with slots explicitly, so the order of rows is free here. A slot without a row keeps
// the text it has.
constexpr TGeneratorTextSource GeneratorTextSources[] = {
    {qnm_gen_UnknownVariable, klrgtiUnknownVariable},
    {qnm_gen_InvalidVariableValue, klrgtiInvalidVariableValue},
    {qnm_gen_UnknownTableGenerationRule, klrgtiUnknownTableGenerationRule},
    {qnm_gen_UnknownField, klrgtiUnknownField},
    {qnm_gen_InvalidFieldValue, klrgtiInvalidFieldValue},
    {qnm_gen_UnsupportedFieldType, klrgtiUnsupportedFieldType},
    {qnm_gen_TypeOrFormatError, klrgtiTypeOrFormatError},
    {qnm_gen_ErrorInExpression, klrgtiErrorInExpression},
    {qnm_gen_True, klrgtiTrue},
    {qnm_gen_False, klrgtiFalse},
};

// Elements From..To of Texts get the texts from FirstId on.
template <std::size_t N>
void LocalizeRun(std::array<UnicodeString, N>& Texts, std::size_t From, std::size_t To, int FirstId,
                 const TKLAControlPanel* Panel) {
    // Both bounds are inclusive. With From 1, element 3 gets the text of FirstId + 2.
    for (std::size_t I = From; I <= To; ++I)
        Texts[I] = QNA_GetUS(static_cast<TQNMessageID>(FirstId + I - From), Panel);
}

}  // namespace

void QNA_RegisterLanguage(const UnicodeString& Name, PQNAMessages Messages) {
    // A false result means the actions library did not accept the name, so languages have to be
    // registered there before their tables are attached here.
    if (!KLA_SetLanguageQNMessages(Name, Messages))
        throw Exception(KLFormatW(
            u"Cannot register Quillon language \"%s\": this language was not registered for KalamosActions",
            {Variant(Name)}));
}

PQNAMessages QNA_GetMessages(const TKLAControlPanel* ControlPanel) {
    // The cast relies on each attached table having the TQNAMessages layout, which
    // QNA_RegisterLanguage ensures through its parameter type.
    if (auto Table = static_cast<PQNAMessages>(KLA_GetLanguageQNMessages(ControlPanel))) return Table;
    return &Qnalutf8_engus_Messages;
}

const char16_t* QNA_GetPC(TQNMessageID Id, const TKLAControlPanel* ControlPanel) {
    if (Id >= QNMessageCount) return u"";
    const char16_t* Text = (*QNA_GetMessages(ControlPanel))[Id];
    // A null entry becomes the empty text, because building a UnicodeString from a null pointer is
    // not allowed.
    return Text ? Text : u"";
}

UnicodeString QNA_GetS(TQNMessageID Id, const TKLAControlPanel* ControlPanel) {
    return QNA_GetPC(Id, ControlPanel);
}

UnicodeString QNA_GetSAsIs(TQNMessageID Id, const TKLAControlPanel* ControlPanel) {
    return QNA_GetS(Id, ControlPanel);
}

UnicodeString QNA_GetUS(TQNMessageID Id, const TKLAControlPanel* ControlPanel) {
    return KLA_GetUnicodeString(QNA_GetS(Id, ControlPanel), ControlPanel);
}

UnicodeString QNA_GetSHAsIs(TQNMessageID Id, const TKLAControlPanel* ControlPanel) {
    return u" " + QNA_GetSAsIs(Id, ControlPanel) + u" ";
}

UnicodeString QNA_GetUSH(TQNMessageID Id, const TKLAControlPanel* ControlPanel) {
    return u" " + QNA_GetUS(Id, ControlPanel) + u" ";
}

// S must already be in the panel's language; only the comma and the unit name are looked up here.
UnicodeString QNA_GetSHUnits2(const UnicodeString& S, TKLUnits Units, const TKLAControlPanel* ControlPanel) {
    return u" " + S + KLA_GetComma(ControlPanel) + u" " + KLA_GetUnitsName(Units, false, ControlPanel) + u" ";
}

UnicodeString QNA_GetSHUnits2AsIs(const UnicodeString& S, TKLUnits Units,
                                  const TKLAControlPanel* ControlPanel) {
    return u" " + S + KLA_GetCommaAsIs(ControlPanel) + u" " +
           KLA_GetUnitsNameAsIs(Units, false, ControlPanel) + u" ";
}

UnicodeString QNA_GetSHUnits(TQNMessageID Id, TKLUnits Units, const TKLAControlPanel* ControlPanel) {
    return QNA_GetSHUnits2(QNA_GetS(Id, ControlPanel), Units, ControlPanel);
}

UnicodeString QNA_GetSHUnitsAsIs(TQNMessageID Id, TKLUnits Units, const TKLAControlPanel* ControlPanel) {
    return QNA_GetSHUnits2AsIs(QNA_GetSAsIs(Id, ControlPanel), Units, ControlPanel);
}

bool QNA_LocalizeReportGenerator(TCustomKLReportGenerator* Generator, const TKLAControlPanel* ControlPanel) {
    // The nil test comes first so that Generating is not called through a null pointer. A running
    // generator is refused, so one run does not mix texts of two languages.
    if (!Generator || Generator->Generating()) return false;
    for (const TGeneratorTextSource& Source : GeneratorTextSources)
        Generator->Texts().SetText(Source.Slot, QNA_GetUS(Source.Id, ControlPanel));
    return true;
}

void QNA_LocalizeErrorMessages(const TKLAControlPanel* ControlPanel,
                               PKLReportGeneratorErrorTypeStr ErrorTypes,
                               PKLReportGeneratorErrorStr GeneratorErrors,
                               PKLReportParserErrorStr ParserErrors, PKLReportExprEvalErrorStr EvalErrors) {
    // One exclusive lock spans all four tables, so a reader holding the same lock cannot see some
    // tables in the old language and others in the new one. It also covers tables supplied by the
    // caller.
    std::unique_lock Hold(KLReportErrorTextsLock());
    LocalizeRun(ErrorTypes ? *ErrorTypes : KLReportGeneratorErrorTypeStr, klretRuleError,
                klretExpressionError, qnm_et_RuleError, ControlPanel);
    LocalizeRun(GeneratorErrors ? *GeneratorErrors : KLReportGeneratorErrorStr, 0,
                KLReportGeneratorErrorCount - 1, qnm_err_RuleInvalidRange, ControlPanel);
    // Starts at 1 so that the first id lands on klpecNoExponent and the entry of klpecOK is left
    // alone.
    LocalizeRun(ParserErrors ? *ParserErrors : KLReportParserErrorStr, 1, KLParserErrorCodeCount - 1,
                qnm_perr_NoExponent, ControlPanel);
    LocalizeRun(EvalErrors ? *EvalErrors : KLReportExprEvalErrorStr, 0, KLReportEvaluatorMessageCount - 1,
                qnm_eerr_WrongOperandType, ControlPanel);
}

// Until this has run, QNA_GetMessages finds no attached tables and answers with the English one.
void InitializeKLReportLocalize() {
    QNAStartLanguageModules();
}

void FinalizeKLReportLocalize() {
    QNAStopLanguageModules();
}
