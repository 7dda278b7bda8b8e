// KLXMLReader.cpp — a recursive-descent reader with an explicit element stack.
#include "KLXMLReader.h"

#include "rtl/KLExceptions.h"

// Parses XML text into a tree of nodes, searches that tree, and escapes text for markup output.
// The parser keeps one read position that its helpers move past what they consume, and a failure
// raises an exception naming that position. Document handles what surrounds the root and leaves
// the root to Element, which tracks open elements on its own stack instead of recursing. The
// escaping functions are independent of the parser and append to a string.
std::string_view TKLXMLNode::LocalName() const {
    std::string_view N = Name;
    size_t C = N.find(':');
    return C == std::string_view::npos ? N : N.substr(C + 1);
}

const std::string* TKLXMLNode::Attribute(std::string_view AName) const {
    // A full pass for the exact name comes first, so it wins whatever the order: with "a:id"
    // before "id", asking for "id" gives the second. Only then does "id" match "a:id". The pointer
    // answered refers into Attributes.
    for (const auto& A : Attributes)
        if (A.first == AName) return &A.second;
    for (const auto& A : Attributes) {
        std::string_view N = A.first;
        size_t C = N.find(':');
        if (C != std::string_view::npos && N.substr(C + 1) == AName) return &A.second;
    }
    return nullptr;
}

// Looks at direct children only. The node answered still belongs to this one.
const TKLXMLNode* TKLXMLNode::Child(std::string_view ALocalName) const {
    for (const auto& C : Children)
        if (!C->IsText() && C->LocalName() == ALocalName) return C.get();
    return nullptr;
}

std::string TKLXMLNode::InnerText() const {
    if (IsText()) return Text;
    std::string S;
    // Recurses one call per level; in a parsed tree KLXMLMaxDepth bounds that depth.
    for (const auto& C : Children) S += C->InnerText();
    return S;
}

void KLAppendEscapedMarkup(std::string& Out, std::string_view S, TKLMarkupDialect Dialect) {
    const bool HTML = Dialect == TKLMarkupDialect::HTML;
    for (char C : S) {
        switch (C) {
            case '&':
                Out += "&amp;";
                break;
            case '<':
                Out += "&lt;";
                break;
            case '>':
                Out += "&gt;";
                break;
            case '"':
                Out += "&quot;";
                break;
            case '\'':
                // XML output keeps the apostrophe, so an attribute value escaped that way must be
                // written in double quotes.
                Out += HTML ? "&#39;" : "'";
                break;
            // The unsigned cast keeps the bytes of multi-byte UTF-8 characters, which would be
            // negative, and so below 0x20, where char is signed.
            default:
                // Other control characters cannot stand in HTML or XML 1.0, not even as references.
                if (static_cast<unsigned char>(C) >= 0x20 || C == '\t' || C == '\n' || C == '\r') Out += C;
        }
    }
}

// Gathers characters that need no change and copies them in one go when something else turns up.
// For "a&b" the stop at index 1 appends "a" and then the entity, and the final call appends "b".
void KLAppendEscapedMarkup(std::string& Out, std::u16string_view T, TKLMarkupDialect Dialect) {
    const bool HTML = Dialect == TKLMarkupDialect::HTML;
    const size_t N = T.size();
    size_t Plain = 0;  // the start of the ASCII stretch not yet appended
    // Each unit from Plain up to End is ASCII, so narrowing to char loses nothing. Plain ends up
    // equal to End.
    auto AppendPlain = [&](size_t End) {
        const size_t Had = Out.size();
        Out.resize(Had + (End - Plain));
        for (char* To = Out.data() + Had; Plain < End; ++Plain) *To++ = char(T[Plain]);
    };
    for (size_t i = 0; i < N; ++i) {
        const char16_t C = T[i];
        if (C >= 0x20 && C < 0x80 && C != u'&' && C != u'<' && C != u'>' && C != u'"' &&
            (C != u'\'' || !HTML))
            continue;
        // The waiting stretch must go out before the replacement for C, or the output would be out
        // of order. Plain then starts after C, which is not copied itself.
        AppendPlain(i);
        Plain = i + 1;
        switch (C) {
            case u'&':
                Out += "&amp;";
                continue;
            case u'<':
                Out += "&lt;";
                continue;
            case u'>':
                Out += "&gt;";
                continue;
            case u'"':
                Out += "&quot;";
                continue;
            case u'\'':
                Out += "&#39;";
                continue;
            default:
                break;
        }
        char32_t P = C;
        if (P < 0x20) {
            if (P == u'\t' || P == u'\n' || P == u'\r') Out += char(P);
            continue;
        }
        if (P >= 0xD800 && P <= 0xDBFF && i + 1 < N && T[i + 1] >= 0xDC00 && T[i + 1] <= 0xDFFF) {
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            P = 0x10000 + ((P - 0xD800) << 10) + (T[i + 1] - 0xDC00);
            // Steps over the low surrogate as well, so that it is neither read again as unpaired
            // nor copied as plain text.
            Plain = ++i + 1;
        } else if (P >= 0xD800 && P <= 0xDFFF) {
            P = 0xFFFD;
        }
        // P is at least 0x80 here. The branches write all but the last byte, which has the same
        // form for every length: U+20AC gives E2 82 here and AC below.
        if (P < 0x800) {
            Out += char(0xC0 | (P >> 6));
        } else if (P < 0x10000) {
            Out += char(0xE0 | (P >> 12));
            Out += char(0x80 | ((P >> 6) & 0x3F));
        } else {
            Out += char(0xF0 | (P >> 18));
            Out += char(0x80 | ((P >> 12) & 0x3F));
            Out += char(0x80 | ((P >> 6) & 0x3F));
        }
        Out += char(0x80 | (P & 0x3F));
    }
    AppendPlain(N);
}

