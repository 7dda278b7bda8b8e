/*
 * Recognises a picture's format from its leading bytes and finds its size without decoding any
 * pixels. One bounded reader over the data is handed to a format function after another, and the
 * first that returns a known kind decides. A function that does not recognise its format, or finds
 * the header damaged, returns an empty header, so damaged data ends up as unknown rather than as
 * an exception. The sizes are what the headers claim; the pixel data itself is not verified.
 */
#include "graphics/KLPictureHeader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Bounded little- and big-endian readers: a read beyond the data answers false and gives 0.
class TReader {
public:
    explicit TReader(std::span<const uint8_t> Data) : FData(Data) {}
    size_t Size() const { return FData.size(); }
    // Compares by subtraction because Offset + Count could wrap round. With 10 bytes, offset 8 and
    // count 2 pass, while count 3 fails.
    bool Has(size_t Offset, size_t Count) const {
        return Offset <= FData.size() && Count <= FData.size() - Offset;
    }
    bool U8(size_t Offset, uint32_t& V) const {
        // Cleared first, so callers that ignore the result still work with a defined 0.
        V = 0;
        if (!Has(Offset, 1)) return false;
        V = FData[Offset];
        return true;
    }
    bool U16(size_t Offset, bool Big, uint32_t& V) const {
        V = 0;
        if (!Has(Offset, 2)) return false;
        uint32_t A = FData[Offset], B = FData[Offset + 1];
        V = Big ? (A << 8 | B) : (B << 8 | A);
        return true;
    }
    bool U32(size_t Offset, bool Big, uint32_t& V) const {
        V = 0;
        if (!Has(Offset, 4)) return false;
        uint32_t R = 0;
        for (int I = 0; I < 4; ++I) {
            // Collects from the most significant byte down. The bytes 01 02 03 04 give 0x01020304
            // when Big and 0x04030201 otherwise.
            uint32_t Byte = FData[Offset + (Big ? I : 3 - I)];
            R = R << 8 | Byte;
        }
        V = R;
        return true;
    }
    bool Starts(size_t Offset, const char* Magic, size_t Count) const {
        return Has(Offset, Count) && std::memcmp(FData.data() + Offset, Magic, Count) == 0;
    }
    // Has no check of its own: the caller must already have shown that the range exists.
    std::span<const uint8_t> Sub(size_t Offset, size_t Count) const { return FData.subspan(Offset, Count); }

private:
    std::span<const uint8_t> FData;
};

// Takes 64-bit values so that unsigned 32-bit sizes and negated heights arrive unchanged.
bool Plausible(int64_t W, int64_t H) {
    return W > 0 && H > 0 && W <= KLMaxPictureSide && H <= KLMaxPictureSide;
}

// The casts to int rely on the caller having limited both sides first.
TKLPictureHeader Make(TKLGraphicType Type, int64_t W, int64_t H) {
    return {Type, static_cast<int>(W), static_cast<int>(H)};
}

TKLPictureHeader ReadPng(const TReader& R) {
    // Signature, then the first chunk must be a 13-byte IHDR whose CRC matches.
    uint32_t Len, W, H;
    if (!R.Starts(0, "\x89PNG\r\n\x1a\n", 8) || !R.U32(8, true, Len) || Len != 13 ||
        !R.Starts(12, "IHDR", 4) || !R.U32(16, true, W) || !R.U32(20, true, H))
        return {};
    uint32_t Crc, Depth, ColorType;
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12. Reading
    // the CRC at 29 first proves that they are there.
    if (!R.U32(29, true, Crc) || KLCrc32(R.Sub(12, 17)) != Crc) return {};
    if (!Plausible(W, H) || !R.U8(24, Depth) || !R.U8(25, ColorType)) return {};
    int Channels = 0;
    bool DepthOk = false;
    // PNG allows only certain depths for each colour type; an unlisted type leaves DepthOk false
    // and is refused below.
    switch (ColorType) {
        case 0:
            Channels = 1, DepthOk = Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16;
            break;
        case 3:
            Channels = 1, DepthOk = Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8;
            break;
        case 2:
        case 4:
        case 6:
            Channels = ColorType == 2 ? 3 : ColorType == 4 ? 2 : 4, DepthOk = Depth == 8 || Depth == 16;
            break;
    }
    if (!DepthOk) return {};
    // Deflate shrinks data at most about 1032 times: a picture far larger than its file could hold
    // is a lie.
    uint64_t Raw = uint64_t(H) * (1 + (uint64_t(W) * Channels * Depth + 7) / 8);
    if (Raw / 1100 > R.Size()) return {};
    return Make(klgrtPng, W, H);
}

