// The shape control: its defaults, the box it draws into, the background, outline and gradient rules,
// every kind painted (pixel probes), repainting on changes, and its properties in component streams.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <set>

#include "KLReportShapeComponent.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLRecordingGraphicInterface.h"
#include "rtl/KLComponentStream.h"
#include "vcl/KLForms.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
// The control's picture, painted at its size (96 pixels per inch).
std::unique_ptr<TBitmap> Picture(TKLShape& Shape) {
    return Shape.PaintToBitmap();
}

// Compares channel by channel and ignores alpha. With the default tolerance 0x80 and 0x83 match in
// a channel, while 0x80 and 0x84 do not.
bool Near(TColor A, TColor B, int Tolerance = 3) {
    return std::abs(GetRValue(A) - GetRValue(B)) <= Tolerance &&
           std::abs(GetGValue(A) - GetGValue(B)) <= Tolerance &&
           std::abs(GetBValue(A) - GetBValue(B)) <= Tolerance;
}

// The calls a paint makes, recorded (nothing drawn).
std::vector<TKLGraphicCall> PaintCalls(TKLShape& Shape) {
    // The log is shared with the recording interface, so the calls can still be read here after
    // the paint has finished with that interface.
    auto Log = std::make_shared<TKLGraphicLog>();
    // Record is not used again by name, but it has to stay alive across the paint for the factory
    // to be in force.
    TKLGraphicInterfaceFactoryOverride Record(
        [Log] { return std::make_unique<TKLRecordingGraphicInterface>(Log, nullptr); });
    Shape.PaintToBitmap();
    return Log->Calls();
}

// Nth counts from 0 and drops only on calls whose Op matches, because the name is tested first.
// With Ellipse, Rectangle, Ellipse and Nth = 1 the second Ellipse is returned. An empty result
// means there was no such call, which several tests rely on.
std::vector<int64_t> ArgsOf(const std::vector<TKLGraphicCall>& Calls, const std::string& Op, int Nth = 0) {
    for (const auto& C : Calls)
        if (C.Op == Op && Nth-- == 0) return C.Ints;
    return {};
}

TEST(ShapeControl, ANewControlIsAFilledCircleWithABlackOutline) {
    TKLShape Shape(nullptr);
    EXPECT_EQ(Shape.Width(), 65);
    EXPECT_EQ(Shape.Height(), 65);
    EXPECT_EQ(Shape.ShapeProperties().Shape(), klrshCircle);
    auto P = Picture(Shape);
    // TColor keeps blue in the high byte, so this fill is red 0x63, green 0x8E, blue 0xC6. Pixel
    // 32 is the middle of 65.
    EXPECT_EQ(P->GetPixel(32, 32), 0xC68E63);
    EXPECT_EQ(P->GetPixelAlpha(32, 32), 255);
    EXPECT_TRUE(Near(P->GetPixel(32, 0), clBlack, 40));  // the outline at the top
    EXPECT_EQ(P->GetPixelAlpha(2, 2), 0);                // no background outside the circle
}

// With EqualSides the shape gets the largest centred square: Rnd(30.5) = 30 and Rnd(31.5) = 32.
TEST(ShapeControl, EqualSidesCentresASquare) {
    struct TCase {
        int Width;
        int Left;
    };
    // The square's side is the height, 40, so the left edge is (Width - 40) / 2 with halves
    // rounded to the even number. Rounding halves up would give 31 for width 101, and truncating
    // would give 31 for width 103.
    for (TCase C : {TCase{100, 30}, TCase{101, 30}, TCase{103, 32}}) {
        SCOPED_TRACE(C.Width);
        TKLShape Shape(nullptr);
        Shape.SetBounds(0, 0, C.Width, 40);
        // The renderer draws the circle into the box less its last row and column.
        EXPECT_EQ(ArgsOf(PaintCalls(Shape), "Ellipse"), (std::vector<int64_t>{C.Left, 0, C.Left + 39, 39}));
    }
    // Without EqualSides the ellipse takes the whole 100 x 40 box, again less the last row and
    // column.
    TKLShape Stretched(nullptr);
    Stretched.SetBounds(0, 0, 100, 40);
    Stretched.SetEqualSides(false);
    EXPECT_EQ(ArgsOf(PaintCalls(Stretched), "Ellipse"), (std::vector<int64_t>{0, 0, 99, 39}));
}

