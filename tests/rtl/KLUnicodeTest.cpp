/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, with well-formed text that must
 * survive a round trip and malformed text that must turn into U+FFFD instead of failing.
 */
#include <gtest/gtest.h>

#include "rtl/KLUnicode.h"

TEST(KLUnicode, RoundTripsEveryPlane) {
    const std::string Samples[] = {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80 smile"};
    for (const auto& Sample : Samples) EXPECT_EQ(UnicodeToUTF8(UTF8ToUnicode(Sample)), Sample);
    EXPECT_EQ(UTF8ToUnicode("\xF0\x9F\x98\x80"), (UnicodeString{0xD83D, 0xDE00}));
}

TEST(KLUnicode, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string In;
        UnicodeString Out;
    } Cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\xC3", u"a\uFFFD"},            // truncated sequence
        {"\xC0\xAF", u"\uFFFD"},          // overlong
        {"\xED\xA0\x80", u"\uFFFD"},      // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},  // above U+10FFFF
    };
    // A malformed sequence counts as a whole: the three bytes ED A0 80 give one U+FFFD, not three.
    for (const auto& C : Cases) EXPECT_EQ(UTF8ToUnicode(C.In), C.Out);
    EXPECT_EQ(UnicodeToUTF8(UnicodeString{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

TEST(KLUnicode, AppendCodePointRefusesSurrogatesAndOutOfRange) {
    UnicodeString S;
    EXPECT_TRUE(AppendCodePoint(S, 0x1F600));
    EXPECT_FALSE(AppendCodePoint(S, 0xDC00));
    EXPECT_FALSE(AppendCodePoint(S, 0x110000));
    // Only the surrogate pair of the first call is there, so refused code points append nothing.
    EXPECT_EQ(S.size(), 2u);
}
