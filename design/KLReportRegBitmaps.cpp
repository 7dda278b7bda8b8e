// KLReportRegBitmaps.cpp — the palette pictures: drawn once, on first use, then kept as 8-bit BMP files
// with a 256-colour palette (a 6 x 6 x 6 colour cube, greys and silver), as the environment's palette
// expects them. Each picture's background, and so its bottom-left pixel, is its transparent colour.
#include <array>
#include <cmath>
#include <map>

#include "KLReportReg.h"
#include "graphics/KLBitmap.h"

namespace {
// Draws five small pictures at two sizes and serves them by name as complete BMP files in memory.
// The first call of KLReportRegResource builds all ten: MakeResources lets the Draw function of
// each Pictures entry paint a bitmap and passes it to EncodeDIB8, which maps the pixels to one
// fixed palette. Later calls only look up the finished map. Colour literals are in blue-green-red
// byte order, so 0x0080FF is orange.
constexpr TColor Magenta = 0xFF00FF, Silver = 0xC0C0C0;

// The palette: the colour cube first (magenta among its entries), then greys, silver last.
std::array<TColor, 256> MakePalette() {
    std::array<TColor, 256> P{};
    int I = 0;
    // Red runs fastest, so a cube colour sits at R + 6 * G + 36 * B: magenta (5, 0, 5) lands at
    // 185.
    for (int B = 0; B < 6; ++B)
        for (int G = 0; G < 6; ++G)
            for (int R = 0; R < 6; ++R)
                P[I++] = RGBToColor(uint8_t(R * 51), uint8_t(G * 51), uint8_t(B * 51));
    while (I < 255) {
        // The greys fill 216 to 254, from 0 up to 38 * 255 / 39 = 248; white is already in the
        // cube at 215.
        const int V = (I - 216) * 255 / 39;
        P[I++] = RGBToColor(uint8_t(V), uint8_t(V), uint8_t(V));
    }
    P[255] = Silver;
    return P;
}

int Nearest(const std::array<TColor, 256>& P, TColor C) {
    int Best = 0, BestDistance = INT32_MAX;
    for (int I = 0; I < 256; ++I) {
        const int DR = GetRValue(C) - GetRValue(P[I]), DG = GetGValue(C) - GetGValue(P[I]),
                  DB = GetBValue(C) - GetBValue(P[I]);
        const int D = DR * DR + DG * DG + DB * DB;
        // The strict comparison keeps the lowest index on a tie: black is at both 0 and 216 and
        // gives 0. An exact match has distance 0, so both background colours keep their own
        // entries.
        if (D < BestDistance) BestDistance = D, Best = I;
    }
    return Best;
}

// Low byte first, as BMP requires, whatever the machine's byte order: 1078 goes out as hex 36 04
// 00 00.
void Put32(std::vector<uint8_t>& Out, uint32_t V) {
    for (int I = 0; I < 4; ++I) Out.push_back(uint8_t(V >> (8 * I)));
}
void Put16(std::vector<uint8_t>& Out, uint16_t V) {
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}

// The picture as an uncompressed 8-bit BMP file; transparent pixels become Background.
std::vector<uint8_t> EncodeDIB8(const TBitmap& Picture, TColor Background) {
    static const std::array<TColor, 256> Palette = MakePalette();
    // BMP rows fill whole groups of four bytes: a width of 5 gives 8, while 24 and 16 stay as they
    // are.
    const int W = Picture.Width(), H = Picture.Height(), Stride = (W + 3) / 4 * 4;
    // The headers and the palette take 14 + 40 + 1024 = 1078 bytes, so a 24 x 24 picture makes a
    // file of 1654.
    const uint32_t Offset = 14 + 40 + 256 * 4, Size = Offset + uint32_t(Stride * H);
    std::vector<uint8_t> Out;
    Out.push_back('B');
    Out.push_back('M');
    Put32(Out, Size);
    Put32(Out, 0);
    Put32(Out, Offset);
    Put32(Out, 40);
    Put32(Out, uint32_t(W));
    // A positive height declares the rows bottom-up, so the pixel loop below must start with the
    // last row.
    Put32(Out, uint32_t(H));
    Put16(Out, 1);
    Put16(Out, 8);
    Put32(Out, 0);  // BI_RGB: uncompressed
    Put32(Out, uint32_t(Stride * H));
    Put32(Out, 3780);
    Put32(Out, 3780);
    Put32(Out, 256);
    Put32(Out, 0);
    for (TColor C : Palette) {
        Out.push_back(uint8_t(GetBValue(C)));
        Out.push_back(uint8_t(GetGValue(C)));
        Out.push_back(uint8_t(GetRValue(C)));
        Out.push_back(0);
    }
    // Remembers the index of each colour met, so the 256-entry search runs once per distinct
    // colour and not once per pixel.
    std::map<TColor, int> Cache;
    for (int Y = H - 1; Y >= 0; --Y) {  // bottom-up
        for (int X = 0; X < W; ++X) {
            const TColor C = Picture.GetPixelAlpha(X, Y) < 128 ? Background : Picture.GetPixel(X, Y);
            auto Found = Cache.find(C);
            if (Found == Cache.end()) Found = Cache.emplace(C, Nearest(Palette, C)).first;
            Out.push_back(uint8_t(Found->second));
        }
        for (int X = W; X < Stride; ++X) Out.push_back(0);
    }
    return Out;
}

// ---- the pictures, drawn on a square of side S ---------------------------------------------------

int At(int S, double Fraction) {
    // Rounds to the nearest pixel: 0.15 gives 4 at side 24 and 2 at side 16.
    return static_cast<int>(std::lround(S * Fraction));
}

void Cylinder(TCanvas& C, int S, TColor Body) {
    C.Pen.Color = 0x404040;
    C.Brush.Color = Body;
    const int L = At(S, 0.15), R = At(S, 0.85), T = At(S, 0.1), B = At(S, 0.9), E = At(S, 0.25);
    C.Rectangle(TRect(L, T + E / 2, R, B - E / 2));
    C.Ellipse(TRect(L, B - E, R, B));
    C.Pen.Color = Body;
    // Painted with the pen in the body colour to hide the rectangle's lower edge and the upper arc
    // of the bottom ellipse, which would otherwise cross the body.
    C.Rectangle(TRect(L + 1, B - E, R - 1, B - E / 2 + 1));
    C.Pen.Color = 0x404040;
    // The cap prevents wrapping in uint8_t: 200 + 60 = 260 would become 4, a dark channel in place
    // of a light one.
    auto Light = [](uint8_t V) { return uint8_t(std::min(255, V + 60)); };
    C.Brush.Color = RGBToColor(Light(GetRValue(Body)), Light(GetGValue(Body)), Light(GetBValue(Body)));
    C.Ellipse(TRect(L, T, R, T + E));
}

void Generator(TCanvas& C, int S) {
    C.Pen.Color = 0x404040;
    C.Brush.Color = clWhite;
    C.Rectangle(TRect(At(S, 0.12), At(S, 0.04), At(S, 0.78), At(S, 0.96)));
    C.Pen.Color = 0x909090;
    for (double Y : {0.25, 0.42, 0.59, 0.76}) {
        C.MoveTo(At(S, 0.22), At(S, Y));
        C.LineTo(At(S, 0.66), At(S, Y));
    }
    C.Pen.Color = 0x0080FF;
    C.Brush.Color = 0x0080FF;
    const std::array<TPoint, 3> Run{TPoint(At(S, 0.55), At(S, 0.5)), TPoint(At(S, 0.98), At(S, 0.72)),
                                    TPoint(At(S, 0.55), At(S, 0.94))};
    C.Polygon(Run);
}

void Shape(TCanvas& C, int S) {
    C.Pen.Color = 0x404040;
    C.Brush.Color = 0xC68E63;
    C.Ellipse(TRect(At(S, 0.08), At(S, 0.08), At(S, 0.92), At(S, 0.92)));
}

void DBProvider(TCanvas& C, int S) {
    Cylinder(C, S, 0xC08040);
}
void BaseProvider(TCanvas& C, int S) {
    Cylinder(C, S, 0x909090);
}
void BindSourceProvider(TCanvas& C, int S) {
    Cylinder(C, S, 0x40A040);
    C.Pen.Color = clWhite;
    // The rings are 2 pixels thick at side 24 and 1 at side 16; the clear brush below leaves the
    // cylinder visible inside them.
    C.Pen.Width = std::max(1, S / 12);
    C.Brush.Style = bsClear;
    C.Ellipse(TRect(At(S, 0.3), At(S, 0.42), At(S, 0.55), At(S, 0.62)));
    C.Ellipse(TRect(At(S, 0.45), At(S, 0.52), At(S, 0.7), At(S, 0.72)));
}

struct TPictureSpec {
    const char16_t* Name;
    void (*Draw)(TCanvas&, int);
    TColor Background;
};
constexpr TPictureSpec Pictures[] = {
    {u"TKLREPORTGENERATOR", Generator, Magenta},
    {u"TKLSHAPE", Shape, Magenta},
    {u"TKLREPORTDATAPROVIDER", BaseProvider, Silver},
    {u"TKLREPORTDBDATAPROVIDER", DBProvider, Magenta},
    {u"TKLREPORTBINDSOURCEDATAPROVIDER", BindSourceProvider, Magenta},
};

std::map<UnicodeString, std::vector<uint8_t>> MakeResources() {
    std::map<UnicodeString, std::vector<uint8_t>> Result;
    for (const TPictureSpec& P : Pictures)
        for (int Side : {24, 16}) {
            TBitmap Picture(Side, Side);
            // Must come before Draw: EncodeDIB8 tells background from picture by alpha alone.
            Picture.MakeTransparent();
            P.Draw(Picture.Canvas(), Side);
            Result[UnicodeString(P.Name) + (Side == 16 ? u"16" : u"")] = EncodeDIB8(Picture, P.Background);
        }
    return Result;
}
}  // namespace

const std::vector<uint8_t>* KLReportRegResource(const UnicodeString& Name) {
    static const std::map<UnicodeString, std::vector<uint8_t>> Resources = MakeResources();
    auto Found = Resources.find(Name);
    // The map is never changed once built, so the returned pointer stays valid until the program's
    // statics are destroyed; the caller must not free it.
    return Found == Resources.end() ? nullptr : &Found->second;
}