TKLPictureHeader ReadGif(const TReader& R) {
    uint32_t W, H;
    // The size is that of the logical screen, not of a single frame. The last three bytes of the
    // 13-byte header must exist too, though their values are not used.
    if (!(R.Starts(0, "GIF87a", 6) || R.Starts(0, "GIF89a", 6)) || !R.U16(6, false, W) ||
        !R.U16(8, false, H) || !R.Has(10, 3) || !Plausible(W, H))
        return {};
    return Make(klgrtGif, W, H);
}

TKLPictureHeader ReadJpeg(const TReader& R) {
    if (!R.Starts(0, "\xFF\xD8", 2)) return {};
    size_t Pos = 2;
    // Walks the marker segments up to the first frame header; a scan before it means corruption.
    while (R.Has(Pos, 2)) {
        uint32_t Mark = 0;
        R.U8(Pos, Mark);
        if (Mark != 0xFF) return {};
        uint32_t Code = 0;
        R.U8(Pos + 1, Code);
        if (Code == 0xFF) {  // fill byte
            // Moves one byte only, because the second FF may itself be the start of the marker.
            ++Pos;
            continue;
        }
        if (Code == 0x01 || (Code >= 0xD0 && Code <= 0xD7)) {  // markers without a length
            Pos += 2;
            continue;
        }
        if (Code == 0xD8 || Code == 0xD9 || Code == 0xDA) return {};
        uint32_t Len;
        if (!R.U16(Pos + 2, true, Len) || Len < 2) return {};
        // C4, C8 and CC lie in the range of the frame codes but mark Huffman tables, a reserved
        // code and arithmetic coding conditions.
        bool Frame = Code >= 0xC0 && Code <= 0xCF && Code != 0xC4 && Code != 0xC8 && Code != 0xCC;
        if (Frame) {
            uint32_t H, W;
            // Behind the marker come the length, one precision byte, then height before width.
            // Length 8 is the least that holds these and the component count.
            if (Len < 8 || !R.U16(Pos + 5, true, H) || !R.U16(Pos + 7, true, W) || !Plausible(W, H))
                return {};
            return Make(klgrtJpeg, W, H);
        }
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16
        // leads to 20; as the length is at least 2, the walk always moves forward.
        Pos += 2 + Len;
    }
    return {};
}

TKLPictureHeader ReadBmp(const TReader& R) {
    uint32_t Offset, HeaderSize;
    if (!R.Starts(0, "BM", 2) || !R.U32(10, false, Offset) || !R.U32(14, false, HeaderSize)) return {};
    int64_t W, H;
    uint32_t Planes, Bits;
    // The old 12-byte header has unsigned 16-bit sides; the longer ones share the 32-bit layout
    // read below.
    if (HeaderSize == 12) {
        uint32_t W16, H16;
        if (!R.U16(18, false, W16) || !R.U16(20, false, H16) || !R.U16(22, false, Planes) ||
            !R.U16(24, false, Bits))
            return {};
        W = W16;
        H = H16;
    } else if (HeaderSize == 40 || HeaderSize == 52 || HeaderSize == 56 || HeaderSize == 64 ||
               HeaderSize == 108 || HeaderSize == 124) {
        uint32_t W32, H32;
        if (!R.U32(18, false, W32) || !R.U32(22, false, H32) || !R.U16(26, false, Planes) ||
            !R.U16(28, false, Bits))
            return {};
        W = static_cast<int32_t>(W32);
        H = static_cast<int32_t>(H32);
        // A negative height marks rows stored from the top down; only its amount is reported. In
        // 64 bits even the lowest 32-bit value can be negated.
        if (H < 0) H = -H;
    } else {
        return {};
    }
    bool KnownBits = Bits == 1 || Bits == 4 || Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32;
    // The pixels may not start inside the headers: with a 40-byte header the offset is at least
    // 54. HeaderSize is one of the listed values by now, so the sum cannot overflow.
    if (Planes != 1 || !KnownBits || !Plausible(W, H) || Offset < 14 + HeaderSize || Offset > R.Size())
        return {};
    return Make(klgrtBitmap, W, H);
}

