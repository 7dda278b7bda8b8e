/*
 * Exercises edit masks, whose text holds a pattern and then, after semicolons, optional fields for
 * saving literals and for the blank character. The field readers are tested first, because the
 * formatting tests take their blank from them. The rest lays text out over the pattern's input
 * positions, both for bare text and for text that already contains the literals.
 */
#include <gtest/gtest.h>

#include "rtl/MaskUtils.h"

TEST(MaskUtils, Fields) {
    const struct {
        const char16_t* Mask;
        bool Save;
        WideChar Blank;
    } Cases[] = {
        {u"!99/99/00;1;_", true, u'_'},
        {u"(999)000-0000;0;*", false, u'*'},
        {u"000;0", false, u'_'},
        {u"000;;#", true, u'#'},
        {u"000", true, u'_'},
        {u"0;0", true, u'_'},     // too short to hold fields
        {u"00\\;0", true, u'_'},  // an escaped separator is a literal
        {u"", true, u'_'},
    };
    for (const auto& C : Cases) {
        // An absent or empty field falls back to its default, true for saving and '_' for the
        // blank, independently of the other: "000;;#" keeps the default save flag but takes '#'.
        EXPECT_EQ(MaskGetMaskSave(C.Mask), C.Save) << UnicodeToUTF8(C.Mask);
        EXPECT_EQ(MaskGetMaskBlank(C.Mask), C.Blank) << UnicodeToUTF8(C.Mask);
    }
}

// Only the pattern counts: the zeros of "x;0;0" stand in the later fields, and those of "\\0\\9"
// are escaped into literals.
TEST(MaskUtils, InputPositions) {
    // Date and number patterns are literals to an edit mask: they have no place for the text.
    for (const char16_t* Mask : {u"dd.mm.yyyy", u"hh:nn", u"\\0\\9;1;_", u"!>", u"", u"x;0;0"})
        EXPECT_FALSE(MaskHasInputPositions(Mask)) << UnicodeToUTF8(Mask);
    for (const char16_t* Mask : {u"0.00", u"!99/99/00;1;_", u"(999)000-0000;0;*", u">LL", u"c"})
        EXPECT_TRUE(MaskHasInputPositions(Mask)) << UnicodeToUTF8(Mask);
}

TEST(MaskUtils, FormatText) {
    const struct {
        const char16_t* Mask;
        const char16_t* Value;
        const char16_t* Expected;
    } Cases[] = {
        {u"(999)000-0000;0;_", u"5551234567", u"(555)123-4567"},
        {u"(999)000-0000;0;_", u"555123", u"(555)123-____"},
        {u"!(999)000-0000;0;_", u"1234567", u"(___)123-4567"},  // laid out from the right
        {u"00/00/0000;0;_", u"07032026", u"07/03/2026"},
        {u"00:00;0;_", u"1405", u"14:05"},
        {u">LL-000;0;_", u"ab123", u"ab-123"},  // case directives are not shown and do not convert
        {u"\\A000;0;_", u"123", u"A123"},
        {u"000;0;_", u"", u"___"},
        {u"000;0;_", u"12345", u"12345"},  // more text than positions stays
    };
    // Bare text fills the positions from the left, so "555123" leaves the last four blank. With
    // "!" it fills from the right: seven digits in ten positions leave the first three blank.
    for (const auto& C : Cases)
        EXPECT_EQ(MaskDoFormatText(C.Mask, C.Value, MaskGetMaskBlank(C.Mask)), C.Expected)
            << UnicodeToUTF8(C.Mask);
    TFormatSettings S;
    // The "/" of a mask stands for the date separator of the settings and is not copied as it is.
    S.DateSeparator = u'.';
    EXPECT_EQ(MaskDoFormatText(u"00/00/0000;0;_", u"07032026", u'_', S), u"07.03.2026");
}

TEST(MaskUtils, PadInputLiteralsAndFormatMaskText) {
    // Literals already in the text are matched with those of the mask and not inserted twice, so
    // text with and without them gives the same result.
    EXPECT_EQ(PadInputLiterals(u"(999)000-0000;1;_", u"(555)123-4567", u'_'), u"(555)123-4567");
    EXPECT_EQ(PadInputLiterals(u"(999)000-0000;1;_", u"5551234567", u'_'), u"(555)123-4567");
    EXPECT_EQ(PadInputLiterals(u"(999)000-0000;1;_", u"555", u'_'), u"(555)___-____");
    EXPECT_EQ(PadInputLiterals(u"00/00;1;_", u"", u'*'), u"**/**");
    EXPECT_EQ(PadInputLiterals(u"000;1;_", u"12345", u'_'), u"12345");
    // Unfilled positions come out as spaces here, although the mask names '_' as its blank.
    EXPECT_EQ(FormatMaskText(u"(999)000-0000;0;_", u"555123"), u"(555)123-    ");
    EXPECT_EQ(FormatMaskText(u"(999)000-0000;1;_", u"5551234567"), u"(555)123-4567");
}
