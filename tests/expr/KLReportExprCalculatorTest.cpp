#include <gtest/gtest.h>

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

}  // namespace
