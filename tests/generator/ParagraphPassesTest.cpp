// The passes over one long text item: blocks matched once per item while the codes before them are
// filled (values that move the rest of the item to new items, values in their own items, errors that
// leave the table in step), blocks that leave the item, and a value's line breaks before a rest that
// holds tabs.
#include <gtest/gtest.h>

#include "GeneratorTestSupport.h"

namespace {

struct TParagraphCase {
    const char* Name;
    std::vector<const char16_t*> Paras;
    const char16_t* Text;  // paragraphs joined by CR LF
    int Errors;
};

const TParagraphCase ParagraphCases[] = {
    {"nested blocks in one item",
     {u"{$if 1=1}A{$if 1=0}B{$else}C{$endif}D{$else}E{$endif}F{$if 1=0}G{$endif}H"},
     u"ACDFH",
     0},
    {"a value with a line break between blocks",
     {u"{$if 1=1}{%Two}{$if 1=0}B{$endif}c{$endif}{$if 1=1}d{$else}e{$endif}"},
     u"a\r\nbcd",
     0},
    {"an error value between blocks",
     {u"{$if 1=0}x{$else}{=1/0}{$if 1=1}y{$endif}{$endif}z"},
     u"Error in expressionyz",
     1},
    {"a block that leaves the item, then blocks in the item",
     {u"{$if 1=1}a{$if 1=0}b{$endif}{$else}c", u"d{$endif}{$if 1=0}e{$endif}f"},
     u"a\r\nf",
     0},
    {"a block whose endif follows an inner block's in the next item",
     {u"{$if 1=1}a{$if 1=0}b{$else}c", u"d{$endif}e{$endif}f"},
     u"ac\r\ndef",
     0},
    {"many blocks without endif",
     {u"{$if 1=1}a{$if 1=0}b{$else}c{$if 1=1}"},
     u"{$if 1=1}a{$if 1=0}b{$else}c{$if 1=1}",
     4},
    {"blocks after a block with two elses",
     {u"{$if 1=1}a{$else}b{$else}c{$endif}{$if 1=1}d{$else}e{$endif}"},
     u"{$if 1=1}a{$else}b{$else}c{$endif}d",
     4},
    {"blocks after a block without endif in the item",
     {u"{$if 1=1}a{$if 1=0}b{$endif}c", u"{$endif}d"},
     u"ac\r\nd",
     0},
    // The rest of the item after a value with a line break keeps its tab as text, and the codes in it
    // are still filled.
    {"a rest with a tab after a line break", {u"{%Two}{%One}\t{%One}"}, u"a\r\nbx\tx", 0},
};

class ParagraphPasses : public ::testing::TestWithParam<TParagraphCase> {};

TEST_P(ParagraphPasses, GiveTheDocumentOfTheirCodes) {
    const TParagraphCase& C = GetParam();
    TCustomKalamos Control(nullptr);
    for (const char16_t* P : C.Paras) Control.GetKLData().AddNL(P, 0, 0);
    TKLReportGenerator Generator(nullptr);
    Generator.Variables().Add(u"One=x");
    Generator.Variables().Add(u"Two=a\r\nb");
    TRecorder Recorder;
    Recorder.Attach(Generator);
    ASSERT_TRUE(Generator.Execute(Control, false));
    EXPECT_EQ(AllText(Control), UnicodeToUTF8(C.Text));
    EXPECT_EQ(int(Recorder.Errors.size()), C.Errors);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParagraphPasses, ::testing::ValuesIn(ParagraphCases), [](const auto& Info) {
    std::string Name = Info.param.Name;
    for (char& Ch : Name)
        if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
    return Name;
});

}  // namespace
