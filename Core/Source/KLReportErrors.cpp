/*
 * Turns report error codes into readable text: the message itself and the name of the error's
 * category. Built-in English texts are loaded into global tables at start-up, and a lookup reads
 * those tables unless the caller passes its own. For expression errors the lookup also asks the
 * calculator for the detailed code and position and builds them into the message. One shared lock
 * guards the global tables, held exclusively while they are filled or emptied and shared during a
 * lookup.
 */
#include "KLReportErrors.h"

#include <mutex>

#include "rtl/KLFormat.h"
#include "rtl/KLStrings.h"
#include "KLReportEvaluator.h"
#include "KLReportExprCalculator.h"
#include "KLReportLexer.h"

// Keeps klpecEmptyExpression the last parser code. A code added after it stops the build here, a
// reminder to extend the parser texts too, since a missing array entry would silently be an empty
// string.
static_assert(klpecEmptyExpression + 1 == KLParserErrorCodeCount);

namespace {

constexpr TKLReportGeneratorErrorSet CodeRange(int First, int Last) {
    unsigned long long Bits = 0;
    // Both ends are included: CodeRange(2, 4) sets bits 2, 3 and 4, which is 28. The 64-bit one is
    // needed because codes reach 43, and a code of 64 or more would not fit.
    for (int Code = First; Code <= Last; ++Code) Bits |= 1ULL << Code;
    return TKLReportGeneratorErrorSet(Bits);
}

TKLReportGeneratorErrorTypeStr DefaultTypeTexts() {
    // The order is that of KLReportGeneratorErrorGroups, not of the error codes. The last entry is
    // blank, so an internal error has no category name.
    return {u"Row generation rule error",
            u"Query execution error",
            u"Data field error",
            u"Field error",
            u"Variable error",
            u"Command error",
            u"Cross tabulation error",
            u"Function error",
            u"Expression error",
            u""};
}

TKLReportGeneratorErrorStr DefaultErrorTexts() {
    // The position in this list is the error code, 0 to 43, so a new text must go exactly where
    // its code falls. Texts with "%s" expect a name to be filled in later.
    return {u"invalid row or column range",
            u"overlapping rows",
            u"can't create query processor for %s",
            u"execution error for %s",
            u"this type of report requires a known record count before retrieving records",
            u"unknown variable %s",
            u"invalid value for %s",
            u"invalid name %s",
            u"unsupported object in %s",
            u"unknown field %s",
            u"invalid value for %s",
            u"unsupported field type for %s",
            u"invalid type in %s",
            u"unknown row generation rule in the field %s",
            u"invalid type casting in %s",
            u"invalid format string %s",
            u"invalid data or format string for a custom field type",
            u"unknown command %s",
            u"parameters are required in %s",
            u"this command must not have parameters: %s",
            u"wrong parameter value: %s",
            u"syntax error %s",
            u"unmatched command %s",
            u"a command must be in content affected by a query: %s",
            u"the command is not valid in its context: %s",
            u"invalid cross-tab definition",
            u"invalid cross-tab header location",
            u"at least one row generation rule is required",
            u"unknown field %s",
            u"cross-tab field must be in a cross-tab header",
            u"a record does not match the cross-tab columns (will be skipped)",
            u"two or more records match the same cross-tab cell (all but the first one will be skipped)",
            u"the same field is used both as a key field as a cross-tab header field: %s",
            u"no columns",
            u"too many columns in a group",
            u"too many total columns",
            u"parenthesis is expected in %s",
            u"unknown function %s",
            u"bad parameters in %s",
            u"function must be in a cross-tab summary rows or columns",
            u"function cannot be calculated",
            u"%s in \"%s\" at position %d",
            u"%s in \"%s\" at position %d",
            u"Internal error"};
}

TKLReportParserErrorStr DefaultParserTexts() {
    // Indexed by the parser's error code; entry 0 is blank.
    return {u"",
            u"Expected exponent",
            u"Unterminated string",
            u"Unterminated identifier",
            u"Expected binary operation",
            u"Expected operand",
            u"Function call requires \"(\"",
            u"Unexpected \",\"",
            u"Unmatched \")\"",
            u"Unmatched \"(\"",
            u"Expected function argument",
            u"Wrong argument count",
            u"Too many nested function calls",
            u"Expected expression"};
}

TKLReportExprEvalErrorStr DefaultEvalTexts() {
    // Indexed by the localization codes that EvaluatorCodeToMessageIndex yields, not by the
    // evaluator's own codes.
    return {u"Wrong operand type",    u"Wrong argument type", u"Division by zero",
            u"Incomparable operands", u"Overflow error",      u"Function argument is out of range"};
}

// An expression text (41, 42) with the message and the position filled in, and "%s" left where the
// expression goes. Message must already have its "%" doubled.
UnicodeString ExpressionMessage(const UnicodeString& Text, const UnicodeString& Message, int CharIndex) {
    // The arguments are matched by position, so a replacement text must keep the order message,
    // expression, position. With "Expected operand" and 5 the default text becomes: Expected
    // operand in "%s" at position 5.
    return KLFormatW(Text, {Variant(Message), Variant(u"%s"), Variant(CharIndex)});
}

}  // namespace

