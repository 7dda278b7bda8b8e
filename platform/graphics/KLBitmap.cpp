/*
 * Keeps a picture in a cairo ARGB32 surface, whose colours are premultiplied by alpha, and
 * converts it to and from BMP and PNG. Loading, resizing and copying prepare a separate surface
 * and hand it to AdoptSurface at the end, so input that is refused leaves the old picture in
 * place. AdoptSurface also moves an existing canvas to the new surface. Direct pixel reads flush
 * pending drawing first, and direct writes mark the surface dirty afterwards so that cairo notices
 * them.
 */
#include "graphics/KLBitmap.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The sides arrive as 64-bit values and are tested before their product, so the multiplication is
// reached only with sides within MaxSide.
void CheckSize(int64_t W, int64_t H) {
    if (W > TBitmap::MaxSide || H > TBitmap::MaxSide || W * H > TBitmap::MaxPixels)
        throw EInvalidGraphic(u"The bitmap size " +
                              UTF8ToUnicode(std::to_string(W) + " x " + std::to_string(H)) +
                              u" is too large");
}

// The caller owns the result. Cairo reports failure through an error surface rather than a null
// pointer, so the status is tested and the error surface is released too.
cairo_surface_t* NewSurface(int W, int H) {
    cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(S);
        throw EInvalidGraphic(u"Not enough memory for a bitmap");
    }
    return S;
}

// The stride counts bytes, so the offset is added before the cast to pixels.
uint32_t* Row(cairo_surface_t* S, int Y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(S) +
                                       size_t(Y) * cairo_image_surface_get_stride(S));
}

// Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
uint32_t Premultiply(uint32_t R, uint32_t G, uint32_t B, uint32_t A) {
    auto P = [A](uint32_t C) { return (C * A + 127) / 255; };
    return A << 24 | P(R) << 16 | P(G) << 8 | P(B);
}

// Reverses Premultiply as far as rounding allows: 100 at alpha 128 gives (25500 + 64) / 128 = 199,
// where 200 went in. Alpha 0 gives black, because no colour is left to recover, and the min caps a
// colour stored larger than its alpha.
void Unpremultiply(uint32_t Px, uint32_t& R, uint32_t& G, uint32_t& B, uint32_t& A) {
    A = Px >> 24;
    auto U = [A](uint32_t C) { return A == 0 ? 0u : std::min(255u, (C * 255 + A / 2) / A); };
    R = U((Px >> 16) & 0xFF);
    G = U((Px >> 8) & 0xFF);
    B = U(Px & 0xFF);
}

// Little-endian reading of BMP data, bounded by the data.
struct TBytes {
    std::span<const uint8_t> D;
    // Off is compared first, so the subtraction cannot wrap, and no sum is formed that could
    // overflow. U16 and U32 do no checking, so the range must have been tested before they are
    // called.
    bool Has(uint64_t Off, uint64_t N) const { return Off <= D.size() && N <= D.size() - Off; }
    uint32_t U16(size_t Off) const { return D[Off] | D[Off + 1] << 8; }
    uint32_t U32(size_t Off) const {
        return uint32_t(D[Off]) | uint32_t(D[Off + 1]) << 8 | uint32_t(D[Off + 2]) << 16 |
               uint32_t(D[Off + 3]) << 24;
    }
};

[[noreturn]] void Bad(const char16_t* Why) {
    throw EInvalidGraphic(UnicodeString(u"Invalid bitmap: ") + Why);
}

// A channel extracted by a bit mask, scaled to 0..255; Fallback when the mask is empty.
uint32_t MaskChannel(uint32_t Px, uint32_t Mask, uint32_t Fallback) {
    // An empty mask has to leave here: it would make the shift 32 bits wide and the divisor zero.
    if (Mask == 0) return Fallback;
    int Shift = std::countr_zero(Mask);
    uint32_t Max = Mask >> Shift;
    // Mask 0x7C00 gives Shift 10 and Max 31, so a channel value of 16 becomes (4080 + 15) / 31 =
    // 132. The 64-bit product leaves room for wide masks.
    return uint32_t((uint64_t((Px & Mask) >> Shift) * 255 + Max / 2) / Max);
}

