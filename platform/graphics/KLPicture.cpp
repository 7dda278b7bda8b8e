/*
 * Turns picture bytes into bitmaps and bitmaps into JPEG, with the original bytes kept as the
 * lasting form and the pixels as a cache beside them. A load first asks the header reader for kind
 * and size, then decodes PNG and JPEG within the bitmap limits at once; other kinds and oversized
 * pictures wait until GetPixels is called. The calls into libjpeg sit in two plain C style
 * functions that report failure as text, and their wrappers turn that text into EInvalidGraphic.
 * The bytes, header, decoded bitmap and tried flag describe one picture and must change together.
 */
#include "graphics/KLPicture.h"

#include <cairo.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

struct TJpegError {
    // Must stay the first member: the handlers get a pointer to this part and cast it back to the
    // whole struct.
    jpeg_error_mgr Pub;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    bool Truncated;  // the data ended before the picture did
};

// libjpeg requires that this handler does not return, so the text is formatted first and control
// then jumps to the setjmp of the running decode or encode.
void JpegErrorExit(j_common_ptr Info) {
    auto* E = reinterpret_cast<TJpegError*>(Info->err);
    (*Info->err->format_message)(Info, E->Message);
    longjmp(E->Jump, 1);
}

// Warnings are not shown; the one for data that ends early is remembered.
void JpegWarning(j_common_ptr Info, int Level) {
    // Negative levels are warnings, others trace output. On short input libjpeg supplies an end
    // marker itself and carries on with filler pixels, so this flag is the only sign that the
    // picture is incomplete.
    if (Level < 0 && Info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<TJpegError*>(Info->err)->Truncated = true;
}

void InitError(TJpegError& E) {
    // Fills in the whole handler table, so the two replacements have to come after it.
    jpeg_std_error(&E.Pub);
    E.Pub.error_exit = JpegErrorExit;
    E.Pub.emit_message = JpegWarning;
    E.Message[0] = 0;
    E.Truncated = false;
}

// Decodes into a new ARGB32 surface. Only plain C objects live here, because libjpeg reports errors
// by a long jump. Returns null with a message on failure.
cairo_surface_t* DecodeJpegRaw(const uint8_t* Data, size_t Size, char* Message, size_t MessageSize) {
    jpeg_decompress_struct Info;
    TJpegError Err;
    InitError(Err);
    Info.err = &Err.Pub;
    // Assigned after setjmp and read after longjmp; without volatile its value would be
    // indeterminate in the error branch.
    cairo_surface_t* volatile Surface = nullptr;
    // The first pass gives 0 and goes on; an error in a later libjpeg call comes back here with 1.
    if (setjmp(Err.Jump)) {
        std::snprintf(Message, MessageSize, "%s", Err.Message);
        jpeg_destroy_decompress(&Info);
        if (Surface) cairo_surface_destroy(Surface);
        return nullptr;
    }
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, Data, static_cast<unsigned long>(Size));
    jpeg_read_header(&Info, TRUE);
    // Checked before decompression starts, so a huge declared size costs no surface memory. The
    // product is taken in 64 bits.
    if (Info.image_width == 0 || Info.image_height == 0 || Info.image_width > unsigned(TBitmap::MaxSide) ||
        Info.image_height > unsigned(TBitmap::MaxSide) ||
        int64_t(Info.image_width) * Info.image_height > TBitmap::MaxPixels) {
        std::snprintf(Message, MessageSize, "the picture is too large");
        jpeg_destroy_decompress(&Info);
        return nullptr;
    }
    // Four-channel pictures are read as CMYK and converted here (Adobe writes them inverted).
    bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
    bool Inverted = Cmyk && Info.saw_Adobe_marker;
    // libjpeg turns YCCK into CMYK but not into RGB, hence the manual last step for four channels.
    // Grey and YCbCr pictures are converted to RGB by the library.
    Info.out_color_space = Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&Info);
    Surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(Info.output_width), int(Info.output_height));
    // Cairo returns an error surface rather than null, so the status has to be asked.
    if (cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS) {
        std::snprintf(Message, MessageSize, "not enough memory");
        jpeg_destroy_decompress(&Info);
        cairo_surface_destroy(Surface);
        return nullptr;
    }
    // The row buffer belongs to libjpeg's image pool and goes away with the decompressor, on the
    // error path too.
    JSAMPARRAY Line = (*Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&Info), JPOOL_IMAGE,
                                                Info.output_width * Info.output_components, 1);
    unsigned char* Pixels = cairo_image_surface_get_data(Surface);
    int Stride = cairo_image_surface_get_stride(Surface);
    while (Info.output_scanline < Info.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        unsigned Y = Info.output_scanline;
        jpeg_read_scanlines(&Info, Line, 1);
        auto* Dst = reinterpret_cast<uint32_t*>(Pixels + size_t(Y) * Stride);
        for (unsigned X = 0; X < Info.output_width; ++X) {
            const JSAMPLE* P = Line[0] + X * Info.output_components;
            uint32_t R = P[0], G = P[1], B = P[2];
            if (Cmyk) {
                // After this step C and K both mean light, not ink, and their product is the
                // channel. Inverted data with C 200 and K 128 gives 200 * 128 / 255 = 100; the
                // same colour stored plainly is C 55 and K 127 and gives 100 as well.
                uint32_t K = Inverted ? P[3] : 255u - P[3];
                auto Channel = [&](uint32_t C) { return (Inverted ? C : 255u - C) * K / 255; };
                R = Channel(P[0]), G = Channel(P[1]), B = Channel(P[2]);
            }
            // With alpha at 255 the premultiplied values ARGB32 expects equal the plain ones.
            Dst[X] = 0xFF000000u | R << 16 | G << 8 | B;
        }
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    if (Err.Truncated) {
        std::snprintf(Message, MessageSize, "the data ends before the picture");
        cairo_surface_destroy(Surface);
        return nullptr;
    }
    // The pixels were written behind cairo's back, so it must be told before it draws from the
    // surface.
    cairo_surface_mark_dirty(Surface);
    return Surface;
}

