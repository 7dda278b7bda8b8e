#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "KLReportExprCalculator.h"

namespace {

// A calculator whose callbacks count the parses (function lookups) and know x = 7 and "twice".
class CalculatorTest : public ::testing::Test {
protected:
    int Lookups = 0;
    TKLExpressionCalculator Calc{
        nullptr, nullptr,
        [](const UnicodeString& S, TObject*, Variant& V, int& Error) {
            if (S == u"x") {
                V = 7;
                return true;
            }
            Error = 5;
            return false;
        },
        [this](const UnicodeString& Name, int& ArgCount) {
            ++Lookups;
            ArgCount = 1;
            return Name == u"twice";
        },
        [](const UnicodeString&, const TKLFunctionArguments& Args, Variant& Res, TObject*, int&) {
            Res = Args[0] * Variant(2);
            return true;
        }};
};

TEST_F(CalculatorTest, ParsesEachTextOnceAndReusesTheProgram) {
    Variant Res;
    ASSERT_TRUE(Calc.Execute(u"twice(x) + 1", Res));
    EXPECT_EQ(Res.AsIntegerRaw(), 15);
    const TKLExpressionItemList* First = Calc.LastExpression();
    const int LookupsAfterFirst = Lookups;
    ASSERT_TRUE(Calc.Execute(u"twice(x) + 1", Res));
    EXPECT_EQ(Res.AsIntegerRaw(), 15);
    EXPECT_EQ(Calc.LastExpression(), First);
    EXPECT_EQ(Lookups, LookupsAfterFirst);
    EXPECT_EQ(Calc.CacheCount(), 1);
}

TEST_F(CalculatorTest, CacheKeyIsTheExactText) {
    Variant Res;
    for (const char16_t* Text : {u"1+1", u"1 + 1", u"x", u"X"}) Calc.Execute(Text, Res);
    EXPECT_EQ(Calc.CacheCount(), 4);
    EXPECT_GE(Calc.FindExpressionInCache(u"1 + 1"), 0);
    EXPECT_EQ(Calc.FindExpressionInCache(u"1  + 1"), -1);
    Calc.FreeExpressionsCache();
    EXPECT_EQ(Calc.CacheCount(), 0);
    EXPECT_EQ(Calc.FindExpressionInCache(u"1+1"), -1);
    EXPECT_TRUE(Calc.Execute(u"1+1", Res));
}

TEST_F(CalculatorTest, ParseErrorsAreCachedToo) {
    Variant Res = 1;
    EXPECT_FALSE(Calc.Execute(u"1+", Res));
    EXPECT_EQ(Res.VarType(), varEmpty);
    EXPECT_EQ(Calc.ParserErrorCode(), klpecOperandExpected);
    EXPECT_EQ(Calc.CharIndex(), 3);
    EXPECT_EQ(Calc.LastExpression(), nullptr);
    const int LookupsAfterFirst = Lookups;
    EXPECT_FALSE(Calc.Execute(u"1+", Res));
    EXPECT_EQ(Calc.ParserErrorCode(), klpecOperandExpected);
    EXPECT_EQ(Calc.CharIndex(), 3);
    EXPECT_EQ(Lookups, LookupsAfterFirst);
    // A later success clears the parser code.
    EXPECT_TRUE(Calc.Execute(u"2", Res));
    EXPECT_EQ(Calc.ParserErrorCode(), klpecOK);
}

TEST_F(CalculatorTest, AddedErrorReplacesTheProgram) {
    Variant Res;
    ASSERT_TRUE(Calc.Execute(u"x", Res));
    Calc.AddErrorToExpressionsCache(u"x", klpecUnterminatedString, 4);
    EXPECT_FALSE(Calc.Execute(u"x", Res));
    EXPECT_EQ(Calc.ParserErrorCode(), klpecUnterminatedString);
    EXPECT_EQ(Calc.CharIndex(), 4);
    EXPECT_EQ(Calc.CacheCount(), 1);
}

TEST_F(CalculatorTest, EvaluationFailureReportsTheItemPosition) {
    Variant Res;
    EXPECT_FALSE(Calc.Execute(u"y", Res));
    EXPECT_EQ(Calc.ParserErrorCode(), klpecOK);
    EXPECT_EQ(Calc.EvaluatorErrorCode(), klreeUnknownVariableOrFunctionError);
    EXPECT_EQ(Calc.IdentifierErrorCode(), 5);
    EXPECT_EQ(Calc.LastIdentifier(), u"y");
    EXPECT_EQ(Calc.CharIndex(), 1);
    EXPECT_FALSE(Calc.Execute(u"x + 10 / (x - 7)", Res));
    EXPECT_EQ(Calc.EvaluatorErrorCode(), klreeDivisionByZero);
    EXPECT_EQ(Calc.CharIndex(), 8);  // the "/"
    // The evaluator code survives a later parse failure.
    EXPECT_FALSE(Calc.Execute(u"(", Res));
    EXPECT_EQ(Calc.EvaluatorErrorCode(), klreeDivisionByZero);
}

// One program from the cache, run record after record: each run reads that record's values, and the
// kind of each value (integer, double, text, null) decides the result as it would on a first run.
TEST(CalculatorRecordsTest, CachedProgramSeesEachRecordsValues) {
    Variant A, B;
    TKLExpressionCalculator Calc(
        nullptr, nullptr,
        [&](const UnicodeString& S, TObject*, Variant& V, int&) {
            V = S == u"a" ? A : B;
            return true;
        },
        nullptr, nullptr);
    struct TRecord {
        const char16_t* Text;
        Variant A, B;
        TKLReportEvaluatorErrorCode Code;
        Variant Expected;
    };
    const TRecord Records[] = {
        {u"a * b - 1", 3, 4, klreeOK, 11},
        {u"a * b - 1", 2.5, 4, klreeOK, 9.0},
        {u"a * b - 1", 100000, 100000, klreeOK, int64_t(9999999999)},
        {u"a * b - 1", u"2", 3, klreeOK, 5},
        {u"a * b - 1", Null(), 3, klreeOK, -1},
        {u"a * b - 1", u"x", 3, klreeWrongOperandType, Variant()},
        {u"a * b - 1", 3, 4, klreeOK, 11},
        {u"a + b", u"ab", 1, klreeOK, u"ab1"},
        {u"a + b", 2147483647, 1, klreeOK, int64_t(2147483648)},
        {u"a + b", 1.5, 2, klreeOK, 3.5},
        {u"a + b", 1e308, 1e308, klreeNumOverflow, Variant()},
        {u"a / b", 7, 2, klreeOK, 3.5},
        {u"a / b", 1, 0, klreeDivisionByZero, Variant()},
        {u"a / b", 1e300, 1e-300, klreeDivisionByZero, Variant()},
        {u"a / b", 1, 1e-9, klreeDivisionByZero, Variant()},
        {u"a / b", u"9", 3, klreeOK, 3.0},
    };
    for (const TRecord& R : Records) {
        A = R.A;
        B = R.B;
        Variant Res;
        const bool Ok = Calc.Execute(R.Text, Res);
        SCOPED_TRACE(UnicodeToUTF8(R.Text) + " with " + UnicodeToUTF8(VarToUStr(R.A)) + ", " +
                     UnicodeToUTF8(VarToUStr(R.B)));
        EXPECT_EQ(Ok, R.Code == klreeOK);
        EXPECT_EQ(Calc.EvaluatorErrorCode(), R.Code);
        if (!Ok) continue;
        EXPECT_EQ(Res.VarType(), R.Expected.VarType());
        EXPECT_TRUE(Res == R.Expected);
    }
    EXPECT_EQ(Calc.CacheCount(), 3);
}

}  // namespace

