/*
 * Turns one reported error of a run into a message in UTF-8. KLCliErrorLine gets the type and text
 * for the code, fills in the related text, adds the message of a failed run's exception, and
 * closes with a place when PlaceOf gives one. The name of the code comes from a table indexed by
 * the code itself.
 */
#include "KLCliErrors.h"

#include <array>

#include "rtl/KLFormat.h"
#include "KLReportErrors.h"
#include "KLReportGenerator.h"
#include "KLReportTable.h"

namespace {

// The position in the table is the numeric code, so the names must stand in the order of the
// codes; an entry out of place would give wrong names without a compile error.
constexpr auto CodeNames = std::to_array<const char*>({
    "klrgeRuleInvalidRange",
    "klrgeRuleOverlaps",
    "klrgeNoQueryProcessor",
    "klrgeQueryExecution",
    "klrgeRecordCountIsRequired",
    "klrgeVariableUnknown",
    "klrgeVariableInvalidValue",
    "klrgeVariableInvalidName",
    "klrgeVariableUnsupportedObject",
    "klrgeFieldUnknown",
    "klrgeFieldInvalidValue",
    "klrgeFieldUnsupportedType",
    "klrgeFieldUnknownType",
    "klrgeFieldUnknownRule",
    "klrgeInvalidTypeCast",
    "klrgeInvalidFormatString",
    "klrgeCustomFieldTypeError",
    "klrgeCommandUnknown",
    "klrgeCommandNeedsParam",
    "klrgeCommandDoesNotNeedParam",
    "klrgeCommandWrongParamValue",
    "klrgeCommandSyntaxError",
    "klrgeCommandUnmatched",
    "klrgeCommandMustBeInQuery",
    "klrgeCommandWrongContext",
    "klrgeCrossTabInvalid",
    "klrgeCrossTabInvalidPosition",
    "klrgeCrossTabNoRules",
    "klrgeCrossTabUnknownField",
    "klrgeCrossTabWrongContext",
    "klrgeCrossTabRecordDoesNotMatch",
    "klrgeCrossTabDuplicateRecords",
    "klrgeCrossTabKeyFieldInCrossTabColumn",
    "klrgeCrossTabNoCrossTabColumns",
    "klrgeCrossTabTooManyColumns",
    "klrgeCrossTabTooManyTotalColumns",
    "klrgeFuncParenthesisExpected",
    "klrgeFuncUnknown",
    "klrgeFuncBadParam",
    "klrgeFuncMustBeInCrossTabSummary",
    "klrgeFuncCannotBeCalculated",
    "klrExpressionParserError",
    "klrExpressionEvaluationError",
    "klrgeInternalError",
});
// Stops the build when a code is added or removed without its name, but does not notice two names
// swapped.
static_assert(CodeNames.size() == KLReportGeneratorErrorCount);

// The place of an error that its text does not already show.
UnicodeString PlaceOf(const UnicodeString& RelatedText, bool TextShown, const TObject* RelatedObject) {
    // The related object decides first: a rule named Sales with the query Q gives "rule Sales
    // (query Q)", and a table cell gives a fixed phrase. The related text is the place only for
    // other objects or none, and only if the message does not show it yet.
    if (auto* Rule = dynamic_cast<const TKLRowGenerationCustomRule*>(RelatedObject)) {
        UnicodeString Place = u"rule";
        if (!Rule->Name.empty()) Place += u" " + Rule->Name;
        if (!Rule->DataQuery.empty()) Place += u" (query " + Rule->DataQuery + u")";
        return Place;
    }
    if (dynamic_cast<const TKLReportTableCellData*>(RelatedObject)) return u"a report table cell";
    return TextShown ? UnicodeString() : RelatedText;
}

}  // namespace

std::string KLCliErrorCodeName(int Code) {
    if (!KLIsReportGeneratorError(Code)) return "error " + std::to_string(Code);
    return CodeNames[size_t(Code)];
}

std::string KLCliErrorLine(TKLReportGeneratorError Code, const UnicodeString& RelatedText,
                           const TObject* RelatedObject) {
    UnicodeString TypeText, Text;
    // For a number that is no code both texts stay empty, and the line is built from the number
    // and whatever else is known.
    if (KLIsReportGeneratorError(Code)) KLReportGetErrorString(Code, TypeText, Text, RelatedObject);
    // The related text is an argument of the safe formatter, never part of the format.
    bool TextShown = Text.find(u"%s") != UnicodeString::npos;
    UnicodeString Message = KLFormatW(Text, {Variant(RelatedText)});
    // The failure's own text, unless the message already holds it.
    if (auto* Run = dynamic_cast<const TKLReportRunException*>(RelatedObject);
        Run && !(TextShown && Run->Message == RelatedText)) {
        Message += (Message.empty() ? u"" : u": ") + Run->Message;
        // Set when the exception's text equals the related text, so that PlaceOf does not show the
        // same words again.
        TextShown = TextShown || Run->Message == RelatedText;
    }
    std::string Line = "error " + KLCliErrorCodeName(Code) + ":";
    if (!TypeText.empty()) Line += " " + UnicodeToUTF8(TypeText) + ":";
    if (!Message.empty()) Line += " " + UnicodeToUTF8(Message);
    const UnicodeString Place = PlaceOf(RelatedText, TextShown, RelatedObject);
    if (!Place.empty()) Line += " (at " + UnicodeToUTF8(Place) + ")";
    return Line;
}
