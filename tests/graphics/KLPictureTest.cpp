// Picture kinds from small hand-made files: detection, sizes from headers, refusal of corrupted
// headers, decoding, bitmaps in BMP and PNG, and the graphic handler.
#include <gtest/gtest.h>

#include <string>

#include <cstdio>
#include <cstdlib>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "graphics/KLGraphicHandler.h"
#include "rtl/KLStreams.h"

namespace {

using TData = std::vector<uint8_t>;

// Little helpers to write headers by hand.
void Le16(TData& D, uint32_t V) {
    // Only the low 16 bits are kept, so a larger value is cut silently: 0x12345 is stored as 45
    // 23.
    D.push_back(V & 0xFF);
    D.push_back((V >> 8) & 0xFF);
}
void Le32(TData& D, uint32_t V) {
    Le16(D, V & 0xFFFF);
    Le16(D, V >> 16);
}
void Be16(TData& D, uint32_t V) {
    D.push_back((V >> 8) & 0xFF);
    D.push_back(V & 0xFF);
}
void Be32(TData& D, uint32_t V) {
    // The upper half goes first here, the reverse of Le32, so 0x01020304 becomes 01 02 03 04.
    Be16(D, V >> 16);
    Be16(D, V & 0xFFFF);
}
void Text(TData& D, const std::string& S) {
    D.insert(D.end(), S.begin(), S.end());
}

std::unique_ptr<TBitmap> MakeBitmap(int W, int H) {
    // The left W / 2 columns are painted red and the rest keep the bitmap's initial colour, which
    // the tests below expect to be white. Integer division puts an odd middle column on the white
    // side: a width of 7 gives 3 red columns.
    auto B = std::make_unique<TBitmap>(W, H);
    B->Canvas().FillRectAlpha(TRect(0, 0, W / 2, H), clRed, 255);
    return B;
}

// A picture of varied colours, whose compressed data is much longer than its headers.
TData NoisyJpeg(int W, int H) {
    TBitmap B(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) B.SetPixel(X, Y, RGBToColor(X * 37 % 256, Y * 91 % 256, X * Y % 256));
    return KLEncodeJpeg(B);
}

TData Png(int W, int H) {
    return MakeBitmap(W, H)->SaveToPNG();
}
TData Jpeg(int W, int H) {
    return KLEncodeJpeg(*MakeBitmap(W, H));
}

// Holds just a signature, the screen size, three zero bytes (so no global colour table) and the
// trailer, 14 bytes in all. There is no image block, so the size can be read but there is nothing
// to decode.
TData Gif(int W, int H) {
    TData D;
    Text(D, "GIF89a");
    Le16(D, W);
    Le16(D, H);
    D.insert(D.end(), {0x00, 0x00, 0x00, 0x3B});
    return D;
}

// A 24-bit bottom-up BMP whose first pixel row (the bottom one) is blue, the others white.
TData Bmp24(int W, int H) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 3 needs 9 bytes of pixels and takes
    // 12.
    int Stride = (W * 3 + 3) / 4 * 4;
    TData D;
    Text(D, "BM");
    // The 54 bytes before the pixels are the 14-byte file header and the 40-byte info header.
    // RefusesTruncatedCorruptedAndLyingHeaders edits this layout by fixed offsets, so fields must
    // not move.
    Le32(D, 54 + Stride * H);
    Le32(D, 0);
    Le32(D, 54);
    Le32(D, 40);
    Le32(D, W);
    // A positive height means the rows are stored from the bottom up.
    Le32(D, H);
    Le16(D, 1);
    Le16(D, 24);
    // Zeroes for compression, image size, the two resolutions and the two colour counts complete
    // the 40-byte header.
    for (int I = 0; I < 6; ++I) Le32(D, 0);
    // Pixels are stored as blue, green, red, so setting only the bytes with X % 3 == 0 in the
    // first stored row makes it pure blue. Bytes from W * 3 on are padding.
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < Stride; ++X) D.push_back(X < W * 3 ? (Y == 0 ? (X % 3 == 0 ? 255 : 0) : 255) : 0);
    return D;
}

