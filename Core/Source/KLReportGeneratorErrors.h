// KLReportGeneratorErrors.h — the codes of the problems a report run reports.
//
// The generator raises these codes through its error event; the expression engine and the error-text
// tables need them before the generator exists, so they stand in a header of their own with no
// dependencies. The order is part of the contract with the text tables and must not change.
#pragma once

enum TKLReportGeneratorError : int {
    klrgeRuleInvalidRange,                  // 0
    klrgeRuleOverlaps,                      // 1
    klrgeNoQueryProcessor,                  // 2
    klrgeQueryExecution,                    // 3
    klrgeRecordCountIsRequired,             // 4
    klrgeVariableUnknown,                   // 5
    klrgeVariableInvalidValue,              // 6
    klrgeVariableInvalidName,               // 7
    klrgeVariableUnsupportedObject,         // 8
    klrgeFieldUnknown,                      // 9
    klrgeFieldInvalidValue,                 // 10
    klrgeFieldUnsupportedType,              // 11
    klrgeFieldUnknownType,                  // 12
    klrgeFieldUnknownRule,                  // 13
    klrgeInvalidTypeCast,                   // 14
    klrgeInvalidFormatString,               // 15
    klrgeCustomFieldTypeError,              // 16
    klrgeCommandUnknown,                    // 17
    klrgeCommandNeedsParam,                 // 18
    klrgeCommandDoesNotNeedParam,           // 19
    klrgeCommandWrongParamValue,            // 20
    klrgeCommandSyntaxError,                // 21
    klrgeCommandUnmatched,                  // 22
    klrgeCommandMustBeInQuery,              // 23
    klrgeCommandWrongContext,               // 24
    klrgeCrossTabInvalid,                   // 25
    klrgeCrossTabInvalidPosition,           // 26
    klrgeCrossTabNoRules,                   // 27
    klrgeCrossTabUnknownField,              // 28
    klrgeCrossTabWrongContext,              // 29
    klrgeCrossTabRecordDoesNotMatch,        // 30
    klrgeCrossTabDuplicateRecords,          // 31
    klrgeCrossTabKeyFieldInCrossTabColumn,  // 32
    klrgeCrossTabNoCrossTabColumns,         // 33
    klrgeCrossTabTooManyColumns,            // 34
    klrgeCrossTabTooManyTotalColumns,       // 35
    klrgeFuncParenthesisExpected,           // 36
    klrgeFuncUnknown,                       // 37
    klrgeFuncBadParam,                      // 38
    klrgeFuncMustBeInCrossTabSummary,       // 39
    klrgeFuncCannotBeCalculated,            // 40
    klrExpressionParserError,               // 41
    klrExpressionEvaluationError,           // 42
    klrgeInternalError                      // 43
};

constexpr int KLReportGeneratorErrorCount = 44;
static_assert(klrgeInternalError + 1 == KLReportGeneratorErrorCount);

// True when Code is one of the codes above (callbacks hand codes over as plain integers).
constexpr bool KLIsReportGeneratorError(int Code) {
    return Code >= 0 && Code < KLReportGeneratorErrorCount;
}
