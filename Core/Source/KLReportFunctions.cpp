/*
 * Computes the built-in cross-tab aggregates and finds an aggregate by its name.
 * CalculateAggregateFunction passes the request through Calculate to a helper, and the helpers
 * read the cells through ForEachFilledCell, mostly by way of ForEachMatrixValue, which drops null
 * values. A helper answers false when there is no result, and conversion exceptions end as the
 * same false with a null result. Nothing is kept between calls, so a function that needs two
 * passes reads the matrix twice.
 */
#include "KLReportFunctions.h"

#include <cmath>
#include <cstdint>

#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"

// Indexed by TKLReportFunction, so the order must follow the enum. Built-in names must be lower
// case because GetAggregateFunction lower-cases the name before comparing.
const char16_t* const KLReportFunctionStr[klrfCustomCalculator + 1] = {
    u"min", u"max", u"sum", u"average", u"var.s", u"var.p", u"stdev.s", u"stdev.p", u"count", u""};

namespace {

// Calls Visit(RecordIndex) for every filled cell of the range, row by row, left to right. Columns
// beyond a row's record map count as empty.
template <class TVisit>
void ForEachFilledCell(IKLReportValueMatrix& Matrix, TVisit&& Visit) {
    int FirstRow = 0, LastRow = -1, FirstCol = 0, LastCol = -1;
    Matrix.GetRange(FirstRow, LastRow, FirstCol, LastCol);
    // A negative column cast to size_t becomes huge, so the bound test below would end the loop at
    // once and lose the whole row.
    if (FirstCol < 0) FirstCol = 0;
    for (int Row = FirstRow; Row <= LastRow; ++Row) {
        const TKLReportIntegerArray& Indexes = Matrix.GetIndexes(Row);
        for (int Col = FirstCol; Col <= LastCol && size_t(Col) < Indexes.size(); ++Col)
            if (Indexes[Col] >= 0) Visit(Indexes[Col]);
    }
}

// A value as an extended float, through its number (integers exactly).
long double ToExtended(const Variant& V) {
    Variant N = V.ToNumber();
    switch (N.VarType()) {
        case varInteger:
            return N.AsIntegerRaw();
        case varInt64:
            return static_cast<long double>(N.AsInt64Raw());
        default:
            return N.ToDouble();
    }
}

// MinMax and Sum refuse other kinds of field. The mean, the variances and "count" do not ask.
bool IsNumericField(TKLReportFieldType FieldType) {
    return FieldType == klrftInteger || FieldType == klrftFloat;
}

// Integer fields are compared as 64-bit integers, floats in extended precision with one rounding
// to double at the end. Found makes the first value win whatever it is: the maximum of -5 and -3
// is -3, not the initial 0.
bool MinMax(IKLReportValueMatrix& Matrix, int FieldIndex, bool Max, Variant& Res) {
    TKLReportFieldType FieldType = Matrix.GetFieldType(FieldIndex);
    if (!IsNumericField(FieldType)) return false;
    bool Found = false;
    int64_t IntBest = 0;
    long double FloatBest = 0;
    ForEachMatrixValue(Matrix, FieldIndex, [&](const Variant& V) {
        if (FieldType == klrftInteger) {
            int64_t X = V.ToInt64();
            if (!Found || (Max ? X > IntBest : X < IntBest)) IntBest = X;
        } else {
            long double X = ToExtended(V);
            if (!Found || (Max ? X > FloatBest : X < FloatBest)) FloatBest = X;
        }
        Found = true;
    });
    if (!Found) return false;
    Res = FieldType == klrftInteger ? Variant(IntBest) : Variant(double(FloatBest));
    return true;
}

// Unlike MinMax, a range without values succeeds here, with the sum 0.
bool Sum(IKLReportValueMatrix& Matrix, int FieldIndex, Variant& Res) {
    TKLReportFieldType FieldType = Matrix.GetFieldType(FieldIndex);
    if (!IsNumericField(FieldType)) return false;
    if (FieldType == klrftInteger) {
        int64_t Total = 0;
        // A plain int64_t addition would overflow without any signal. Variant arithmetic lets an
        // excessive total raise an exception, which CalculateAggregateFunction turns into false.
        ForEachMatrixValue(Matrix, FieldIndex,
                           [&](const Variant& V) { Total = (Variant(Total) + V).ToInt64(); });
        Res = Total;
    } else {
        long double Total = 0;
        ForEachMatrixValue(Matrix, FieldIndex, [&](const Variant& V) { Total += ToExtended(V); });
        Res = double(Total);
    }
    return true;
}

// The mean and the number of values it was taken over.
long double Mean(IKLReportValueMatrix& Matrix, int FieldIndex, int64_t& Count) {
    long double Total = 0;
    Count = 0;
    ForEachMatrixValue(Matrix, FieldIndex, [&](const Variant& V) {
        Total += ToExtended(V);
        ++Count;
    });
    // The 0 for an empty range only avoids a division by zero; callers must test Count before
    // using the mean.
    return Count ? Total / Count : 0;
}

// Variance over all values (Sample false) or of a sample; false with too few values.
bool Variance(IKLReportValueMatrix& Matrix, int FieldIndex, bool Sample, long double& Res) {
    int64_t Count;
    // The first pass finds the mean, the second sums the squared distances from it. For 2, 4 and 6
    // the mean is 4 and the squares add up to 8, giving 8 / 2 = 4 for a sample and 8 / 3 for all
    // values.
    long double Average = Mean(Matrix, FieldIndex, Count);
    if (Count == 0 || (Sample && Count < 2)) return false;
    long double Squares = 0;
    ForEachMatrixValue(Matrix, FieldIndex, [&](const Variant& V) {
        long double D = ToExtended(V) - Average;
        Squares += D * D;
    });
    Res = Squares / (Sample ? Count - 1 : Count);
    return true;
}

// Each branch assigns Res only once it has a result.
bool Calculate(TKLReportFunction Func, IKLReportValueMatrix& Matrix, int FieldIndex, Variant& Res) {
    switch (Func) {
        case klrfMin:
        case klrfMax:
            return MinMax(Matrix, FieldIndex, Func == klrfMax, Res);
        case klrfSum:
            return Sum(Matrix, FieldIndex, Res);
        case klrfAverage: {
            int64_t Count;
            long double Average = Mean(Matrix, FieldIndex, Count);
            if (Count == 0) return false;
            Res = double(Average);
            return true;
        }
        case klrfVarS:
        case klrfVarP:
        case klrfStDevS:
        case klrfStDevP: {
            long double V;
            // The S functions divide by Count - 1, the P functions by Count; the deviations are
            // the square root of the same variance.
            if (!Variance(Matrix, FieldIndex, Func == klrfVarS || Func == klrfStDevS, V)) return false;
            Res = double(Func == klrfStDevS || Func == klrfStDevP ? std::sqrt(V) : V);
            return true;
        }
        case klrfCount: {
            int64_t Count = 0;
            // Counts cells, not values, so a record whose value is null still counts, and an empty
            // range gives 0 rather than failure.
            ForEachFilledCell(Matrix, [&](int) { ++Count; });
            Res = Count;
            return true;
        }
        case klrfCustomCalculator:
            break;
    }
    return false;
}

}  // namespace