// An 8-bit BMP with a two-colour palette: index 1 (green) on the top-left pixel.
TData Bmp8(int W, int H) {
    int Stride = (W + 3) / 4 * 4;
    TData D;
    Text(D, "BM");
    // The pixels start at 62: 14 bytes of file header, 40 of info header and two palette entries
    // of 4 bytes each.
    Le32(D, 62 + Stride * H);
    Le32(D, 0);
    Le32(D, 62);
    Le32(D, 40);
    Le32(D, W);
    // The negative height wraps to its 32-bit two's complement form, so a height of 3 is written
    // as 0xFFFFFFFD.
    Le32(D, -H);  // top-down
    Le16(D, 1);
    Le16(D, 8);
    Le32(D, 0);
    Le32(D, 0);
    Le32(D, 0);
    Le32(D, 0);
    Le32(D, 2);  // colours used
    Le32(D, 0);
    // Palette entries are stored as blue, green, red and a reserved byte. Written little-endian,
    // 0x0000FF00 gives 00 FF 00 00, which is full green.
    Le32(D, 0x00FFFFFF);  // white
    Le32(D, 0x0000FF00);  // green
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < Stride; ++X) D.push_back(X == 0 && Y == 0 ? 1 : 0);
    return D;
}

TData Tiff(bool Big, int W, int H) {
    TData D;
    // Both writers follow the byte order named by the first two bytes, so one body produces either
    // variant.
    auto U16 = [&](uint32_t V) { Big ? Be16(D, V) : Le16(D, V); };
    auto U32 = [&](uint32_t V) { Big ? Be32(D, V) : Le32(D, V); };
    Text(D, Big ? "MM" : "II");
    U16(42);
    // The directory follows the 8-byte header directly. Its count takes bytes 8 and 9, and the
    // 12-byte entries start at 10, 22 and 34; the corrupted cases below rely on these offsets.
    U32(8);
    U16(3);
    U16(256), U16(4), U32(1), U32(W);          // width as LONG
    // A SHORT sits in the first two bytes of the 4-byte value field in either byte order, so the
    // padding comes after it.
    U16(257), U16(3), U32(1), U16(H), U16(0);  // length as SHORT
    U16(259), U16(3), U32(1), U16(1), U16(0);  // no compression
    // A zero offset ends the chain of directories.
    U32(0);
    return D;
}

// An icon whose single entry holds a PNG.
TData Icon(int W, int H) {
    TData Image = Png(W, H);
    TData D;
    Le16(D, 0);
    Le16(D, 1);
    Le16(D, 1);
    // The entry has one byte for each side, and 0 stands for 256, which would not fit.
    D.push_back(W == 256 ? 0 : W);
    D.push_back(H == 256 ? 0 : H);
    D.push_back(0);
    D.push_back(0);
    Le16(D, 1);
    Le16(D, 32);
    Le32(D, Image.size());
    // The image starts after the 6-byte icon header and the single 16-byte entry.
    Le32(D, 22);
    D.insert(D.end(), Image.begin(), Image.end());
    return D;
}

TData Emf(int W, int H) {
    TData D;
    Le32(D, 1);                                              // header record
    Le32(D, 108);                                            // its size
    // Because the bounds are inclusive, a width of 120 is stored as a right edge of 119, and a
    // reader has to add the 1 back.
    Le32(D, 0), Le32(D, 0), Le32(D, W - 1), Le32(D, H - 1);  // bounds in pixels, inclusive
    for (int I = 0; I < 4; ++I) Le32(D, 0);                  // frame
    // The signature must land at offset 40: 8 bytes of record type and size, 16 of bounds and 16
    // of frame come before it.
    Text(D, " EMF");
    D.resize(108, 0);
    return D;
}

