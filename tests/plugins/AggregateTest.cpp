// Aggregates over small value matrices: the nine built-ins, "median", lookup by name and result kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "KLReportFunctions.h"
#include "KLReportMedianCalculator.h"
#include "KLReportPlugins.h"

namespace {

// A grid of cells; an absent cell is empty. Values are stored in visiting order, and the record
// indexes point into them.
class TFakeMatrix : public IKLReportValueMatrix {
public:
    // Flattens the grid: filled cells go into FValues row by row, and a row of FRows holds one
    // index per cell. {{3, E, 1}, {E, 2, E}} gives the values 3, 1, 2 and the index rows {0, -1,
    // 1} and {-1, 2, -1}.
    TFakeMatrix(TKLReportFieldType Type, const std::vector<std::vector<std::optional<Variant>>>& Grid)
        : FType(Type) {
        for (const auto& Row : Grid) {
            TKLReportIntegerArray Indexes;
            for (const auto& Cell : Row) {
                // The index has to be taken before the push: the present size is the place the
                // value is about to get.
                Indexes.push_back(Cell ? int(FValues.size()) : -1);
                if (Cell) FValues.push_back(*Cell);
            }
            FRows.push_back(Indexes);
            // The widest row sets the inclusive last column, so a shorter row has fewer indexes
            // than the range suggests. An empty grid leaves both last bounds at -1, below the
            // first ones, which makes an empty range.
            LastCol = std::max(LastCol, int(Row.size()) - 1);
        }
        LastRow = int(Grid.size()) - 1;
    }
    void GetRange(int& R1, int& R2, int& C1, int& C2) override {
        R1 = FirstRow, R2 = LastRow, C1 = FirstCol, C2 = LastCol;
    }
    // at() throws for a row outside the grid, so a calculation that strays past the rows fails the
    // test instead of reading other memory.
    const TKLReportIntegerArray& GetIndexes(int Row) override { return FRows.at(Row); }
    const TKLReportVariantArray& GetValues(int) override { return FValues; }
    TKLReportFieldType GetFieldType(int) override { return FType; }
    bool IsReady() override { return true; }
    int GetValueID(const UnicodeString&) override { return 0; }