// Shifting writes the low byte first whatever the byte order of the machine.
void PutU16(std::vector<uint8_t>& Out, uint32_t V) {
    Out.push_back(V & 0xFF);
    Out.push_back((V >> 8) & 0xFF);
}
void PutU32(std::vector<uint8_t>& Out, uint32_t V) {
    for (int I = 0; I < 4; ++I) Out.push_back((V >> (8 * I)) & 0xFF);
}

// The span in Closure is also the read position: each call takes bytes from its front and shortens
// it. Too few bytes left is an error, not a short read.
cairo_status_t ReadFromSpan(void* Closure, unsigned char* Data, unsigned int Length) {
    auto* Rest = static_cast<std::span<const uint8_t>*>(Closure);
    if (Length > Rest->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(Data, Rest->data(), Length);
    *Rest = Rest->subspan(Length);
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WriteToVector(void* Closure, const unsigned char* Data, unsigned int Length) {
    auto* Out = static_cast<std::vector<uint8_t>*>(Closure);
    Out->insert(Out->end(), Data, Data + Length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

KL_IMPLEMENT_CLASS(TBitmap, TGraphic) {}

// Even an empty bitmap has a real 0 x 0 surface, so the other methods use FSurface without a null
// test.
TBitmap::TBitmap() : FSurface(NewSurface(0, 0)) {}

// The delegated constructor finishes first, so the destructor releases the empty surface if
// SetSize throws.
TBitmap::TBitmap(int Width, int Height) : TBitmap() {
    SetSize(Width, Height);
}

TBitmap::~TBitmap() {
    // The canvas draws on the surface, so it goes first.
    FCanvas.reset();
    ReleaseSurface();
}

void TBitmap::ReleaseSurface() {
    if (FSurface) cairo_surface_destroy(FSurface);
    FSurface = nullptr;
}

// Takes ownership of Surface. The size is read back from it, so the fields agree with the memory,
// and the canvas object is kept, so references obtained from Canvas() stay valid.
void TBitmap::AdoptSurface(cairo_surface_t* Surface) {
    ReleaseSurface();
    FSurface = Surface;
    FWidth = cairo_image_surface_get_width(Surface);
    FHeight = cairo_image_surface_get_height(Surface);
    if (FCanvas) FCanvas->SetSurface(Surface);
}

// Negative sides count as 0. An unchanged size keeps the pixels; any other size gives a new white
// picture without the old contents.
void TBitmap::SetSize(int Width, int Height) {
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    CheckSize(Width, Height);
    if (Width == FWidth && Height == FHeight) return;
    cairo_surface_t* S = NewSurface(Width, Height);
    cairo_t* Cr = cairo_create(S);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
    cairo_destroy(Cr);
    AdoptSurface(S);
}

void TBitmap::MakeTransparent() {
    cairo_t* Cr = cairo_create(FSurface);
    // Clearing sets colour and alpha to zero; painting a transparent colour with the default
    // operator would change nothing.
    cairo_set_operator(Cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(Cr);
    cairo_destroy(Cr);
    FTransparent = true;
}

TCanvas& TBitmap::Canvas() {
    // Created on first use, with the resolution set so far; later changes are passed on by
    // SetPixelsPerInch and AdoptSurface.
    if (!FCanvas) FCanvas = std::make_unique<TCanvas>(FSurface, FPixelsPerInch);
    return *FCanvas;
}

void TBitmap::SetPixelsPerInch(int Value) {
    FPixelsPerInch = std::clamp(Value, 1, 10000);
    if (FCanvas) FCanvas->PixelsPerInch = FPixelsPerInch;
}

// Returns clNone outside the picture. The alpha is dropped, so a fully transparent pixel reads as
// black and GetPixelAlpha is needed to tell them apart.
TColor TBitmap::GetPixel(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return clNone;
    cairo_surface_flush(FSurface);
    uint32_t R, G, B, A;
    Unpremultiply(Row(FSurface, Y)[X], R, G, B, A);
    return RGBToColor(R, G, B);
}

int TBitmap::GetPixelAlpha(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
    cairo_surface_flush(FSurface);
    return static_cast<int>(Row(FSurface, Y)[X] >> 24);
}

// Points outside the picture and clNone are ignored. The colour is resolved to RGB before its
// channels are taken, and Alpha is limited to 0..255.
void TBitmap::SetPixel(int X, int Y, TColor Color, int Alpha) {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight || Color == clNone) return;
    cairo_surface_flush(FSurface);
    Color = ColorToRGB(Color);
    Row(FSurface, Y)[X] =
        Premultiply(GetRValue(Color), GetGValue(Color), GetBValue(Color), std::clamp(Alpha, 0, 255));
    cairo_surface_mark_dirty(FSurface);
}

// Checks the header, masks, palette and pixel range in turn before any surface is allocated, then
// decodes row by row.
void TBitmap::LoadFromBytes(std::span<const uint8_t> Data) {
    TBytes In{Data};
    // 18 bytes cover the 14-byte file header and the size field of the header after it, which are
    // read next.
    if (!In.Has(0, 18) || Data[0] != 'B' || Data[1] != 'M') Bad(u"not a BMP file");
    uint32_t PixelOffset = In.U32(10), HeaderSize = In.U32(14);
    // With the whole header known to be present, the fixed offsets read below lie within the data.
    if (!In.Has(14, HeaderSize) || HeaderSize < 12) Bad(u"truncated header");
    int64_t W, H;
    uint32_t Bits, Compression = 0, ColorsUsed = 0;
    size_t PaletteEntry = 4;
    // The 12-byte header has 16-bit sides and three-byte palette entries without a fourth byte.
    if (HeaderSize == 12) {
        W = In.U16(18);
        H = In.U16(20);
        Bits = In.U16(24);
        PaletteEntry = 3;
    } else if (HeaderSize >= 40) {
        W = static_cast<int32_t>(In.U32(18));
        H = static_cast<int32_t>(In.U32(22));
        Bits = In.U16(28);
        Compression = In.U32(30);
        ColorsUsed = In.U32(46);
    } else {
        Bad(u"unknown header");
    }
    // A negative height means that the top row is stored first. H has 64 bits, so even the lowest
    // 32-bit value can be negated.
    bool TopDown = H < 0;
    if (TopDown) H = -H;
    if (W <= 0 || H <= 0) Bad(u"empty picture");
    CheckSize(W, H);
    // Bit masks: inside the header from 52 bytes on, else after a 40-byte header.
    uint32_t RMask = 0x00FF0000, GMask = 0x0000FF00, BMask = 0x000000FF, AMask = 0;
    bool Masks = Compression == 3 || Compression == 6;
    if (Compression != 0 && !Masks) Bad(u"compressed pictures are not supported");
    if (Bits == 16 && !Masks) RMask = 0x7C00, GMask = 0x03E0, BMask = 0x001F;
    if (Masks) {
        size_t MaskAt = 14 + 40;
        // The masks start at byte 54 in both layouts. A fourth one, for alpha, is read only with a
        // header of at least 56 bytes or compression 6.
        size_t Count = HeaderSize >= 56 || Compression == 6 ? 4 : 3;
        if (!In.Has(MaskAt, Count * 4)) Bad(u"truncated bit masks");
        RMask = In.U32(MaskAt), GMask = In.U32(MaskAt + 4), BMask = In.U32(MaskAt + 8);
        AMask = Count == 4 ? In.U32(MaskAt + 12) : 0;
    }
    // Palette for 1, 4 and 8 bits.
    std::vector<uint32_t> Palette;
    if (Bits <= 8) {
        if (Bits != 1 && Bits != 4 && Bits != 8) Bad(u"unsupported colour depth");
        // A count of 0 or one above the maximum means the full palette, 16 entries for 4 bits. A
        // shorter palette is allowed, and pixels that point past its end become opaque black.
        uint32_t Max = 1u << Bits, Count = ColorsUsed == 0 || ColorsUsed > Max ? Max : ColorsUsed;
        size_t At = 14 + HeaderSize;
        if (!In.Has(At, size_t(Count) * PaletteEntry)) Bad(u"truncated palette");
        for (uint32_t I = 0; I < Count; ++I) {
            size_t E = At + I * PaletteEntry;
            Palette.push_back(0xFF000000u | uint32_t(Data[E + 2]) << 16 | uint32_t(Data[E + 1]) << 8 |
                              Data[E]);
        }
    } else if (Bits != 16 && Bits != 24 && Bits != 32) {
        Bad(u"unsupported colour depth");
    }
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes, one of them padding.
    uint64_t Stride = (uint64_t(W) * Bits + 31) / 32 * 4;
    // This single test covers every row, so the decoding loop reads without further checks.
    if (!In.Has(PixelOffset, Stride * uint64_t(H))) Bad(u"truncated pixel data");

    cairo_surface_t* S = NewSurface(static_cast<int>(W), static_cast<int>(H));
    bool AnyAlpha = false;
    for (int64_t Y = 0; Y < H; ++Y) {
        // Rows are normally stored from the bottom up, so output row 0 comes from stored row H -
        // 1.
        const uint8_t* Src = Data.data() + PixelOffset + Stride * uint64_t(TopDown ? Y : H - 1 - Y);
        uint32_t* Dst = Row(S, static_cast<int>(Y));
        for (int64_t X = 0; X < W; ++X) {
            uint32_t R, G, B, A = 255;
            if (Bits <= 8) {
                uint32_t Bit = uint32_t(X * Bits);
                // The leftmost pixel sits in the high bits. With 4 bits, X = 2 starts at bit 8 and
                // takes byte 1 shifted by 4, while X = 3 starts at bit 12 and takes the same byte
                // unshifted.
                uint32_t Index = (Src[Bit / 8] >> (8 - Bits - Bit % 8)) & ((1u << Bits) - 1);
                uint32_t C = Index < Palette.size() ? Palette[Index] : 0xFF000000u;
                R = (C >> 16) & 0xFF, G = (C >> 8) & 0xFF, B = C & 0xFF;
            } else if (Bits == 24) {
                const uint8_t* P = Src + X * 3;
                B = P[0], G = P[1], R = P[2];
            } else {
                const uint8_t* P = Src + X * (Bits / 8);
                uint32_t Px = Bits == 16 ? uint32_t(P[0] | P[1] << 8)
                                         : uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 |
                                               uint32_t(P[3]) << 24;
                R = MaskChannel(Px, RMask, 0), G = MaskChannel(Px, GMask, 0), B = MaskChannel(Px, BMask, 0);
                // 32-bit pictures without an alpha mask carry alpha in the fourth byte when any is set.
                A = Bits == 32 && !Masks ? Px >> 24 : MaskChannel(Px, AMask, 255);
                if (Bits == 32 && !Masks && A != 0) AnyAlpha = true;
            }
            Dst[X] = Premultiply(R, G, B, A);
        }
    }
    if (Bits == 32 && !Masks && !AnyAlpha) {  // the fourth byte was padding: opaque
        for (int64_t Y = 0; Y < H; ++Y) {
            uint32_t* Dst = Row(S, static_cast<int>(Y));
            for (int64_t X = 0; X < W; ++X) Dst[X] |= 0xFF000000u;
        }
    }
    cairo_surface_mark_dirty(S);
    AdoptSurface(S);
    FTransparent = AMask != 0 || AnyAlpha;
}

std::vector<uint8_t> TBitmap::SaveToBytes() const {
    // BMP with a 108-byte header and bit masks, so that alpha survives.
    const uint32_t HeaderSize = 108, Offset = 14 + HeaderSize;
    // Four-byte pixels need no row padding, so a 2 x 2 picture takes 122 + 16 = 138 bytes.
    uint64_t Size = Offset + uint64_t(FWidth) * FHeight * 4;
    std::vector<uint8_t> Out;
    Out.reserve(Size);
    Out.push_back('B');
    Out.push_back('M');
    PutU32(Out, static_cast<uint32_t>(Size));
    PutU32(Out, 0);
    PutU32(Out, Offset);
    PutU32(Out, HeaderSize);
    PutU32(Out, FWidth);
    // The negative height lets the rows be written in memory order; LoadFromBytes recognises it as
    // top-down.
    PutU32(Out, static_cast<uint32_t>(-FHeight));  // top-down
    PutU16(Out, 1);
    PutU16(Out, 32);
    PutU32(Out, 3);  // bit fields
    PutU32(Out, static_cast<uint32_t>(uint64_t(FWidth) * FHeight * 4));
    PutU32(Out, 3780);  // 96 pixels per inch, in pixels per metre
    PutU32(Out, 3780);
    PutU32(Out, 0);
    PutU32(Out, 0);
    PutU32(Out, 0x00FF0000);
    PutU32(Out, 0x0000FF00);
    PutU32(Out, 0x000000FF);
    PutU32(Out, 0xFF000000);
    PutU32(Out, 0x73524742);  // sRGB
    // The fields above fill 74 bytes; the zeros complete the header up to byte 122, where the
    // pixels must start.
    Out.resize(Offset, 0);
    cairo_surface_flush(FSurface);
    for (int Y = 0; Y < FHeight; ++Y) {
        const uint32_t* Src = Row(FSurface, Y);
        for (int X = 0; X < FWidth; ++X) {
            uint32_t R, G, B, A;
            // The file holds plain colours beside their alpha, and LoadFromBytes premultiplies
            // them again.
            Unpremultiply(Src[X], R, G, B, A);
            PutU32(Out, A << 24 | R << 16 | G << 8 | B);
        }
    }
    return Out;
}

void TBitmap::LoadFromPNG(std::span<const uint8_t> Data) {
    TKLPictureHeader H = KLReadPictureHeader(Data);
    if (H.Type != klgrtPng) throw EInvalidGraphic(u"Invalid PNG picture");
    // The size comes from the picture header, so an oversized picture is refused before cairo
    // decodes its pixels.
    CheckSize(H.Width, H.Height);
    std::span<const uint8_t> Rest = Data;
    cairo_surface_t* Png = cairo_image_surface_create_from_png_stream(ReadFromSpan, &Rest);
    if (cairo_surface_status(Png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(Png);
        throw EInvalidGraphic(u"Invalid PNG picture");
    }
    int W = cairo_image_surface_get_width(Png), Hh = cairo_image_surface_get_height(Png);
    // Cairo may decode a PNG into another pixel format, so the picture is redrawn into the ARGB32
    // layout that Row expects. The source operator copies alpha instead of blending it.
    cairo_surface_t* S = NewSurface(W, Hh);
    cairo_t* Cr = cairo_create(S);
    cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(Cr, Png, 0, 0);
    cairo_paint(Cr);
    cairo_destroy(Cr);
    cairo_surface_destroy(Png);
    AdoptSurface(S);
    FTransparent = false;
}

std::vector<uint8_t> TBitmap::SaveToPNG() const {
    std::vector<uint8_t> Out;
    // Thrown before cairo is asked to write anything.
    if (FWidth == 0 || FHeight == 0) throw EInvalidGraphic(u"An empty bitmap cannot be saved as PNG");
    if (cairo_surface_write_to_png_stream(FSurface, WriteToVector, &Out) != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic(u"The bitmap could not be written as PNG");
    return Out;
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(*this);
    return Copy;
}

// Copies the pixels that Source offers, which need not be a bitmap itself. Without pixels it
// throws before this bitmap changes, and assigning a bitmap to itself does nothing.
void TBitmap::AssignGraphic(const TGraphic& Source) {
    if (&Source == this) return;
    const TBitmap* Pixels = Source.GetPixels();
    if (!Pixels) throw EInvalidGraphic(u"The picture has no pixels to copy into a bitmap");
    cairo_surface_t* S = NewSurface(Pixels->Width(), Pixels->Height());
    cairo_t* Cr = cairo_create(S);
    cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(Cr, Pixels->Surface(), 0, 0);
    cairo_paint(Cr);
    cairo_destroy(Cr);
    AdoptSurface(S);
    FTransparent = Source.Transparent();
    // The resolution is taken over only when Source itself is the bitmap; for other graphics the
    // present one stays.
    if (Pixels == &Source) SetPixelsPerInch(Pixels->PixelsPerInch());
}
