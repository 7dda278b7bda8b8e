/*
 * Turns expression text into tokens with a single forward pass, one token per call. GetNextToken
 * starts in the start state, where the first non-blank character either completes a token or
 * selects the state that collects the rest. The end of the text is read as a character 0, so every
 * state meets its terminator inside the loop and needs no separate end handling. Number digits are
 * gathered as text in TNumberParts and converted once the literal ends. The caller passes the same
 * Pos back for the next token, and nothing else is kept between calls.
 */
#include "KLReportLexer.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "rtl/KLExceptions.h"

namespace {

// Maps the one-character operators and throws for anything else. The scanner calls it only with
// characters its start state has already picked out, so a new operator character needs a case here
// as well as there.
TKLLexerOperationType CharToLexerOperation(WideChar C) {
    switch (C) {
        case u'+':
            return kllotAddition;
        case u'-':
            return kllotMinus;
        case u'*':
            return kllotMultiplication;
        case u'/':
            return kllotDivision;
        case u'&':
            return kllotAnd;
        case u'|':
            return kllotOr;
        case u'!':
            return kllotNot;
        case u'=':
            return kllotEqual;
        case u'>':
            return kllotGreater;
        case u'<':
            return kllotLess;
        default:
            throw EKalamosError(u"Unknown operation");
    }
}

// Tests for a two-character operator and leaves Operation untouched when there is none. Order
// matters: "<=" is a pair, but "=<" is not and scans as "=" followed by "<".
bool CharsToLexerOperation(WideChar First, WideChar Second, TKLLexerOperationType& Operation) {
    if (First == u'=' && Second == u'=')
        Operation = kllotEqualStrict;
    else if (First == u'<' && Second == u'>')
        Operation = kllotNotEqual;
    else if (First == u'!' && Second == u'=')
        Operation = kllotNotEqualStrict;
    else if (First == u'>' && Second == u'=')
        Operation = kllotGreaterOrEqual;
    else if (First == u'<' && Second == u'=')
        Operation = kllotLessOrEqual;
    else
        return false;
    return true;
}

bool IsDigit(WideChar C) {
    return C >= u'0' && C <= u'9';
}

// Tells whether C stops an unquoted name. A dot and digits are not in the list, so "a.b2" is one
// name, while "a-b" gives three tokens. The 0 makes a name stop at the end of the text.
bool EndsIdentifier(WideChar C) {
    switch (C) {
        case 0:
        case u' ':
        case u'\'':
        case u'"':
        case u'(':
        case u')':
        case u'[':
        case u']':
        case u',':
        case u';':
        case u'!':
        case u'&':
        case u'*':
        case u'+':
        case u'-':
        case u'/':
        case u'<':
        case u'=':
        case u'>':
        case u'|':
            return true;
        default:
            return false;
    }
}

// The digits of a number literal as read so far. The value is formed only at the end, from the
// decimal text, so that long literals neither overflow nor lose precision on the way.
struct TNumberParts {
    std::string IntDigits;
    std::string FracDigits;
    // Set as soon as E is passed, even for a zero exponent, so "1e0" becomes a double and not an
    // integer.
    bool HasExponent = false;
    bool ExponentNegative = false;
    std::string ExpDigits;

    Variant Value() const {
        // A literal without fraction digits counts as an integer even if a dot was read: "5."
        // gives the integer 5.
        if (!HasExponent && FracDigits.empty()) {
            int64_t I = 0;
            auto [End, Ec] = std::from_chars(IntDigits.data(), IntDigits.data() + IntDigits.size(), I);
            // No sign is ever part of the literal, so only the upper bound decides the width:
            // 2147483647 stays 32-bit and 2147483648 becomes 64-bit. 9223372036854775808 fails
            // this conversion and goes on to the double below.
            if (Ec == std::errc()) {
                if (I <= std::numeric_limits<int32_t>::max()) return Variant(static_cast<int32_t>(I));
                return Variant(I);
            }
        }
        // Rebuilds the literal in the form from_chars accepts. The dot is added only with digits
        // after it, so "1.e5" is converted as "1e5", and an exponent with a sign but no digits, as
        // in "2e+", counts as 0 and gives 2.0.
        std::string Text = IntDigits;
        if (!FracDigits.empty()) Text += "." + FracDigits;
        if (HasExponent)
            Text += std::string("e") + (ExponentNegative ? "-" : "") + (ExpDigits.empty() ? "0" : ExpDigits);
        double D = 0;
        auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), D);
        if (Ec == std::errc::result_out_of_range) {
            // Beyond the double range: too large is infinite, too small is zero.
            const bool Huge = HasExponent && !ExponentNegative;
            D = Huge ? std::numeric_limits<double>::infinity() : 0.0;
        }
        return Variant(D);
    }
};

}  // namespace

