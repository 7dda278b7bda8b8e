// Zip archives: what the writer makes the reader reads back; broken and hostile archives are refused.
#include <gtest/gtest.h>

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Bytes that deflate hardly shrinks.
std::string Noise(size_t Size, uint32_t Seed) {
    std::string S(Size, '\0');
    for (char& C : S) {
        Seed = Seed * 1103515245u + 12345u;
        C = char(Seed >> 24);
    }
    return S;
}

bool Has(const std::string& S, const char* Signature) {
    return S.find(std::string(Signature, 4)) != std::string::npos;
}

// A file of its own in the temporary folder, removed with the object.
struct TTempFile {
    std::filesystem::path Path;
    explicit TTempFile(const std::string& Name)
        : Path(std::filesystem::temp_directory_path() /
               ("klzip_" + std::to_string(::getpid()) + "_" + Name)) {}
    ~TTempFile() { std::filesystem::remove(Path); }
    void Write(const std::string& Bytes) const { std::ofstream(Path, std::ios::binary) << Bytes; }
    std::string Read() const {
        std::ifstream In(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
};

// The entries of the ZIP64 tests: a stored entry, one streamed and deflated, small ones around them.
struct TZip64Case {
    std::string Big = Noise(6000, 3), Streamed;
    TZip64Case() {
        for (int i = 0; i < 4000; ++i) Streamed += "<row n=\"" + std::to_string(i) + "\"/>";
    }
    std::string Write(const TKLZip64Limits& Limits) const {
        // The streamed entry is deflated in blocks on threads, for the outside readers to check too.
        TKLZipWriter W(6, Limits, TKLDeflateBlockOptions{3, 16 << 10});
        W.Add("small", "hello");
        W.Add("big.bin", Big, false);
        W.BeginEntry("streamed.xml");
        for (size_t At = 0; At < Streamed.size(); At += 7000)
            W.Write(std::string_view(Streamed).substr(At, 7000));
        W.EndEntry();
        W.Add("e3", "three");
        W.Add("e4", "");
        return W.Finish();
    }
    void ExpectRead(const std::string& Archive) const {
        TKLZipReader R(Archive);
        EXPECT_EQ(R.Names(), (std::vector<std::string>{"small", "big.bin", "streamed.xml", "e3", "e4"}));
        EXPECT_EQ(R.Read("small"), "hello");
        EXPECT_EQ(R.Read("big.bin"), Big);
        EXPECT_EQ(R.Read("streamed.xml"), Streamed);
        EXPECT_EQ(R.Read("e3"), "three");
        EXPECT_EQ(R.Read("e4"), "");
    }
};

// Checks an archive with Python's zipfile: every entry's CRC, and the entries' names and sizes.
void ExpectPythonReads(const std::string& Archive, const std::string& Listing) {
    TTempFile Zip("py.zip"), Out("py.txt");
    Zip.Write(Archive);
    const std::string Cmd =
        "python3 -c \"import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "print(' '.join('%s=%d' % (i.filename, len(z.read(i))) for i in z.infolist()))\" " +
        Zip.Path.string() + " > " + Out.Path.string();
    ASSERT_EQ(std::system(Cmd.c_str()), 0);
    EXPECT_EQ(Out.Read(), Listing + "\n");
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("unzip -tqq " + Zip.Path.string()).c_str()), 0);
    }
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

// Past the limits (lowered here to a few kilobytes and four entries) sizes, offsets and the count go into
// the ZIP64 records, which this reader, Python's zipfile and unzip read; below them the archive is the
// plain one, whatever limits it was written under.
TEST(ZipArchive, Zip64RecordsWhereTheLimitsArePassed) {
    const TZip64Case Case;
    const std::string Plain = Case.Write(TKLZip64Limits());
    EXPECT_FALSE(Has(Plain, "PK\x06\x06") || Has(Plain, "PK\x06\x07"));
    EXPECT_EQ(Plain, Case.Write(TKLZip64Limits{1u << 30, 1000}));
    Case.ExpectRead(Plain);

    const std::string Zip64 = Case.Write(TKLZip64Limits{4000, 4});
    EXPECT_TRUE(Has(Zip64, "PK\x06\x06") && Has(Zip64, "PK\x06\x07"));
    // The stored entry's local header is ZIP64 (version 4.5, sizes marked); the first is plain.
    EXPECT_EQ(Zip64.substr(4, 2), std::string("\x14\0", 2));
    const size_t BigHeader = Zip64.find("big.bin") - 30;
    EXPECT_EQ(Zip64.substr(BigHeader + 4, 2), std::string("\x2D\0", 2));
    EXPECT_EQ(Zip64.substr(BigHeader + 18, 8), std::string(8, '\xFF'));
    Case.ExpectRead(Zip64);
    const std::string Listing =
        "small=5 big.bin=6000 streamed.xml=" + std::to_string(Case.Streamed.size()) + " e3=5 e4=0";
    ExpectPythonReads(Zip64, Listing);
    ExpectPythonReads(Plain, Listing);
}

