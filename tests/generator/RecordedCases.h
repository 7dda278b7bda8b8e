// RecordedCases.h — randomized runs compared with runs recorded from a build known to be right: the
// random templates of field codes and blocks, and the fixture files of the recorded cases.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "kalamos/KLControl.h"
#include "rtl/KLStringList.h"
#include "rtl/KLUnicode.h"

// What random templates are made of: single pieces, and now and then a whole conditional block.
struct TRandomPieceSet {
    std::span<const char16_t* const> Pieces;
    unsigned BlockOdds;  // one piece in BlockOdds is a block
    bool EndIfMayLack;   // one block in three then has no endif
};

// Up to Count pieces of Set, the blocks nested up to Depth, of a random condition, with or without an
// else. The generator is a fixed-seed Mersenne twister used through plain modulo, so the cases are the
// same with every standard library.
inline UnicodeString RandomPieces(std::mt19937& Rng, unsigned Count, int Depth, const TRandomPieceSet& Set) {
    static const char16_t* const Conditions[] = {u"{$if 1=1}", u"{$if 1=0}", u"{$ifdef %One}",
                                                 u"{$ifndef %One}"};
    UnicodeString Text;
    for (unsigned I = 0; I < Count; ++I) {
        if (Depth > 0 && Rng() % Set.BlockOdds == 0) {
            Text += Conditions[Rng() % std::size(Conditions)];
            Text += RandomPieces(Rng, Rng() % 6, Depth - 1, Set);
            if (Rng() % 2) Text += u"{$else}" + RandomPieces(Rng, Rng() % 6, Depth - 1, Set);
            if (!Set.EndIfMayLack || Rng() % 3) Text += u"{$endif}";
        } else {
            Text += Set.Pieces[Rng() % Set.Pieces.size()];
        }
    }
    return Text;
}

// Makes Control a root document of the paragraphs Paras.
inline void FillRootDocument(TCustomKalamos& Control, const std::vector<UnicodeString>& Paras) {
    TCustomKLData& Data = Control.GetKLData();
    Data.SetFlags(kldfRootDocument);
    for (const UnicodeString& P : Paras) Data.AddNL(P, 0, 0);
}

// The variables the random pieces use: a value, values with a line break, a tab and a trailing line
// break, and one that $set changes.
inline void AddRandomPieceVariables(TStringList& Variables) {
    for (const char16_t* Line : {u"One=x", u"Two=a\r\nb", u"Tab=p\tq", u"Tail=c\r\n", u"V=1"})
        Variables.Add(Line);
}

// Compares each of Actual with the case recorded in the fixture file Name ("== case N" lines part
// them). With QUILLON_WRITE_EXPECTED=1 the file is recorded anew instead and the test skipped.
inline void ExpectRecordedCases(const char* Name, const std::vector<std::string>& Actual) {
    const std::filesystem::path File = std::filesystem::path(KL_TEST_FIXTURES) / Name;
    if (const char* Write = std::getenv("QUILLON_WRITE_EXPECTED"); Write && std::string(Write) == "1") {
        std::ofstream Out(File, std::ios::binary);
        for (size_t I = 0; I < Actual.size(); ++I) Out << "== case " << I << "\n" << Actual[I];
        GTEST_SKIP() << "recorded " << File;
    }
    std::ifstream In(File, std::ios::binary);
    ASSERT_TRUE(In) << File;
    std::vector<std::string> Expected;
    std::string Line;
    while (std::getline(In, Line)) {
        if (Line.rfind("== case ", 0) == 0)
            Expected.emplace_back();
        else if (!Expected.empty())
            Expected.back() += Line + "\n";
    }
    ASSERT_EQ(Expected.size(), Actual.size());
    for (size_t I = 0; I < Actual.size(); ++I) EXPECT_EQ(Actual[I], Expected[I]) << "case " << I;
}
