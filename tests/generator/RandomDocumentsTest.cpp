// Random documents of several paragraphs run through the library's own steps: fields whose values
// join the text, start paragraphs, end in a tab, come in their own colour or as a picture, failing
// fields, escapes, commands, and conditional blocks that cross paragraphs, many of them without an
// endif; and documents of many short paragraphs of block commands. Each resulting document, each
// error and the document text the error handler saw at that error (as a fingerprint) must equal the
// recorded ones (fixtures/RandomDocuments.expected, RandomBlocks.expected); a run without an error
// handler must give the same document. Set QUILLON_WRITE_EXPECTED=1 to record the files anew (only
// from a build whose output is known to be right).
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/KLBitmap.h"
#include "kalamos/KLDump.h"
#include "GeneratorTestSupport.h"
#include "RecordedCases.h"

namespace {

const char16_t* const Pieces[] = {
    u"ab",
    u" ",
    u"{%One}",
    u"{%Two}",
    u"{%Tab}",
    u"{%Tail}",
    u"{%TabEnd}",
    u"{%Pic object}",
    u"{=1/0}",
    u"{=1+2}",
    u"{=3 int \"[red]\"}",
    u"{%Nope}",
    u"{{",
    u"}}",
    u"{%V}",
    u"{$set %V = 2}",
    u"{$bogus}",
    u"{$listreset}",
    u"{$if 1=1}",
    u"{$if 1=0}",
    u"{$else}",
    u"{$endif}",
    u"{$endif x}",
    u"\n",
    u"\n",
    u"{$if 1=1}",
    u"{$ifdef %Nope}",
};
const TRandomPieceSet PieceSet{Pieces, 4, true};

// Text as paragraphs, one for each "\n".
std::vector<UnicodeString> Paragraphs(const UnicodeString& Text) {
    std::vector<UnicodeString> Paras(1);
    for (char16_t C : Text) {
        if (C == u'\n')
            Paras.emplace_back();
        else
            Paras.back() += C;
    }
    return Paras;
}

// One random document of up to 32 pieces.
std::vector<UnicodeString> RandomDocument(std::mt19937& Rng) {
    return Paragraphs(RandomPieces(Rng, Rng() % 33, 3, PieceSet));
}

const char16_t* const BlockPieces[] = {
    u"{$if 1=1}",
    u"{$if 1=0}",
    u"{$ifdef %One}",
    u"{$else}",
    u"{$endif}",
    u"{$else y}",
    u"{$endif x}",
    u"a",
    u"\n",
    u"\n",
    u"\n",
    u"{%Two}",
    u"{=1/0}",
    u"{%Pic object}",
};

// Up to 60 block commands, values and paragraph ends in any order: long runs of paragraphs whose
// blocks have no endif, between blocks whose endif is paragraphs further on.
std::vector<UnicodeString> RandomBlocks(std::mt19937& Rng) {
    UnicodeString Text;
    for (unsigned I = Rng() % 61; I > 0; --I) Text += BlockPieces[Rng() % std::size(BlockPieces)];
    return Paragraphs(Text);
}

// The length and an FNV-1a hash of a text, to record a long text in one short line.
std::string Fingerprint(const std::string& Text) {
    uint64_t Hash = 14695981039346656037ull;
    for (unsigned char C : Text) Hash = (Hash ^ C) * 1099511628211ull;
    return std::to_string(Text.size()) + ":" + std::to_string(Hash);
}

struct TRun {
    std::string Document;  // the result and the document with its styles
    std::string Errors;    // each error, then the document text the handler saw
};

TRun RunCase(const std::vector<UnicodeString>& Paras, bool WithHandler) {
    TCustomKalamos Control(nullptr);
    FillRootDocument(Control, Paras);
    TKLReportGenerator Generator(nullptr);
    AddRandomPieceVariables(Generator.Variables());
    Generator.Variables().Add(u"TabEnd=r\t");
    Generator.Variables().AddObject(u"Pic=", new TBitmap(2, 2));
    TRun Run;
    if (WithHandler)
        Generator.OnError = [&](TCustomKLReportGenerator*, TKLReportGeneratorError Code,
                                const UnicodeString& Text, TObject*, bool& Proceed) {
            Run.Errors += "error " + std::to_string(int(Code)) + " " + UnicodeToUTF8(Text) + "\nsees " +
                          Fingerprint(UnicodeToUTF8(Control.GetAllText())) + "\n";
            Proceed = true;
        };
    const bool Result = Generator.Execute(Control, false);
    Run.Document = std::string(Result ? "ok\n" : "failed\n") + KLDumpDocument(Control.GetKLData(), true);
    return Run;
}

// Runs Count documents of Generate from Seed, with and without an error handler, and compares them
// with the recorded ones in the fixture Name.
void ExpectRecordedRuns(const char* Name, int CaseCount, unsigned Seed,
                        std::vector<UnicodeString> (*Generate)(std::mt19937&)) {
    std::mt19937 Rng(Seed);
    std::vector<std::string> Actual;
    for (int I = 0; I < CaseCount; ++I) {
        const std::vector<UnicodeString> Paras = Generate(Rng);
        std::string Case;
        for (const UnicodeString& P : Paras) Case += "template " + UnicodeToUTF8(P) + "\n";
        const TRun Reported = RunCase(Paras, true);
        EXPECT_EQ(RunCase(Paras, false).Document, Reported.Document) << "case " << I << " without handler";
        Actual.push_back(Case + Reported.Document + Reported.Errors);
    }
    ExpectRecordedCases(Name, Actual);
}

TEST(RandomDocuments, EveryDocumentEqualsTheRecordedOne) {
    ExpectRecordedRuns("RandomDocuments.expected", 150, 20261228, RandomDocument);
}

TEST(RandomDocuments, BlocksAcrossManyParagraphsEqualTheRecordedOnes) {
    ExpectRecordedRuns("RandomBlocks.expected", 150, 20261229, RandomBlocks);
}

}  // namespace