std::string KLEscapeMarkup(std::string_view S, TKLMarkupDialect Dialect) {
    std::string Out;
    Out.reserve(S.size());
    KLAppendEscapedMarkup(Out, S, Dialect);
    return Out;
}

namespace {
class TXMLParser {
public:
    explicit TXMLParser(std::string_view T) : S(T) {}

    std::unique_ptr<TKLXMLNode> Document() {
        // A UTF-8 byte order mark is skipped; anywhere else its bytes would count as content.
        if (S.substr(0, 3) == "\xEF\xBB\xBF") P = 3;
        std::unique_ptr<TKLXMLNode> Root;
        // The loop goes on after the root, so space, comments and processing instructions may
        // follow it, but a second element or stray text fails.
        while (true) {
            SkipSpace();
            if (P >= S.size()) break;
            if (S.substr(P, 2) == "<?") {
                // The XML declaration is skipped here too, so an encoding it names has no effect.
                SkipPast("?>");
            } else if (S.substr(P, 4) == "<!--") {
                // Comments must be tested before the shorter "<!", which would refuse them.
                SkipPast("-->");
            } else if (S.substr(P, 2) == "<!") {
                Fail("document type declarations are not accepted");
            } else if (S[P] == '<' && !Root) {
                Root = Element();
            } else {
                Fail("content outside the root element");
            }
        }
        if (!Root) Fail("no root element");
        return Root;
    }

private:
    std::string_view S;
    size_t P = 0;