// Visit receives references into the matrix's own array, so it must not change that array. A
// record index beyond the end of the array is passed over like a null value.
void ForEachMatrixValue(IKLReportValueMatrix& Matrix, int FieldIndex,
                        const std::function<void(const Variant&)>& Visit) {
    const TKLReportVariantArray& Values = Matrix.GetValues(FieldIndex);
    ForEachFilledCell(Matrix, [&](int Record) {
        if (size_t(Record) < Values.size() && !VarIsClearOrNull(Values[Record])) Visit(Values[Record]);
    });
}

bool GetAggregateFunction(const UnicodeString& Name, TKLReportFunction& Func,
                          TKLReportCustomAggregateFunctionCalculator*& Calculator) {
    TKLReportPluginManager* Manager = KLReportPluginManager();
    // Calculator is set on every path, so callers can test it for nullptr; Func stays untouched
    // when the name is not found.
    Calculator = Manager ? Manager->GetAggregateFunctionCalculator(Name) : nullptr;
    if (Calculator) {
        Func = klrfCustomCalculator;
        return true;
    }
    UnicodeString Lower = KLLowerCaseW(Name);
    for (int F = klrfMin; F < klrfCustomCalculator; ++F)
        if (Lower == KLReportFunctionStr[F]) {
            Func = TKLReportFunction(F);
            return true;
        }
    return false;
}

bool CalculateAggregateFunction(TKLReportFunction Func, IKLReportValueMatrix& Matrix, int FieldIndex,
                                Variant& Res) {
    Res = Null();
    bool Done = false;
    try {
        Done = Calculate(Func, Matrix, FieldIndex, Res);
    } catch (const Exception&) {
        // A value that is no number (or a sum beyond 64 bits): the aggregate cannot be calculated.
        Done = false;
    }
    // Keeps the promise that a false answer comes with a null Res, whichever way the calculation
    // stopped.
    if (!Done) Res = Null();
    return Done;
}

// Must agree with what Calculate stores: a 64-bit integer for "count" and for integer "min", "max"
// and "sum", a double for the rest.
TKLReportFieldType GetFunctionFieldType(TKLReportFunction Func, TKLReportFieldType FieldType) {
    if (!IsNumericField(FieldType)) return klrftUnknown;
    switch (Func) {
        case klrfMin:
        case klrfMax:
        case klrfSum:
            return FieldType;
        case klrfAverage:
        case klrfVarS:
        case klrfVarP:
        case klrfStDevS:
        case klrfStDevP:
            return klrftFloat;
        case klrfCount:
            return klrftInteger;
        case klrfCustomCalculator:
            break;
    }
    return klrftUnknown;
}