TData PlaceableWmf() {
    TData D;
    Le32(D, 0x9AC6CDD7);
    Le16(D, 0);
    // The header test expects this box in pixels at 96 per inch: 1440 / 1440 * 96 = 96 wide and
    // 720 / 1440 * 96 = 48 high.
    Le16(D, 0), Le16(D, 0), Le16(D, 1440), Le16(D, 720);  // 1 x 0.5 inch at 1440 units per inch
    Le16(D, 1440);
    Le32(D, 0);
    Le16(D, 0);
    Le16(D, 1), Le16(D, 9), Le16(D, 0x0300);  // the metafile header follows
    // 22 bytes of placeable header are followed by a metafile header of 9 words, which is 18
    // bytes.
    D.resize(22 + 18, 0);
    return D;
}

// A PNG whose header (and its CRC) is rewritten.
TData PngWithCrc(TData D) {
    // The CRC of a PNG chunk covers its type and data but not its length. For the header chunk
    // that is 4 + 13 = 17 bytes from offset 12, and the CRC itself lies at 29 to 32, high byte
    // first.
    uint32_t Crc = KLCrc32(std::span<const uint8_t>(D).subspan(12, 17));
    for (int I = 0; I < 4; ++I) D[29 + I] = (Crc >> (24 - 8 * I)) & 0xFF;
    return D;
}

TData PngWithSize(TData D, uint32_t W, uint32_t H) {
    // Width is at offsets 16 to 19 and height at 20 to 23, both big-endian. The CRC is then
    // recomputed, so a refusal comes from the size itself and not from a checksum mismatch.
    for (int I = 0; I < 4; ++I)
        D[16 + I] = (W >> (24 - 8 * I)) & 0xFF, D[20 + I] = (H >> (24 - 8 * I)) & 0xFF;
    return PngWithCrc(D);
}

struct TKindCase {
    const char* Name;
    TData Data;
    TKLGraphicType Type;
    int Width, Height;
};

TEST(PictureHeader, RecognisesEachKindAndItsSize) {
    const TKindCase Cases[] = {
        {"png", Png(7, 5), klgrtPng, 7, 5},
        {"jpeg", Jpeg(9, 4), klgrtJpeg, 9, 4},
        {"gif", Gif(320, 200), klgrtGif, 320, 200},
        {"bmp24", Bmp24(3, 2), klgrtBitmap, 3, 2},
        {"bmp8 top-down", Bmp8(5, 3), klgrtBitmap, 5, 3},
        {"bmp32 of ours", MakeBitmap(6, 4)->SaveToBytes(), klgrtBitmap, 6, 4},
        {"tiff little-endian", Tiff(false, 640, 480), klgrtTiff, 640, 480},
        {"tiff big-endian", Tiff(true, 17, 300), klgrtTiff, 17, 300},
        {"icon", Icon(16, 16), klgrtIcon, 16, 16},
        {"icon 256", Icon(256, 256), klgrtIcon, 256, 256},
        {"emf", Emf(120, 60), klgrtMetafile, 120, 60},
        {"placeable wmf", PlaceableWmf(), klgrtMetafile, 96, 48},
    };
    // Each sample goes through both the header reader and the handler, which must agree on the
    // kind. The name is printed on failure because the loop hides which case was running.
    for (const TKindCase& C : Cases) {
        TKLPictureHeader H = KLReadPictureHeader(C.Data);
        EXPECT_EQ(H.Type, C.Type) << C.Name;
        EXPECT_EQ(H.Width, C.Width) << C.Name;
        EXPECT_EQ(H.Height, C.Height) << C.Name;
        EXPECT_EQ(KLGraphicHandler().GetGraphicType(C.Data), C.Type) << C.Name;
    }
}

