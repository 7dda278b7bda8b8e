// Zip archives: what the writer makes the reader reads back; broken and hostile archives are refused.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>

#include "kalamos/KLZipReader.h"
#include "kalamos/KLZipWriter.h"
#include "rtl/KLExceptions.h"

namespace {
std::string Zip(const std::vector<std::pair<std::string, std::string>>& Entries, bool Deflate = true) {
    TKLZipWriter W;
    for (const auto& [Name, Data] : Entries) W.Add(Name, Data, Deflate);
    return W.Finish();
}
}  // namespace

TEST(ZipArchive, EntriesRoundTripStoredAndDeflated) {
    std::string Big(100000, 'x');
    for (bool Deflate : {false, true}) {
        std::string A = Zip({{"a.txt", "hello"}, {"dir/big.xml", Big}, {"empty", ""}}, Deflate);
        TKLZipReader R(A);
        EXPECT_EQ(R.Names(), (std::vector<std::string>{"a.txt", "dir/big.xml", "empty"}));
        EXPECT_EQ(R.Read("dir/big.xml"), Big);
        EXPECT_EQ(R.Read("a.txt"), "hello");
        EXPECT_EQ(R.Read("empty"), "");
        if (Deflate) {
            EXPECT_LT(A.size(), 2000u);
        }
        EXPECT_THROW(R.Read("missing"), EKalamosError);
    }
    TKLZipWriter W;
    W.Add("a", "1");
    EXPECT_THROW(W.Add("a", "2"), EKalamosError);
    EXPECT_THROW(W.Add("", "2"), EKalamosError);
}

// An entry written in pieces reads back as the whole, beside entries added at once; the compressor's
// output crosses many of its output steps, and pieces of every size (none at all too) go in.
TEST(ZipArchive, AnEntryWrittenInPiecesReadsBackWhole) {
    std::string Text;
    uint32_t Seed = 7;
    while (Text.size() < 3000000) {
        Seed = Seed * 1103515245u + 12345u;
        Text += "<w:t>" + std::to_string(Seed >> 8) + "</w:t>";
    }
    TKLZipWriter W;
    W.Add("first", "one");
    W.BeginEntry("body.xml");
    W.Write("");
    for (size_t At = 0, Piece = 0; At < Text.size(); At += Piece) {
        Piece = std::min(Text.size() - At, 1 + (At * 7919) % 300007);
        W.Write(std::string_view(Text).substr(At, Piece));
    }
    W.EndEntry();
    W.BeginEntry("nothing");
    W.EndEntry();
    W.Add("last", "two");
    const std::string A = W.Finish();
    TKLZipReader R(A);
    EXPECT_EQ(R.Names(), (std::vector<std::string>{"first", "body.xml", "nothing", "last"}));
    EXPECT_EQ(R.Read("body.xml"), Text);
    EXPECT_EQ(R.Read("nothing"), "");
    EXPECT_EQ(R.Read("last"), "two");
    EXPECT_LT(A.size(), Text.size() / 2);

    // Out of order calls are refused.
    TKLZipWriter Bad;
    EXPECT_THROW(Bad.Write("x"), EKalamosError);
    EXPECT_THROW(Bad.EndEntry(), EKalamosError);
    Bad.BeginEntry("open");
    EXPECT_THROW(Bad.Add("other", "x"), EKalamosError);
    EXPECT_THROW(Bad.Finish(), EKalamosError);
}

TEST(ZipArchive, BrokenArchivesAreRefused) {
    std::string Good = Zip({{"word/document.xml", std::string(5000, 'a') + "b"}});
    std::vector<std::string> Bad = {"", "PK", Good.substr(0, Good.size() / 2),
                                    Good.substr(0, Good.size() - 1)};
    std::string Crc = Good;
    Crc[30 + 17 + 5] ^= 0x55;  // a byte of the deflated data
    Bad.push_back(Crc);
    std::string Offset = Good;
    Offset[Good.size() - 6] = char(0x7F);  // directory offset beyond the archive
    Bad.push_back(Offset);
    for (const std::string& B : Bad) {
        EXPECT_THROW(
            {
                TKLZipReader R(B);
                R.Read("word/document.xml");
            },
            EKalamosError)
            << B.size();
    }
}

TEST(ZipArchive, InflatingIsBoundedByTheBudget) {
    // 50 MB of zeros deflates to about 50 kB: refused before it is inflated under a 1 MB budget.
    std::string Bomb = Zip({{"bomb", std::string(50u << 20, '\0')}});
    TKLZipLimits L;
    L.MaxTotalBytes = 1u << 20;
    TKLZipReader R(Bomb, L);
    EXPECT_THROW(R.Read("bomb"), EKalamosError);

    // An entry that states a small size but inflates to more is stopped at its stated size.
    std::string Lying = Zip({{"x", std::string(1u << 20, 'z')}});
    size_t Central = Lying.rfind(std::string("PK\x01\x02", 4));
    for (size_t Pos : {size_t(22), Central + 24}) Lying.replace(Pos, 4, std::string("\x10\0\0\0", 4));
    TKLZipReader R2(Lying);
    EXPECT_THROW(R2.Read("x"), EKalamosError);

    // Budget spent by earlier reads counts.
    std::string Two = Zip({{"a", std::string(600000, 'a')}, {"b", std::string(600000, 'b')}});
    TKLZipReader R3(Two, L);
    EXPECT_NO_THROW(R3.Read("a"));
    EXPECT_THROW(R3.Read("b"), EKalamosError);

    TKLZipLimits Few;
    Few.MaxEntries = 1;
    EXPECT_THROW(TKLZipReader(Two, Few), EKalamosError);
}