    [[noreturn]] void Fail(const char* What) const {
        throw EKalamosError(
            UTF8ToUnicode(std::string("Malformed XML at byte ") + std::to_string(P) + ": " + What));
    }
    void SkipSpace() {
        while (P < S.size() && (S[P] == ' ' || S[P] == '\t' || S[P] == '\r' || S[P] == '\n')) ++P;
    }
    void SkipPast(std::string_view End) {
        size_t E = S.find(End, P);
        // P has not moved yet, so the message gives the byte where the markup starts.
        if (E == std::string_view::npos) Fail("unterminated markup");
        P = E + End.size();
    }
    static bool NameChar(char C) {
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == ':' ||
               C == '_' || C == '-' || C == '.' || static_cast<unsigned char>(C) >= 0x80;
    }
    std::string Name() {
        size_t Start = P;
        while (P < S.size() && NameChar(S[P])) ++P;
        if (P == Start) Fail("name expected");
        return std::string(S.substr(Start, P - Start));
    }
    // Expects a code point that Entity has already checked: no surrogate and nothing above
    // 0x10FFFF, so four bytes suffice.
    static void AppendUtf8(std::string& Out, uint32_t Cp) {
        if (Cp < 0x80) {
            Out += char(Cp);
        } else if (Cp < 0x800) {
            Out += char(0xC0 | (Cp >> 6));
            Out += char(0x80 | (Cp & 0x3F));
        } else if (Cp < 0x10000) {
            Out += char(0xE0 | (Cp >> 12));
            Out += char(0x80 | ((Cp >> 6) & 0x3F));
            Out += char(0x80 | (Cp & 0x3F));
        } else {
            Out += char(0xF0 | (Cp >> 18));
            Out += char(0x80 | ((Cp >> 12) & 0x3F));
            Out += char(0x80 | ((Cp >> 6) & 0x3F));
            Out += char(0x80 | (Cp & 0x3F));
        }
    }
    // Decodes an entity at P (at '&') into Out.
    void Entity(std::string& Out) {
        size_t Semi = S.find(';', P);
        // At most 11 characters may stand between '&' and ';'. The longest unpadded reference,
        // "&#1114111;", has 8.
        if (Semi == std::string_view::npos || Semi - P > 12) Fail("bad entity");
        std::string_view E = S.substr(P + 1, Semi - P - 1);
        // P moves on before decoding, so the failures below report the byte after the semicolon.
        P = Semi + 1;
        if (E == "amp")
            Out += '&';
        else if (E == "lt")
            Out += '<';
        else if (E == "gt")
            Out += '>';
        else if (E == "quot")
            Out += '"';
        else if (E == "apos")
            Out += '\'';
        else if (E.size() > 1 && E[0] == '#') {
            uint32_t Cp = 0;
            // Only a lowercase x marks hexadecimal; in "&#X41;" the X is taken as a decimal digit
            // and fails.
            bool Hex = E[1] == 'x';
            std::string_view Digits = E.substr(Hex ? 2 : 1);
            if (Digits.empty()) Fail("bad character reference");
            for (char C : Digits) {
                int D = (C >= '0' && C <= '9')          ? C - '0'
                        : Hex && (C >= 'a' && C <= 'f') ? C - 'a' + 10
                        : Hex && (C >= 'A' && C <= 'F') ? C - 'A' + 10
                                                        : -1;
                if (D < 0) Fail("bad character reference");
                Cp = Cp * (Hex ? 16 : 10) + uint32_t(D);
                // Checking after each digit keeps Cp small enough that the next multiplication
                // cannot overflow 32 bits. "&#x41;" goes from 4 to 4 * 16 + 1 = 65, the letter A.
                if (Cp > 0x10FFFF) Fail("bad character reference");
            }
            if (Cp == 0 || (Cp >= 0xD800 && Cp <= 0xDFFF)) Fail("bad character reference");
            AppendUtf8(Out, Cp);
        } else {
            Fail("unknown entity");
        }
    }
    // Reads up to Stop without consuming it: '<' for content, the opening quote for an attribute
    // value. It also returns at the end of the input, so callers must check for that. Decoded
    // characters are not scanned again, so "&lt;" cannot open a tag.
    std::string Text(char Stop) {
        std::string Out;
        while (P < S.size() && S[P] != Stop) {
            if (S[P] == '&')
                Entity(Out);
            else if (Stop == '<' || S[P] != '<')
                Out += S[P++];
            else
                Fail("'<' in an attribute value");
        }
        return Out;
    }
    // Reads the start tag at P; answers true when it was an empty-element tag.
    bool StartTag(TKLXMLNode& N) {
        ++P;  // '<'
        N.Name = Name();
        while (true) {
            SkipSpace();
            if (P >= S.size()) Fail("unterminated tag");
            if (S[P] == '>') {
                ++P;
                return false;
            }
            if (S.substr(P, 2) == "/>") {
                P += 2;
                return true;
            }
            std::string A = Name();
            SkipSpace();
            if (P >= S.size() || S[P] != '=') Fail("'=' expected");
            ++P;
            SkipSpace();
            if (P >= S.size() || (S[P] != '"' && S[P] != '\'')) Fail("quoted value expected");
            // The value ends only at the same kind of quote, so the other kind may stand inside
            // it.
            char Q = S[P++];
            std::string V = Text(Q);
            if (P >= S.size()) Fail("unterminated attribute value");
            ++P;
            N.Attributes.emplace_back(std::move(A), std::move(V));
        }
    }
    std::unique_ptr<TKLXMLNode> Element() {
        auto Root = std::make_unique<TKLXMLNode>();
        if (StartTag(*Root)) return Root;
        // Holds the open elements, root first. The pointers stay valid while Children vectors
        // grow, because each node is a separate heap object owned by its parent.
        std::vector<TKLXMLNode*> Stack{Root.get()};
        while (!Stack.empty()) {
            if (P >= S.size()) Fail("unclosed element");
            TKLXMLNode* Top = Stack.back();
            if (S[P] != '<') {
                // A comment or CDATA section splits the text around it into several nodes:
                // "a<!--x-->b" gives two, which InnerText joins again.
                auto T = std::make_unique<TKLXMLNode>();
                T->Text = Text('<');
                Top->Children.push_back(std::move(T));
            } else if (S.substr(P, 2) == "</") {
                P += 2;
                // Compares the names as written, prefix included.
                if (Name() != Top->Name) Fail("mismatched end tag");
                SkipSpace();
                if (P >= S.size() || S[P] != '>') Fail("'>' expected");
                ++P;
                Stack.pop_back();
            } else if (S.substr(P, 4) == "<!--") {
                SkipPast("-->");
            } else if (S.substr(P, 9) == "<![CDATA[") {
                size_t E = S.find("]]>", P + 9);
                if (E == std::string_view::npos) Fail("unterminated CDATA");
                auto T = std::make_unique<TKLXMLNode>();
                // CDATA is copied as it stands, without decoding: "&amp;" inside it remains five
                // characters.
                T->Text = std::string(S.substr(P + 9, E - P - 9));
                Top->Children.push_back(std::move(T));
                P = E + 3;
            } else if (S.substr(P, 2) == "<?") {
                SkipPast("?>");
            } else if (S.substr(P, 2) == "<!") {
                Fail("declarations are not accepted");
            } else {
                auto Child = std::make_unique<TKLXMLNode>();
                bool Empty = StartTag(*Child);
                // Taken before the move, which leaves Child null.
                TKLXMLNode* Raw = Child.get();
                Top->Children.push_back(std::move(Child));
                if (!Empty) {
                    // The stack counts the root, so with 256 elements open another start tag
                    // fails, while an empty-element tag still passes since it is never pushed.
                    if (int(Stack.size()) >= KLXMLMaxDepth) Fail("nesting too deep");
                    Stack.push_back(Raw);
                }
            }
        }
        return Root;
    }
};
}  // namespace

// The nodes hold copies of their strings, so Text need only last for the call.
std::unique_ptr<TKLXMLNode> KLParseXML(std::string_view Text) {
    return TXMLParser(Text).Document();
}
