/*
 * Supplies caption texts from a sorted table by binary search, along with unit names and
 * pass-through text helpers. Most functions take a panel so that callers already pass one, but the
 * result depends on it in KLA_GetFineUnits alone. The AsIs variants forward to their plain
 * counterparts, so a change there reaches both.
 */
#include "KLAStrings.h"

#include <algorithm>
#include <iterator>

#include "kalamosactions/KLAControlPanel.h"
#include "rtl/KLFormat.h"

namespace {

// Text points to a string literal, so an entry owns nothing and the table can be built at compile
// time.
struct TKLAOwnText {
    int Number;
    const char16_t* Text;
};

// The own texts, by number (sorted, so that a lookup can halve its way in).
constexpr TKLAOwnText KLAOwnTextsEnglish[] = {
    {324, u"OK"},
    {325, u"Cancel"},
    {327, u"OK"},
    {333, u"%"},
    {342, u"Error"},
    {534, u"Insert Table"},
    {544, u"Use as defaults for inserting new objects"},
    {545, u"Object Properties"},
    {547, u"Layout"},
    {553, u"Appearance"},
    {554, u"Miscellaneous"},
    {566, u"Vertical Alignment"},
    {567, u"&Align to:"},
    {568, u"Bottom to base line"},
    {569, u"Middle to base line"},
    {570, u"Top to line top"},
    {571, u"Bottom to line bottom"},
    {572, u"Middle to line middle"},
    {573, u"Left side"},
    {574, u"Right side"},
    {575, u"&Shift by:"},
    {576, u"Size"},
    {577, u"&Width:"},
    {578, u"&Height:"},
    {583, u"Inside Border"},
    {584, u"Border"},
    {585, u"Outside Border"},
    {586, u"&Color:"},
    {587, u"&Padding:"},
    {588, u"W&idth:"},
    {589, u"C&olor:"},
    {590, u"&Horizontal spacing:"},
    {591, u"&Vertical spacing:"},
    {592, u"Miscellaneous"},
    {593, u"&Hint:"},
    {594, u"Web"},
    {595, u"&Alternative text:"},
};

// Looks for a neighbouring pair whose first number is not below the second; finding none means
// strictly ascending order, which also rules out duplicates.
constexpr bool NumbersAscend() {
    return std::adjacent_find(std::begin(KLAOwnTextsEnglish), std::end(KLAOwnTextsEnglish),
                              [](const TKLAOwnText& A, const TKLAOwnText& B) {
                                  return A.Number >= B.Number;
                              }) == std::end(KLAOwnTextsEnglish);
}
// A misplaced or repeated number stops the build here, where the binary search would otherwise
// miss entries silently.
static_assert(NumbersAscend());

}  // namespace

UnicodeString KLA_GetS(int Number, const TKLAControlPanel*) {
    // Every language shows the English own texts so far.
    auto It = std::lower_bound(std::begin(KLAOwnTextsEnglish), std::end(KLAOwnTextsEnglish), Number,
                               [](const TKLAOwnText& Entry, int N) { return Entry.Number < N; });
    // lower_bound gives the first entry not below Number, which need not be a match: 326 lands on
    // 327 and answers the empty text, and 596 runs past the last entry. The end test must come
    // first, since the end iterator cannot be dereferenced.
    if (It == std::end(KLAOwnTextsEnglish) || It->Number != Number) return {};
    return It->Text;
}

UnicodeString KLA_GetSAsIs(int Number, const TKLAControlPanel* Panel) {
    return KLA_GetS(Number, Panel);
}

UnicodeString KLA_GetUnicodeString(const UnicodeString& Text, const TKLAControlPanel*) {
    return Text;
}

UnicodeString KLA_GetComma(const TKLAControlPanel*) {
    return u",";
}

UnicodeString KLA_GetCommaAsIs(const TKLAControlPanel* Panel) {
    return KLA_GetComma(Panel);
}

UnicodeString KLA_GetUnitsName(TKLUnits Units, bool Full, const TKLAControlPanel*) {
    struct TNames {
        const char16_t* Short;
        const char16_t* Full;
    };
    // Indexed directly by the enum value, so the rows must keep the order of TKLUnits, from
    // klunInches at 0 to klunPoints.
    static constexpr TNames Names[] = {{u"in", u"inches"}, {u"cm", u"centimeters"}, {u"mm", u"millimeters"},
                                       {u"pc", u"picas"},  {u"px", u"pixels"},      {u"pt", u"points"}};
    // Guards the array against a value cast from outside the enum's range; such units get an empty
    // name.
    if (Units < klunInches || Units > klunPoints) return {};
    return Full ? Names[Units].Full : Names[Units].Short;
}

UnicodeString KLA_GetUnitsNameAsIs(TKLUnits Units, bool Full, const TKLAControlPanel* Panel) {
    return KLA_GetUnitsName(Units, Full, Panel);
}

TKLUnits KLA_GetFineUnits(const TKLAControlPanel* Panel) {
    // The default branch covers millimetres, pixels and points, which come back unchanged. A panel
    // showing centimetres therefore labels its paddings in millimetres, and one showing picas uses
    // points.
    switch (const TKLUnits Units = KLAPanelOrMain(Panel).UnitsDisplay) {
        case klunCm:
            return klunMm;
        case klunInches:
        case klunPicas:
            return klunPoints;
        default:
            return Units;
    }
}

UnicodeString KLA_FromUnicodeString(const UnicodeString& Text, const TKLAControlPanel*) {
    return Text;
}

UnicodeString KLA_FromStringEx(const UnicodeString& Text, int) {
    return Text;
}

UnicodeString KLAFormat(const UnicodeString& Format, std::initializer_list<Variant> Args) {
    return KLFormatW(Format, Args);
}