TKLPictureHeader ReadIcon(const TReader& R) {
    uint32_t Reserved, Type, Count;
    // Type 1 is an icon. The whole directory is proved present here, so the reads in the loop can
    // ignore their results.
    if (!R.U16(0, false, Reserved) || !R.U16(2, false, Type) || !R.U16(4, false, Count) || Reserved != 0 ||
        Type != 1 || Count == 0 || !R.Has(6, size_t(Count) * 16))
        return {};
    int64_t W = 0, H = 0;
    for (uint32_t I = 0; I < Count; ++I) {
        size_t E = 6 + size_t(I) * 16;
        uint32_t EW = 0, EH = 0, Size = 0, Offset = 0, Zero = 0;
        R.U8(E, EW);
        R.U8(E + 1, EH);
        R.U8(E + 3, Zero);
        R.U32(E + 8, false, Size);
        R.U32(E + 12, false, Offset);
        // Every image must lie inside the file, after the directory.
        if (Zero != 0 || Size == 0 || Offset < 6 + size_t(Count) * 16 || !R.Has(Offset, Size)) return {};
        if (EW == 0) EW = 256;
        if (EH == 0) EH = 256;
        // Only a larger area replaces the choice, so the first of equals wins. Sides end at 256,
        // which is why Plausible is not asked.
        if (EW * EH > W * H) {
            W = EW;
            H = EH;
        }
    }
    return Make(klgrtIcon, W, H);
}

TKLPictureHeader ReadTiff(const TReader& R) {
    bool Big;
    if (R.Starts(0, "II*\0", 4))
        Big = false;
    else if (R.Starts(0, "MM\0*", 4))
        Big = true;
    else
        return {};
    uint32_t Ifd, Count;
    // Only the first directory is read, so a file of several pages reports its first page. It must
    // lie behind the 8-byte file header.
    if (!R.U32(4, Big, Ifd) || Ifd < 8 || !R.U16(Ifd, Big, Count) || Count == 0 ||
        !R.Has(size_t(Ifd) + 2, size_t(Count) * 12))
        return {};
    int64_t W = 0, H = 0;
    for (uint32_t I = 0; I < Count; ++I) {
        size_t E = size_t(Ifd) + 2 + size_t(I) * 12;
        uint32_t Tag = 0, Kind = 0, N = 0, V = 0;
        R.U16(E, Big, Tag);
        R.U16(E + 2, Big, Kind);
        R.U32(E + 4, Big, N);
        // Tags 256 and 257 are width and height, each a single value.
        if ((Tag != 256 && Tag != 257) || N != 1) continue;
        // Kind 3 is a 16-bit value in the first two bytes of the field, in either byte order; kind
        // 4 fills all four.
        if (Kind == 3)
            R.U16(E + 8, Big, V);
        else if (Kind == 4)
            R.U32(E + 8, Big, V);
        else
            return {};
        (Tag == 256 ? W : H) = V;
    }
    // A missing tag has left its side at 0, which is refused here.
    if (!Plausible(W, H)) return {};
    return Make(klgrtTiff, W, H);
}