TEST(PictureHeader, RefusesTruncatedCorruptedAndLyingHeaders) {
    // Edit and Cut take their data by value, so the well-formed originals can be reused for
    // several cases.
    auto Edit = [](TData D, size_t At, uint8_t V) {
        D[At] = V;
        return D;
    };
    auto Cut = [](TData D, size_t N) {
        D.resize(N);
        return D;
    };
    TData PngOk = Png(7, 5), JpegOk = Jpeg(9, 4), TiffOk = Tiff(false, 640, 480), IconOk = Icon(16, 16);
    // A scan marker comes first, then a well-formed frame header giving 9 x 4. A reader that
    // skipped past the scan to look for a frame would wrongly accept this data.
    TData JpegScanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x0B,
                           8,    0,    4,    0,    9,    1,    1,    0x11, 0};
    TData BmpHugeOffset = Bmp24(3, 2);
    // The pixel offset at byte 10 becomes 65535, while the whole file is 54 + 12 * 2 = 78 bytes.
    BmpHugeOffset[10] = 0xFF, BmpHugeOffset[11] = 0xFF;
    // Most cases break one field by its offset. In a BMP, 14 is the info header size, 26 the
    // planes and 28 the bits per pixel. Changing byte 22 of the TIFF turns tag 257 into 258, so no
    // length entry is left. In the PNG, 19 is the low byte of the width, changed without updating
    // the CRC, and 24 is the bit depth, changed with a matching CRC.
    const std::pair<const char*, TData> Cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"png signature only", Cut(PngOk, 8)},
        {"png cut in its header", Cut(PngOk, 20)},
        {"png width changed under its CRC", Edit(PngOk, 19, 0x09)},
        {"png zero width", PngWithSize(PngOk, 0, 5)},
        {"png far larger than its file", PngWithSize(PngOk, 30000, 30000)},
        {"png with an impossible bit depth", PngWithCrc(Edit(PngOk, 24, 3))},
        {"jpeg start only", Cut(JpegOk, 2)},
        {"jpeg scan before frame", JpegScanFirst},
        {"jpeg segment running past the end", Cut(JpegOk, 30)},
        {"gif cut", Cut(Gif(10, 10), 9)},
        {"gif zero height", Gif(10, 0)},
        {"bmp pixel offset past the end", BmpHugeOffset},
        {"bmp 7 bits", Edit(Bmp24(3, 2), 28, 7)},
        {"bmp two planes", Edit(Bmp24(3, 2), 26, 2)},
        {"bmp unknown header size", Edit(Bmp24(3, 2), 14, 41)},
        {"tiff directory past the end", Edit(TiffOk, 4, 0xF0)},
        {"tiff without height", Edit(TiffOk, 22, 0x02)},
        {"tiff cut in its directory", Cut(TiffOk, 8 + 2 + 12)},
        {"icon image past the end", Cut(IconOk, 40)},
        {"icon with no entry", Edit(IconOk, 4, 0)},
        {"emf record larger than the file", Cut(Emf(10, 10), 100)},
    };
    for (const auto& [Name, Data] : Cases) {
        EXPECT_EQ(KLReadPictureHeader(Data).Type, klgrtUnknown) << Name;
        EXPECT_EQ(KLGraphicHandler().LoadGraphicFromBytes(Data), nullptr) << Name;
    }
}

TEST(Bitmap, BmpRoundTripKeepsColoursAndAlpha) {
    TBitmap B(4, 3);
    B.MakeTransparent();
    B.SetPixel(0, 0, clRed, 255);
    // A half-transparent pixel shows that alpha and colour are kept separately: the blue must come
    // back exact and not scaled by 128.
    B.SetPixel(3, 2, clBlue, 128);
    TBitmap Back;
    Back.LoadFromBytes(B.SaveToBytes());
    ASSERT_EQ(Back.Width(), 4);
    ASSERT_EQ(Back.Height(), 3);
    EXPECT_EQ(Back.GetPixel(0, 0), clRed);
    EXPECT_EQ(Back.GetPixelAlpha(0, 0), 255);
    EXPECT_EQ(Back.GetPixelAlpha(3, 2), 128);
    EXPECT_EQ(Back.GetPixel(3, 2), clBlue);
    EXPECT_EQ(Back.GetPixelAlpha(1, 1), 0);  // a transparent picture stays transparent
    EXPECT_TRUE(Back.Transparent());
}