// Encodes RGB rows (W * 3 bytes each); the result is malloc'ed. False with a message on failure.
bool EncodeJpegRaw(const uint8_t* Rgb, int W, int H, int Quality, unsigned char** Out, unsigned long* OutSize,
                   char* Message, size_t MessageSize) {
    jpeg_compress_struct Info;
    TJpegError Err;
    InitError(Err);
    Info.err = &Err.Pub;
    if (setjmp(Err.Jump)) {
        std::snprintf(Message, MessageSize, "%s", Err.Message);
        jpeg_destroy_compress(&Info);
        return false;
    }
    jpeg_create_compress(&Info);
    // With a null pointer and size 0 from the caller, libjpeg allocates the output and enlarges it
    // as needed.
    jpeg_mem_dest(&Info, Out, OutSize);
    Info.image_width = unsigned(W);
    Info.image_height = unsigned(H);
    Info.input_components = 3;
    Info.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so it follows the input fields; it also resets the
    // quality, so jpeg_set_quality comes after it.
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, Quality, TRUE);
    jpeg_start_compress(&Info, TRUE);
    while (Info.next_scanline < Info.image_height) {
        JSAMPROW Row = const_cast<JSAMPROW>(Rgb + size_t(Info.next_scanline) * W * 3);
        jpeg_write_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    return true;
}

