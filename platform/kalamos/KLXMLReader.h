// KLXMLReader.h — a small XML reader for the packages this library reads (and checks): elements,
// attributes and text into a tree. It is strict and bounded: a document type declaration is refused
// (so no entity of any kind is defined or fetched), only the five predefined entities and character
// references are known, nesting is limited, and malformed markup raises EKalamosError.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TKLXMLNode {
    std::string Name;  // qualified name as written ("w:p"); empty for a text node
    std::string Text;  // a text node's text (entities decoded), UTF-8
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::vector<std::unique_ptr<TKLXMLNode>> Children;

    bool IsText() const { return Name.empty(); }
    // The name without its prefix.
    std::string_view LocalName() const;
    // An attribute by qualified name or, when none has it, by local name; null when absent.
    const std::string* Attribute(std::string_view Name) const;
    // The first child element of that local name, or null.
    const TKLXMLNode* Child(std::string_view LocalName) const;
    // All text below the node, joined.
    std::string InnerText() const;
};

constexpr int KLXMLMaxDepth = 256;

// Parses a whole document; answers its root element.
std::unique_ptr<TKLXMLNode> KLParseXML(std::string_view Text);
// The markup dialects text is escaped for: & < > and " become entities in both, HTML also writes '
// as a reference; control characters other than tab and line ends are left out (XML 1.0 cannot hold
// them, not even as references).
enum class TKLMarkupDialect { XML, HTML };
std::string KLEscapeMarkup(std::string_view Utf8, TKLMarkupDialect Dialect);
// The same, appended to Out, for writers that build their output in one buffer.
void KLAppendEscapedMarkup(std::string& Out, std::string_view Utf8, TKLMarkupDialect Dialect);
// The same for UTF-16 text, converted to UTF-8 in the same pass (an unpaired surrogate becomes
// U+FFFD, as UnicodeToUTF8 makes it).
void KLAppendEscapedMarkup(std::string& Out, std::u16string_view Text, TKLMarkupDialect Dialect);
// Text escaped for XML content and attribute values.
inline std::string KLXMLEscape(std::string_view Utf8) {
    return KLEscapeMarkup(Utf8, TKLMarkupDialect::XML);
}
