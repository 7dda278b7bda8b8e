// KLReportExprFunctions.h — the base of expression-function plug-ins.
//
// An expression-function calculator answers one or more function names that expressions can call
// (registered with the plug-in registry, KLReportPlugins). Failures are answered as false with an
// optional error code, never by exceptions.
#pragma once
#include <vector>

#include "rtl/KLObject.h"
#include "rtl/KLUnicode.h"
#include "rtl/Variant.h"

// The arguments of a called function, the first at index 0.
using TKLFunctionArguments = std::vector<Variant>;

// Groups of expression functions, for lists shown to users.
enum TKLExpressionFunctionCategory {
    klefcText,
    klefcBasicMath,
    klefcLogical,
    klefcDateTime,
    klefcTrogonometric,
    klefcLogExp,
    klefcData,
    klefcConversion,
    klefcOther,
    klefcHidden
};

class TKLReportCustomExpressionFunctionCalculator : public TObject {
public:
    // Computes the function from its arguments into Res. On failure answers false and may set Error
    // to a TKLReportGeneratorError code. Session is the run's session object, opaque here.
    virtual bool CalculateFunction(const UnicodeString& FunctionName, const TKLFunctionArguments& Args,
                                   Variant& Res, TObject* Session, int& Error) = 0;
    // The fixed number of arguments, 0 to 9.
    virtual int GetFunctionArgCount(const UnicodeString& FunctionName) = 0;
    // The function's category and a caption showing its call form.
    virtual bool GetFunctionInfo(const UnicodeString& FunctionName, TKLExpressionFunctionCategory& Category,
                                 UnicodeString& Caption) = 0;
};
