// Random paragraphs of codes (fields, failing fields, values with line breaks and tabs, escapes, nested
// conditional blocks with true and false conditions, unmatched and malformed ones) run through the
// library's own steps; each resulting document and error list must equal the recorded one in
// fixtures/RandomParagraphs.expected. Set QUILLON_WRITE_EXPECTED=1 to record the file anew (only from a build
// whose output is known to be right).
#include <gtest/gtest.h>

#include "kalamos/KLDump.h"
#include "GeneratorTestSupport.h"
#include "RecordedCases.h"

namespace {

const char16_t* const Pieces[] = {
    u"ab",        u" ",         u"{%One}",   u"{%Two}",        u"{%Tab}",    u"{%Tail}",
    u"{%Brace}",  u"{=1/0}",    u"{=1+2}",   u"{%Nope}",       u"{{",        u"}}",
    u"{a}}b}",    u"{=\"}}\"}", u"{%V}",     u"{$set %V = 2}", u"{$bogus}",  u"{$listreset}",
    u"{$if 1=1}", u"{$else}",   u"{$endif}", u"{$endif x}",    u"{$else y}",
};
const char16_t* const Endings[] = {u"", u"", u"", u"{", u"{open", u"{$if 1=1"};

const TRandomPieceSet PieceSet{Pieces, 3, false};

// One random document: one to three paragraphs of up to 24 pieces. The generator is a fixed-seed
// Mersenne twister used through plain modulo, so the cases are the same with every standard library.
std::vector<UnicodeString> RandomParagraphs(std::mt19937& Rng) {
    std::vector<UnicodeString> Paras(1 + Rng() % 3);
    for (UnicodeString& P : Paras)
        P = RandomPieces(Rng, Rng() % 25, 3, PieceSet) + Endings[Rng() % std::size(Endings)];
    return Paras;
}

// The document and the errors of one run over Paras, as text.
std::string RunCase(const std::vector<UnicodeString>& Paras) {
    TCustomKalamos Control(nullptr);
    FillRootDocument(Control, Paras);
    TKLReportGenerator Generator(nullptr);
    AddRandomPieceVariables(Generator.Variables());
    Generator.Variables().Add(u"Brace={One}");
    std::string Errors;
    Generator.OnError = [&](TCustomKLReportGenerator*, TKLReportGeneratorError Code,
                            const UnicodeString& Text, TObject*, bool& Proceed) {
        Errors += "error " + std::to_string(int(Code)) + " " + UnicodeToUTF8(Text) + "\n";
        Proceed = true;
    };
    const bool Result = Generator.Execute(Control, false);
    return std::string(Result ? "ok\n" : "failed\n") + KLDumpDocument(Control.GetKLData(), true) + Errors;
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
    ExpectRecordedCases("RandomParagraphs.expected", Actual);
}

}  // namespace