TEST(Bitmap, ReadsHandMadeBmps) {
    TBitmap B;
    B.LoadFromBytes(Bmp24(3, 2));
    EXPECT_EQ(B.GetPixel(0, 1), clBlue);  // the first row stored is the bottom one
    EXPECT_EQ(B.GetPixel(0, 0), clWhite);
    EXPECT_EQ(B.GetPixelAlpha(0, 0), 255);
    B.LoadFromBytes(Bmp8(5, 3));
    EXPECT_EQ(B.Width(), 5);
    EXPECT_EQ(B.GetPixel(0, 0), clLime);  // top-down: the first row is the top one
    EXPECT_EQ(B.GetPixel(1, 0), clWhite);
}

TEST(Bitmap, RefusesBadDataAndKeepsItsPicture) {
    TBitmap B(2, 2);
    TData Short = Bmp24(3, 2);
    // One byte short of the last row is already enough for a refusal.
    Short.resize(Short.size() - 1);
    TData NoPalette = Bmp8(5, 3);
    // The palette spans bytes 54 to 61, so cutting at 60 leaves its second entry incomplete.
    NoPalette.resize(60);
    for (const TData& Bad : {Short, NoPalette, Png(2, 2), TData{'B', 'M'}}) {
        EXPECT_THROW(B.LoadFromBytes(Bad), EInvalidGraphic);
        // B is reused for every bad input, so its width also proves that a failed load leaves the
        // earlier picture in place.
        EXPECT_EQ(B.Width(), 2);
    }
    // Sizes beyond the limits are refused before anything is allocated.
    EXPECT_THROW(B.SetSize(TBitmap::MaxSide + 1, 1), EInvalidGraphic);
    EXPECT_THROW(B.SetSize(20000, 20000), EInvalidGraphic);
    TData Huge = Bmp24(1, 1);
    // The file stays as small as a 1 x 1 picture while its header claims over a billion pixels.
    Huge[18] = 0xFF, Huge[19] = 0x7F;  // width 32767
    Huge[22] = 0xFF, Huge[23] = 0x7F;  // height 32767
    EXPECT_THROW(B.LoadFromBytes(Huge), EInvalidGraphic);
    // A negative side is not an error but gives an empty bitmap, and an empty bitmap cannot be
    // written as PNG.
    B.SetSize(-5, 3);
    EXPECT_EQ(B.Width(), 0);
    EXPECT_THROW(B.SaveToPNG(), EInvalidGraphic);
}

TEST(Bitmap, PngRoundTripAndCanvasOnResize) {
    std::unique_ptr<TBitmap> Made = MakeBitmap(10, 6);
    TBitmap& B = *Made;
    TCanvas& Canvas = B.Canvas();
    TBitmap Back;
    Back.LoadFromPNG(B.SaveToPNG());
    EXPECT_EQ(Back.Width(), 10);
    EXPECT_EQ(Back.GetPixel(1, 1), clRed);
    EXPECT_EQ(Back.GetPixel(8, 1), clWhite);
    // The canvas follows a resize.
    B.SetSize(20, 20);
    // The canvas stays the same object after SetSize, so a reference taken earlier remains usable.
    // The fill that follows lies outside the old 10 x 6 area to show that it draws on the new
    // pixels.
    EXPECT_EQ(&B.Canvas(), &Canvas);
    Canvas.FillRectAlpha(TRect(15, 15, 20, 20), clBlue, 255);
    EXPECT_EQ(B.GetPixel(18, 18), clBlue);
}