TEST(ShapeControl, MarginPaddingAndBackground) {
    TKLShape Small(nullptr);
    Small.SetBounds(0, 0, 15, 15);
    // A margin of 10 on both sides needs 20 of the 15 pixels, so no box is left and the paint
    // makes no calls at all.
    Small.SetMargin(10);
    EXPECT_TRUE(PaintCalls(Small).empty());

    TKLShape Framed(nullptr);
    Framed.SetBounds(0, 0, 30, 30);
    Framed.SetBackgroundColor(clYellow);
    // Padding of 15 on both sides uses up all 30 pixels, so the ellipse disappears, but the
    // background lies outside the padding and still covers the full control.
    Framed.SetPadding(15);
    auto Calls = PaintCalls(Framed);
    EXPECT_EQ(ArgsOf(Calls, "Rectangle"), (std::vector<int64_t>{0, 0, 30, 30}));
    EXPECT_TRUE(ArgsOf(Calls, "Ellipse").empty());
    auto P = Picture(Framed);
    EXPECT_EQ(P->GetPixel(15, 15), clYellow);

    // At zero opacity the background call is left out altogether, rather than made with a
    // transparent brush.
    Framed.SetBackgroundOpacity(0);
    EXPECT_TRUE(ArgsOf(PaintCalls(Framed), "Rectangle").empty());
}

// The outline colour: LineColor; derived from Color with LineUsesFillColor (half luminance without a
// gradient); none at all when LineColor is clNone or LineWidth is 0.
TEST(ShapeControl, OutlineRules) {
    struct TCase {
        const char* Name;
        bool UsesFill;
        TKLGradientType Gradient;
        TColor LineColor;
        int Width;
        TColor Pen;
        int Style;
    };
    // The fill is pure red while most cases set a green LineColor, so the recorded pen colour
    // shows which of the two it was taken from.
    const TColor Fill = 0x0000FF;
    const TCase Cases[] = {
        {"plain", false, klgtNone, clGreen, 2, clGreen, psSolid},
        {"from the fill", true, klgtNone, clGreen, 1, KL_ChangeColorLuminance(Fill, 0.5), psSolid},
        {"from the fill, gradient", true, klgtHorizontal, clGreen, 1, Fill, psSolid},
        {"no line colour", true, klgtNone, clNone, 1, KL_ChangeColorLuminance(Fill, 0.5), psClear},
        {"no width", false, klgtNone, clBlack, 0, clBlack, psClear},
    };
    // The last two cases check the clear pen: clNone turns the outline off even though a colour is
    // still derived from the fill, and width 0 turns it off while LineColor is still passed on.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKLShape Shape(nullptr);
        Shape.SetShapeColor(Fill);
        Shape.SetLineUsesFillColor(C.UsesFill);
        Shape.SetGradientType(C.Gradient);
        Shape.SetLineColor(C.LineColor);
        Shape.SetLineWidth(C.Width);
        auto Pen = ArgsOf(PaintCalls(Shape), "SetPen");
        // This must be an ASSERT: without a SetPen call the vector is empty and the indexing below
        // would read past its end. The middle value, Pen[1], is not compared.
        ASSERT_EQ(Pen.size(), 3u);
        EXPECT_EQ(Pen[0], C.Pen);
        EXPECT_EQ(Pen[2], C.Style);
    }
}