TKLPictureHeader ReadMetafile(const TReader& R) {
    uint32_t V;
    // Enhanced metafile: record 1 with the signature " EMF" at 40; the size from the bounds in pixels.
    if (R.U32(0, false, V) && V == 1 && R.Starts(40, " EMF", 4)) {
        uint32_t L, T, Ri, B, Size;
        if (!R.U32(4, false, Size) || Size < 88 || !R.Has(0, Size) || !R.U32(8, false, L) ||
            !R.U32(12, false, T) || !R.U32(16, false, Ri) || !R.U32(20, false, B))
            return {};
        // The bounds include their last pixel, so 0 to 99 is 100 wide.
        int64_t W = int64_t(static_cast<int32_t>(Ri)) - static_cast<int32_t>(L) + 1;
        int64_t H = int64_t(static_cast<int32_t>(B)) - static_cast<int32_t>(T) + 1;
        if (!Plausible(W, H)) return {};
        return Make(klgrtMetafile, W, H);
    }
    // Placeable metafile: the box in units per inch, shown at 96 pixels per inch.
    if (R.U32(0, false, V) && V == 0x9AC6CDD7) {
        uint32_t L, T, Ri, B, Inch, Type;
        if (!R.U16(6, false, L) || !R.U16(8, false, T) || !R.U16(10, false, Ri) || !R.U16(12, false, B) ||
            !R.U16(14, false, Inch) || Inch == 0 || !R.U16(22, false, Type) || (Type != 1 && Type != 2))
            return {};
        // Multiplied before dividing to keep precision: a box 2880 wide at 1440 units per inch
        // gives 2880 * 96 / 1440 = 192. A mirrored box comes out negative and is turned positive
        // below.
        int64_t W = (int64_t(static_cast<int16_t>(Ri)) - static_cast<int16_t>(L)) * 96 / Inch;
        int64_t H = (int64_t(static_cast<int16_t>(B)) - static_cast<int16_t>(T)) * 96 / Inch;
        if (W < 0) W = -W;
        if (H < 0) H = -H;
        if (!Plausible(W, H)) return {};
        return Make(klgrtMetafile, W, H);
    }
    // Plain metafile header: no size.
    uint32_t Type, HeaderWords, Version;
    // The strict header test makes up for the lack of a signature. The size 0 x 0 is deliberate
    // and bypasses Plausible, so callers must expect a known kind without dimensions.
    if (R.U16(0, false, Type) && R.U16(2, false, HeaderWords) && R.U16(4, false, Version) && R.Has(0, 18) &&
        (Type == 1 || Type == 2) && HeaderWords == 9 && (Version == 0x0100 || Version == 0x0300))
        return {klgrtMetafile, 0, 0};
    return {};
}

}  // namespace

// The common reflected CRC-32 used by PNG, one table step per byte. The text 123456789 gives
// 0xCBF43926 and empty data gives 0. The table is built once, on the first call.
uint32_t KLCrc32(std::span<const uint8_t> Data) {
    static const std::array<uint32_t, 256> Table = [] {
        std::array<uint32_t, 256> T{};
        for (uint32_t N = 0; N < 256; ++N) {
            uint32_t C = N;
            // Runs the eight single-bit steps for one byte value in advance.
            for (int K = 0; K < 8; ++K) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
            T[N] = C;
        }
        return T;
    }();
    uint32_t C = 0xFFFFFFFFu;
    for (uint8_t B : Data) C = Table[(C ^ B) & 0xFF] ^ (C >> 8);
    return C ^ 0xFFFFFFFFu;
}

TKLPictureHeader KLReadPictureHeader(std::span<const uint8_t> Data) {
    TReader R(Data);
    // The formats with weaker signatures come last. The loop needs an empty header to have the
    // type klgrtUnknown, since that is how a reader says no.
    for (auto Read : {ReadPng, ReadJpeg, ReadGif, ReadBmp, ReadTiff, ReadIcon, ReadMetafile}) {
        TKLPictureHeader H = Read(R);
        if (H.Type != klgrtUnknown) return H;
    }
    return {};
}