TEST(Picture, DecodesPngJpegAndIconsAndKeepsOtherKindsUndecoded) {
    for (TData Data : {Png(8, 4), Jpeg(8, 4), Icon(8, 4)}) {
        std::unique_ptr<TGraphic> G = KLGraphicHandler().LoadGraphicFromBytes(Data);
        ASSERT_NE(G, nullptr);
        EXPECT_EQ(G->Width(), 8);
        const TBitmap* Px = G->GetPixels();
        ASSERT_NE(Px, nullptr) << G->DefaultExtension();
        EXPECT_EQ(Px->Width(), 8);
        EXPECT_EQ(Px->Height(), 4);
        // Columns 1 and 6 lie well inside the red and white halves. The checks use thresholds
        // instead of exact colours because JPEG is lossy.
        TColor Left = Px->GetPixel(1, 2), Right = Px->GetPixel(6, 2);
        EXPECT_GT(GetRValue(Left), 200);
        EXPECT_LT(GetGValue(Left), 60);
        EXPECT_GT(GetGValue(Right), 200);
        EXPECT_EQ(G->SaveToBytes(), Data);  // the original bytes are kept
    }
    std::unique_ptr<TGraphic> Gif89 = KLGraphicHandler().LoadGraphicFromBytes(Gif(3, 2));
    ASSERT_NE(Gif89, nullptr);
    EXPECT_EQ(Gif89->GraphicType(), klgrtGif);
    // A GIF loads with its kind and size but has no pixels, so callers must check GetPixels for
    // null.
    EXPECT_EQ(Gif89->GetPixels(), nullptr);
    // PNG and JPEG data whose header is right but whose data is broken is refused, and the picture
    // keeps what it held.
    TPicture P(klgrtPng);
    P.LoadFromBytes(Png(3, 3));
    for (TData Broken : {Png(8, 4), NoisyJpeg(64, 64)}) {
        Broken.resize(Broken.size() * 3 / 4);  // the headers are whole, the picture data is cut
        EXPECT_EQ(KLGraphicHandler().LoadGraphicFromBytes(Broken), nullptr);
        // The kind is taken from the cut data itself, which works because its header is still
        // readable; the exception must then come from decoding.
        TPicture Q(KLReadPictureHeader(Broken).Type);
        EXPECT_THROW(Q.LoadFromBytes(Broken), EInvalidGraphic);
    }
    TData BrokenPng = Png(8, 4);
    // The signature and header chunk take 33 bytes, so 40 ends just inside the next chunk.
    BrokenPng.resize(40);
    EXPECT_THROW(P.LoadFromBytes(BrokenPng), EInvalidGraphic);
    EXPECT_EQ(P.Width(), 3);
    ASSERT_NE(P.GetPixels(), nullptr);
    TPicture Tif(klgrtTiff);
    TBitmap Target;
    EXPECT_THROW(Target.Assign(Tif), EInvalidGraphic);  // nothing to take pixels from
    // Data of another kind is refused.
    EXPECT_THROW(P.LoadFromBytes(Jpeg(2, 2)), EInvalidGraphic);
    // Bitmaps are represented by TBitmap, and TPicture refuses that kind in its constructor.
    EXPECT_THROW({ TPicture Bad(klgrtBitmap); }, EInvalidGraphic);
}

// A four-channel JPEG as print workflows write it: the Adobe marker and inverted CMYK values.
TData CmykJpeg(uint8_t C, uint8_t M, uint8_t Y, uint8_t K) {
    jpeg_compress_struct Info;
    jpeg_error_mgr Err;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it.
    Info.err = jpeg_std_error(&Err);
    jpeg_create_compress(&Info);
    // A null buffer with size 0 makes jpeg_mem_dest allocate the output with malloc and grow it as
    // needed; the caller has to free it.
    unsigned char* Out = nullptr;
    unsigned long Size = 0;
    jpeg_mem_dest(&Info, &Out, &Size);
    Info.image_width = 8;
    Info.image_height = 8;
    Info.input_components = 4;
    Info.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that must be set before this call.
    jpeg_set_defaults(&Info);
    jpeg_start_compress(&Info, TRUE);
    uint8_t Row[8 * 4];
    for (int X = 0; X < 8; ++X) Row[X * 4] = C, Row[X * 4 + 1] = M, Row[X * 4 + 2] = Y, Row[X * 4 + 3] = K;
    // All 8 rows are equal, so the same row is passed each time while the library advances
    // next_scanline.
    JSAMPROW Rows[1] = {Row};
    while (Info.next_scanline < Info.image_height) jpeg_write_scanlines(&Info, Rows, 1);
    // Finishing flushes the last data and sets Out and Size, so they must not be read earlier.
    // Destroying the compressor does not free Out, which is copied and then released.
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    TData D(Out, Out + Size);
    std::free(Out);
    return D;
}