// The image inside an icon's largest entry, when it is a PNG or a DIB that this library reads.
std::unique_ptr<TBitmap> DecodeIcon(std::span<const uint8_t> Data) {
    uint32_t Count = Data[4] | Data[5] << 8;
    size_t Best = 0;
    uint32_t BestArea = 0;
    for (uint32_t I = 0; I < Count; ++I) {
        size_t E = 6 + size_t(I) * 16;
        // A side byte of 0 stands for 256. The strict comparison keeps the first of equally large
        // entries, the same choice the header reader makes, so the reported size belongs to the
        // entry decoded here.
        uint32_t W = Data[E] ? Data[E] : 256, H = Data[E + 1] ? Data[E + 1] : 256;
        if (W * H > BestArea) BestArea = W * H, Best = E;
    }
    auto U32 = [&](size_t Off) {
        return uint32_t(Data[Off]) | uint32_t(Data[Off + 1]) << 8 | uint32_t(Data[Off + 2]) << 16 |
               uint32_t(Data[Off + 3]) << 24;
    };
    std::span<const uint8_t> Image = Data.subspan(U32(Best + 12), U32(Best + 8));
    auto Bitmap = std::make_unique<TBitmap>();
    if (KLReadPictureHeader(Image).Type == klgrtPng) {
        Bitmap->LoadFromPNG(Image);
        return Bitmap;
    }
    // A DIB without its file header, twice as high (colour rows, then the AND mask): rebuilt as a BMP
    // of the colour rows.
    if (Image.size() < 40 || U32(size_t(Image.data() - Data.data())) != 40) return nullptr;
    std::vector<uint8_t> Bmp(14, 0);
    Bmp[0] = 'B';
    Bmp[1] = 'M';
    Bmp.insert(Bmp.end(), Image.begin(), Image.end());
    // The DIB height field lies at 8, thus at 22 behind the 14-byte file header. A 32 x 32 icon
    // stores 64 and gets 32 here, which leaves the mask rows beyond the picture.
    int32_t H = static_cast<int32_t>(uint32_t(Bmp[22]) | uint32_t(Bmp[23]) << 8 | uint32_t(Bmp[24]) << 16 |
                                     uint32_t(Bmp[25]) << 24) /
                2;
    for (int I = 0; I < 4; ++I) Bmp[22 + I] = (uint32_t(H) >> (8 * I)) & 0xFF;
    uint32_t Bits = Bmp[28] | Bmp[29] << 8, Used = U32(size_t(Image.data() - Data.data()) + 32);
    // A palette entry takes 4 bytes, and a used count of 0 means the full table. For 8 bits that
    // is 256 * 4 = 1024, so the pixels start at 14 + 40 + 1024 = 1078; above 8 bits they start at
    // 54.
    uint32_t Palette = Bits <= 8 ? (Used ? Used : 1u << Bits) * 4 : 0;
    uint32_t Offset = 14 + 40 + Palette;
    for (int I = 0; I < 4; ++I) Bmp[10 + I] = (Offset >> (8 * I)) & 0xFF;
    Bitmap->LoadFromBytes(Bmp);
    return Bitmap;
}

}  // namespace

std::unique_ptr<TBitmap> KLDecodeJpeg(std::span<const uint8_t> Data) {
    TKLPictureHeader H = KLReadPictureHeader(Data);
    if (H.Type != klgrtJpeg) throw EInvalidGraphic(u"Invalid JPEG picture");
    char Message[JMSG_LENGTH_MAX + 32];
    cairo_surface_t* S = DecodeJpegRaw(Data.data(), Data.size(), Message, sizeof Message);
    // Thrown only after the libjpeg frame has been left, so no exception passes through C code.
    if (!S) throw EInvalidGraphic(u"Invalid JPEG picture: " + UTF8ToUnicode(Message));
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->AdoptSurface(S);
    return Bitmap;
}

std::vector<uint8_t> KLEncodeJpeg(const TBitmap& Bitmap, int Quality) {
    int W = Bitmap.Width(), H = Bitmap.Height();
    if (W <= 0 || H <= 0) throw EInvalidGraphic(u"An empty bitmap cannot be saved as JPEG");
    std::vector<uint8_t> Rgb(size_t(W) * H * 3);
    // JPEG has no alpha: translucent pixels are flattened over white.
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            TColor C = KL_BlendColors(Bitmap.GetPixel(X, Y), clWhite, Bitmap.GetPixelAlpha(X, Y));
            uint8_t* P = &Rgb[(size_t(Y) * W + X) * 3];
            P[0] = GetRValue(C), P[1] = GetGValue(C), P[2] = GetBValue(C);
        }
    unsigned char* Out = nullptr;
    unsigned long OutSize = 0;
    char Message[JMSG_LENGTH_MAX + 32];
    // Quality is forced into libjpeg's range: 0 becomes 1 and 150 becomes 100.
    bool Ok =
        EncodeJpegRaw(Rgb.data(), W, H, std::clamp(Quality, 1, 100), &Out, &OutSize, Message, sizeof Message);
    std::vector<uint8_t> Result;
    if (Ok) Result.assign(Out, Out + OutSize);
    std::free(Out);
    if (!Ok) throw EInvalidGraphic(u"The bitmap could not be written as JPEG: " + UTF8ToUnicode(Message));
    return Result;
}