    int FirstRow = 0, LastRow = -1, FirstCol = 0, LastCol = -1;

private:
    TKLReportFieldType FType;
    std::vector<TKLReportIntegerArray> FRows;
    TKLReportVariantArray FValues;
};

const std::optional<Variant> E;  // an empty cell

struct TExpect {
    bool Ok;
    TVarType Type;
    double Value;
};
// A failed calculation must also set its result to Null, not merely return false.
const TExpect Fails{false, varNull, 0};
// V is a double, so INT64_MAX becomes 2^63 here; CheckResult also compares as doubles, which lets
// that case match.
TExpect Int64(double V) {
    return {true, varInt64, V};
}
TExpect Float(double V) {
    return {true, varDouble, V};
}

void CheckResult(bool Ok, const Variant& Res, const TExpect& X, const std::string& Where) {
    EXPECT_EQ(Ok, X.Ok) << Where;
    EXPECT_EQ(Res.VarType(), X.Type) << Where;
    if (Ok && X.Ok) {
        EXPECT_NEAR(Res.ToDouble(), X.Value, 1e-12) << Where;
    }
}

struct TMatrixCase {
    const char* Name;
    TFakeMatrix Matrix;
    std::vector<std::pair<TKLReportFunction, TExpect>> Results;
};

TEST(Aggregates, BuiltInsOverSmallMatrices) {
    // In the first case the mean is 2 and the squared deviations add up to 2: VarP divides by the
    // 3 values and gives 2/3, VarS divides by 2 and gives 1. A single cell leaves VarS with a
    // divisor of 0, hence the failure. Where a Null, an unassigned value and the text "2" are
    // mixed in, the text takes part as a number (3 + 1 + 2 = 6), and the count is 5 because only
    // absent cells are left out.
    TMatrixCase Cases[] = {
        {"3 1 2 among empty cells",
         TFakeMatrix(klrftInteger, {{Variant(3), E, Variant(1)}, {E, Variant(int64_t(2)), E}}),
         {{klrfMin, Int64(1)},
          {klrfMax, Int64(3)},
          {klrfSum, Int64(6)},
          {klrfAverage, Float(2)},
          {klrfVarP, Float(2.0 / 3)},
          {klrfVarS, Float(1)},
          {klrfStDevS, Float(1)},
          {klrfStDevP, Float(std::sqrt(2.0 / 3))},
          {klrfCount, Int64(3)}}},
        {"one cell",
         TFakeMatrix(klrftInteger, {{Variant(5)}}),
         {{klrfMin, Int64(5)},
          {klrfVarS, Fails},
          {klrfStDevS, Fails},
          {klrfVarP, Float(0)},
          {klrfStDevP, Float(0)},
          {klrfCount, Int64(1)}}},
        {"no filled cell",
         TFakeMatrix(klrftInteger, {{E, E}, {E, E}}),
         {{klrfMin, Fails},
          {klrfMax, Fails},
          {klrfAverage, Fails},
          {klrfVarS, Fails},
          {klrfVarP, Fails},
          {klrfStDevS, Fails},
          {klrfStDevP, Fails},
          {klrfSum, Int64(0)},
          {klrfCount, Int64(0)}}},
        {"empty range",
         TFakeMatrix(klrftFloat, {}),
         {{klrfSum, Float(0)}, {klrfCount, Int64(0)}, {klrfMax, Fails}}},
        {"floats",
         TFakeMatrix(klrftFloat, {{Variant(1.5), Variant(-2.5)}, {Variant(4), E}}),
         {{klrfMin, Float(-2.5)}, {klrfMax, Float(4)}, {klrfSum, Float(3)}, {klrfAverage, Float(1)}}},
        {"null and unassigned values are passed over, but counted",
         TFakeMatrix(klrftInteger, {{Variant(3), Null(), Variant(1)}, {Variant(), Variant(u"2"), E}}),
         {{klrfMin, Int64(1)},
          {klrfMax, Int64(3)},
          {klrfSum, Int64(6)},
          {klrfAverage, Float(2)},
          {klrfVarS, Float(1)},
          {klrfCount, Int64(5)}}},
        {"text field",
         TFakeMatrix(klrftText, {{Variant(u"a"), Variant(u"b")}}),
         {{klrfMin, Fails}, {klrfMax, Fails}, {klrfSum, Fails}, {klrfAverage, Fails}, {klrfCount, Int64(2)}}},
        {"integer sum beyond 64 bits",
         TFakeMatrix(klrftInteger, {{Variant(INT64_MAX), Variant(1)}}),
         {{klrfSum, Fails}, {klrfMax, Int64(double(INT64_MAX))}}},
    };
    for (TMatrixCase& C : Cases)
        for (const auto& [Func, X] : C.Results) {
            // A leftover 99 would differ from the expected Null, so a function that fails without
            // touching Res is caught.
            Variant Res = 99;
            bool Ok = CalculateAggregateFunction(Func, C.Matrix, 0, Res);
            CheckResult(Ok, Res, X, std::string(C.Name) + " / " + UnicodeToUTF8(KLReportFunctionStr[Func]));
        }
}

TEST(Aggregates, OnlyTheRangeIsVisited) {
    TFakeMatrix M(klrftInteger,
                  {{Variant(1), Variant(2), Variant(3)}, {Variant(4), Variant(5)}, {Variant(6)}});
    // Both bounds are inclusive, so the cells visited are 2, 3 and 5. The 1 lies just outside,
    // which is why the minimum below is 2.
    M.FirstRow = 0, M.LastRow = 1, M.FirstCol = 1, M.LastCol = 2;  // the second row has no third column
    Variant Res;
    ASSERT_TRUE(CalculateAggregateFunction(klrfSum, M, 0, Res));
    EXPECT_EQ(Res.ToInt64(), 2 + 3 + 5);
    ASSERT_TRUE(CalculateAggregateFunction(klrfCount, M, 0, Res));
    EXPECT_EQ(Res.ToInt64(), 3);
    ASSERT_TRUE(CalculateAggregateFunction(klrfMin, M, 0, Res));
    EXPECT_EQ(Res.ToInt64(), 2);
}

TEST(Aggregates, Median) {
    TKLReportCustomAggregateFunctionCalculator* Median =
        KLReportPluginManager()->GetAggregateFunctionCalculator(u"median");
    ASSERT_NE(Median, nullptr);
    // In the odd case only the 2 is built as int64_t, so the varInt64 result shows that the middle
    // element itself is returned. With four values the middle ones are 2 and 3, and their mean 2.5
    // comes back as a double.
    struct {
        const char* Name;
        TFakeMatrix Matrix;
        TExpect Result;
    } Cases[] = {
        {"odd count gives the middle value unconverted",
         TFakeMatrix(klrftInteger, {{Variant(3), E, Variant(1)}, {Variant(int64_t(2))}}),
         {true, varInt64, 2}},
        {"even count gives the mean of the middle two",
         TFakeMatrix(klrftInteger, {{Variant(4), Variant(1)}, {Variant(3), Variant(2)}}), Float(2.5)},
        {"nulls are passed over", TFakeMatrix(klrftFloat, {{Null(), Variant(9.5), Null()}}), Float(9.5)},
        {"no filled cell", TFakeMatrix(klrftInteger, {{E}}), Fails},
        {"only nulls", TFakeMatrix(klrftInteger, {{Null()}}), Fails},
        {"values that cannot be ordered", TFakeMatrix(klrftText, {{Variant(u"x"), Variant(5)}}), Fails},
    };
    for (auto& C : Cases) {
        Variant Res = 99;
        bool Ok = Median->CalculateFunction(u"median", C.Matrix, 0, Res);
        CheckResult(Ok, Res, C.Result, C.Name);
    }
    EXPECT_EQ(Median->GetFunctionFieldType(u"median", klrftText), klrftFloat);
}

TEST(Aggregates, ResultKinds) {
    // Relies on the enumerator order: the functions up to klrfSum come first and keep the integer
    // kind, and klrfCustomCalculator follows the built-ins, ending the loop.
    for (int F = klrfMin; F < klrfCustomCalculator; ++F) {
        auto Func = TKLReportFunction(F);
        TKLReportFieldType OnInteger = Func <= klrfSum     ? klrftInteger
                                       : Func == klrfCount ? klrftInteger
                                                           : klrftFloat;
        TKLReportFieldType OnFloat = Func == klrfCount ? klrftInteger : klrftFloat;
        EXPECT_EQ(GetFunctionFieldType(Func, klrftInteger), OnInteger) << F;
        EXPECT_EQ(GetFunctionFieldType(Func, klrftFloat), OnFloat) << F;
        // Count has no result kind for these field types either, although the calculation itself
        // counts text cells, as the "text field" case above shows.
        for (TKLReportFieldType Other : {klrftText, klrftBoolean, klrftDateTime, klrftUnknown, klrftBlob})
            EXPECT_EQ(GetFunctionFieldType(Func, Other), klrftUnknown) << F;
    }
}

TEST(Aggregates, LookupByNamePrefersPlugins) {
    TKLReportFunction Func;
    TKLReportCustomAggregateFunctionCalculator* Calc = nullptr;
    const struct {
        const char16_t* Name;
        TKLReportFunction Func;
    } BuiltIns[] = {{u"SUM", klrfSum},         {u"min", klrfMin},        {u"Max", klrfMax},
                    {u"average", klrfAverage}, {u"VAR.S", klrfVarS},     {u"var.p", klrfVarP},
                    {u"StDev.S", klrfStDevS},  {u"stdev.p", klrfStDevP}, {u"count", klrfCount}};
    for (const auto& B : BuiltIns) {
        // A non-null marker that is never dereferenced: it proves that finding a built-in resets
        // Calc to null.
        Calc = reinterpret_cast<TKLReportCustomAggregateFunctionCalculator*>(1);
        EXPECT_TRUE(GetAggregateFunction(B.Name, Func, Calc)) << UnicodeToUTF8(B.Name);
        EXPECT_EQ(Func, B.Func);
        EXPECT_EQ(Calc, nullptr);
    }
    EXPECT_FALSE(GetAggregateFunction(u"mean", Func, Calc));
    EXPECT_FALSE(GetAggregateFunction(u"", Func, Calc));

    ASSERT_TRUE(GetAggregateFunction(u"Median", Func, Calc));
    EXPECT_EQ(Func, klrfCustomCalculator);
    EXPECT_EQ(Calc, KLReportPluginManager()->GetAggregateFunctionCalculator(u"median"));

    // A plug-in under a built-in's name takes precedence over it. The registry is shared by the
    // whole process and hands out this local's address, so the entry must be removed before OwnSum
    // goes out of scope, or later lookups of "sum" would get a dangling pointer.
    TKLReportMedianCalculator OwnSum;
    ASSERT_TRUE(KLReportPluginManager()->RegisterAggregateFunctionCalculator(u"sum", &OwnSum));
    EXPECT_TRUE(GetAggregateFunction(u"Sum", Func, Calc));
    EXPECT_EQ(Func, klrfCustomCalculator);
    EXPECT_EQ(Calc, &OwnSum);
    EXPECT_TRUE(KLReportPluginManager()->UnRegisterAggregateFunctionCalculator(u"sum", &OwnSum));
}

}  // namespace
