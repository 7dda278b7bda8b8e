/*
 * Checks the filling of % placeholders from a list of variants. One table holds formats whose
 * arguments fit; the other holds those that do not, where the placeholder must stay in the text as
 * written and nothing may throw. Both run through KLFormatW with a span over the row's arguments,
 * and the last check uses the Format shorthand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rtl/KLFormat.h"

namespace {
// An object variant for the row where %s gets an argument that has no text.
struct TObject : IVariantObject {};
}  // namespace

// A precision is a minimum number of digits for integers and a maximum length for texts. An index
// also moves the position for what follows: after %0:s the plain %s takes argument 1, giving "b a
// b". A negative int is shown by %x and %u as its 32-bit pattern.
TEST(KLFormat, Placeholders) {
    const struct {
        const char16_t* Format;
        std::vector<Variant> Args;
        const char16_t* Expected;
    } Cases[] = {
        {u"Unknown field \"%s\"", {Variant(u"{x}")}, u"Unknown field \"{x}\""},
        {u"%s of %s", {Variant(u"a"), Variant(2)}, u"a of 2"},
        {u"%d items", {Variant(42)}, u"42 items"},
        {u"%d", {Variant(int64_t{-5000000000})}, u"-5000000000"},
        {u"%.3d", {Variant(7)}, u"007"},
        {u"%x", {Variant(255)}, u"FF"},
        {u"%.4x", {Variant(-1)}, u"FFFFFFFF"},
        {u"%u", {Variant(-1)}, u"4294967295"},
        {u"[%5s|%-5s]", {Variant(u"ab"), Variant(u"cd")}, u"[   ab|cd   ]"},
        {u"%.2s", {Variant(u"abcdef")}, u"ab"},
        {u"%.2f %n", {Variant(3.14159), Variant(1234.5)}, u"3.14 1,234.50"},
        {u"%g", {Variant(0.5)}, u"0.5"},
        {u"%1:s %0:s %s", {Variant(u"a"), Variant(u"b")}, u"b a b"},
        {u"100%% sure", {}, u"100% sure"},
        {u"%s", {Variant(true)}, u"True"},
        {u"%S and %D", {Variant(u"x"), Variant(3)}, u"x and 3"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(KLFormatW(C.Format, std::span<const Variant>(C.Args)), C.Expected)
            << UnicodeToUTF8(C.Format);
}

// A placeholder of unknown type uses up no argument, so in "%q %s" the text a still goes to %s.
TEST(KLFormat, MismatchedArgumentsLeaveThePlaceholder) {
    const struct {
        const char16_t* Format;
        std::vector<Variant> Args;
        const char16_t* Expected;
    } Cases[] = {
        {u"%s and %s", {Variant(u"one")}, u"one and %s"},  // a missing argument
        {u"%s", {}, u"%s"},
        {u"%d", {Variant(u"abc")}, u"%d"},  // an argument of the wrong kind
        {u"%f", {Variant(u"abc")}, u"%f"},
        {u"%s", {Variant(std::make_shared<TObject>())}, u"%s"},
        {u"%5:s", {Variant(u"a")}, u"%5:s"},   // an index past the arguments
        {u"%q %s", {Variant(u"a")}, u"%q a"},  // an unknown type letter
        {u"50%", {}, u"50%"},
        {u"%", {Variant(1)}, u"%"},
        {u"%-", {Variant(1)}, u"%-"},
        {u"%.", {Variant(1)}, u"%."},
        {u"%999999999s", {Variant(u"a")}, u"%999999999s"},  // no huge padding
        {u"%.99999999f", {Variant(1.0)}, u"%.99999999f"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(KLFormatW(C.Format, std::span<const Variant>(C.Args)), C.Expected)
            << UnicodeToUTF8(C.Format);
    // A text holding placeholders passed as an argument is not formatted again.
    EXPECT_EQ(Format(u"<%s>", {Variant(u"%s %d %%")}), u"<%s %d %%>");
}
