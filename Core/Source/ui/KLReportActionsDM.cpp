// KLReportActionsDM.cpp — the actions data module and its nine images.
#include "KLReportActionsDM.h"

#include <array>
#include <cmath>
#include <functional>

#include "KLReportActions.h"
#include "KLReportShapeAction.h"
#include "graphics/KLBitmap.h"

TdmReportActions* dmReportActions = nullptr;

KL_IMPLEMENT_CLASS(TdmReportActions, TDataModule) {}

namespace {
// One preset action: made with the module as owner, put in the list with its design-time texts.
template <class A>
A* AddAction(TdmReportActions& Module, const char16_t* Name, const char16_t* Category,
             const char16_t* Caption, int ImageIndex) {
    // The module becomes the action's owner and so frees it. Ownership also puts the action among
    // the module's Components, which is how the Loaded loop at the end of the constructor reaches
    // it.
    auto* Action = new A(&Module);
    Action->SetName(Name);
    Action->Category = Category;
    Action->SetCaption(Caption);
    // The index is a place in the image list, not the preset's own place in the action list:
    // Insert Shape is the sixth preset but shows image 7.
    Action->SetImageIndex(ImageIndex);
    Action->SetActionList(Module.ActionList1);
    return Action;
}
}  // namespace

TdmReportActions::TdmReportActions(TComponent* AOwner) : TDataModule(AOwner) {
    // The global is taken only while it is empty. A second module made while the first still lives
    // leaves it pointing at the first.
    if (!dmReportActions) dmReportActions = this;
    ActionList1 = new TActionList(this);
    ActionList1->SetName(u"ActionList1");
    ImageList1 = new TImageList(this);
    ImageList1->SetName(u"ImageList1");
    // The images are drawn by code rather than loaded from a resource, and the order in which they
    // are added gives the indexes used by the presets below.
    KLDrawReportActionImages(*ImageList1);
    ActionList1->SetImages(ImageList1);
    // The presets, in this order.
    klrActionCellProperties1 = AddAction<TklrActionCellProperties>(*this, u"klrActionCellProperties1",
                                                                   u"Quillon", u"Report Table Cell...", 0);
    klrActionConvertToReportTable1 = AddAction<TklrActionConvertToReportTable>(
        *this, u"klrActionConvertToReportTable1", u"Quillon", u"Convert to Report Table", 1);
    klrActionCrossTab1 =
        AddAction<TklrActionCrossTab>(*this, u"klrActionCrossTab1", u"Quillon", u"Cross Tabulation...", 2);
    klrActionDocProperties1 = AddAction<TklrActionDocProperties>(*this, u"klrActionDocProperties1",
                                                                 u"Quillon", u"Report Properties...", 3);
    klrActionHighlightRules1 = AddAction<TklrActionHighlightRules>(*this, u"klrActionHighlightRules1",
                                                                   u"Quillon", u"Highlight Data Queries", -1);
    klrActionInsertShape1 =
        AddAction<TklrActionInsertShape>(*this, u"klrActionInsertShape1", u"KLE Insert", u"Insert Shape", 7);
    klrActionInsertTable1 = AddAction<TklrActionInsertTable>(*this, u"klrActionInsertTable1", u"Quillon",
                                                             u"Insert Report Table...", 5);
    klrActionReportWizard1 =
        AddAction<TklrActionReportWizard>(*this, u"klrActionReportWizard1", u"Quillon", u"New Report...", 8);
    klrActionRowGenerationRules1 = AddAction<TklrActionRowGenerationRules>(
        *this, u"klrActionRowGenerationRules1", u"Quillon", u"Row Generation Rules...", 6);
    // As a module read from its resource: outside design time the actions take their texts in their
    // panel's language now.
    if (AOwner && AOwner->HasState(csDesigning)) SetDesigning(true);
    // The loop runs last, after the designing flag is settled and every preset has its name,
    // caption and list. It also reaches ActionList1 and ImageList1, which the module owns as well.
    for (int I = 0; I < ComponentCount(); ++I) Components(I)->Loaded();
}

