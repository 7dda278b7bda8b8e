// Colour helpers and the canvas.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/KLBitmap.h"

namespace {

// Colours are written 0xBBGGRR. The factor scales the HSL luminance and keeps hue and saturation:
// 0xC68E63 goes from about 0.58 to 0.29, which gives 0x6D4628.
TEST(Colors, ChangeColorLuminance) {
    struct {
        TColor Color;
        double Factor;
        TColor Expected;
    } Cases[] = {
        {0x0000FF, 0.5, 0x000080},     // red at half luminance (127.5 rounds to 128)
        {clWhite, 0.5, 0x808080},      //
        {0xC68E63, 0.5, 0x6D4628},     // the visualizers' default colour, darkened
        {0xFF0000, 2.0, clWhite},      // luminance is capped at 1
        {0x808080, 2.0, clWhite},      //
        {clBlack, 2.0, clBlack},       //
        {clWindowText, 0.5, clBlack},  // system colours are resolved first
        {0x00FF00, -1.0, clBlack},     // a negative factor counts as 0
        {clNone, 2.0, clNone},         //
    };
    for (const auto& C : Cases)
        EXPECT_EQ(KL_ChangeColorLuminance(C.Color, C.Factor), C.Expected)
            << std::hex << C.Color << " " << C.Factor;
    // NaN compares false with every number, so a check such as Factor < 0 would let it through;
    // the result must still be black.
    EXPECT_EQ(KL_ChangeColorLuminance(0x336699, std::nan("")), clBlack);
}

// 100000 stands for full opacity: 20000 * 255 / 100000 = 51, and 50000 gives 127.5, rounded to
// 128. The extreme values need clamping before the multiplication, which would overflow 32 bits.
TEST(Colors, PhysicalOpacity) {
    const std::pair<TKLOpacity, int> Cases[] = {
        {0, 0},  {20000, 51},   {50000, 128},   {100000, 255},
        {-5, 0}, {200000, 255}, {INT32_MIN, 0}, {INT32_MAX, 255},
    };
    for (auto [Opacity, Alpha] : Cases) EXPECT_EQ(GetPhysicalOpacity(Opacity), Alpha) << Opacity;
}

TEST(Colors, SystemColoursModesAndHex) {
    EXPECT_EQ(ColorToRGB(clHighlight), 0xD77800);
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    // A system colour index without an entry gives black.
    EXPECT_EQ(ColorToRGB(clSystemColor | 99), clBlack);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    // The high byte is dropped when it marks no system colour.
    EXPECT_EQ(ColorToRGB(0x12345678), 0x345678);
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_FALSE(IsSystemColor(clNone));

    EXPECT_EQ(KL_GetColor(nullptr, clRed, klcmColor, false), clRed);
    // Red weighs 0.299 in the grey value: 0.299 * 255 is about 76, or 0x4C.
    EXPECT_EQ(KL_GetColor(nullptr, clRed, klcmGrayScale, false), 0x4C4C4C);
    EXPECT_EQ(KL_GetColor(nullptr, clRed, klcmBlackAndWhite, false), clBlack);
    // In black and white a background becomes white where the same red as a foreground becomes
    // black, so text stays readable on it.
    EXPECT_EQ(KL_GetBackColor(nullptr, clRed, klcmBlackAndWhite, false), clWhite);
    EXPECT_EQ(KL_GetColor(nullptr, clBlack, klcmColor, true), clWhite);
    EXPECT_EQ(KL_GetBackColor(nullptr, clHighlight, klcmPrinterColor, false), 0xD77800);
    // clNone means no colour and must pass through each mode unchanged, or unfilled areas would be
    // painted.
    for (TKLColorMode Mode : {klcmColor, klcmPrinterColor, klcmGrayScale, klcmBlackAndWhite}) {
        EXPECT_EQ(KL_GetColor(nullptr, clNone, Mode, true), clNone);
        EXPECT_EQ(KL_GetBackColor(nullptr, clNone, Mode, false), clNone);
    }

    // The hex text is in RRGGBB order, the reverse of the bytes in a TColor.
    EXPECT_EQ(KL_GetColorHex(0xC68E63), "638EC6");
    EXPECT_EQ(KL_GetColorHex(clNone), "auto");
    // The last argument is the weight of the first colour out of 255: 255 * (255 - 128) / 255 =
    // 127, or 0x7F. Weights below 0 count as 0.
    EXPECT_EQ(KL_BlendColors(clBlack, clWhite, 128), 0x7F7F7F);
    EXPECT_EQ(KL_BlendColors(clRed, clBlue, 255), clRed);
    EXPECT_EQ(KL_BlendColors(clRed, clBlue, -3), clBlue);
}

TEST(Canvas, FiguresUsePenAndBrush) {
    TBitmap B(60, 60);
    TCanvas& C = B.Canvas();
    C.Brush.Color = clYellow;
    // Right and bottom edges are exclusive, so column 9 is the last one filled.
    C.FillRect(TRect(0, 0, 10, 10));
    EXPECT_EQ(B.GetPixel(9, 9), clYellow);
    EXPECT_EQ(B.GetPixel(10, 9), clWhite);
    C.Brush.Style = bsClear;
    C.FillRect(TRect(20, 0, 30, 10));
    EXPECT_EQ(B.GetPixel(25, 5), clWhite);

    C.Brush.Style = bsSolid;
    C.Brush.Color = clBlue;
    C.Pen.Color = clRed;
    C.Pen.Width = 1;
    C.Rectangle(20, 20, 40, 40);
    EXPECT_EQ(B.GetPixel(20, 30), clRed);  // the outline runs on the box's border pixels
    EXPECT_EQ(B.GetPixel(39, 30), clRed);
    EXPECT_EQ(B.GetPixel(30, 30), clBlue);
    EXPECT_EQ(B.GetPixel(40, 30), clWhite);

    // Without a pen only the brush paints the triangle. Its slanted side lies on X + Y = 104, so
    // (48, 48) is inside and (58, 58) outside.
    C.Pen.Style = psClear;
    C.Brush.Color = clGreen;
    const TPoint Tri[] = {{45, 45}, {59, 45}, {45, 59}};
    C.Polygon(Tri);
    EXPECT_EQ(B.GetPixel(48, 48), clGreen);
    EXPECT_EQ(B.GetPixel(58, 58), clWhite);

    // The clear pen set for the triangle would leave the line undrawn.
    C.Pen.Style = psSolid;
    C.Pen.Color = clBlack;
    C.MoveTo(0, 55);
    C.LineTo(30, 55);
    EXPECT_EQ(B.GetPixel(15, 55), clBlack);
    EXPECT_EQ(C.PenPos(), TPoint(30, 55));
}

TEST(Canvas, TextIsMeasuredAndDrawnByPixelsPerInch) {
    TBitmap B(300, 80);
    TCanvas& C = B.Canvas();
    C.Font.Color = clBlack;
    TSize At96 = C.TextExtent(u"Quarterly report");
    EXPECT_GT(At96.cx, 40);
    EXPECT_GT(At96.cy, 8);
    EXPECT_EQ(C.TextExtent(u"").cx, 0);
    C.PixelsPerInch = 192;
    TSize At192 = C.TextExtent(u"Quarterly report");
    // Twice the resolution gives about twice the width; the tolerance allows for glyph widths that
    // do not scale exactly.
    EXPECT_NEAR(At192.cx, 2 * At96.cx, At96.cx / 5);
    C.PixelsPerInch = 96;

    TRect Measure(0, 0, 0, 0);
    // tfCalcRect writes the text's size into Measure, whose width also bounds the pixel count
    // below.
    C.DrawText(u"Total", Measure, tfSingleLine | tfCalcRect);
    EXPECT_EQ(Measure.Right, C.TextWidth(u"Total"));
    EXPECT_TRUE(C.DrawnTexts().empty());  // measuring draws nothing

    TRect Box(10, 10, 290, 70);
    C.DrawText(u"Total", Box, tfSingleLine | tfVCenter);
    ASSERT_EQ(C.DrawnTexts().size(), 1u);
    const TKLCanvasText& T = C.DrawnTexts()[0];
    EXPECT_EQ(T.Text, u"Total");
    EXPECT_EQ(T.Bounds.Left, 10);
    // The box runs from 10 to 70, so centred text has its middle at 40.
    EXPECT_NEAR(T.Bounds.Top + T.Bounds.Height() / 2.0, 40, 1);
    int Dark = 0;
    for (int Y = 10; Y < 70; ++Y)
        for (int X = 10; X < 10 + Measure.Right; ++X) Dark += GetRValue(B.GetPixel(X, Y)) < 128;
    // The log alone would not show that glyphs reached the bitmap, so dark pixels are counted too.
    EXPECT_GT(Dark, 10);
    // Text is clipped to its rectangle.
    TRect Narrow(0, 0, 5, 20);
    C.DrawText(u"Wide text", Narrow, tfSingleLine);
    // Column 6 lies past the rectangle's right edge at 5 and before the earlier text, which starts
    // at 10, so only unclipped text could darken it.
    for (int Y = 0; Y < 20; ++Y) EXPECT_EQ(B.GetPixel(6, Y), clWhite) << Y;
}

}  // namespace
