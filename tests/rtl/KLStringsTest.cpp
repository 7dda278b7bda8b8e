/*
 * Fixes the contracts of the string helpers, above all where two similar functions differ: simple
 * against full case mapping, locale against ordinal comparison, strict integer parsing against the
 * more lenient float parsing. Most checks compare one call with a literal result, and the larger
 * groups run through tables. One test calls the locale comparison from several threads at once,
 * since it has to give the same answer under concurrent use.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"

TEST(KLStrings, CaseMappingKeepsLength) {
    EXPECT_EQ(KLLowerCaseW(u"ÄBC Straße"), u"äbc straße");
    EXPECT_EQ(KLUpperCaseW(u"straße"), u"STRAßE");          // simple mapping: ß stays
    // This letter is a surrogate pair in UTF-16, so the mapping has to work on whole code points;
    // unit by unit it would stay unchanged.
    EXPECT_EQ(KLUpperCaseW(u"\U00010428"), u"\U00010400");  // a letter outside the BMP
    EXPECT_EQ(KLUpperFirstW(u"éclair au chocolat"), u"Éclair au chocolat");
    EXPECT_EQ(KLUpperFirstW(u""), u"");
    // Unlike KLUpperCaseW, this one may change the length: 6 units become 7. Code that keeps
    // offsets into the text across the conversion needs the other function.
    EXPECT_EQ(AnsiUpperCase(u"straße"), u"STRASSE");
    EXPECT_EQ(AnsiLowerCase(u"ÀB"), u"àb");
}

TEST(KLStrings, StrictIntegerParsing) {
    const struct {
        const char16_t* Text;
        bool Ok;
        int Value;
    } Cases[] = {
        {u"0", true, 0},
        {u"-15", true, -15},
        {u"+7", true, 7},
        {u"2147483647", true, 2147483647},
        {u"-2147483648", true, -2147483647 - 1},
        {u"2147483648", false, 0},
        {u"99999999999999999999", false, 0},
        {u" 1", false, 0},
        {u"1 ", false, 0},
        {u"", false, 0},
        {u"+", false, 0},
        {u"-", false, 0},
        {u"1.0", false, 0},
        {u"$10", false, 0},
        {u"١٢", false, 0},  // other digit systems are not decimal digits here
    };
    for (const auto& C : Cases) {
        // No row expects -99, so a call that reports success without storing a value is caught.
        // What V holds after a failure is not checked.
        int V = -99;
        EXPECT_EQ(KLTryStrToIntW(C.Text, V), C.Ok) << UnicodeToUTF8(C.Text);
        if (C.Ok) {
            EXPECT_EQ(V, C.Value);
            // The throwing form must accept and refuse exactly the same texts as the Try form.
            EXPECT_EQ(KLStrToIntW(C.Text), C.Value);
        } else {
            EXPECT_THROW(KLStrToIntW(C.Text), EConvertError) << UnicodeToUTF8(C.Text);
        }
    }
    EXPECT_EQ(KLStrToInt64W(u"2147483648"), 2147483648LL);
    EXPECT_EQ(KLStrToInt64W(u"-9223372036854775808"), INT64_MIN);
    EXPECT_THROW(KLStrToInt64W(u"9223372036854775808"), EConvertError);
    // Surrounding spaces are accepted here, though the integer parser refuses them.
    EXPECT_EQ(KLStrToFloatW(u" 2.5 "), 2.5);
    EXPECT_THROW(KLStrToFloatW(u"2.5x"), EConvertError);
}

TEST(KLStrings, LocaleComparisonIgnoresCaseButNotAccents) {
    EXPECT_EQ(AnsiCompareText(u"ABC", u"abc"), 0);
    EXPECT_TRUE(AnsiSameText(u"Straße", u"STRAßE"));
    EXPECT_LT(AnsiCompareText(u"apple", u"Banana"), 0);  // by the locale, not by code unit
    EXPECT_GT(AnsiCompareText(u"b", u"A"), 0);
    EXPECT_NE(AnsiCompareText(u"resume", u"résumé"), 0);
    EXPECT_LT(AnsiCompareText(u"ab", u"abc"), 0);
    EXPECT_NE(AnsiCompareStr(u"ABC", u"abc"), 0);
    EXPECT_FALSE(AnsiSameStr(u"a", u"A"));

    // A name map agrees with the comparison: one entry for names that differ in case only.
    std::map<UnicodeString, int, TKLTextLess> Names;
    Names[u"Total"] = 1;
    // Equal under TKLTextLess, so this overwrites the value stored for "Total" instead of adding a
    // key; the lookup of "total" then finds 2.
    Names[u"TOTAL"] = 2;
    Names[u"total amount"] = 3;
    EXPECT_EQ(Names.size(), 2u);
    EXPECT_EQ(Names[u"total"], 2);
}

TEST(KLStrings, LocaleComparisonFromManyThreads) {
    std::vector<std::thread> Threads;
    std::vector<int> Results(8, -1);
    // Results has its full size before the first thread starts and each thread writes only its own
    // slot, so no lock is needed. T is captured by value because the loop goes on changing it.
    for (size_t T = 0; T < Results.size(); ++T)
        Threads.emplace_back([&Results, T] {
            int Same = 0;
            for (int I = 0; I < 200; ++I) Same += AnsiCompareText(u"Zürich", u"ZÜRICH") == 0;
            Results[T] = Same;
        });
    // The results may be read only after every thread has been joined.
    for (auto& T : Threads) T.join();
    for (int R : Results) EXPECT_EQ(R, 200);
}

TEST(KLStrings, OrdinalComparison) {
    EXPECT_LT(CompareStr(u"ab", u"abc"), 0);
    EXPECT_EQ(CompareStr(u"abd", u"abc"), 1);
    // For the first differing unit the result is the difference of the two codes, here 'a' - 'c' =
    // -2, so callers should test the sign and not compare with -1 or 1.
    EXPECT_EQ(CompareStr(u"a", u"c"), -2);
    EXPECT_LT(CompareStr(u"B", u"a"), 0);
    EXPECT_EQ(CompareText(u"KLReport", u"klreport"), 0);
    EXPECT_NE(CompareText(u"é", u"É"), 0);  // ASCII letters only
}

TEST(KLStrings, TrimSearchReplace) {
    EXPECT_EQ(Trim(u"\t a b \r\n"), u"a b");
    EXPECT_EQ(TrimLeft(u"  x "), u"x ");
    EXPECT_EQ(TrimRight(u"  x \x01"), u"  x");
    EXPECT_EQ(Trim(u"\u00A0x"), u"\u00A0x");  // only characters up to U+0020
    // Positions count from 1, which leaves 0 free to mean "not found". A search from position 3
    // skips the match at 2 and finds the one at 4.
    EXPECT_EQ(KLPosW(u"b", u"abcb"), 2);
    EXPECT_EQ(KLPosW(u"b", u"abcb", 3), 4);
    EXPECT_EQ(KLPosW(u"x", u"abc"), 0);
    EXPECT_EQ(KLPosW(u"", u"abc"), 0);
    EXPECT_EQ(KLPosW(u"a", u"abc", 10), 0);
    EXPECT_EQ(StringReplace(u"a-b-c", u"-", u"+"), u"a+b-c");
    EXPECT_EQ(StringReplace(u"a-b-c", u"-", u"+", rfReplaceAll), u"a+b+c");
    EXPECT_EQ(StringReplace(u"Ab ab AB", u"ab", u"x", rfReplaceAll | rfIgnoreCase), u"x x x");
    // Inserted text is not searched again: three letters give six, where a rescan would never end.
    EXPECT_EQ(StringReplace(u"aaa", u"a", u"aa", rfReplaceAll), u"aaaaaa");
    EXPECT_EQ(StringReplace(u"abc", u"", u"x", rfReplaceAll), u"abc");
    EXPECT_EQ(DoublePercentSigns(u"100% of %s"), u"100%% of %%s");
}

TEST(KLStrings, HexAndCodePoints) {
    EXPECT_EQ(IntToHex(255, 4), u"00FF");
    // Negative numbers show their two's complement in the width of the argument's type: 8 digits
    // for int, 16 for int64_t. The digit count is a minimum, so 0xABC with 1 digit is not cut.
    EXPECT_EQ(IntToHex(-1), u"FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t{-1}), u"FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(0), u"0");
    EXPECT_EQ(IntToHex(0xABC, 1), u"ABC");
    // 0x1F600 - 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
    // give DE00.
    EXPECT_EQ(CodePointToUTF16(0x1F600), (UnicodeString{0xD83D, 0xDE00}));
    EXPECT_EQ(CodePointToUTF16(0xD800), u"");
    EXPECT_EQ(CodePointToUTF16(0x110000), u"");
    EXPECT_EQ(KLIntToStrW(-5), u"-5");
}

TEST(KLStrings, Numbering) {
    const struct {
        int64_t N;
        const char16_t *Roman, *Alpha, *Greek;
    } Cases[] = {
        {1, u"I", u"a", u"α"},          {4, u"IV", u"d", u"δ"},           {9, u"IX", u"i", u"ι"},
        {14, u"XIV", u"n", u"ξ"},       {24, u"XXIV", u"x", u"ω"},        {25, u"XXV", u"y", u"αα"},
        {26, u"XXVI", u"z", u"αβ"},     {27, u"XXVII", u"aa", u"αγ"},     {52, u"LII", u"az", u"βδ"},
        {702, u"DCCII", u"zz", u"αεζ"}, {703, u"DCCIII", u"aaa", u"αεη"}, {1994, u"MCMXCIV", u"bxr", u"γλβ"},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(IntToRoman(C.N), C.Roman) << C.N;
        // There is no zero digit: 703 is 1*676 + 1*26 + 1, hence "aaa". Greek counts the same way
        // with 24 letters, so 702 is 1*576 + 5*24 + 6, "αεζ".
        EXPECT_EQ(IntToAlpha(C.N), C.Alpha) << C.N;
        EXPECT_EQ(IntToLowerGreek(C.N), C.Greek) << C.N;
    }
    EXPECT_EQ(IntToRoman(4000), u"MMMM");
    EXPECT_EQ(IntToRoman(14, false), u"xiv");
    EXPECT_EQ(IntToAlpha(28, true), u"AB");
    // Numbers below 1 have no form in these systems and fall back to decimal digits.
    EXPECT_EQ(IntToRoman(0), u"0");
    EXPECT_EQ(IntToAlpha(-3), u"-3");
}
