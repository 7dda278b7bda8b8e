// Sizes and painting of the shape item on real pixels: on the screen at two resolutions and on a
// printer whose resolutions differ per axis, the centred square, the background, the outline's colour
// and the gradient; and the pen and fill the item sets, through the recording graphic interface.
#include "graphics/KLBitmap.h"
#include "graphics/KLRecordingGraphicInterface.h"
#include "ShapeItemTestSupport.h"

namespace {

// The bounding box of the pixels near Color, and their number.
struct TInk {
    TRect Box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    int Count = 0;
};
TInk InkOf(const TBitmap& B, TColor Color, int Tolerance = 8) {
    TInk I;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if (NearColor(B.GetPixel(x, y), Color, Tolerance)) {
                ++I.Count;
                I.Box = TRect(std::min(I.Box.Left, x), std::min(I.Box.Top, y), std::max(I.Box.Right, x + 1),
                              std::max(I.Box.Bottom, y + 1));
            }
    return I;
}

// A red square without outline on a document at Ppi, painted at (10, 10) of a white bitmap.
struct TSquareCase {
    TShapeDoc Doc;
    TKLShapeItemInfo* Item;
    explicit TSquareCase(int Ppi = 96) {
        Doc.Data.GetRootProperties().DocumentPixelsPerInch = Ppi;
        Item = AddShape(Doc.Data, [](TKLShapeItemInfo& I) {
            I.ShapeProperties().SetShape(klrshSquare);
            I.Color = clRed;
            I.LineColor = clNone;
        });
    }
    std::unique_ptr<TBitmap> Paint(int W, int H, TKLItemDrawStates State = 0) {
        auto B = std::make_unique<TBitmap>(W, H);
        Item->Paint(10, 10, B->Canvas(), State, TKLDrawLineInfo(), &Doc.Data, false, false);
        return B;
    }
    std::unique_ptr<TBitmap> Print(const TKLScreenAndDevice& Sad, int W, int H) {
        auto B = std::make_unique<TBitmap>(W, H);
        Item->Print(B->Canvas(), 10, 10, W, true, false, false, Sad, 0, klcmColor, &Doc.Data, 0, 1, false);
        return B;
    }
};

}  // namespace

