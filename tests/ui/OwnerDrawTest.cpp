// Owner-drawn list and combo entries, painted through the canvas by the shape lists' painter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include "KLReportShapes.h"
#include "vcl/KLForms.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {
// Both controls share the one Draw handler and the States list it fills, so the checks at the end
// tell the list's calls from the combo's by the state flags alone.
TEST(OwnerDraw, ListAndComboEntriesArePaintedByTheirHandler) {
    std::unique_ptr<TForm> Form(CreateForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 380, 260);
    Form->Show();
    std::vector<TOwnerDrawState> States;
    TDrawItemEvent Draw = [&](TWinControl& Control, int Index, TCanvas& Canvas, const TRect& R,
                              TOwnerDrawState State) {
        States.push_back(State);
        // The text comes from the index, not from the item: 0 gives "Shape A" and 7 gives "Shape
        // H".
        DrawShapeItem(Canvas, static_cast<TKLReportShape>(Index), u"Shape " + UnicodeString(1, u'A' + Index),
                      R, 50, 5, 0, clBlack, clRed, (State & odSelected) != 0, Control.PixelsPerInch());
    };
    auto* List = new TListBox(Form.get());
    List->SetParent(Form.get());
    List->SetBounds(10, 10, 170, 240);
    List->SetOwnerDraw(28);
    List->OnDrawItem = Draw;
    auto* Combo = new TComboBox(Form.get());
    Combo->SetParent(Form.get());
    Combo->SetBounds(200, 10, 170, 34);
    Combo->SetStyle(csOwnerDrawFixed);
    Combo->SetItemHeight(28);
    Combo->OnDrawItem = Draw;
    for (int K = 0; K < 8; ++K) {
        // The items are empty strings because only their number matters here; the handler supplies
        // both icon and text.
        List->Items().Add(u"");
        Combo->Items().Add(u"");
    }
    List->SetItemIndex(2);
    Combo->SetItemIndex(5);
    QApplication::processEvents();

    // RGB32 makes every pixel opaque, so it can be compared directly with qRgb, which sets alpha
    // to 255.
    QImage Shot = KLGrab(*Form).convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QStringLiteral(KL_TEST_SHOTS));
    Shot.save(QStringLiteral(KL_TEST_SHOTS "/owner-drawn-shapes.png"));

    // The list's entries: rows of 28 pixels, each icon at the left filled red; the chosen row in the
    // highlight colour.
    TRect Row0 = List->ItemRect(0), Row2 = List->ItemRect(2);
    EXPECT_EQ(Row0.Height(), 28);
    // ItemRect is relative to the list, so the list's offset of 10 is added; 14 pixels down is the
    // middle of a 28 pixel row.
    QPoint Icon0 = QPoint(10 + Row0.Left + 2 + 12, 10 + Row0.Top + 14);
    EXPECT_EQ(Shot.pixel(Icon0), qRgb(255, 0, 0));
    TColor Highlight = ColorToRGB(clHighlight);
    // Four pixels from the right edge and three from the top lies clear of icon and text, so the
    // probe meets the row's background.
    QPoint Back2 = QPoint(10 + Row2.Right - 4, 10 + Row2.Top + 3);
    EXPECT_EQ(Shot.pixel(Back2), qRgb(GetRValue(Highlight), GetGValue(Highlight), GetBValue(Highlight)));
    EXPECT_TRUE(std::any_of(States.begin(), States.end(),
                            [](TOwnerDrawState S) { return (S & odSelected) && !(S & odComboBoxEdit); }));
    // The closed combo shows its chosen entry through the handler.
    EXPECT_TRUE(
        std::any_of(States.begin(), States.end(), [](TOwnerDrawState S) { return S & odComboBoxEdit; }));
}
}  // namespace