TEST(Picture, DecodesFourChannelJpegs) {
    // With inverted values 255 means no ink and 0 full ink. No cyan or black with full magenta and
    // yellow gives red.
    std::unique_ptr<TGraphic> G = KLGraphicHandler().LoadGraphicFromBytes(CmykJpeg(255, 0, 0, 255));
    ASSERT_NE(G, nullptr);
    ASSERT_NE(G->GetPixels(), nullptr);
    TColor C = G->GetPixels()->GetPixel(4, 4);
    EXPECT_GT(GetRValue(C), 240);
    EXPECT_LT(GetGValue(C), 16);
    EXPECT_LT(GetBValue(C), 16);
}

TEST(Picture, AssignConvertsThroughPixels) {
    std::unique_ptr<TBitmap> Made = MakeBitmap(6, 6);
    const TBitmap& B = *Made;
    // This local hides the helper function of the same name for the rest of the test, as Tiff does
    // further down.
    TPicture Png(klgrtPng);
    Png.Assign(B);
    EXPECT_EQ(KLReadPictureHeader(Png.Bytes()).Type, klgrtPng);
    EXPECT_EQ(Png.GetPixels()->GetPixel(1, 1), clRed);
    TPicture Jpg(klgrtJpeg);
    // The source is a PNG picture, so its pixels are decoded and then encoded again as JPEG.
    Jpg.Assign(Png);
    EXPECT_EQ(Jpg.Width(), 6);
    TBitmap Copy;
    Copy.Assign(Jpg);
    EXPECT_GT(GetRValue(Copy.GetPixel(1, 1)), 200);
    TPicture Tiff(klgrtTiff);
    // There is no encoder for this kind, so the assignment fails instead of leaving a TIFF picture
    // with other data in it.
    EXPECT_THROW(Tiff.Assign(B), EInvalidGraphic);
    TPersistent NotAPicture;
    // A source that is not a graphic at all raises EConvertError, unlike a graphic that cannot be
    // converted.
    EXPECT_THROW(Png.Assign(NotAPicture), EConvertError);
}

