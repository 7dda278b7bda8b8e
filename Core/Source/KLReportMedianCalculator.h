// KLReportMedianCalculator.h — the "median" aggregate plug-in.
#pragma once
#include "KLReportFunctions.h"

// The middle value of the filled cells in value order (null and unassigned values passed over); for
// an even count the mean of the two middle values, as a float. False when no cell has a value or
// the values cannot be ordered.
class TKLReportMedianCalculator : public TKLReportCustomAggregateFunctionCalculator {
public:
    bool CalculateFunction(const UnicodeString& FunctionName, IKLReportValueMatrix& Ifc, int ValueID,
                           Variant& Res) override;
    // Always klrftFloat.
    TKLReportFieldType GetFunctionFieldType(const UnicodeString& FunctionName,
                                            TKLReportFieldType ParamFieldType) override;
};

// Library start-up: creates the one instance and registers it as "median"; shut-down undoes it.
void InitializeKLReportMedianCalculator();
void FinalizeKLReportMedianCalculator();