// Identifiers bound once: a stack of data levels whose innermost level answers a name, as a run's
// levels do. A binding keeps the level it found and reads that level's current value.
class BoundCalculatorTest : public ::testing::Test {
protected:
    using TLevel = std::map<UnicodeString, Variant>;
    std::vector<std::unique_ptr<TLevel>> Levels;
    uint64_t LevelsVersion = 0;
    int Binds = 0;

    class TLevelBinding : public IKLIdentifierBinding {
    public:
        TLevelBinding(TLevel& ALevel, UnicodeString AName) : FLevel(ALevel), FName(std::move(AName)) {}
        bool GetValue(TKLStackValue& V, int& Error) override {
            const auto It = FLevel.find(FName);
            if (It == FLevel.end()) {
                Error = 9;  // the name went from its level
                return false;
            }
            V.Assign(Variant(It->second));
            return true;
        }

    private:
        TLevel& FLevel;
        UnicodeString FName;
    };

    TKLExpressionCalculator Calc{nullptr, nullptr,
                                 [this](const UnicodeString& S, TObject*, Variant& V, int& Error) {
                                     const auto It = Levels.back()->find(S);
                                     if (It == Levels.back()->end()) {
                                         Error = 5;
                                         return false;
                                     }
                                     V = It->second;
                                     return true;
                                 },
                                 nullptr, nullptr};

    void SetUp() override {
        Calc.SetIdentifierBinding(
            [this](const UnicodeString& S, TObject*) -> std::unique_ptr<IKLIdentifierBinding> {
                ++Binds;
                if (!Levels.back()->count(S)) return nullptr;
                return std::make_unique<TLevelBinding>(*Levels.back(), S);
            },
            [this](TObject*) { return LevelsVersion; });
        Push({{u"a", 2}, {u"b", 3}});
    }
    void Push(TLevel Level) {
        Levels.push_back(std::make_unique<TLevel>(std::move(Level)));
        ++LevelsVersion;
    }
    void Pop() {
        Levels.pop_back();
        ++LevelsVersion;
    }
    Variant Eval(const UnicodeString& Text) {
        Variant Res;
        EXPECT_TRUE(Calc.Execute(Text, Res)) << UnicodeToUTF8(Text) << ": " << Calc.EvaluatorErrorCode();
        return Res;
    }
};