// Entry N holds the codes whose category name is entry N of the type texts, which is why the
// ranges are not ascending: code 5 is in entry 4, "Variable error", and code 9 in entry 2, "Data
// field error". Together the ranges cover 0 to 43 without overlap.
const std::array<TKLReportGeneratorErrorSet, KLReportGeneratorErrorTypeCount> KLReportGeneratorErrorGroups{
    CodeRange(0, 1),   CodeRange(2, 4),   CodeRange(9, 13),  CodeRange(14, 16), CodeRange(5, 8),
    CodeRange(17, 24), CodeRange(25, 35), CodeRange(36, 40), CodeRange(41, 42), CodeRange(43, 43)};

// Empty until the library starts (no work in static constructors).
TKLReportGeneratorErrorTypeStr KLReportGeneratorErrorTypeStr{};
TKLReportGeneratorErrorStr KLReportGeneratorErrorStr{};
TKLReportParserErrorStr KLReportParserErrorStr{};
TKLReportExprEvalErrorStr KLReportExprEvalErrorStr{};

std::shared_mutex& KLReportErrorTextsLock() {
    // A local static is built on first use, so the lock is ready even if another unit asks for it
    // during static initialization.
    static std::shared_mutex Lock;
    return Lock;
}

void KLReportResetErrorTexts() {
    // Exclusive, so that no lookup copies a string while it is being replaced. Texts set earlier,
    // such as translations, are lost. The calling thread must not already hold this lock.
    std::unique_lock Hold(KLReportErrorTextsLock());
    KLReportGeneratorErrorTypeStr = DefaultTypeTexts();
    KLReportGeneratorErrorStr = DefaultErrorTexts();
    KLReportParserErrorStr = DefaultParserTexts();
    KLReportExprEvalErrorStr = DefaultEvalTexts();
}

void InitializeKLReportErrors() {
    KLReportResetErrorTexts();
}

void FinalizeKLReportErrors() {
    std::unique_lock Hold(KLReportErrorTextsLock());
    // The arrays keep their size and just hold empty strings, so a later lookup stays within
    // bounds and finds blank texts.
    KLReportGeneratorErrorTypeStr = {};
    KLReportGeneratorErrorStr = {};
    KLReportParserErrorStr = {};
    KLReportExprEvalErrorStr = {};
}

bool EvaluatorCodeToMessageIndex(TKLReportEvaluatorErrorCode Code,
                                 TKLReportEvaluatorErrorCodeForLocalization& Index) {
    switch (Code) {
        case klreeWrongOperandType:
            Index = klreelWrongOperandType;
            return true;
        case klreeWrongArgumentType:
            Index = klreelWrongArgumentType;
            return true;
        case klreeDivisionByZero:
            Index = klreelDivisionByZero;
            return true;
        case klreeCompareMismatchedOperands:
            Index = klreelCompareMismatchedOperands;
            return true;
        case klreeNumOverflow:
            Index = klreelNumOverflow;
            return true;
        case klreeArgumentOutOfRange:
            Index = klreelArgumentOutOfRange;
            return true;
        default:
            // Index is left unassigned here, so callers may read it only after a true result.
            return false;
    }
}