TdmReportActions::~TdmReportActions() {
    // The comparison keeps a second module from clearing the global while the module it points at
    // is still alive.
    if (dmReportActions == this) dmReportActions = nullptr;
}

// ---- images ---------------------------------------------------------------------------------------

namespace {
constexpr TColor Frame = 0x505050, Header = 0xC08040, Paper = clWhite, Accent = 0x2090F0, Green = 0x30A030;

void Fill(TCanvas& C, TColor Color, const TRect& R) {
    C.Brush.Color = Color;
    C.Brush.Style = bsSolid;
    C.FillRect(R);
}

// A table of Cols x Rows cells in R with a dark frame; Paint colours single cells first.
void Table(TCanvas& C, const TRect& R, int Cols, int Rows,
           const std::function<TColor(int Col, int Row)>& Paint) {
    // One pixel is held back for the closing line, and the integer division may leave a strip
    // unused. Full is 16 x 14, so three columns are 15 / 3 = 5 wide and three rows 13 / 3 = 4
    // high, and the last horizontal line falls on y = 1 + 12 = 13.
    const int W = (R.Width() - 1) / Cols, H = (R.Height() - 1) / Rows;
    // The cells are filled before the lines are drawn, because each fill covers the pixels on
    // which its left and top lines will lie.
    for (int Row = 0; Row < Rows; ++Row)
        for (int Col = 0; Col < Cols; ++Col)
            Fill(C, Paint ? Paint(Col, Row) : Paper,
                 TRect(R.Left + Col * W, R.Top + Row * H, R.Left + (Col + 1) * W, R.Top + (Row + 1) * H));
    C.Pen.Color = Frame;
    C.Pen.Width = 1;
    C.Pen.Style = psSolid;
    for (int Col = 0; Col <= Cols; ++Col) {
        C.MoveTo(R.Left + Col * W, R.Top);
        // LineTo stops short of its end point, so the extra 1 is what closes the frame at the
        // bottom corners.
        C.LineTo(R.Left + Col * W, R.Top + Rows * H + 1);
    }
    for (int Row = 0; Row <= Rows; ++Row) {
        C.MoveTo(R.Left, R.Top + Row * H);
        C.LineTo(R.Left + Cols * W + 1, R.Top + Row * H);
    }
}

// A page with a folded corner and lines of text.
void Page(TCanvas& C, int Lines) {
    // Pen width and both styles are left as they are, so this relies on the defaults of a fresh
    // canvas. Both painters that use it call it first.
    C.Pen.Color = Frame;
    C.Brush.Color = Paper;
    const std::array<TPoint, 5> Outline{TPoint(2, 0), TPoint(10, 0), TPoint(14, 4), TPoint(14, 15),
                                        TPoint(2, 15)};
    C.Polygon(Outline);
    C.Pen.Color = 0xA0A0A0;
    // The text lines are two pixels apart from y = 6. Five of them end at y = 14, just above the
    // page's bottom edge at 15, so a sixth would fall below the page.
    for (int I = 0; I < Lines; ++I) {
        C.MoveTo(4, 6 + 2 * I);
        C.LineTo(12, 6 + 2 * I);
    }
}

void Plus(TCanvas& C, int X, int Y, TColor Color) {
    // The right and bottom edges of a rectangle are not filled, hence the uneven offsets: the bars
    // are 7 x 3 and 3 x 7 pixels, both centred on X, Y. Around 12, 12 the plus covers 9 to 15 and
    // just fits the image.
    Fill(C, Color, TRect(X - 3, Y - 1, X + 4, Y + 2));
    Fill(C, Color, TRect(X - 1, Y - 3, X + 2, Y + 4));
}

void Star(TCanvas& C, int X, int Y, int Outer, TColor Color) {
    std::array<TPoint, 10> P;
    // Ten corners lie 36 degrees apart, going clockwise from the top, the even ones at the full
    // radius and the odd ones at 0.45 of it. Y is subtracted because it grows downwards on a
    // canvas. With Outer = 5, corner 0 is (X, Y - 5) and corner 1, at radius 2.25, rounds to (X +
    // 1, Y - 2).
    for (int I = 0; I < 10; ++I) {
        const double A = I * 3.14159265358979 / 5, R = I % 2 ? Outer * 0.45 : Outer;
        P[I] = TPoint(X + static_cast<int>(std::lround(R * std::sin(A))),
                      Y - static_cast<int>(std::lround(R * std::cos(A))));
    }
    C.Pen.Color = Color;
    C.Brush.Color = Color;
    C.Polygon(P);
}

const TRect Full(0, 1, 16, 15);

void CellProperties(TCanvas& C) {
    Table(C, Full, 3, 3, [](int Col, int Row) { return Col == 1 && Row == 1 ? TColor(Accent) : Paper; });
}
void ConvertToReportTable(TCanvas& C) {
    Table(C, TRect(0, 0, 13, 13), 3, 3, nullptr);
    C.Pen.Color = Green;
    C.Brush.Color = Green;
    const std::array<TPoint, 7> Arrow{TPoint(6, 11),  TPoint(11, 11), TPoint(11, 8), TPoint(15, 12),
                                      TPoint(11, 16), TPoint(11, 13), TPoint(6, 13)};
    C.Polygon(Arrow);
}
void CrossTab(TCanvas& C) {
    Table(C, Full, 3, 3, [](int Col, int Row) { return Col == 0 || Row == 0 ? TColor(Header) : Paper; });
}
void DocProperties(TCanvas& C) {
    Page(C, 5);
    Fill(C, Header, TRect(4, 3, 10, 5));
}
void Highlighter(TCanvas& C) {
    C.Pen.Color = Frame;
    C.Brush.Color = 0x30E0F0;
    const std::array<TPoint, 4> Marker{TPoint(3, 12), TPoint(11, 2), TPoint(14, 5), TPoint(6, 15)};
    C.Polygon(Marker);
}
void InsertTable(TCanvas& C) {
    Table(C, TRect(0, 0, 13, 13), 3, 3, [](int, int Row) { return Row == 0 ? TColor(Header) : Paper; });
    Plus(C, 12, 12, Green);
}
void RowGenerationRules(TCanvas& C) {
    Table(C, Full, 2, 4, [](int, int Row) { return Row == 1 || Row == 2 ? TColor(0xB0E0FF) : Paper; });
    C.Pen.Color = Accent;
    C.Brush.Color = Accent;
    const std::array<TPoint, 3> Down{TPoint(11, 6), TPoint(15, 6), TPoint(13, 10)};
    C.Polygon(Down);
}
void InsertShape(TCanvas& C) {
    C.Pen.Color = Frame;
    C.Brush.Color = 0xC68E63;
    C.Ellipse(TRect(0, 0, 11, 11));
    Star(C, 11, 10, 5, Accent);
}
void NewReport(TCanvas& C) {
    Page(C, 4);
    Star(C, 11, 12, 4, Accent);
}
}  // namespace

void KLDrawReportActionImages(TImageList& List) {
    using TPainter = void (*)(TCanvas&);
    // A painter's position here is the image index that the presets pass to AddAction. Highlighter
    // stays at 4 although its preset asks for -1: taking it out would shift the four images after
    // it and give those presets the wrong pictures.
    constexpr std::array<TPainter, 9> Painters{CellProperties,     ConvertToReportTable, CrossTab,
                                               DocProperties,      Highlighter,          InsertTable,
                                               RowGenerationRules, InsertShape,          NewReport};
    List.SetSize(16, 16);
    for (TPainter Paint : Painters) {
        // Each painter gets a bitmap of its own, so no pen or brush setting carries over to the
        // next image. The painters never clear the background, so the bitmap is made transparent
        // before they draw.
        TBitmap Image(16, 16);
        Image.MakeTransparent();
        Paint(Image.Canvas());
        List.Add(Image);
    }
}
