// Random paragraphs of codes (fields, failing fields, values with line breaks and tabs, escapes, nested
// conditional blocks with true and false conditions, unmatched and malformed ones) run through the
// library's own steps; each resulting document and error list must equal the recorded one in
// fixtures/RandomParagraphs.expected. Set QUILLON_WRITE_EXPECTED=1 to record the file anew (only from a build
// whose output is known to be right).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "kalamos/KLDump.h"
#include "GeneratorTestSupport.h"

namespace {

const char16_t* const Pieces[] = {
    u"ab",        u" ",         u"{%One}",   u"{%Two}",        u"{%Tab}",    u"{%Tail}",
    u"{%Brace}",  u"{=1/0}",    u"{=1+2}",   u"{%Nope}",       u"{{",        u"}}",
    u"{a}}b}",    u"{=\"}}\"}", u"{%V}",     u"{$set %V = 2}", u"{$bogus}",  u"{$listreset}",
    u"{$if 1=1}", u"{$else}",   u"{$endif}", u"{$endif x}",    u"{$else y}",
};
const char16_t* const Endings[] = {u"", u"", u"", u"{", u"{open", u"{$if 1=1"};

const char16_t* const Conditions[] = {u"{$if 1=1}", u"{$if 1=0}", u"{$ifdef %One}", u"{$ifndef %One}"};

// Up to Count pieces, some of them whole blocks (nested up to Depth) of a random condition, with or
// without an else.
UnicodeString RandomPieces(std::mt19937& Rng, unsigned Count, int Depth) {
    UnicodeString Text;
    for (unsigned I = 0; I < Count; ++I) {
        if (Depth > 0 && Rng() % 3 == 0) {
            Text += Conditions[Rng() % std::size(Conditions)];
            Text += RandomPieces(Rng, Rng() % 6, Depth - 1);
            if (Rng() % 2) Text += u"{$else}" + RandomPieces(Rng, Rng() % 6, Depth - 1);
            Text += u"{$endif}";
        } else {
            Text += Pieces[Rng() % std::size(Pieces)];
        }
    }
    return Text;
}

// One random document: one to three paragraphs of up to 24 pieces. The generator is a fixed-seed
// Mersenne twister used through plain modulo, so the cases are the same with every standard library.
std::vector<UnicodeString> RandomParagraphs(std::mt19937& Rng) {
    std::vector<UnicodeString> Paras(1 + Rng() % 3);
    for (UnicodeString& P : Paras) P = RandomPieces(Rng, Rng() % 25, 3) + Endings[Rng() % std::size(Endings)];
    return Paras;
}

// The document and the errors of one run over Paras, as text.
std::string RunCase(const std::vector<UnicodeString>& Paras) {
    TCustomKalamos Control(nullptr);
    TCustomKLData& Data = Control.GetKLData();
    Data.SetFlags(kldfRootDocument);
    for (const UnicodeString& P : Paras) Data.AddNL(P, 0, 0);
    TKLReportGenerator Generator(nullptr);
    Generator.Variables().Add(u"One=x");
    Generator.Variables().Add(u"Two=a\r\nb");
    Generator.Variables().Add(u"Tab=p\tq");
    Generator.Variables().Add(u"Tail=c\r\n");
    Generator.Variables().Add(u"Brace={One}");
    Generator.Variables().Add(u"V=1");
    std::string Errors;
    Generator.OnError = [&](TCustomKLReportGenerator*, TKLReportGeneratorError Code,
                            const UnicodeString& Text, TObject*, bool& Proceed) {
        Errors += "error " + std::to_string(int(Code)) + " " + UnicodeToUTF8(Text) + "\n";
        Proceed = true;
    };
    const bool Result = Generator.Execute(Control, false);
    return std::string(Result ? "ok\n" : "failed\n") + KLDumpDocument(Data, true) + Errors;
}

std::filesystem::path ExpectedFile() {
    return std::filesystem::path(KL_TEST_FIXTURES) / "RandomParagraphs.expected";
}

// The recorded cases, split at the lines "== case N".
std::vector<std::string> ReadCases(const std::string& Text) {
    std::vector<std::string> Cases;
    std::istringstream In(Text);
    std::string Line;
    while (std::getline(In, Line)) {
        if (Line.rfind("== case ", 0) == 0)
            Cases.emplace_back();
        else if (!Cases.empty())
            Cases.back() += Line + "\n";
    }
    return Cases;
}

TEST(RandomParagraphs, EveryDocumentEqualsTheRecordedOne) {
    constexpr int CaseCount = 150;
    std::mt19937 Rng(20261227);
    std::vector<std::string> Actual;
    for (int I = 0; I < CaseCount; ++I) {
        const std::vector<UnicodeString> Paras = RandomParagraphs(Rng);
        std::string Case;
        for (const UnicodeString& P : Paras) Case += "template " + UnicodeToUTF8(P) + "\n";
        Actual.push_back(Case + RunCase(Paras));
    }
    if (const char* Write = std::getenv("QUILLON_WRITE_EXPECTED"); Write && std::string(Write) == "1") {
        std::ofstream Out(ExpectedFile(), std::ios::binary);
        for (int I = 0; I < CaseCount; ++I) Out << "== case " << I << "\n" << Actual[size_t(I)];
        GTEST_SKIP() << "recorded " << ExpectedFile();
    }
    std::ifstream In(ExpectedFile(), std::ios::binary);
    ASSERT_TRUE(In) << ExpectedFile();
    std::stringstream Buffer;
    Buffer << In.rdbuf();
    const std::vector<std::string> Expected = ReadCases(Buffer.str());
    ASSERT_EQ(Expected.size(), size_t(CaseCount));
    for (int I = 0; I < CaseCount; ++I) EXPECT_EQ(Actual[size_t(I)], Expected[size_t(I)]) << "case " << I;
}

}  // namespace