TEST(ShapeControl, GradientsRunFromStartColorToColor) {
    for (TKLGradientType G : {klgtHorizontal, klgtVertical}) {
        TKLShape Shape(nullptr);
        Shape.SetBounds(0, 0, 100, 100);
        Shape.ShapeProperties().SetShape(klrshSquare);
        // Without an outline the probes one pixel from the edge meet the gradient itself.
        Shape.SetLineWidth(0);
        Shape.SetStartColor(clRed);
        Shape.SetShapeColor(clBlue);
        Shape.SetGradientType(G);
        auto P = Picture(Shape);
        bool H = G == klgtHorizontal;
        // The probe moves along the gradient's axis and stays at 50 on the other: (1, 50) for
        // horizontal, (50, 1) for vertical.
        EXPECT_TRUE(Near(P->GetPixel(H ? 1 : 50, H ? 50 : 1), clRed, 8));
        // At 97 of 100 pixels some 2 to 3 percent of the start colour remains, about 6 of 255,
        // which the tolerance of 8 admits.
        EXPECT_TRUE(Near(P->GetPixel(H ? 97 : 50, H ? 50 : 97), clBlue, 8));
        // Halfway along, the two colours mix about equally. The other coordinate is 10 instead of
        // 50, so this also shows that the colour does not vary across the gradient.
        EXPECT_TRUE(Near(P->GetPixel(H ? 50 : 10, H ? 10 : 50), KL_BlendColors(clBlue, clRed, 128), 12));
    }
}

// Every kind paints through the control: some of its fill, in a picture of its own; probes at known
// spots of a few kinds.
TEST(ShapeControl, PaintsEveryKind) {
    auto Form = std::unique_ptr<TForm>(CreateForm<TForm>(nullptr));
    // The form holds a grid of 13 columns and 2 rows in steps of 70 pixels, room for 26 kinds;
    // further kinds would need a taller form.
    Form->SetBounds(0, 0, 13 * 70 + 10, 2 * 70 + 10);
    Form->Show();
    // Holds the PNG bytes of the kinds painted so far; a failed insert means two kinds look
    // exactly alike.
    std::set<std::vector<uint8_t>> Seen;
    for (int K = 0; K < KLRShapeCount; ++K) {
        SCOPED_TRACE(K);
        auto* Shape = new TKLShape(Form.get());
        Shape->SetParent(Form.get());
        // Kind 14, for example, goes to column 1 of row 1, at (80, 80).
        Shape->SetBounds(10 + (K % 13) * 70, 10 + (K / 13) * 70, 60, 60);
        Shape->ShapeProperties().SetShape(static_cast<TKLReportShape>(K));
        Shape->SetShapeColor(clRed);  // outlined in black: the faces' mouths are drawn with the pen
        QImage Grab = KLGrab(*Shape).convertToFormat(QImage::Format_ARGB32);
        int Filled = 0;
        // Counts exact opaque red, so pixels blended at the edges are left out.
        for (int Y = 0; Y < Grab.height(); ++Y)
            for (int X = 0; X < Grab.width(); ++X) Filled += Grab.pixel(X, Y) == qRgb(255, 0, 0);
        // The bounds are loose on purpose of covering all kinds: some fill must show, but it may
        // not cover the whole 60 x 60 box.
        EXPECT_GT(Filled, 50);
        EXPECT_LT(Filled, 60 * 60);
        auto Bytes = Picture(*Shape)->SaveToPNG();
        EXPECT_TRUE(Seen.insert(Bytes).second) << "the same picture as another kind";
    }
    struct TProbe {
        TKLReportShape Kind;
        int X, Y;
        bool Filled;
    };
    // Circle: the middle filled, a corner not; ring and the discs with holes: the middle is a hole;
    // square: a corner filled; no-entry sign: the bar is cut out of the disc's middle.
    const TProbe Probes[] = {{klrshCircle, 30, 30, true},
                             {klrshCircle, 3, 3, false},
                             {klrshRing, 30, 30, false},
                             {klrshRing, 30, 5, true},
                             {klrshPolygonInCircle, 30, 30, false},
                             {klrshSquare, 2, 2, true},
                             {klrshStopRect, 30, 30, false},
                             {klrshStopRect, 30, 8, true}};
    // These shapes have no outline, so black pen pixels cannot disturb a probe near an edge.
    for (const TProbe& P : Probes) {
        TKLShape Shape(nullptr);
        Shape.SetBounds(0, 0, 60, 60);
        Shape.ShapeProperties().SetShape(P.Kind);
        Shape.SetShapeColor(clRed);
        Shape.SetLineWidth(0);
        auto Bitmap = Picture(Shape);
        // A pixel counts as filled when it is both red and opaque; an expected hole passes if
        // either condition fails.
        EXPECT_EQ(Bitmap->GetPixel(P.X, P.Y) == clRed && Bitmap->GetPixelAlpha(P.X, P.Y) == 255, P.Filled)
            << "kind " << P.Kind << " at " << P.X << "," << P.Y;
    }
    // QImage's save does not create folders, so the path is made first.
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    KLGrab(*Form).save(QStringLiteral(KL_TEST_SHOTS "/shape-kinds.png"));
}