TEST(ShapeItemPaint, SizesFollowTheScreenAndTheDeviceRulePerAxis) {
    struct TCase {
        const char* Name;
        TKLStyleUnits Units;
        int Width, Height, Border;
        TKLScreenAndDevice Sad;
        bool Device;
        int Ppi;
        int ImageW, ImageH, W, H;
    };
    const TKLScreenAndDevice Printer{96, 96, 600, 300};
    const TCase Cases[] = {
        {"screen 96", klstuPixels, 48, 48, 2, {}, false, 96, 48, 48, 52, 52},
        {"screen 192", klstuPixels, 48, 48, 2, {}, false, 192, 96, 96, 104, 104},
        {"printer 600 x 300", klstuPixels, 48, 48, 2, Printer, true, 96, 300, 150, 324, 162},
        {"twips on the screen", klstuTwips, 720, 360, 30, {}, false, 96, 48, 24, 52, 28},
        {"twips on the printer", klstuTwips, 720, 360, 30, Printer, true, 96, 300, 75, 324, 87},
        {"a tiny twips length is one pixel", klstuTwips, 1, 1, 0, {}, false, 96, 1, 1, 1, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKLStyle Style;
        Style.SetUnits(C.Units);
        TKLShapeItemInfo Item;
        Item.Width = C.Width;
        Item.Height = C.Height;
        Item.BorderWidth = C.Border;
        const TKLScreenAndDevice* PSaD = C.Device ? &C.Sad : nullptr;
        EXPECT_EQ(Item.GetImageWidthEx(&Style, PSaD, C.Ppi), C.ImageW);
        EXPECT_EQ(Item.GetImageHeightEx(&Style, PSaD, C.Ppi), C.ImageH);
        EXPECT_EQ(Item.GetWidthEx(&Style, PSaD, C.Ppi, 1), C.W);
        EXPECT_EQ(Item.GetHeightEx(&Style, PSaD, C.Ppi, 1), C.H);
    }
}

TEST(ShapeItemPaint, TheShapeCoversItsBoxOnTheScreenAndOnAPrinterOfUnequalResolutions) {
    struct TCase {
        const char* Name;
        int Ppi;
        bool Printer;
        TKLScreenAndDevice Sad;
        int W, H;  // the shape's pixels
    };
    const TCase Cases[] = {
        {"screen 96", 96, false, {}, 48, 48},
        {"screen 192", 192, false, {}, 96, 96},
        {"printer 600 x 600", 96, true, {96, 96, 600, 600}, 300, 300},
        // The square stays square on paper: twice as many device pixels wide as high.
        {"printer 600 x 300", 96, true, {96, 96, 600, 300}, 300, 150},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSquareCase S(C.Ppi);
        auto B = C.Printer ? S.Print(C.Sad, 400, 400) : S.Paint(200, 200);
        TInk Red = InkOf(*B, clRed);
        // The renderer's box is one pixel short on the right and at the bottom.
        EXPECT_EQ(Red.Box, TRect(10, 10, 10 + C.W - 1, 10 + C.H - 1));
        EXPECT_EQ(Red.Count, (C.W - 1) * (C.H - 1));
    }
}

TEST(ShapeItemPaint, EqualSidesCentresTheShapeWhileTheBackgroundCoversTheBox) {
    TSquareCase S;
    S.Item->Width = 100;
    S.Item->Height = 50;
    S.Item->BackgroundColor = clYellow;
    S.Item->ShapeProperties().SetShape(klrshCircle);
    auto B = S.Paint(140, 90);
    EXPECT_EQ(InkOf(*B, clYellow, 0).Box, TRect(10, 10, 110, 60));
    TInk Red = InkOf(*B, clRed, 40);
    EXPECT_GE(Red.Box.Left, 10 + 25);
    EXPECT_LE(Red.Box.Right, 10 + 75);
    EXPECT_EQ(B->GetPixel(10 + 50, 10 + 25), clRed);
    // Without it the ellipse fills the box.
    S.Item->EqualSides = false;
    B = S.Paint(140, 90);
    EXPECT_EQ(B->GetPixel(10 + 10, 10 + 25), clRed);
    // A box that the spacing empties shows only the background.
    S.Item->Spacing = 15;
    B = std::make_unique<TBitmap>(40, 40);
    S.Item->PaintAt(B->Canvas(), TRect(0, 0, 30, 30), klcmColor, false, &S.Doc.Style, 96, nullptr, false);
    EXPECT_EQ(InkOf(*B, clRed, 40).Count, 0);
    EXPECT_EQ(InkOf(*B, clYellow, 0).Box, TRect(0, 0, 30, 30));
}

TEST(ShapeItemPaint, TheBackgroundIsPaintedOnceAtItsOpacityOrInTheSelectionColour) {
    TSquareCase S;
    S.Item->ShapeProperties().SetShape(klrshCircle);
    S.Item->BackgroundColor = clBlue;
    S.Item->BackgroundOpacity = 50000;
    auto B = S.Paint(80, 80);
    const TColor HalfBlue = KL_BlendColors(clBlue, clWhite, GetPhysicalOpacity(50000));
    EXPECT_TRUE(NearColor(B->GetPixel(11, 11), HalfBlue, 1)) << std::hex << B->GetPixel(11, 11);
    S.Item->BackgroundOpacity = 0;
    B = S.Paint(80, 80);
    EXPECT_EQ(B->GetPixel(11, 11), clWhite);
    // Selected: an opaque selection colour replaces the background; a translucent one does not.
    S.Doc.Style.SelColor = clLime;
    S.Doc.Style.SelOpacity = 100000;
    B = S.Paint(80, 80, 1u << kldsSelected);
    EXPECT_EQ(B->GetPixel(11, 11), clLime);
    S.Doc.Style.SelOpacity = 50000;
    B = S.Paint(80, 80, 1u << kldsSelected);
    EXPECT_EQ(B->GetPixel(11, 11), clWhite);
}

TEST(ShapeItemPaint, OutlineColourWidthAndAClearPenWithoutOutline) {
    const TColor Fill = 0x3060C0;
    struct TCase {
        const char* Name;
        bool UsesFill;
        TKLGradientType Gradient;
        TColor Line;
        int Width;
        TKLPenInfo Pen;  // the pen the shape is drawn with
    };
    const TCase Cases[] = {
        {"the line colour", false, klgtNone, clGreen, 2, {clGreen, 2, psSolid}},
        {"fill colour at half luminance",
         true,
         klgtNone,
         clGreen,
         1,
         {KL_ChangeColorLuminance(Fill, 0.5), 1, psSolid}},
        {"fill colour itself with a gradient", true, klgtVertical, clGreen, 1, {Fill, 1, psSolid}},
        {"no line colour", false, klgtNone, clNone, 1, {clNone, 1, psClear}},
        {"no line width", false, klgtNone, clGreen, 0, {clNone, 1, psClear}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TShapeDoc Doc;
        TKLShapeItemInfo* Item = AddShape(Doc.Data, [&](TKLShapeItemInfo& I) {
            I.Color = Fill;
            I.LineUsesFillColor = C.UsesFill;
            I.GradientType = C.Gradient;
            I.LineColor = C.Line;
            I.LineWidth = C.Width;
        });
        TKLGraphicRecorderScope Recorder;
        TBitmap B(80, 80);
        B.Canvas().Pen.Color = clBlack;  // whatever the canvas holds does not reach the shape
        Item->Paint(10, 10, B.Canvas(), 0, TKLDrawLineInfo(), &Doc.Data, false, false);
        auto Pens = Recorder.Log().CallsOf("SetPen");
        ASSERT_FALSE(Pens.empty());
        const auto& Last = Pens.back().Ints;  // context, colour, width, style
        EXPECT_EQ(TKLPenInfo(TColor(Last[Last.size() - 3]), int(Last[Last.size() - 2]),
                             TPenStyle(Last[Last.size() - 1])),
                  C.Pen);
        // On the pixels: the outline's colour on the circle's left edge, or none at all.
        const bool Outline = C.Pen.Style != psClear;
        EXPECT_EQ(InkOf(B, Outline ? C.Pen.Color : TColor(clGreen), 30).Count > 0, Outline);
        EXPECT_EQ(InkOf(B, clBlack, 60).Count, 0);
    }
}

TEST(ShapeItemPaint, AGradientRunsFromTheStartColourToTheFillInItsDirection) {
    for (TKLGradientType Type : {klgtHorizontal, klgtVertical}) {
        SCOPED_TRACE(Type);
        TSquareCase S;
        S.Item->GradientType = Type;
        S.Item->StartColor = clWhite;
        S.Item->Color = clBlue;
        S.Item->Width = S.Item->Height = 60;
        auto B = S.Paint(100, 100);
        auto At = [&](int i) {
            return Type == klgtHorizontal ? B->GetPixel(10 + i, 40) : B->GetPixel(40, 10 + i);
        };
        EXPECT_TRUE(NearColor(At(0), clWhite, 12)) << std::hex << At(0);
        EXPECT_TRUE(NearColor(At(58), clBlue, 12)) << std::hex << At(58);
        for (int i = 1; i < 59; ++i) EXPECT_LE(GetRValue(At(i)), GetRValue(At(i - 1)) + 1) << i;
        // Across the gradient the colour does not change.
        auto Across = [&](int i) {
            return Type == klgtHorizontal ? B->GetPixel(10 + 30, 10 + i) : B->GetPixel(10 + i, 10 + 30);
        };
        EXPECT_TRUE(NearColor(Across(2), Across(56), 2));
    }
}

TEST(ShapeItemPaint, AWideOutlineStaysInsideTheItemsBox) {
    for (int Width : {1, 6}) {
        SCOPED_TRACE(Width);
        TSquareCase S;
        S.Item->LineColor = clBlue;
        S.Item->LineWidth = Width;
        auto B = S.Paint(80, 80);
        // Inside the item's 48 x 48 box at (10, 10), and reaching its edges.
        const TRect Box = InkOf(*B, clBlue, 60).Box;
        EXPECT_GE(Box.Left, 10);
        EXPECT_GE(Box.Top, 10);
        EXPECT_LE(Box.Right, 58);
        EXPECT_LE(Box.Bottom, 58);
        EXPECT_LE(Box.Left, 11);
        EXPECT_GE(Box.Right, 56);
    }
}
