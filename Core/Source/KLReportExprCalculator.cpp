#include "KLReportExprCalculator.h"

#include <algorithm>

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

std::vector<TKLExpressionCalculator::TCacheEntry>::iterator TKLExpressionCalculator::LowerBound(
    const UnicodeString& S) {
    return std::lower_bound(
        FExpressions.begin(), FExpressions.end(), S,
        [](const TCacheEntry& Entry, const UnicodeString& Text) { return Entry.Text < Text; });
}

void TKLExpressionCalculator::FreeExpressionsCache() {
    FLastExpression = nullptr;
    FExpressions.clear();
    FExpressions.shrink_to_fit();
}

int TKLExpressionCalculator::FindExpressionInCache(const UnicodeString& S) {
    auto It = LowerBound(S);
    if (It == FExpressions.end() || It->Text != S) return -1;
    return static_cast<int>(It - FExpressions.begin());
}

void TKLExpressionCalculator::AddToCache(const UnicodeString& S,
                                         std::unique_ptr<TKLExpressionItemList> Program,
                                         std::unique_ptr<TKLExpressionErrorRes> Error) {
    auto It = LowerBound(S);
    if (It != FExpressions.end() && It->Text == S) {
        It->Program = std::move(Program);
        It->Error = std::move(Error);
        return;
    }
    FExpressions.insert(It, TCacheEntry{S, std::move(Program), std::move(Error)});
}

void TKLExpressionCalculator::AddErrorToExpressionsCache(const UnicodeString& S, TKLParserErrorCode ErrorCode,
                                                         int CharIndex) {
    if (FLastExpression) {
        const int Index = FindExpressionInCache(S);
        if (Index >= 0 && FExpressions[Index].Program.get() == FLastExpression) FLastExpression = nullptr;
    }
    AddToCache(S, nullptr, std::make_unique<TKLExpressionErrorRes>(ErrorCode, CharIndex));
}

bool TKLExpressionCalculator::Execute(const UnicodeString& S, Variant& Res) {
    Res = Unassigned();
    const int Index = FindExpressionInCache(S);
    if (Index < 0) {
        if (FOpStack)
            FOpStack->Clear();
        else
            FOpStack = std::make_unique<TKLOperationStack>();
        auto Program = std::make_unique<TKLExpressionItemList>();
        FCharIndex = 1;
        FParserErrorCode = ParseExpression(S, FCharIndex, *FOpStack, *Program, FOnGetFunctionInfo);
        if (FParserErrorCode == klpecOK) {
            FLastExpression = Program.get();
            AddToCache(S, std::move(Program), nullptr);
        } else {
            // The partial program is dropped; the text is never parsed again.
            FLastExpression = nullptr;
            AddToCache(S, nullptr, std::make_unique<TKLExpressionErrorRes>(FParserErrorCode, FCharIndex));
        }
    } else if (const TCacheEntry& Entry = FExpressions[Index]; Entry.Error) {
        FParserErrorCode = Entry.Error->ErrorCode;
        FCharIndex = Entry.Error->CharIndex;
        FLastExpression = nullptr;
    } else {
        FParserErrorCode = klpecOK;
        FLastExpression = Entry.Program.get();
    }
    if (FParserErrorCode != klpecOK) return false;

    if (!FEvaluator) {
        FEvaluator = std::make_unique<TKLExpressionEvaluator>(FReportSession, FReportGenerator);
        FEvaluator->OnGetIdentifierValue = FOnGetIdentifierValue;
        FEvaluator->OnCalculateFunction = FOnCalculateFunction;
    }
    int ErrorIndex = -1;
    FEvaluatorErrorCode = FEvaluator->Execute(*FLastExpression, Res, ErrorIndex);
    if (FEvaluatorErrorCode == klreeOK) return true;
    FIdentifierErrorCode = FEvaluator->IdentifierErrorCode();
    FLastIdentifier = FEvaluator->LastIdentifier();
    FCharIndex = (ErrorIndex >= 0 && ErrorIndex < FLastExpression->Count())
                     ? FLastExpression->GetItemPositions(ErrorIndex)
                     : -1;
    return false;
}