// For review: the control's looks side by side (defaults, gradients, background and padding, opacity,
// the outline from the fill, stretched sides).
TEST(ShapeControl, ScreenshotOfItsLooks) {
    auto Form = std::unique_ptr<TForm>(CreateForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 6 * 110 + 10, 120);
    Form->Show();
    // The form owns the shapes; these pointers are just for reaching them by index. Shape 0 keeps
    // its defaults.
    std::vector<TKLShape*> Shapes;
    for (int I = 0; I < 6; ++I) {
        auto* S = new TKLShape(Form.get());
        S->SetParent(Form.get());
        S->SetBounds(10 + I * 110, 10, 100, 100);
        Shapes.push_back(S);
    }
    Shapes[1]->ShapeProperties().SetShape(klrshStar);
    Shapes[1]->SetGradientType(klgtHorizontal);
    Shapes[1]->SetStartColor(clYellow);
    Shapes[1]->SetShapeColor(clRed);
    Shapes[2]->ShapeProperties().SetShape(klrshRing);
    Shapes[2]->SetBackgroundColor(clSkyBlue);
    Shapes[2]->SetPadding(10);
    Shapes[2]->SetGradientType(klgtVertical);
    Shapes[3]->ShapeProperties().SetShape(klrshSquare);
    Shapes[3]->SetBackgroundColor(clNavy);
    // Margin and padding together take 20 pixels on each side, leaving the square the middle 60 of
    // the 100.
    Shapes[3]->SetMargin(5);
    Shapes[3]->SetPadding(15);
    Shapes[3]->SetOpacity(50000);
    Shapes[3]->SetShapeColor(clWhite);
    Shapes[4]->ShapeProperties().SetShape(klrshEmoticonSmile);
    Shapes[4]->SetShapeColor(clYellow);
    Shapes[4]->SetLineUsesFillColor(true);
    Shapes[4]->SetLineWidth(3);
    Shapes[5]->ShapeProperties().SetShape(klrshArrow1);
    Shapes[5]->ShapeProperties().SetStartAngle(90);
    Shapes[5]->SetEqualSides(false);
    // Replaces the loop's bounds: the left edge stays at 10 + 5 * 110 = 560, but the box is now
    // wider than high, so the stretching shows.
    Shapes[5]->SetBounds(560, 30, 100, 60);
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    QImage Shot = KLGrab(*Form);
    EXPECT_TRUE(Shot.save(QStringLiteral(KL_TEST_SHOTS "/shape-control.png")));
    // The half-opaque white square over navy shows as their blend.
    QRgb Mid = Shot.pixel(10 + 3 * 110 + 50, 60);
    // Navy is (0, 0, 128), so half white over it gives red 255 / 2, about 128, and blue (128 +
    // 255) / 2, about 192.
    EXPECT_NEAR(qRed(Mid), 128, 4);
    EXPECT_NEAR(qBlue(Mid), 192, 4);
}

TEST(ShapeControl, ChangesRepaintAndEqualValuesDoNot) {
    auto Form = std::unique_ptr<TForm>(CreateForm<TForm>(nullptr));
    auto* Shape = new TKLShape(Form.get());
    Shape->SetParent(Form.get());
    Form->Show();
    // Lets the first paint happen before the count is taken, or it would be mistaken for a
    // repaint.
    QApplication::processEvents();
    int Before = Shape->PaintCount();
    // Both values equal what a new control already has, so the setters must not ask for a repaint.
    Shape->ShapeProperties().SetStartAngle(0);
    Shape->SetShapeColor(0xC68E63);
    QApplication::processEvents();
    EXPECT_EQ(Shape->PaintCount(), Before);
    Shape->ShapeProperties().SetStartAngle(30);
    QApplication::processEvents();
    EXPECT_GT(Shape->PaintCount(), Before);
    // The count is taken anew; otherwise the repaint for the angle would satisfy the check for the
    // padding.
    Before = Shape->PaintCount();
    Shape->SetPadding(4);
    QApplication::processEvents();
    EXPECT_GT(Shape->PaintCount(), Before);
}