KL_IMPLEMENT_CLASS(TPicture, TGraphic) {}

TPicture::TPicture(TKLGraphicType Type) : FType(Type) {
    // A range test, so it depends on the picture kinds standing together in the enumeration from
    // icon to TIFF.
    if (Type < klgrtIcon || Type > klgrtTiff) throw EInvalidGraphic(u"Not a picture kind");
    FHeader.Type = Type;
}

TPicture::~TPicture() = default;

// Whatever the header check or the decoder throws comes before the first member is changed, so the
// old picture survives a refused load.
void TPicture::LoadFromBytes(std::span<const uint8_t> Data) {
    TKLPictureHeader H = KLReadPictureHeader(Data);
    if (H.Type != FType) throw EInvalidGraphic(u"The data is not a picture of this kind");
    // Pictures this library decodes are decoded now, so that broken data is refused at once; those
    // beyond the bitmap limits are kept undecoded.
    std::unique_ptr<TBitmap> Decoded;
    bool Decodable = (FType == klgrtPng || FType == klgrtJpeg) && H.Width <= TBitmap::MaxSide &&
                     H.Height <= TBitmap::MaxSide && int64_t(H.Width) * H.Height <= TBitmap::MaxPixels;
    if (Decodable) Decoded = Decode(FType, Data);
    FBytes.assign(Data.begin(), Data.end());
    FHeader = H;
    FDecoded = std::move(Decoded);
    // For an icon this is false, so GetPixels makes the first attempt and a broken image inside it
    // shows up only there.
    FDecodeTried = Decodable;
}

std::unique_ptr<TGraphic> TPicture::Clone() const {
    auto Copy = std::make_unique<TPicture>(FType);
    Copy->Assign(*this);
    return Copy;
}

void TPicture::AssignGraphic(const TGraphic& Source) {
    if (&Source == this) return;
    if (Source.GraphicType() == FType) {
        LoadFromBytes(Source.SaveToBytes());
    } else {
        const TBitmap* Pixels = Source.GetPixels();
        if (!Pixels || (FType != klgrtPng && FType != klgrtJpeg))
            throw EInvalidGraphic(u"The picture cannot be converted to this kind");
        // The encoded bytes are loaded like foreign data, so the cached pixels come from the
        // stored bytes and include the JPEG loss. JPEG uses the default quality of 90.
        LoadFromBytes(FType == klgrtPng ? Pixels->SaveToPNG() : KLEncodeJpeg(*Pixels));
    }
    FTransparent = Source.Transparent();
}

std::unique_ptr<TBitmap> TPicture::Decode(TKLGraphicType Type, std::span<const uint8_t> Data) {
    if (Type == klgrtJpeg) return KLDecodeJpeg(Data);
    if (Type == klgrtIcon) return DecodeIcon(Data);
    if (Type != klgrtPng) return nullptr;
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->LoadFromPNG(Data);
    return Bitmap;
}

// The pointer belongs to this picture and is valid until the next load replaces the bitmap. Null
// means the pixels are not available, for whatever reason.
const TBitmap* TPicture::GetPixels() const {
    if (FDecodeTried) return FDecoded.get();
    // Set before the attempt, so a failure is remembered too and broken data is not decoded again
    // on each call; the next successful load sets the flag afresh.
    FDecodeTried = true;
    try {
        if (!FBytes.empty()) FDecoded = Decode(FType, FBytes);
    } catch (const EInvalidGraphic&) {
        FDecoded.reset();
    }
    return FDecoded.get();
}
