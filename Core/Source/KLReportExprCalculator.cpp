/*
 * Evaluates expression texts, parsing a text only when the cache has no entry for it. The cache is
 * kept sorted by text, and an entry holds either a program with its prepared form or the parse
 * error with its position. Execute finds or adds the entry, then runs the prepared program on the
 * evaluator that belongs to the current nesting depth, so a callback may itself call Execute. The
 * pointers to the last program refer to objects the cache owns, so they are cleared before those
 * objects go.
 */
#include "KLReportExprCalculator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

TKLExpressionCalculator::TKLExpressionCalculator(TObject* AReportSession,
                                                 const IKLReportTruthRule* AReportGenerator,
                                                 TKLGetIdentifierValueEvent AOnGetIdentifierValue,
                                                 TKLIsFunctionNameEvent AOnGetFunctionInfo,
                                                 TKLCalculateFunctionEvent AOnCalculateFunction)
    : FOnGetIdentifierValue(std::move(AOnGetIdentifierValue)),
      FOnGetFunctionInfo(std::move(AOnGetFunctionInfo)),
      FOnCalculateFunction(std::move(AOnCalculateFunction)),
      FReportGenerator(AReportGenerator),
      FReportSession(AReportSession) {}

TKLExpressionCalculator::~TKLExpressionCalculator() = default;

// Evaluators already made hold their own copies of the callbacks, so they are updated here as
// well; those made later take the new ones in EvaluatorAtDepth.
void TKLExpressionCalculator::SetIdentifierBinding(TKLBindIdentifierEvent AOnBindIdentifier,
                                                   TKLBindingKeyEvent AOnGetBindingKey) {
    FOnBindIdentifier = std::move(AOnBindIdentifier);
    FOnGetBindingKey = std::move(AOnGetBindingKey);
    for (const auto& Evaluator : FEvaluators) {
        Evaluator->OnBindIdentifier = FOnBindIdentifier;
        Evaluator->OnGetBindingKey = FOnGetBindingKey;
    }
    // Bindings made through the callbacks before belong to them.
    for (TCacheEntry& Entry : FExpressions)
        if (Entry.Prepared) Entry.Prepared->ForgetBindings();
}

// The first entry whose text is not less than S, which is also where S must be inserted to keep
// the order. The caller has to test for end and for equality.
std::vector<TKLExpressionCalculator::TCacheEntry>::iterator TKLExpressionCalculator::LowerBound(
    const UnicodeString& S) {
    return std::lower_bound(
        FExpressions.begin(), FExpressions.end(), S,
        [](const TCacheEntry& Entry, const UnicodeString& Text) { return Entry.Text < Text; });
}

// Destroys the programs that a running Execute still refers to, so it must not be called from
// inside a callback.
void TKLExpressionCalculator::FreeExpressionsCache() {
    FLastExpression = nullptr;
    FLastPrepared = nullptr;
    FExpressions.clear();
    FExpressions.shrink_to_fit();
}

namespace {
// Equal texts, compared as bytes (the fast test of the line found last).
bool SameText(const UnicodeString& A, const UnicodeString& B) {
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(char16_t)) == 0;
}
}  // namespace

// The index of S, or -1. FLastFound may be out of date, since both its range and the text are
// checked before it is used.
int TKLExpressionCalculator::FindExpressionInCache(const UnicodeString& S) {
    // A report run mostly evaluates one text many times over.
    if (FLastFound < FExpressions.size() && SameText(FExpressions[FLastFound].Text, S))
        return static_cast<int>(FLastFound);
    auto It = LowerBound(S);
    if (It == FExpressions.end() || It->Text != S) return -1;
    FLastFound = static_cast<size_t>(It - FExpressions.begin());
    return static_cast<int>(FLastFound);
}

TKLExpressionCalculator::TCacheEntry& TKLExpressionCalculator::AddToCache(
    const UnicodeString& S, std::unique_ptr<TKLExpressionItemList> Program,
    std::unique_ptr<TKLExpressionErrorRes> Error) {
    // Prepared while Program still owns the items; below it is moved into the entry.
    std::unique_ptr<TKLPreparedProgram> Prepared =
        Program ? std::make_unique<TKLPreparedProgram>(*Program) : nullptr;
    auto It = LowerBound(S);
    if (It != FExpressions.end() && It->Text == S) {
        It->Program = std::move(Program);
        It->Prepared = std::move(Prepared);
        It->Error = std::move(Error);
        return *It;
    }
    // SIZE_MAX fails the range check, so the next lookup searches. With "a" and "c" cached, adding
    // "b" moves "c" from index 1 to 2.
    FLastFound = SIZE_MAX;  // the lines after It move
    return *FExpressions.insert(It,
                                TCacheEntry{S, std::move(Program), std::move(Prepared), std::move(Error)});
}