TEST(ShapeControl, PropertiesRoundTripThroughComponentStreams) {
    TKLShape Shape(nullptr);
    TKLMemoryStream Defaults;
    TWriter(Defaults).WriteObject(Shape);
    UnicodeString Dump = DumpComponentStream(Defaults.Bytes());
    // The search is for substrings, so "Color" also rules out names such as StartColor, and
    // "ShapeProperties." rules out every nested property.
    for (const char16_t* Unwritten : {u"Color", u"LineWidth", u"EqualSides", u"ShapeProperties.", u"Opacity"})
        EXPECT_EQ(Dump.find(Unwritten), UnicodeString::npos) << UnicodeToUTF8(Unwritten);

    // The values from here on differ from the defaults, so a property lost in the stream would
    // show up in Copy as its default.
    Shape.SetBounds(5, 6, 120, 80);
    Shape.ShapeProperties().SetShape(klrshStar);
    Shape.ShapeProperties().SetPointCount(7);
    Shape.ShapeProperties().SetMiddlePercent(30);
    Shape.ShapeProperties().SetStartAngle(12.5);
    Shape.SetShapeColor(clRed);
    Shape.SetStartColor(clYellow);
    Shape.SetLineColor(clNone);
    Shape.SetLineWidth(3);
    Shape.SetLineUsesFillColor(true);
    Shape.SetGradientType(klgtVertical);
    Shape.SetEqualSides(false);
    Shape.SetBackgroundColor(clSilver);
    Shape.SetBackgroundOpacity(40000);
    // The negative opacity and margin must come back as they are, so neither setter nor reader may
    // clamp them.
    Shape.SetOpacity(-5);
    Shape.SetMargin(-2);
    Shape.SetPadding(7);
    TKLMemoryStream Stream;
    TWriter(Stream).WriteObject(Shape);
    // Writing leaves the position at the end, so the stream has to be rewound before reading.
    Stream.SetPosition(0);
    TKLShape Copy(nullptr);
    TReader Reader(Stream);
    Reader.ReadComponent(Copy);
    EXPECT_EQ(Copy.BoundsRect(), Bounds(5, 6, 120, 80));
    EXPECT_EQ(Copy.ShapeProperties().Shape(), klrshStar);
    EXPECT_EQ(Copy.ShapeProperties().PointCount(), 7);
    EXPECT_EQ(Copy.ShapeProperties().MiddlePercent(), 30);
    // 12.5 is exact in binary floating point, so plain equality is enough.
    EXPECT_EQ(Copy.ShapeProperties().StartAngle(), 12.5);
    EXPECT_EQ(Copy.Color(), clRed);
    EXPECT_EQ(Copy.StartColor(), clYellow);
    EXPECT_EQ(Copy.LineColor(), clNone);
    EXPECT_EQ(Copy.LineWidth(), 3);
    EXPECT_TRUE(Copy.LineUsesFillColor());
    EXPECT_EQ(Copy.GradientType(), klgtVertical);
    EXPECT_FALSE(Copy.EqualSides());
    EXPECT_EQ(Copy.BackgroundColor(), clSilver);
    EXPECT_EQ(Copy.BackgroundOpacity(), 40000);
    EXPECT_EQ(Copy.Opacity(), -5);
    EXPECT_EQ(Copy.Margin(), -2);
    EXPECT_EQ(Copy.Padding(), 7);

    // Other sets just the kind and keeps its default of 5 points. Copy had 7, so getting 5 shows
    // that the assignment replaces the whole set of properties, not the kind alone.
    TKLReportShapeProperties Other;
    Other.SetShape(klrshFlag);
    Copy.SetShapeProperties(Other);
    EXPECT_EQ(Copy.ShapeProperties().Shape(), klrshFlag);
    EXPECT_EQ(Copy.ShapeProperties().PointCount(), 5);
}
}  // namespace