TEST(GraphicHandler, CreatesByTypeDetectsFromStreamsAndCopies) {
    const TKLGraphicHandler& H = KLGraphicHandler();
    // Values 0 to 6 are the kinds that can be created. Unknown and out-of-range values give null,
    // not an exception.
    for (int T = 0; T <= 6; ++T) {
        std::unique_ptr<TGraphic> G = H.CreateGraphicByType(static_cast<TKLGraphicType>(T));
        ASSERT_NE(G, nullptr) << T;
        EXPECT_EQ(G->GraphicType(), T);
        EXPECT_TRUE(G->Empty());
    }
    EXPECT_EQ(H.CreateGraphicByType(klgrtUnknown), nullptr);
    EXPECT_EQ(H.CreateGraphicByType(static_cast<TKLGraphicType>(9)), nullptr);

    // Detection keeps the stream's position; loading reads from it to the end.
    TData Bytes = {'x', 'y'};
    TData PngBytes = Png(5, 3);
    Bytes.insert(Bytes.end(), PngBytes.begin(), PngBytes.end());
    TMemoryStream Stream(Bytes);
    // At position 0 the two extra bytes hide the PNG signature, which shows that detection looks
    // only from the current position.
    EXPECT_EQ(H.GetStreamGraphicType(Stream), klgrtUnknown);
    Stream.SetPosition(2);
    EXPECT_EQ(H.GetStreamGraphicType(Stream), klgrtPng);
    EXPECT_EQ(Stream.Position(), 2);
    std::unique_ptr<TGraphic> G = H.LoadGraphicFromStream(Stream);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->Width(), 5);
    std::unique_ptr<TGraphic> Copy = TKLGraphicHandler::Clone(*G);
    EXPECT_EQ(Copy->SaveToBytes(), G->SaveToBytes());
    EXPECT_EQ(H.GetGraphicExt(*Copy), "png");

    // A bitmap saved to a stream loads back as a bitmap.
    std::unique_ptr<TBitmap> B = MakeBitmap(4, 4);
    TMemoryStream Out;
    B->SaveToStream(Out);
    // Loading starts at the current position, so the stream has to be rewound after writing.
    Out.SetPosition(0);
    std::unique_ptr<TGraphic> Back = H.LoadGraphicFromStream(Out);
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->GraphicType(), klgrtBitmap);
    EXPECT_EQ(Back->GetPixels()->GetPixel(0, 0), clRed);
}

TEST(Picture, PaintsScaledOntoACanvas) {
    std::unique_ptr<TGraphic> G = KLGraphicHandler().LoadGraphicFromBytes(Png(4, 2));  // left half red
    TBitmap Out(40, 40);
    // Each source pixel covers 10 x 10 here, so x = 5 falls in the red first column and x = 35 in
    // the white last one.
    Out.Canvas().StretchDraw(TRect(0, 0, 40, 20), *G);
    EXPECT_EQ(Out.GetPixel(5, 10), clRed);
    EXPECT_EQ(Out.GetPixel(35, 10), clWhite);
    EXPECT_EQ(Out.GetPixel(5, 30), clWhite);  // nothing outside the rectangle
    // Draw does not scale: the 4 x 2 picture covers rows 30 and 31, which leaves row 33 untouched.
    Out.Canvas().Draw(30, 30, *G);
    EXPECT_EQ(Out.GetPixel(30, 31), clRed);
    EXPECT_EQ(Out.GetPixel(30, 33), clWhite);
}

TEST(GraphicHandler, TransparentBitmapsFillsAndHtmlConversion) {
    const TKLGraphicHandler& H = KLGraphicHandler();
    std::unique_ptr<TBitmap> T = H.CreateBitmap(8, 8, clNone, true);
    EXPECT_TRUE(T->Transparent());
    EXPECT_EQ(T->GetPixelAlpha(4, 4), 0);
    std::unique_ptr<TBitmap> F = H.CreateBitmap(8, 8, clYellow, false);
    EXPECT_EQ(F->GetPixel(4, 4), clYellow);
    EXPECT_EQ(F->GetPixelAlpha(4, 4), 255);
    // Clearing works on an opaque, already filled bitmap too, and a later fill gives it colour
    // again.
    TKLGraphicHandler::MakeBitmapTransparent(*F);
    EXPECT_EQ(F->GetPixelAlpha(4, 4), 0);
    H.FillBitmapGraphic(*F, clBlue);
    EXPECT_EQ(F->GetPixel(0, 7), clBlue);

    // Bitmaps have to be converted for HTML and become PNG, which needs no second conversion and
    // keeps the exact colours.
    EXPECT_TRUE(H.NeedsConversionForHTML(*F));
    std::unique_ptr<TGraphic> Html = H.ConvertForHTML(*F);
    EXPECT_EQ(Html->GraphicType(), klgrtPng);
    EXPECT_FALSE(H.NeedsConversionForHTML(*Html));
    EXPECT_EQ(Html->GetPixels()->GetPixel(3, 3), clBlue);
}

}  // namespace