TKLParserErrorCode GetNextToken(const UnicodeString& S, int& Pos, TKLToken& Token) {
    Token = TKLToken();
    const int Len = static_cast<int>(S.size());
    // Len + 1 is a valid start, so a caller may ask again at the end and gets the end token. A Pos
    // below 1 is refused too, since CharAt would index before the first character.
    if (Pos < 1 || Pos > Len + 1) throw EKalamosError(u"Lexer error");
    auto CharAt = [&](int P) -> WideChar { return P <= Len ? S[P - 1] : WideChar(0); };

    TKLLexerState State = kllsStart;
    int Start = Pos;
    WideChar First = 0;
    UnicodeString Buffer;
    TNumberParts Number;

    // Ends a number at P, the first character that does not belong to it. That character is not
    // consumed: "12+3" leaves Pos on the plus.
    auto FinishNumber = [&](int P) {
        Token.TokenType = klttNumber;
        Token.Value = Number.Value();
        Pos = P;
        return klpecOK;
    };

    for (int P = Pos; P <= Len + 1; ++P) {
        const WideChar C = CharAt(P);
        switch (State) {
            case kllsStart:
                switch (C) {
                    case 0:
                        // Pos is not moved here, even when blanks were skipped to reach the end.
                        Token.TokenType = klttNothing;
                        return klpecOK;
                    case u' ':
                        break;
                    case u'(':
                    case u')':
                    case u',':
                        Token.TokenType = C == u'('   ? klttOpenBracket
                                          : C == u')' ? klttCloseBracket
                                                      : klttParamDelimiter;
                        Pos = P + 1;
                        return klpecOK;
                    case u'+':
                    case u'-':
                    case u'*':
                    case u'/':
                    case u'&':
                    case u'|':
                        Token.TokenType = klttOperation;
                        Token.Operation = CharToLexerOperation(C);
                        Pos = P + 1;
                        return klpecOK;
                    case u'!':
                    case u'<':
                    case u'=':
                    case u'>':
                        // These four may begin a two-character operator, so the decision waits for
                        // the next character.
                        First = C;
                        State = kllsOperation;
                        break;
                    case u'\'':
                        State = kllsQuotedIdentifier;
                        break;
                    case u'"':
                        State = kllsString;
                        break;
                    case u'[':
                        State = kllsBracketedIdentifier;
                        break;
                    default:
                        if (IsDigit(C)) {
                            Number.IntDigits = char(C);
                            State = kllsInteger;
                        } else {
                            // Any other character starts a name, ";" and "]" too: the end test
                            // applies from the name's second character on.
                            Start = P;
                            State = kllsIdentifier;
                        }
                        break;
                }
                break;

            case kllsOperation: {
                TKLLexerOperationType Pair;
                Token.TokenType = klttOperation;
                if (CharsToLexerOperation(First, C, Pair)) {
                    Token.Operation = Pair;
                    Pos = P + 1;
                } else {
                    // C belongs to the next token here, so Pos stays on it. In "a<b" the operator
                    // is "<" and Pos is 3, the position of b; in "a<=b" the pair branch sets Pos
                    // to 4.
                    Token.Operation = CharToLexerOperation(First);
                    Pos = P;
                }
                return klpecOK;
            }

            case kllsIdentifier:
                if (EndsIdentifier(C)) {
                    Token.TokenType = klttIdentifier;
                    Token.Value = S.substr(Start - 1, P - Start);
                    Pos = P;
                    return klpecOK;
                }
                break;

            case kllsQuotedIdentifier:
            case kllsString: {
                const WideChar Delimiter = State == kllsString ? u'"' : u'\'';
                if (C == 0) {
                    Pos = P;
                    return State == kllsString ? klpecUnterminatedString : klpecUnterminatedIdentifier;
                }
                if (C != Delimiter) {
                    Buffer += C;
                } else if (CharAt(P + 1) == Delimiter) {
                    Buffer += C;  // a doubled delimiter stands for one
                    ++P;
                } else {
                    Pos = P + 1;
                    if (State == kllsString) {
                        Token.TokenType = klttString;
                        Token.Value = std::move(Buffer);
                    } else {
                        Token.TokenType = klttIdentifier;
                        // Wrapping marks the name as quoted. A doubled quote inside has already
                        // become one and is not doubled again, so the wrapped text is not itself
                        // valid quoted input.
                        Token.Value = u"'" + Buffer + u"'";
                    }
                    return klpecOK;
                }
                break;
            }

            case kllsBracketedIdentifier:
                if (C == 0) {
                    Pos = P;
                    return klpecUnterminatedIdentifier;
                }
                // The first "]" closes the name, as brackets have no doubling rule. [My Field] and
                // 'My Field' yield the same token value.
                if (C == u']') {
                    Token.TokenType = klttIdentifier;
                    Token.Value = u"'" + Buffer + u"'";
                    Pos = P + 1;
                    return klpecOK;
                }
                Buffer += C;
                break;

            case kllsInteger:
                if (IsDigit(C))
                    Number.IntDigits += char(C);
                else if (C == u'.')
                    State = kllsFrac;
                else if (C == u'E' || C == u'e')
                    State = kllsExpStart;
                else
                    return FinishNumber(P);
                break;

            case kllsFrac:
                if (IsDigit(C))
                    Number.FracDigits += char(C);
                else if (C == u'E' || C == u'e')
                    State = kllsExpStart;
                else
                    return FinishNumber(P);
                break;

            case kllsExpStart:
                Number.HasExponent = true;
                if (C == u'+') {
                    State = kllsExp;
                } else if (C == u'-') {
                    Number.ExponentNegative = true;
                    State = kllsExp;
                } else if (IsDigit(C)) {
                    Number.ExpDigits = char(C);
                    State = kllsExp;
                } else {
                    // After E a digit or a sign is required: "1e" and "1ex" both fail with Pos
                    // just behind the E.
                    Pos = P;
                    return klpecNoExponent;
                }
                break;

            case kllsExp:
                if (IsDigit(C))
                    Number.ExpDigits += char(C);
                else
                    return FinishNumber(P);
                break;
        }
    }
    // Each state returns on the 0 at Len + 1, and skipping a doubled delimiter cannot pass Len, so
    // the loop does not run out. A new state has to return on 0 as well.
    throw EKalamosError(u"Lexer error");
}
