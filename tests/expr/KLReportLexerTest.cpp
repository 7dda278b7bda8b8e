/*
 * Checks how GetNextToken splits expression text into tokens, by turning the tokens of an input
 * into one line of text. Scan calls it again and again with the same 1-based position, which the
 * calls move forward, and Describe prefixes each token's value with its kind, so a single string
 * comparison covers kinds, values, order and error positions. The case table goes through Scan.
 * The two tests after it call GetNextToken directly, because they look at the position left after
 * a successful end and at an exception, which Scan does not report.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/KLExceptions.h"
#include "KLReportLexer.h"

namespace {

std::string Describe(const TKLToken& Token) {
    // Indexed directly by Token.Operation, so the texts must stay in the order of the operation
    // enumerators; an operator inserted there without a matching entry here would shift the names
    // after it.
    static const char* const Ops[] = {"+",  "-",  "*",  "/", "&", "|",  "!", "=",
                                      "==", "<>", "!=", ">", "<", ">=", "<="};
    switch (Token.TokenType) {
        case klttIdentifier:
            return "id:" + UnicodeToUTF8(Token.Value.AsStringRaw());
        case klttString:
            return "str:" + UnicodeToUTF8(Token.Value.AsStringRaw());
        case klttOperation:
            return std::string("op:") + Ops[Token.Operation];
        case klttOpenBracket:
            return "(";
        case klttCloseBracket:
            return ")";
        case klttParamDelimiter:
            return ",";
        case klttNothing:
            return "end";
        case klttNumber:
            // The prefix tells apart numbers that print alike: 12 is i32, while 12.50 is a double
            // and prints as dbl:12.5.
            switch (Token.Value.VarType()) {
                case varInteger:
                    return "i32:" + UnicodeToUTF8(VarToUStr(Token.Value));
                case varInt64:
                    return "i64:" + UnicodeToUTF8(VarToUStr(Token.Value));
                case varDouble:
                    return "dbl:" + UnicodeToUTF8(VarToUStr(Token.Value));
                default:
                    return "num?";
            }
    }
    return "?";
}

// The tokens of S, blank-separated, up to the end or the first error ("err<code>@<pos>").
std::string Scan(const UnicodeString& S) {
    std::string Result;
    int Pos = 1;
    // The limit of 100 calls keeps a lexer that stops advancing from hanging the test; such a run
    // ends in "(no end)" and fails the comparison.
    for (int Guard = 0; Guard < 100; ++Guard) {
        TKLToken Token;
        const TKLParserErrorCode Code = GetNextToken(S, Pos, Token);
        if (!Result.empty()) Result += ' ';
        // The code is tested before Describe, so a token from a failed call is never printed.
        // Tokens read earlier stay in front of the error text.
        if (Code != klpecOK) return Result + "err" + std::to_string(Code) + "@" + std::to_string(Pos);
        Result += Describe(Token);
        if (Token.TokenType == klttNothing) return Result;
    }
    return Result + " (no end)";
}

struct TScanCase {
    const char16_t* Text;
    const char* Tokens;
};

class ScannerTest : public ::testing::TestWithParam<TScanCase> {};

TEST_P(ScannerTest, Tokens) {
    EXPECT_EQ(Scan(GetParam().Text), GetParam().Tokens) << UnicodeToUTF8(GetParam().Text);
}

// Number kinds follow from size: 2147483648 is one above the 32-bit maximum and becomes i64, and
// twenty nines exceed 64 bits and become the double 1E20. An exponent letter without sign or
// digits is an error just after the letter, so "1e" gives err1@3, while "1e+" is accepted as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerTest,
    ::testing::Values(
        // numbers: integer kinds, fractions, exponents
        TScanCase{u"12", "i32:12 end"}, TScanCase{u"12.50", "dbl:12.5 end"}, TScanCase{u"12.", "i32:12 end"},
        TScanCase{u"1.5e2", "dbl:150 end"}, TScanCase{u"1e2", "dbl:100 end"},
        TScanCase{u"2E-1", "dbl:0.2 end"}, TScanCase{u"1e+", "dbl:1 end"}, TScanCase{u"1e-", "dbl:1 end"},
        TScanCase{u"2147483648", "i64:2147483648 end"}, TScanCase{u"99999999999999999999", "dbl:1E20 end"},
        TScanCase{u"1e999", "dbl:INF end"}, TScanCase{u"0.1234567890123", "dbl:0.1234567890123 end"},
        // lexical errors and their positions
        TScanCase{u"1e", "err1@3"}, TScanCase{u"1ex", "err1@3"}, TScanCase{u"\"abc", "err2@5"},
        TScanCase{u"'abc", "err3@5"}, TScanCase{u"[abc", "err3@5"},
        // operators, single and paired
        TScanCase{u"a<=b", "id:a op:<= id:b end"}, TScanCase{u"a<b", "id:a op:< id:b end"},
        TScanCase{u"!x", "op:! id:x end"}, TScanCase{u"a!=b", "id:a op:!= id:b end"},
        TScanCase{u"a==b", "id:a op:== id:b end"}, TScanCase{u"a<>b", "id:a op:<> id:b end"},
        TScanCase{u"a>=b>c=d", "id:a op:>= id:b op:> id:c op:= id:d end"},
        TScanCase{u"1+2-3*4/5&6|7",
                  "i32:1 op:+ i32:2 op:- i32:3 op:* i32:4 op:/ i32:5 op:& i32:6 op:| i32:7 end"},
        TScanCase{u"f(a, b)", "id:f ( id:a , id:b ) end"},
        // strings and quoted names with doubled delimiters
        TScanCase{u"\"ab\"\"c\"", "str:ab\"c end"}, TScanCase{u"\"\"", "str: end"},
        TScanCase{u"'it''s'", "id:'it's' end"}, TScanCase{u"[Order Total]", "id:'Order Total' end"},
        TScanCase{u"[a[b]", "id:'a[b' end"},
        // identifiers: only the blank separates; periods and colons belong to names
        TScanCase{u"x\ty", "id:x\ty end"}, TScanCase{u"a.b", "id:a.b end"}, TScanCase{u".5", "id:.5 end"},
        TScanCase{u"var.s:x", "id:var.s:x end"}, TScanCase{u"   ", "end"}, TScanCase{u"", "end"},
        // a name may begin with a character that would end one
        TScanCase{u";x", "id:;x end"}, TScanCase{u"a;b", "id:a id:;b end"}, TScanCase{u"]", "id:] end"}),
    [](const auto& Info) { return "Case" + std::to_string(Info.index); });

TEST(Scanner, EndLeavesPositionAndPastTheEndThrows) {
    TKLToken Token;
    int Pos = 1;
    EXPECT_EQ(GetNextToken(u"   ", Pos, Token), klpecOK);
    EXPECT_EQ(Token.TokenType, klttNothing);
    EXPECT_EQ(Pos, 1);
    // For a text of length 2, position 3 is one past the last character and still a valid place to
    // ask for a token; position 4 is not, and throws.
    Pos = 3;
    EXPECT_EQ(GetNextToken(u"ab", Pos, Token), klpecOK);
    EXPECT_EQ(Token.TokenType, klttNothing);
    Pos = 4;
    EXPECT_THROW(GetNextToken(u"ab", Pos, Token), EKalamosError);
}

TEST(Scanner, RealNulEndsTheText) {
    TKLToken Token;
    int Pos = 1;
    // The length is passed explicitly so that the NUL and the "cd" behind it become part of the
    // string.
    const UnicodeString S(u"ab\0cd", 5);
    EXPECT_EQ(GetNextToken(S, Pos, Token), klpecOK);
    EXPECT_EQ(Token.Value.AsStringRaw(), u"ab");
    EXPECT_EQ(GetNextToken(S, Pos, Token), klpecOK);
    EXPECT_EQ(Token.TokenType, klttNothing);
    // The NUL is the third character, and the end token leaves the position on it rather than at
    // the end of the string.
    EXPECT_EQ(Pos, 3);
}

}  // namespace
