// KLReportLexer.h — the expression scanner: cuts an expression text into tokens, one per call.
//
// A character-driven state machine over UTF-16 text with 1-based positions. It tells identifiers,
// operators, numbers, strings, brackets and commas apart and reports the three lexical errors; it
// knows nothing of functions, variables or priorities (that is the parser's business).
#pragma once
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"

// The codes of the scanner and the parser; their texts are in KLReportErrors.
enum TKLParserErrorCode : int {
    klpecOK,
    klpecNoExponent,
    klpecUnterminatedString,
    klpecUnterminatedIdentifier,
    klpecBinaryOperationExpected,
    klpecOperandExpected,
    klpecFunRequiresBracket,
    klpecUnexpectedArgDelimiter,
    klpecUnmatchedCloseBracket,
    klpecUnmatchedOpenBracket,
    klpecArgumentExpected,
    klpecWrongArgumentCount,
    klpecTooManyNestedFunctionCalls,
    klpecEmptyExpression
};

enum TKLTokenType {
    klttIdentifier,
    klttOperation,
    klttNumber,
    klttString,
    klttOpenBracket,
    klttCloseBracket,
    klttParamDelimiter,
    klttNothing  // end of text
};

// The scanner does not tell the minus of a subtraction from a sign; the parser does.
enum TKLLexerOperationType {
    kllotAddition,        // +
    kllotMinus,           // -
    kllotMultiplication,  // *
    kllotDivision,        // /
    kllotAnd,             // &
    kllotOr,              // |
    kllotNot,             // !
    kllotEqual,           // =
    kllotEqualStrict,     // ==
    kllotNotEqual,        // <>
    kllotNotEqualStrict,  // !=
    kllotGreater,         // >
    kllotLess,            // <
    kllotGreaterOrEqual,  // >=
    kllotLessOrEqual      // <=
};

struct TKLToken {
    TKLTokenType TokenType = klttNothing;
    // The identifier text (quoted and bracketed names wrapped in single quotes), the number or the
    // string; unassigned for the other kinds.
    Variant Value;
    TKLLexerOperationType Operation = kllotAddition;  // meaningful for operations only
};

enum TKLLexerState {
    kllsStart,
    kllsInteger,
    kllsOperation,
    kllsIdentifier,
    kllsQuotedIdentifier,
    kllsString,
    kllsFrac,
    kllsExpStart,
    kllsExp,
    kllsBracketedIdentifier
};

// Reads the token that starts at or after Pos (only blanks U+0020 are skipped). On success Pos is the
// position after the token (at the end of the text it is left where it was); on an error Pos is where
// the error was found and Token holds nothing useful. A real U+0000 ends the text like its end does.
// Integer literals are 32-bit when they fit, else 64-bit, else doubles; a fraction or an exponent
// makes a double. Throws EKalamosError("Lexer error") only when Pos is already past Length(S) + 1.
TKLParserErrorCode GetNextToken(const UnicodeString& S, int& Pos, TKLToken& Token);
