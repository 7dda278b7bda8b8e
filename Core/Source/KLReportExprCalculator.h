// KLReportExprCalculator.h — the expression calculator, the single entry of the expression engine.
//
// It parses each distinct text once and keeps the program, or the parse error, in a cache keyed by the
// exact text; runs programs with one reused evaluator; and keeps the details of the last failure for
// the error messages. One calculator serves one report run, on that run's thread; an evaluation may
// start another inside a callback (a "query" template holding expressions).
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/Variant.h"
#include "KLReportEvaluator.h"
#include "KLReportLexer.h"
#include "KLReportParser.h"

// A cached parse failure.
class TKLExpressionErrorRes : public TObject {
public:
    TKLExpressionErrorRes(TKLParserErrorCode AErrorCode, int ACharIndex)
        : ErrorCode(AErrorCode), CharIndex(ACharIndex) {}
    TKLParserErrorCode ErrorCode;
    int CharIndex;  // 1-based
};

class TKLExpressionCalculator : public TObject {
public:
    // Session and generator are handed to the evaluator (the generator as its truth rule; nil means the
    // default rule); neither is owned.
    TKLExpressionCalculator(TObject* AReportSession, const IKLReportTruthRule* AReportGenerator,
                            TKLGetIdentifierValueEvent AOnGetIdentifierValue,
                            TKLIsFunctionNameEvent AOnGetFunctionInfo,
                            TKLCalculateFunctionEvent AOnCalculateFunction);
    ~TKLExpressionCalculator() override;

    // True with the value of S in Res; false when S cannot be parsed (ParserErrorCode is then not
    // klpecOK and CharIndex the error position) or evaluated (EvaluatorErrorCode holds the failure,
    // CharIndex the position of the failing item's token or -1). Exceptions of callbacks pass through.
    bool Execute(const UnicodeString& S, Variant& Res);

    // Binds identifiers of cached programs once, made again when the key changes (see
    // TKLBindIdentifierEvent); without it every identifier is read by name at every evaluation.
    void SetIdentifierBinding(TKLBindIdentifierEvent AOnBindIdentifier, TKLBindingKeyEvent AOnGetBindingKey);

    // Frees every cached program and error; the next call starts a new, empty cache.
    void FreeExpressionsCache();
    // The index of S in the cache, -1 when absent.
    int FindExpressionInCache(const UnicodeString& S);
    void AddErrorToExpressionsCache(const UnicodeString& S, TKLParserErrorCode ErrorCode, int CharIndex);

    TKLParserErrorCode ParserErrorCode() const { return FParserErrorCode; }
    TKLReportEvaluatorErrorCode EvaluatorErrorCode() const { return FEvaluatorErrorCode; }
    int IdentifierErrorCode() const { return FIdentifierErrorCode; }
    int CharIndex() const { return FCharIndex; }
    const UnicodeString& LastIdentifier() const { return FLastIdentifier; }
    // The program last parsed or found (owned by the cache); nil after a cached parse failure.
    const TKLExpressionItemList* LastExpression() const { return FLastExpression; }
    // The number of texts in the cache.
    int CacheCount() const { return static_cast<int>(FExpressions.size()); }

private:
    // One cache line: the text and either its program, with that program ready to run, or its parse
    // error.
    struct TCacheEntry {
        UnicodeString Text;
        std::unique_ptr<TKLExpressionItemList> Program;
        std::unique_ptr<TKLPreparedProgram> Prepared;
        std::unique_ptr<TKLExpressionErrorRes> Error;
    };

    std::vector<TCacheEntry> FExpressions;  // sorted by text, case-sensitive
    size_t FLastFound = SIZE_MAX;           // the index of the line found last, if any
    TKLGetIdentifierValueEvent FOnGetIdentifierValue;
    TKLIsFunctionNameEvent FOnGetFunctionInfo;
    TKLCalculateFunctionEvent FOnCalculateFunction;
    TKLBindIdentifierEvent FOnBindIdentifier;
    TKLBindingKeyEvent FOnGetBindingKey;
    const IKLReportTruthRule* FReportGenerator;
    TObject* FReportSession;
    TKLParserErrorCode FParserErrorCode = klpecOK;
    TKLReportEvaluatorErrorCode FEvaluatorErrorCode = klreeOK;
    int FIdentifierErrorCode = 0;
    int FCharIndex = -1;
    std::unique_ptr<TKLOperationStack> FOpStack;
    // One evaluator for each level of evaluations inside evaluations; FDepth of them are running.
    std::vector<std::unique_ptr<TKLExpressionEvaluator>> FEvaluators;
    size_t FDepth = 0;
    const TKLExpressionItemList* FLastExpression = nullptr;
    TKLPreparedProgram* FLastPrepared = nullptr;  // FLastExpression ready to run
    UnicodeString FLastIdentifier;

    // Where S is or would be inserted.
    std::vector<TCacheEntry>::iterator LowerBound(const UnicodeString& S);
    // The evaluator for a new evaluation at FDepth.
    TKLExpressionEvaluator& EvaluatorAtDepth();
    // Adds or replaces the line of S; answers it.
    TCacheEntry& AddToCache(const UnicodeString& S, std::unique_ptr<TKLExpressionItemList> Program,
                            std::unique_ptr<TKLExpressionErrorRes> Error);
};
