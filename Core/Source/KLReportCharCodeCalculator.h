// KLReportCharCodeCalculator.h — the "char" expression function: the character of a code point.
#pragma once
#include "KLReportExprFunctions.h"

// char(code): the text of the character with that code point (a surrogate pair above U+FFFF).
// Codes below 32, surrogate codes and values beyond U+10FFFF give "?". A wrong argument count or
// an argument that is not a whole number answers false with klrgeFuncBadParam.
class TKLReportCharCodeCalculator : public TKLReportCustomExpressionFunctionCalculator {
public:
    bool CalculateFunction(const UnicodeString& FunctionName, const TKLFunctionArguments& Args, Variant& Res,
                           TObject* Session, int& Error) override;
    int GetFunctionArgCount(const UnicodeString& FunctionName) override;
    bool GetFunctionInfo(const UnicodeString& FunctionName, TKLExpressionFunctionCategory& Category,
                         UnicodeString& Caption) override;
};

// Library start-up: creates the one instance and registers it as "char"; shut-down undoes it.
void InitializeKLReportCharCodeCalculator();
void FinalizeKLReportCharCodeCalculator();