void KLReportGetErrorString(TKLReportGeneratorError Error, UnicodeString& ErrorTypeText,
                            UnicodeString& ErrorText, const TObject* Obj,
                            const TKLReportGeneratorErrorTypeStr* ErrorTypeTexts,
                            const TKLReportGeneratorErrorStr* ErrorTexts,
                            const TKLReportParserErrorStr* ParserErrorTexts,
                            const TKLReportExprEvalErrorStr* EvalErrorTexts) {
    ErrorTypeText.clear();
    ErrorText.clear();
    // Held to the end, because the pointers and references below may lead into the global tables.
    // A thread that already holds this lock, in either mode, must not call this function.
    std::shared_lock Hold(KLReportErrorTextsLock());
    if (!ErrorTypeTexts) ErrorTypeTexts = &KLReportGeneratorErrorTypeStr;
    if (!ErrorTexts) ErrorTexts = &KLReportGeneratorErrorStr;
    if (!ParserErrorTexts) ParserErrorTexts = &KLReportParserErrorStr;
    if (!EvalErrorTexts) EvalErrorTexts = &KLReportExprEvalErrorStr;
    // Must precede every table access, since Error is used as an index from here on.
    if (!KLIsReportGeneratorError(Error)) Error = klrgeInternalError;

    // For errors without a calculator this is the final result, and any "%s" in it is left for the
    // caller. A null Obj is fine, as the cast then gives null.
    ErrorText = (*ErrorTexts)[Error];
    const auto* Calculator = dynamic_cast<const TKLExpressionCalculator*>(Obj);
    if (Calculator && Error == klrExpressionParserError) {
        const int Code = Calculator->ParserErrorCode();
        // A parser code outside the table gives an empty message instead of a read past its end;
        // the position is still reported.
        const UnicodeString Message =
            (Code >= 0 && Code < KLParserErrorCodeCount) ? (*ParserErrorTexts)[Code] : u"";
        ErrorText = ExpressionMessage(ErrorText, DoublePercentSigns(Message), Calculator->CharIndex());
    } else if (Calculator && Error == klrExpressionEvaluationError) {
        TKLReportEvaluatorErrorCodeForLocalization Index;
        if (Calculator->EvaluatorErrorCode() == klreeUnknownVariableOrFunctionError) {
            // The callback's own code says why the name failed; an unknown code reads as internal.
            const int IdCode = Calculator->IdentifierErrorCode();
            const UnicodeString& IdText =
                (*ErrorTexts)[KLIsReportGeneratorError(IdCode) ? IdCode : klrgeInternalError];
            // The name's percent signs are doubled because the result is still a format string for
            // the expression. With "unknown variable %s", the name a%b gives "unknown variable
            // a%%b", which the last formatting turns back into a%b.
            const UnicodeString Message =
                KLFormatW(IdText, {Variant(DoublePercentSigns(Calculator->LastIdentifier()))});
            ErrorText = ExpressionMessage(ErrorText, Message, Calculator->CharIndex());
        } else if (EvaluatorCodeToMessageIndex(Calculator->EvaluatorErrorCode(), Index)) {
            ErrorText = ExpressionMessage(ErrorText, DoublePercentSigns((*EvalErrorTexts)[Index]),
                                          Calculator->CharIndex());
        } else {
            // Replaces the whole text, so neither position nor "%s" remains. Error itself is
            // unchanged, so the category below is still that of the expression error.
            ErrorText = (*ErrorTexts)[klrgeInternalError];
        }
    }
    for (int Type = 0; Type < KLReportGeneratorErrorTypeCount; ++Type) {
        // The groups do not overlap, so the first match is the only one and the search can stop.
        if (KLReportGeneratorErrorGroups[Type].test(Error)) {
            ErrorTypeText = (*ErrorTypeTexts)[Type];
            break;
        }
    }
}