TEST_F(BoundCalculatorTest, BindsOncePerLevelsAndReadsTheCurrentValues) {
    EXPECT_EQ(Eval(u"a * b + 1").AsIntegerRaw(), 7);
    EXPECT_EQ(Binds, 2);
    // A changed value is read through the same binding.
    (*Levels.back())[u"a"] = 2.5;
    EXPECT_EQ(Eval(u"a * b + 1").AsDoubleRaw(), 8.5);
    (*Levels.back())[u"b"] = u"x";
    EXPECT_EQ(Eval(u"a + b").VarType(), varUString);  // texts still concatenate
    EXPECT_EQ(Binds, 4);                              // a and b of the second text
    (*Levels.back())[u"b"] = 3;

    // A new innermost level: the same program finds its values there.
    Push({{u"a", 10}, {u"b", 20}});
    EXPECT_EQ(Eval(u"a * b + 1").AsIntegerRaw(), 201);
    EXPECT_EQ(Binds, 6);
    // Back out, then a level of another shape in its place: nothing of the freed level is read.
    Pop();
    EXPECT_EQ(Eval(u"a * b + 1").AsDoubleRaw(), 8.5);
    Pop();
    Push({{u"b", 4}, {u"a", 1}});
    EXPECT_EQ(Eval(u"a * b + 1").AsIntegerRaw(), 5);
}

TEST_F(BoundCalculatorTest, FailuresAreThoseOfTheNamePath) {
    Variant Res;
    // A name that binds to nothing is read by name, with that path's error.
    EXPECT_FALSE(Calc.Execute(u"1 + y", Res));
    EXPECT_EQ(Calc.EvaluatorErrorCode(), klreeUnknownVariableOrFunctionError);
    EXPECT_EQ(Calc.IdentifierErrorCode(), 5);
    EXPECT_EQ(Calc.LastIdentifier(), u"y");
    EXPECT_EQ(Calc.CharIndex(), 5);
    // It is found once a level has it.
    Push({{u"y", 1}});
    EXPECT_EQ(Eval(u"1 + y").AsIntegerRaw(), 2);
    // A bound read that fails reports the binding's code, the name and its position.
    ASSERT_EQ(Eval(u"2 * y").AsIntegerRaw(), 2);
    Levels.back()->erase(u"y");
    EXPECT_FALSE(Calc.Execute(u"2 * y", Res));
    EXPECT_EQ(Calc.EvaluatorErrorCode(), klreeUnknownVariableOrFunctionError);
    EXPECT_EQ(Calc.IdentifierErrorCode(), 9);
    EXPECT_EQ(Calc.LastIdentifier(), u"y");
    EXPECT_EQ(Calc.CharIndex(), 5);
}

// Failures of an operator report the operator's position, whether or not it comes right after its
// operand, and a bad operand of a mathematical function takes the general path.
TEST_F(BoundCalculatorTest, OperatorAndFunctionFailuresAndResults) {
    struct {
        const char16_t* Text;
        Variant A;
        TKLReportEvaluatorErrorCode Code;
        int CharIndex;
    } Cases[] = {
        {u"b / a", 0, klreeDivisionByZero, 3},           {u"b / (a - 0)", 0, klreeDivisionByZero, 3},
        {u"b / 0", 1, klreeDivisionByZero, 3},           {u"b * a", u"x", klreeWrongOperandType, 3},
        {u"sqrt(a - 5)", 1, klreeArgumentOutOfRange, 1}, {u"ln(a)", 0, klreeArgumentOutOfRange, 1},
        {u"sqrt(a)", u"x", klreeWrongOperandType, 1},    {u"exp(a)", 1000, klreeNumOverflow, 1},
    };
    for (const auto& C : Cases) {
        (*Levels.back())[u"a"] = C.A;
        Variant Res;
        EXPECT_FALSE(Calc.Execute(C.Text, Res)) << UnicodeToUTF8(C.Text);
        EXPECT_EQ(Calc.EvaluatorErrorCode(), C.Code) << UnicodeToUTF8(C.Text);
        EXPECT_EQ(Calc.CharIndex(), C.CharIndex) << UnicodeToUTF8(C.Text);
    }
    (*Levels.back())[u"a"] = u"16";
    EXPECT_EQ(Eval(u"sqrt(a)").AsDoubleRaw(), 4.0);
    (*Levels.back())[u"a"] = -3;
    EXPECT_EQ(Eval(u"abs(a) + sign(a)").AsDoubleRaw(), 2.0);
}
