// Random documents of several paragraphs run through the library's own steps: fields whose values
// join the text, start paragraphs, end in a tab, come in their own colour or as a picture, failing
// fields, escapes, commands, and conditional blocks that cross paragraphs, many of them without an
// endif. Each resulting document, each error and the document text the error handler saw at that
// error (as a fingerprint) must equal the recorded ones in fixtures/RandomDocuments.expected; a run without
// an error handler must give the same document. Set QUILLON_WRITE_EXPECTED=1 to record the file anew (only
// from a build whose output is known to be right).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "graphics/KLBitmap.h"
#include "kalamos/KLDump.h"
#include "GeneratorTestSupport.h"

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
const char16_t* const Conditions[] = {u"{$if 1=1}", u"{$if 1=0}", u"{$ifdef %One}", u"{$ifndef %One}"};

// Up to Count pieces ("\n" ends a paragraph), some of them whole blocks (nested up to Depth) of a
// random condition, with or without an else, that may hold paragraph ends.
UnicodeString RandomPieces(std::mt19937& Rng, unsigned Count, int Depth) {
    UnicodeString Text;
    for (unsigned I = 0; I < Count; ++I) {
        if (Depth > 0 && Rng() % 4 == 0) {
            Text += Conditions[Rng() % std::size(Conditions)];
            Text += RandomPieces(Rng, Rng() % 6, Depth - 1);
            if (Rng() % 2) Text += u"{$else}" + RandomPieces(Rng, Rng() % 6, Depth - 1);
            if (Rng() % 3) Text += u"{$endif}";
        } else {
            Text += Pieces[Rng() % std::size(Pieces)];
        }
    }
    return Text;
}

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

// The generators are fixed-seed Mersenne twisters used through plain modulo, so the cases are the
// same with every standard library.

// One random document of up to 32 pieces.
std::vector<UnicodeString> RandomDocument(std::mt19937& Rng) {
    return Paragraphs(RandomPieces(Rng, Rng() % 33, 3));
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
    TCustomKLData& Data = Control.GetKLData();
    Data.SetFlags(kldfRootDocument);
    for (const UnicodeString& P : Paras) Data.AddNL(P, 0, 0);
    TKLReportGenerator Generator(nullptr);
    Generator.Variables().Add(u"One=x");
    Generator.Variables().Add(u"Two=a\r\nb");
    Generator.Variables().Add(u"Tab=p\tq");
    Generator.Variables().Add(u"Tail=c\r\n");
    Generator.Variables().Add(u"TabEnd=r\t");
    Generator.Variables().Add(u"V=1");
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
    Run.Document = std::string(Result ? "ok\n" : "failed\n") + KLDumpDocument(Data, true);
    return Run;
}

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

// Runs Count documents of Generate from Seed, with and without an error handler, and compares them
// with the recorded ones in the fixture Name.
void ExpectRecordedRuns(const char* Name, int CaseCount, unsigned Seed,
                        std::vector<UnicodeString> (*Generate)(std::mt19937&)) {
    const std::filesystem::path File = std::filesystem::path(KL_TEST_FIXTURES) / Name;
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
    if (const char* Write = std::getenv("QUILLON_WRITE_EXPECTED"); Write && std::string(Write) == "1") {
        std::ofstream Out(File, std::ios::binary);
        for (int I = 0; I < CaseCount; ++I) Out << "== case " << I << "\n" << Actual[size_t(I)];
        GTEST_SKIP() << "recorded " << File;
    }
    std::ifstream In(File, std::ios::binary);
    ASSERT_TRUE(In) << File;
    std::stringstream Buffer;
    Buffer << In.rdbuf();
    const std::vector<std::string> Expected = ReadCases(Buffer.str());
    ASSERT_EQ(Expected.size(), size_t(CaseCount));
    for (int I = 0; I < CaseCount; ++I) EXPECT_EQ(Actual[size_t(I)], Expected[size_t(I)]) << "case " << I;
}

TEST(RandomDocuments, EveryDocumentEqualsTheRecordedOne) {
    ExpectRecordedRuns("RandomDocuments.expected", 150, 20261228, RandomDocument);
}

TEST(RandomDocuments, BlocksAcrossManyParagraphsEqualTheRecordedOnes) {
    ExpectRecordedRuns("RandomBlocks.expected", 150, 20261229, RandomBlocks);
}

}  // namespace
