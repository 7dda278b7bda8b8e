/*
 * Computes the median of a matrix's filled cells and offers it to the report plug-in manager under
 * the name "median". The one instance is owned by this unit between initialization and
 * finalization, and the manager is handed only a raw pointer to it. The calculation sorts its own
 * copies of the values.
 */
#include "KLReportMedianCalculator.h"

#include <algorithm>
#include <memory>

#include "rtl/KLExceptions.h"

namespace {
std::unique_ptr<TKLReportMedianCalculator> GMedianCalculator;
constexpr char16_t MedianName[] = u"median";
}  // namespace

bool TKLReportMedianCalculator::CalculateFunction(const UnicodeString&, IKLReportValueMatrix& Ifc,
                                                  int ValueID, Variant& Res) {
    Res = Null();
    try {
        TKLReportVariantArray Values;
        ForEachMatrixValue(Ifc, ValueID, [&](const Variant& V) { Values.push_back(V); });
        if (Values.empty()) return false;
        // A stable merge sort: well-behaved even when mixed kinds do not order consistently.
        std::stable_sort(Values.begin(), Values.end(),
                         [](const Variant& A, const Variant& B) { return VarCompareValue(A, B) < 0; });
        // For 1, 2, 3, 10 Middle is 2, so the result is (2 + 3) / 2.0 = 2.5; for three values it
        // is index 1, returned unchanged.
        size_t Middle = Values.size() / 2;
        if (Values.size() % 2)
            Res = Values[Middle];
        else
            Res = (Values[Middle - 1] + Values[Middle]) / Variant(2.0);
        return true;
    } catch (const Exception&) {
        // Values that cannot be ordered or added.
        Res = Null();
        return false;
    }
}

TKLReportFieldType TKLReportMedianCalculator::GetFunctionFieldType(const UnicodeString&, TKLReportFieldType) {
    return klrftFloat;
}

void InitializeKLReportMedianCalculator() {
    GMedianCalculator = std::make_unique<TKLReportMedianCalculator>();
    if (TKLReportPluginManager* Manager = KLReportPluginManager())
        Manager->RegisterAggregateFunctionCalculator(MedianName, GMedianCalculator.get());
}

void FinalizeKLReportMedianCalculator() {
    // Unregister before the reset, because the manager was given a raw pointer to this instance.
    if (TKLReportPluginManager* Manager = KLReportPluginManager())
        Manager->UnRegisterAggregateFunctionCalculator(MedianName, GMedianCalculator.get());
    GMedianCalculator.reset();
}
