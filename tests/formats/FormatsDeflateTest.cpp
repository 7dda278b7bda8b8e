// Deflate in blocks: one valid raw deflate stream, the same bytes for any number of workers, the CRC of
// the whole input, and no thread for input that fits one block.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "kalamos/KLDeflateBlocks.h"
#include "rtl/KLExceptions.h"

namespace {
struct TCompressed {
    std::string Bytes;
    uint32_t Crc;
    int Threads;
};

// Compresses Input handed over in pieces of Piece bytes.
TCompressed Deflate(const std::string& Input, int Workers, size_t BlockSize, size_t Piece = 100003) {
    TCompressed R;
    TKLDeflateBlocks D(R.Bytes, 3, TKLDeflateBlockOptions{Workers, BlockSize});
    for (size_t At = 0; At < Input.size(); At += Piece) D.Write(std::string_view(Input).substr(At, Piece));
    EXPECT_EQ(D.Size(), Input.size());
    R.Crc = D.Finish();
    R.Threads = D.ThreadsUsed();
    return R;
}

// Inflates a raw deflate stream; fails the test unless it is exactly one complete stream.
std::string Inflate(const std::string& Stream) {
    z_stream Z{};
    EXPECT_EQ(inflateInit2(&Z, -15), Z_OK);
    std::string Out;
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Stream.data()));
    Z.avail_in = uInt(Stream.size());
    int R = Z_OK;
    char Buffer[1 << 16];
    while (R == Z_OK) {
        Z.next_out = reinterpret_cast<Bytef*>(Buffer);
        Z.avail_out = sizeof Buffer;
        R = inflate(&Z, Z_NO_FLUSH);
        Out.append(Buffer, sizeof Buffer - Z.avail_out);
        if (R == Z_BUF_ERROR && Z.avail_in == 0) break;
    }
    EXPECT_EQ(R, Z_STREAM_END);
    EXPECT_EQ(Z.avail_in, 0u) << "bytes after the end of the stream";
    inflateEnd(&Z);
    return Out;
}

// Report-like text with repeats far and near, and bytes deflate cannot shrink.
std::string Rows(size_t Size) {
    std::string S;
    for (uint32_t i = 0; S.size() < Size; ++i)
        S += "<w:tr><w:tc><w:p><w:r><w:t>" + std::to_string(i * 2654435761u % 100000) +
             "</w:t></w:r></w:p></w:tc></w:tr>";
    S.resize(Size);
    return S;
}
std::string Noise(size_t Size) {
    std::string S(Size, '\0');
    uint32_t Seed = 11;
    for (char& C : S) {
        Seed = Seed * 1103515245u + 12345u;
        C = char(Seed >> 24);
    }
    return S;
}
}  // namespace

TEST(DeflateBlocks, SameStreamForAnyWorkersAndItInflatesToTheInput) {
    struct TCase {
        const char* What;
        std::string Input;
        size_t BlockSize;
    };
    const std::vector<TCase> Cases = {
        {"blocks larger than the window", Rows(3000000), 256 << 10},
        {"blocks smaller than the window: the dictionary spans several", Rows(200000), 5000},
        {"an exact number of blocks", Rows(4 << 16), 1 << 16},
        {"incompressible", Noise(700000), 100000},
        {"one byte a block", "abcabcabcabd", 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const TCompressed One = Deflate(C.Input, 1, C.BlockSize);
        EXPECT_EQ(One.Threads, 0);
        EXPECT_EQ(Inflate(One.Bytes), C.Input);
        EXPECT_EQ(One.Crc,
                  uint32_t(crc32(0, reinterpret_cast<const Bytef*>(C.Input.data()), uInt(C.Input.size()))));
        for (int Workers : {2, 3, 8}) {
            // Pieces that do not line up with the blocks give the same stream too.
            const TCompressed Many = Deflate(C.Input, Workers, C.BlockSize, 7777);
            EXPECT_EQ(Many.Threads, Workers);
            EXPECT_EQ(Many.Bytes, One.Bytes) << Workers << " workers";
            EXPECT_EQ(Many.Crc, One.Crc);
        }
    }
    // Text shrinks about as much as in one stream: the dictionaries carry the repeats across blocks.
    const std::string Text = Rows(3000000);
    std::string Whole(compressBound(uLong(Text.size())), '\0');
    uLongf WholeSize = uLongf(Whole.size());
    compress2(reinterpret_cast<Bytef*>(Whole.data()), &WholeSize, reinterpret_cast<const Bytef*>(Text.data()),
              uLong(Text.size()), 3);
    EXPECT_LT(Deflate(Text, 4, 64 << 10).Bytes.size(), WholeSize * 21 / 20);
}

TEST(DeflateBlocks, SmallInputTakesTheOneThreadPath) {
    for (const std::string& Input : {std::string(), std::string("hello"), Rows(1 << 20)}) {
        const TCompressed R = Deflate(Input, 8, 1 << 20);
        EXPECT_EQ(R.Threads, 0);
        EXPECT_EQ(Inflate(R.Bytes), Input);
    }
    EXPECT_EQ(Deflate(Rows((1 << 20) + 1), 8, 1 << 20).Threads, 8);
    EXPECT_GE(TKLDeflateBlocks::CoreCount(), 1);

    std::string Out;
    TKLDeflateBlocks D(Out, 6);
    D.Finish();
    EXPECT_THROW(D.Write("late"), EKalamosError);
    EXPECT_THROW(D.Finish(), EKalamosError);
}