// A ZIP64 archive of another writer (Python's, its limits lowered) reads back whole.
TEST(ZipArchive, Zip64ArchivesOfAnotherWriterAreRead) {
    TTempFile Zip("other.zip");
    const std::string Cmd =
        "python3 -c \"import sys, zipfile\n"
        "zipfile.ZIP64_LIMIT = 1000\n"
        "zipfile.ZIP_FILECOUNT_LIMIT = 2\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('a.txt', 'alpha' * 400)\n"
        "    z.writestr('b.bin', bytes(range(256)) * 10, zipfile.ZIP_STORED)\n"
        "    with z.open('c.txt', 'w', force_zip64=True) as f: f.write(b'gamma')\n"
        "\" " +
        Zip.Path.string();
    ASSERT_EQ(std::system(Cmd.c_str()), 0);
    const std::string Archive = Zip.Read();
    ASSERT_TRUE(Has(Archive, "PK\x06\x06"));
    TKLZipReader R(Archive);
    EXPECT_EQ(R.Names(), (std::vector<std::string>{"a.txt", "b.bin", "c.txt"}));
    std::string Alpha, Bytes;
    for (int i = 0; i < 400; ++i) Alpha += "alpha";
    for (int i = 0; i < 2560; ++i) Bytes += char(i % 256);
    EXPECT_EQ(R.Read("a.txt"), Alpha);
    EXPECT_EQ(R.Read("b.bin"), Bytes);
    EXPECT_EQ(R.Read("c.txt"), "gamma");
}

// Broken ZIP64 records are refused, and so is a bomb that states its size there.
TEST(ZipArchive, BrokenZip64RecordsAndZip64BombsAreRefused) {
    const TZip64Case Case;
    const std::string Good = Case.Write(TKLZip64Limits{4000, 4});
    const size_t Record = Good.rfind(std::string("PK\x06\x06", 4)),
                 Locator = Good.rfind(std::string("PK\x06\x07", 4));
    auto Patched = [&](size_t At, uint64_t Value) {
        std::string S = Good;
        for (int i = 0; i < 8; ++i) S[At + i] = char(Value >> (8 * i));
        return S;
    };
    struct TCase {
        const char* What;
        std::string Archive;
    };
    for (const TCase& C : {TCase{"locator beyond", Patched(Locator + 8, Good.size())},
                           TCase{"locator at the start", Patched(Locator + 8, 0)},
                           TCase{"directory beyond", Patched(Record + 48, uint64_t(1) << 40)},
                           TCase{"directory size beyond", Patched(Record + 40, uint64_t(-1))},
                           TCase{"too many entries", Patched(Record + 24, uint64_t(1) << 33)},
                           TCase{"counts differ", Patched(Record + 32, 6)}}) {
        SCOPED_TRACE(C.What);
        EXPECT_THROW(TKLZipReader R(C.Archive), EKalamosError);
    }
    // The streamed entry's size, compressed size and offset are all in its ZIP64 extra field.
    const std::string Name = "streamed.xml";
    const size_t Extra = Good.rfind(Name) + Name.size();
    ASSERT_EQ(Good.substr(Extra, 4), std::string("\x01\0\x18\0", 4));
    std::string Missing = Good;
    Missing[Extra] = '\x09';  // the field is another kind now: the marked values have none
    EXPECT_THROW(TKLZipReader R(Missing), EKalamosError);
    for (const TCase& C : {TCase{"offset beyond", Patched(Extra + 4 + 16, uint64_t(-1))},
                           TCase{"size beyond the budget", Patched(Extra + 4, uint64_t(1) << 40)},
                           TCase{"compressed size beyond", Patched(Extra + 4 + 8, uint64_t(-100))}}) {
        SCOPED_TRACE(C.What);
        EXPECT_THROW(
            {
                TKLZipReader R(C.Archive);
                R.Read(Name);
            },
            EKalamosError);
    }

    // A deflated bomb written as ZIP64: its stated size is refused under the budget before inflating,
    // and a lying small size is stopped where it is passed.
    TKLZipWriter W(6, TKLZip64Limits{1000, 0xFFFF});
    W.Add("bomb", std::string(8u << 20, '\0'));
    const std::string Bomb = W.Finish();
    TKLZipLimits Small;
    Small.MaxTotalBytes = 1u << 20;
    TKLZipReader R(Bomb, Small);
    EXPECT_THROW(R.Read("bomb"), EKalamosError);
    std::string Lying = Bomb;
    const size_t Central = Lying.rfind(std::string("PK\x01\x02", 4));
    for (int i = 0; i < 8; ++i) Lying[Central + 46 + 4 + 4 + i] = char(uint64_t(5000) >> (8 * i));
    TKLZipReader R2(Lying);
    EXPECT_THROW(R2.Read("bomb"), EKalamosError);
}
