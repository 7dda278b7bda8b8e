// Painting on a screen with a device pixel ratio above 1: painters get 96 x the ratio pixels per inch
// and draw in device pixels, so the picture stays sharp. The test runs when the suite is started with
// QT_SCALE_FACTOR set (CTest's ui.HiDpi entry sets 2); otherwise it is skipped.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "KLReportShapeComponent.h"
#include "graphics/KLBitmap.h"
#include "vcl/KLForms.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
TEST(HiDpi, ControlsPaintInDevicePixels) {
    std::unique_ptr<TForm> Form(CreateForm<TForm>(nullptr));
    Form->Show();
    const double Ratio = Form->Widget()->devicePixelRatioF();
    if (Ratio <= 1.0) GTEST_SKIP() << "the screen has no scale factor";
    auto* Shape = new TKLShape(Form.get());
    Shape->SetParent(Form.get());
    EXPECT_EQ(Shape->PixelsPerInch(), static_cast<int>(96 * Ratio));
    auto Bitmap = Shape->PaintToBitmap();
    EXPECT_EQ(Bitmap->Width(), static_cast<int>(65 * Ratio));
    EXPECT_EQ(Bitmap->GetPixel(Bitmap->Width() / 2, Bitmap->Height() / 2), 0xC68E63);
    QImage Grab = KLGrab(*Shape);
    EXPECT_EQ(Grab.width(), static_cast<int>(65 * Ratio));
}
}  // namespace
