// Fuzz target of the expression engine: the scanner over the whole text, the parser, the evaluator
// with callbacks that know some names, and the error texts of whatever failed. The first byte picks
// how the rest becomes text (UTF-8, or raw UTF-16 code units, so that unpaired surrogates and NULs
// reach the scanner too).
#include <cstdint>
#include <cstring>

#include "rtl/KLUnicode.h"
#include "KLReportErrors.h"
#include "KLReportExprCalculator.h"
#include "KLReportLexer.h"

namespace {

UnicodeString InputText(const uint8_t* Data, size_t Size) {
    if (Size == 0) return UnicodeString();
    const bool Raw = Data[0] & 1;
    ++Data;
    --Size;
    if (!Raw) return UTF8ToUnicode(std::string_view(reinterpret_cast<const char*>(Data), Size));
    UnicodeString S(Size / 2, u'\0');
    if (!S.empty()) std::memcpy(S.data(), Data, S.size() * 2);
    return S;
}

void ScanAll(const UnicodeString& S) {
    int Pos = 1;
    TKLToken Token;
    for (size_t Guard = 0; Guard <= S.size() + 1; ++Guard) {
        const int Before = Pos;
        if (GetNextToken(S, Pos, Token) != klpecOK || Token.TokenType == klttNothing) return;
        if (Pos == Before) ++Pos;  // an empty identifier does not move on
        if (Pos > static_cast<int>(S.size()) + 1) return;
    }
}

bool Identifier(const UnicodeString& S, TObject*, Variant& V, int& Error) {
    switch (S.size() % 5) {
        case 0:
            V = static_cast<int32_t>(S.size());
            return true;
        case 1:
            V = S;
            return true;
        case 2:
            V = Null();
            return true;
        case 3:
            V = VarFromDateTime(45000.25);
            return true;
        default:
            Error = static_cast<int>(S.size()) % 50;
            return false;  // sometimes out of range
    }
}

bool FunctionInfo(const UnicodeString& Name, int& ArgCount) {
    if (Name.empty() || Name[0] != u'f') return false;
    ArgCount = static_cast<int>(Name.size()) % 12;  // up to 11: too many is refused by the parser
    return true;
}

bool Calculate(const UnicodeString&, const TKLFunctionArguments& Args, Variant& Res, TObject*, int& Error) {
    if (Args.empty()) {
        Error = klrgeFuncBadParam;
        return false;
    }
    Res = Args.back();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static bool Started = [] {
        InitializeKLReportErrors();
        return true;
    }();
    (void)Started;
    const UnicodeString S = InputText(Data, Size);
    ScanAll(S);
    const TKLReportDefaultTruthRule Rule(u"ja", u"nein");
    TKLExpressionCalculator Calc(nullptr, &Rule, Identifier, FunctionInfo, Calculate);
    Variant Res;
    for (int Round = 0; Round < 2; ++Round) {  // the second round runs from the cache
        if (Calc.Execute(S, Res)) continue;
        UnicodeString Type, Text;
        const TKLReportGeneratorError Code =
            Calc.ParserErrorCode() != klpecOK ? klrExpressionParserError : klrExpressionEvaluationError;
        KLReportGetErrorString(Code, Type, Text, &Calc);
    }
    return 0;
}