// Replaces whatever is cached for S with an error, which later calls of Execute report without
// parsing. If the last program is the one replaced, its pointers are cleared first, because
// AddToCache destroys it.
void TKLExpressionCalculator::AddErrorToExpressionsCache(const UnicodeString& S, TKLParserErrorCode ErrorCode,
                                                         int CharIndex) {
    if (FLastExpression) {
        const int Index = FindExpressionInCache(S);
        if (Index >= 0 && FExpressions[Index].Program.get() == FLastExpression) {
            FLastExpression = nullptr;
            FLastPrepared = nullptr;
        }
    }
    AddToCache(S, nullptr, std::make_unique<TKLExpressionErrorRes>(ErrorCode, CharIndex));
}

// False means a parse error if FParserErrorCode is not klpecOK, otherwise an evaluation error in
// FEvaluatorErrorCode. Test the parser code first: a parse error leaves the evaluator code as it
// was.
bool TKLExpressionCalculator::Execute(const UnicodeString& S, Variant& Res) {
    const int Index = FindExpressionInCache(S);
    if (Index < 0) {
        Res = Unassigned();
        if (FOpStack)
            FOpStack->Clear();
        else
            FOpStack = std::make_unique<TKLOperationStack>();
        auto Program = std::make_unique<TKLExpressionItemList>();
        FCharIndex = 1;
        FParserErrorCode = ParseExpression(S, FCharIndex, *FOpStack, *Program, FOnGetFunctionInfo);
        if (FParserErrorCode == klpecOK) {
            // Moving the unique_ptr into the cache does not move the list, so this address stays
            // good.
            FLastExpression = Program.get();
            FLastPrepared = AddToCache(S, std::move(Program), nullptr).Prepared.get();
        } else {
            // The partial program is dropped; the text is never parsed again.
            FLastExpression = nullptr;
            FLastPrepared = nullptr;
            AddToCache(S, nullptr, std::make_unique<TKLExpressionErrorRes>(FParserErrorCode, FCharIndex));
        }
    } else if (const TCacheEntry& Entry = FExpressions[Index]; Entry.Error) {
        FParserErrorCode = Entry.Error->ErrorCode;
        FCharIndex = Entry.Error->CharIndex;
        FLastExpression = nullptr;
        FLastPrepared = nullptr;
    } else {
        FParserErrorCode = klpecOK;
        FLastExpression = Entry.Program.get();
        FLastPrepared = Entry.Prepared.get();
    }
    if (FParserErrorCode != klpecOK) {
        Res = Unassigned();
        return false;
    }

    // The program stays in the cache whatever an evaluation inside this one adds to it.
    const TKLExpressionItemList& Program = *FLastExpression;
    TKLPreparedProgram& Prepared = *FLastPrepared;
    TKLExpressionEvaluator& Evaluator = EvaluatorAtDepth();
    // Lowers the depth on every way out, including an exception from a callback. The evaluator is
    // picked before the increment, so the outermost run uses index 0 and one nested in it index 1.
    struct TDepth {
        size_t& Depth;
        ~TDepth() { --Depth; }
    } Depth{++FDepth};
    int ErrorIndex = -1;
    FEvaluatorErrorCode = Evaluator.Execute(Prepared, Res, ErrorIndex);
    // A nested Execute may have set these to its own program or to null.
    FLastExpression = &Program;
    FLastPrepared = &Prepared;
    if (FEvaluatorErrorCode == klreeOK) return true;
    FIdentifierErrorCode = Evaluator.IdentifierErrorCode();
    FLastIdentifier = Evaluator.LastIdentifier();
    // Turns the index of the failed item into its position in the text; an index outside the
    // program, such as 0 when it has no items, gives -1.
    FCharIndex =
        (ErrorIndex >= 0 && ErrorIndex < Program.Count()) ? Program.GetItemPositions(ErrorIndex) : -1;
    return false;
}

// Each depth has its own evaluator because a nested run would otherwise clear the value stack the
// outer one is still using. Depth grows by one at a time, so at most one evaluator is lacking, and
// those made are kept for later runs.
TKLExpressionEvaluator& TKLExpressionCalculator::EvaluatorAtDepth() {
    if (FDepth == FEvaluators.size()) {
        auto Evaluator = std::make_unique<TKLExpressionEvaluator>(FReportSession, FReportGenerator);
        Evaluator->OnGetIdentifierValue = FOnGetIdentifierValue;
        Evaluator->OnCalculateFunction = FOnCalculateFunction;
        Evaluator->OnBindIdentifier = FOnBindIdentifier;
        Evaluator->OnGetBindingKey = FOnGetBindingKey;
        FEvaluators.push_back(std::move(Evaluator));
    }
    return *FEvaluators[FDepth];
}
