// KLReportErrors.h — error types, the groups of generator codes, the error-text tables and the
// function that turns a reported code into readable texts.
//
// Problems on the report road are codes, never exceptions. The four text tables are writable globals
// holding the default English texts; localisation or the application may overwrite them between runs.
// The texts are never used as format strings: only the placeholders each text is documented to hold
// are filled in, literally, and every other character stays as it is.
#pragma once
#include <array>
#include <bitset>
#include <shared_mutex>

#include "rtl/KLUnicode.h"
#include "KLReportGeneratorErrors.h"

class TObject;

// Declared in full by the scanner (KLReportLexer.h) and the evaluator (KLReportEvaluator.h).
enum TKLParserErrorCode : int;
enum TKLReportEvaluatorErrorCode : int;

constexpr int KLParserErrorCodeCount = 14;

// The ten types that group the generator codes. Value 1 does not follow the naming pattern.
enum TKLReportGeneratorErrorType : int {
    klretRuleError,
    klreportQueryError,
    klretDataFieldError,
    klretFieldError,
    klretVariableError,
    klretCommandError,
    klretCrossTabError,
    klretFunctionError,
    klretExpressionError,
    klretOtherError
};
constexpr int KLReportGeneratorErrorTypeCount = 10;
static_assert(klretOtherError + 1 == KLReportGeneratorErrorTypeCount);

// A set of generator codes: bit n is code n.
using TKLReportGeneratorErrorSet = std::bitset<KLReportGeneratorErrorCount>;

// The codes of each type. The groups are not in code order (type 2 holds 9-13, type 4 holds 5-8).
extern const std::array<TKLReportGeneratorErrorSet, KLReportGeneratorErrorTypeCount>
    KLReportGeneratorErrorGroups;

// The evaluator codes that have a text of their own, in the order of their texts.
enum TKLReportEvaluatorErrorCodeForLocalization : int {
    klreelWrongOperandType,
    klreelWrongArgumentType,
    klreelDivisionByZero,
    klreelCompareMismatchedOperands,
    klreelNumOverflow,
    klreelArgumentOutOfRange
};
constexpr int KLReportEvaluatorMessageCount = 6;
static_assert(klreelArgumentOutOfRange + 1 == KLReportEvaluatorMessageCount);

// Maps an evaluator code to its text index; false for the codes without a text of their own.
bool EvaluatorCodeToMessageIndex(TKLReportEvaluatorErrorCode Code,
                                 TKLReportEvaluatorErrorCodeForLocalization& Index);

using TKLReportGeneratorErrorTypeStr = std::array<UnicodeString, KLReportGeneratorErrorTypeCount>;
using TKLReportGeneratorErrorStr = std::array<UnicodeString, KLReportGeneratorErrorCount>;
using TKLReportParserErrorStr = std::array<UnicodeString, KLParserErrorCodeCount>;
using TKLReportExprEvalErrorStr = std::array<UnicodeString, KLReportEvaluatorMessageCount>;
using PKLReportGeneratorErrorTypeStr = TKLReportGeneratorErrorTypeStr*;
using PKLReportGeneratorErrorStr = TKLReportGeneratorErrorStr*;
using PKLReportParserErrorStr = TKLReportParserErrorStr*;
using PKLReportExprEvalErrorStr = TKLReportExprEvalErrorStr*;

// The global text tables, holding the default English texts once the library has started. A generator text
// holds "%s" where the related text goes; texts 41 and 42 hold "%s", "%s" and "%d".
extern TKLReportGeneratorErrorTypeStr KLReportGeneratorErrorTypeStr;
extern TKLReportGeneratorErrorStr KLReportGeneratorErrorStr;
extern TKLReportParserErrorStr KLReportParserErrorStr;
extern TKLReportExprEvalErrorStr KLReportExprEvalErrorStr;

// Guards the four global tables: whoever rewrites them while a report may run in another thread
// (re-localisation) holds it exclusively; KLReportGetErrorString reads them under a shared hold.
std::shared_mutex& KLReportErrorTextsLock();

// Puts the default English texts back into the four global tables.
void KLReportResetErrorTexts();
// Library start-up fills the tables with the default texts; shut-down releases them.
void InitializeKLReportErrors();
void FinalizeKLReportErrors();

// The texts for a reported code. ErrorTypeText gets the text of the code's type. ErrorText gets the
// code's text; for the expression codes (41, 42) with the failed expression calculator as Obj, the
// parser's or evaluator's message and the position are filled in, and one "%s" is left where the
// expression text belongs (every "%" that came from a filled-in piece is doubled, so that the caller
// can format the message once more). For every other code the text comes back with its placeholders
// unfilled. A nil table means the global one.
void KLReportGetErrorString(TKLReportGeneratorError Error, UnicodeString& ErrorTypeText,
                            UnicodeString& ErrorText, const TObject* Obj,
                            const TKLReportGeneratorErrorTypeStr* ErrorTypeTexts = nullptr,
                            const TKLReportGeneratorErrorStr* ErrorTexts = nullptr,
                            const TKLReportParserErrorStr* ParserErrorTexts = nullptr,
                            const TKLReportExprEvalErrorStr* EvalErrorTexts = nullptr);
