// Further services of the dialogs: style templates of a style sheet, the line-width entries and their
// chooser, the item-properties dialog run, and splitters that resize on release.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <set>

#include "graphics/KLBitmap.h"
#include "kalamos/KLPrint.h"
#include "kalamos/KLTable.h"
#include "graphics/KLCanvas.h"
#include "kalamos/KLEdit.h"
#include "kalamos/KLItem.h"
#include "kalamosactions/KLAControlPanel.h"
#include "kalamosactions/ui/KLAItemProperties.h"
#include "kalamosactions/ui/KLAWidthCombo.h"
#include "vcl/KLExtCtrls.h"
#include "vcl/KLForms.h"
#include "vcl/nonvisual/KLDialogs.h"
#include "vcl/testing/KLDialogTesting.h"

namespace {

// The calls build on one another: the style indices expected here depend on which styles the
// earlier calls added to this sheet, so moving or inserting a call can change the numbers.
TEST(StyleTemplates, MakeStylesInNamedLooksAndReuseThem) {
    TKLStyle Style;
    // Set before any style is made, because the spacing checked below is counted in twips, 20 to a
    // point.
    Style.SetUnits(klstuTwips);
    TKLStyleTemplates Templates = Style.StyleTemplates();
    const int Normal = Templates.GetNormalStyleTemplateId();
    // Asking again must find the same template, not add a second base one.
    EXPECT_EQ(Templates.GetNormalStyleTemplateId(), Normal);
    EXPECT_EQ(Templates.MakeParaStyle(0, u"", Normal), 0);  // no template: the base look itself

    const int Heading = Templates.MakeParaStyle(0, u"heading 1", Normal);
    // Index 1 is the first place after the base style 0, so it also shows that the call with the
    // empty name added no style.
    EXPECT_EQ(Heading, 1);
    EXPECT_EQ(Templates.MakeParaStyle(0, u"heading 1", Normal), Heading);  // reused
    EXPECT_EQ(Style.ParaStyles[Heading].SpaceBefore, 240);                 // 12 pt in twips
    // An assertion and not an expectation, since the next lines dereference the result.
    ASSERT_NE(Templates.FindByName(u"heading 1"), nullptr);
    EXPECT_EQ(Templates.FindByName(u"heading 1")->ParentId, Normal);
    EXPECT_EQ(Templates.GetParaStyleTemplateId(Heading), Templates.FindByName(u"heading 1")->Id);
    // Style 0 has no template although it serves as the base look; it gets the same -1 as the
    // index 99, which is outside the list.
    EXPECT_EQ(Templates.GetParaStyleTemplateId(0), -1);
    EXPECT_EQ(Templates.GetParaStyleTemplateId(99), -1);

    // A text style without a template of its own takes its paragraph's look; "Strong" is bold.
    const int HeadingText = Templates.MakeTextStyle(0, Heading, u"");
    EXPECT_EQ(Style.TextStyles[HeadingText].Size, 16);
    EXPECT_TRUE(Style.TextStyles[HeadingText].Style & fsBold);
    const int Strong = Templates.MakeTextStyle(0, 0, u"Strong");
    EXPECT_NE(Strong, HeadingText);
    EXPECT_EQ(Style.TextStyles[Strong].Size, Style.TextStyles[0].Size);
    EXPECT_EQ(Templates.MakeTextStyle(0, 0, u"Strong"), Strong);
    // The same empty name gave a new style for the heading paragraph above; here paragraph 0 has
    // no template to take a look from, so the base text style is enough.
    EXPECT_EQ(Templates.MakeTextStyle(0, 0, u""), 0);
}

TEST(LineWidths, EntriesMapToStyleLengthsAndBack) {
    TKLStyle Twips;
    Twips.SetUnits(klstuTwips);
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, so 2 pixels become 30.
    EXPECT_EQ(KLA_GetComboBorderWidth2(2, false, Twips, nullptr), 30);  // 2 pixels
    EXPECT_EQ(KLA_GetComboBorderWidth2(0, false, Twips, nullptr), 0);   // no line
    // An index outside the list counts as no line and gives 0.
    EXPECT_EQ(KLA_GetComboBorderWidth2(42, false, Twips, nullptr), 0);
    // A length need not match an entry: 20 twips are 1 1/3 pixels, short of the 30 twips of entry
    // 2, and give entry 1.
    EXPECT_EQ(KLA_GetComboBorderItemIndex(20, false, Twips, KLAWidthComboCount, nullptr), 1);
    EXPECT_EQ(KLA_GetComboBorderItemIndex(500, false, Twips, KLAWidthComboCount, nullptr), 8);  // the widest
    // The count limits the search for choosers that offer fewer entries: 500 twips, over 33
    // pixels, then stop at the last index allowed, 4 - 1 = 3.
    EXPECT_EQ(KLA_GetComboBorderItemIndex(500, false, Twips, 4, nullptr), 3);  // among the first four
    EXPECT_EQ(KLA_GetComboBorderItemIndex(0, false, Twips, KLAWidthComboCount, nullptr), 0);
}

TEST(LineWidths, TheChooserDrawsEachWidthAsABar) {
    std::unique_ptr<TForm> Form(CreateForm<TForm>(nullptr));
    auto* Combo = new TComboBox(Form.get());
    Combo->SetParent(Form.get());
    KLA_FillWidthComboBox(Combo, nullptr, false, nullptr);
    EXPECT_EQ(Combo->Items().Count(), KLAWidthComboCount);

    TBitmap Bitmap(160, 20);
    const TRect R(0, 0, 160, 20);
    KLA_DrawCmbWidthItem(Bitmap.Canvas(), R, 8, false, clRed, 0, nullptr, Combo);  // 10 pixels
    // Both samples lie in one column and so measure the bar's height: the middle row is red, while
    // row 2 still shows the background, as a 10-pixel bar does not fill a row 20 pixels high.
    EXPECT_EQ(Bitmap.GetPixel(120, 10), clRed);
    // System colours such as clWindow are resolved to real ones before they can be compared with a
    // pixel.
    EXPECT_EQ(Bitmap.GetPixel(120, 2), ColorToRGB(clWindow));
    // Drawn over the red bar on the same bitmap, so the highlight found at the bar's place also
    // shows that an item repaints its whole background there.
    KLA_DrawCmbWidthItem(Bitmap.Canvas(), R, 0, false, clRed, odSelected, nullptr, Combo);  // no line
    EXPECT_EQ(Bitmap.GetPixel(120, 10), ColorToRGB(clHighlight));
}

// A properties dialog for text items that records the calls the run makes.
class TfrmTextProps : public TfrmKLCustomItemProperties {
    KL_DECLARE_CLASS(TfrmTextProps, TfrmKLCustomItemProperties)
public:
    using TfrmKLCustomItemProperties::TfrmKLCustomItemProperties;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    // Static because the run creates the form itself and the test holds no instance to ask; it
    // therefore keeps its entries between runs until it is cleared.
    static inline std::vector<std::string> Calls;
    void CreateControls() override {
        SetBounds(0, 0, 200, 80);
        MakeOkCancelButtons(btnOk, btnCancel);
        SetOKCancelHelpButtonsPositions(40, 190, 5);
    }
    void SetColorDialog(TColorDialog* Dialog) override { Calls.push_back(Dialog ? "dialog" : "no dialog"); }
    // The call is recorded before the answer is worked out, so a refused item would leave its
    // trace too. Items with a style number of zero or more are accepted.
    bool SetItem(TCustomKalamosEdit& Editor) override {
        Calls.push_back("set");
        return Editor.GetCurrentItem()->StyleNo >= 0;
    }
    void GetItem(TCustomKalamosEdit&) override { Calls.push_back("get"); }
    void ApplyDefaults(TComponent* Owner) override { Calls.push_back(Owner ? "defaults" : "no owner"); }
};
KL_IMPLEMENT_CLASS(TfrmTextProps, TfrmKLCustomItemProperties) {}

TEST(ItemProperties, TheRunLoadsShowsAndWritesBackOnlyOnOk) {
    // The registration is keyed by the item class and outlives this test's objects, hence the
    // matching removal at the end.
    RegisterItemPropertiesForm<TfrmTextProps>(TKLTextItemInfo::StaticClass());
    TComponent Owner(nullptr);
    auto* Editor = new TCustomKalamosEdit(&Owner);
    auto* Panel = new TKLAControlPanel(&Owner);
    Panel->SetColorDialog(new TColorDialog(&Owner));
    // Gives the editor a current item of the registered class; SetItem reads that item.
    Editor->InsertTextW(u"text");
    struct TCase {
        bool Ok;
        bool Result;
        std::vector<std::string> Calls;
    };
    // Both runs hand over the colour dialog and load the item; only OK goes on to write back and
    // to apply the defaults.
    for (const TCase& C :
         {TCase{true, true, {"dialog", "set", "get", "defaults"}}, TCase{false, false, {"dialog", "set"}}}) {
        TfrmTextProps::Calls.clear();
        // The script has to stand before the run starts, because the modal call returns only after
        // the dialog was answered.
        TKLModalScript Dialogs;
        Dialogs.Expect<TfrmTextProps>([&](TfrmTextProps& F) { C.Ok ? ClickOk(F) : ClickCancel(F); });
        EXPECT_EQ(KLAShowItemProperties(*Editor, &Owner, Panel, false, &Owner), C.Result);
        EXPECT_EQ(TfrmTextProps::Calls, C.Calls);
    }
    UnRegisterItemPropertiesForm(TKLTextItemInfo::StaticClass());
    EXPECT_FALSE(KLAShowItemProperties(*Editor, &Owner, Panel, false, &Owner));  // no dialog registered
}

TEST(Splitter, PanesFollowOnReleaseWithThePatternStyle) {
    std::unique_ptr<TForm> Form(CreateForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 400, 200);
    auto* Pane = new TPanel(Form.get());
    Pane->SetParent(Form.get());
    Pane->SetWidth(150);
    Pane->SetAlign(alLeft);
    // Created after the pane and aligned to the same side, so that it lies at the pane's right
    // edge and resizes it.
    auto* Splitter = new TSplitter(Form.get());
    Splitter->SetParent(Form.get());
    Splitter->SetAlign(alLeft);
    Splitter->ResizeStyle = rsPattern;
    Form->Show();
    // The drag needs a window that is really on screen, with its controls laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()));
    int Moves = 0;
    Splitter->OnMoved = [&](TObject&) { ++Moves; };
    UserDrag(*Splitter, 40, 0);
    // The pane starts 150 wide and the drag goes 40 to the right: 150 + 40 = 190.
    EXPECT_EQ(Pane->Width(), 190);
    EXPECT_EQ(Moves, 1);  // once, at the release
}

// Heading rows take the heading colour where cells have none of their own; the override colour
// replaces the cells' own colours.
TEST(TablePaint, HeadingAndOverrideColours) {
    TCustomKalamos Doc(nullptr);
    auto Table = std::make_unique<TKLTableItemInfo>(2, 2, &Doc.GetKLData());
    // Row 0 becomes the heading; row 1, whose cells are changed below, stays an ordinary row.
    Table->SetIntegerProperty(kltipHeadingRowCount, 1);
    EXPECT_TRUE(Table->SetColorProperty(kltcpHeadingColor, 0x00FF00));
    Table->GetCells(1, 0)->Color = 0x0000FF;
    Table->GetCells(1, 1)->VisibleBorders = klcbTop;
    // The document takes over the table in the next line and leaves Table empty, so the pointer
    // for the later property calls is fetched first.
    TKLTableItemInfo* T = Table.get();
    Doc.AddItem(u"", std::move(Table));
    // Prints the document afresh on each call and gathers the colours of the first page. Every
    // second pixel in both directions is enough for cell backgrounds, though a line one pixel wide
    // may be missed. Masking off the alpha byte leaves plain RRGGBB values to look up.
    auto Colours = [&] {
        const std::string Png = KLPrintToPNG(Doc.GetKLData()).at(0);
        QImage Page = QImage::fromData(reinterpret_cast<const uchar*>(Png.data()), int(Png.size()), "PNG");
        std::set<QRgb> Seen;
        for (int y = 0; y < Page.height(); y += 2)
            for (int x = 0; x < Page.width(); x += 2) Seen.insert(Page.pixel(x, y) & 0xFFFFFF);
        return Seen;
    };
    std::set<QRgb> Seen = Colours();
    EXPECT_TRUE(Seen.count(0x00FF00));  // the heading row
    EXPECT_TRUE(Seen.count(0xFF0000));  // the cell's own red ($0000FF is red in TColor)
    // Grey has equal bytes, so unlike the red above it reads the same in TColor and in QRgb.
    EXPECT_TRUE(T->SetColorProperty(kltcpCellColorOverride, 0xEEEEEE));
    Seen = Colours();
    EXPECT_FALSE(Seen.count(0xFF0000));
    EXPECT_TRUE(Seen.count(0xEEEEEE));
    EXPECT_FALSE(T->SetColorProperty(4, clRed));  // not a colour property of tables
}

}  // namespace
