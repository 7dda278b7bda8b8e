// KLPrint.cpp — pages to PDF and PNG.
#include "KLPrint.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>

#include "KLData.h"
#include "graphics/KLBitmap.h"
#include "graphics/KLCanvas.h"
#include "KLItemPainter.h"
#include "rtl/KLExceptions.h"

namespace {
// Prints a document by laying it out in device pixels and painting its pages one at a time. The
// TKLPrintLayout constructor does the whole layout: it checks the page setup, converts it to
// pixels, formats the text to the width between the margins and cuts it to the height. PaintPage
// then draws one sheet with its header and footer. The PDF and PNG functions each build such a
// layout and paint its pages in order, onto one stream or into separate bitmaps.
int DocumentPpi(const TCustomKLData& Data) {
    return const_cast<TCustomKLData&>(Data).GetRootData()->GetRootProperties().DocumentPixelsPerInch;
}
}  // namespace

TKLPrintLayout::TKLPrintLayout(const TCustomKLData& Data, int Dpi) {
    // The setup, header and footer come from the root document, whichever data is laid out.
    FSetup = const_cast<TCustomKLData&>(Data).GetRootData()->GetRootProperties().PageSetup;
    if (std::string Fault = FSetup.Check(); !Fault.empty())
        throw EKalamosError(u"The page setup cannot be printed: " + UTF8ToUnicode(Fault));
    if (Dpi < 1 || Dpi > 4800) throw EKalamosError(u"Printing resolution out of range");
    const int Screen = DocumentPpi(Data) > 0 ? DocumentPpi(Data) : 96;
    FDevice = TKLScreenAndDevice{Screen, Screen, Dpi, Dpi};
    FLayoutDevice = std::make_unique<TKLLayoutDevice>(&FDevice, Screen);
    // A4 in portrait at 600 dpi gives 4961 x 7016 pixels.
    FPageWidth = KLPageLengthToPixels(FSetup.PageWidth(), Dpi);
    FPageHeight = KLPageLengthToPixels(FSetup.PageHeight(), Dpi);
    // Each margin is rounded by itself: 2500 at 600 dpi is 591 pixels, so the right edge of an A4
    // text area is at 4961 - 591 = 4370.
    FTextArea =
        TRect(KLPageLengthToPixels(FSetup.LeftMargin, Dpi), KLPageLengthToPixels(FSetup.TopMargin, Dpi),
              FPageWidth - KLPageLengthToPixels(FSetup.RightMargin, Dpi),
              FPageHeight - KLPageLengthToPixels(FSetup.BottomMargin, Dpi));
    FLayout = std::make_unique<TKLDocLayout>(Data, *FLayoutDevice);
    // Must come before the pagination, which cuts by the line and row heights that this width
    // produces.
    FLayout->Format(int(FTextArea.Width()));
    FPages = KLPaginate(*FLayout, int(FTextArea.Height()));
    const TCustomKLData& Root = *const_cast<TCustomKLData&>(Data).GetRootData();
    FHeader = Root.GetPageHeader();
    FFooter = Root.GetPageFooter();
}

TKLPrintLayout::~TKLPrintLayout() = default;

void TKLPrintLayout::PaintPage(int PageNo, TCanvas& Canvas) const {
    // A page number out of range paints nothing.
    if (PageNo < 1 || PageNo > PageCount()) return;
    TKLDocPainter Painter(Canvas, true, PageNo);
    for (const TKLPageFragment& F : FPages[PageNo - 1].Fragments)
        Painter.PaintFragment(*FLayout, F, FTextArea.Left, FTextArea.Top);
    // Headers and footers stand half-way into the margins, at most 12.5 mm from the edge.
    const int Top = KLPageLengthToPixels(std::min(1250, FSetup.TopMargin / 2), FDevice.ppiyDevice);
    // With a 2500 margin the distance is 1250, or 295 pixels at 600 dpi; with 1000 it is 500.
    const int Bottom = KLPageLengthToPixels(std::min(1250, FSetup.BottomMargin / 2), FDevice.ppiyDevice);
    if (FHeader && FHeader->ItemCount() > 0) PaintPagePart(*FHeader, PageNo, Top, false, Canvas);
    if (FFooter && FFooter->ItemCount() > 0)
        PaintPagePart(*FFooter, PageNo, FPageHeight - Bottom, true, Canvas);
}

void TKLPrintLayout::PaintPagePart(const TCustomKLData& Part, int PageNo, int Y, bool AtBottom,
                                   TCanvas& Canvas) const {
    // A copy of the part for this page, its page-number items showing the page's number.
    TCustomKLData Page(Part.GetKLStyle());
    Page.SetParentControl(Part.GetParentControl());
    for (int i = 0; i < Part.ItemCount(); ++i) {
        // Every item is copied in order, so index i means the same item in Part and Page, which
        // SetItemTextW below relies on.
        TCustomKLItemInfo* Item = Page.InsertItemAt(Page.ItemCount(), Part.GetItem(i)->CreateCopy(&Page));
        if (Item->IsText() && Item->GetTag() == KLPageNumberTag)
            Page.SetItemTextW(i, UTF8ToUnicode(std::to_string(PageNo)));
    }
    // Laid out only after the numbers are set, as their width can change the line breaks.
    TKLDocLayout Layout(Page, *FLayoutDevice);
    Layout.Format(int(FTextArea.Width()));
    // Only the first piece is painted, so what exceeds a full sheet's height is not shown.
    std::vector<TKLPage> Pieces = KLPaginate(Layout, std::max(1, FPageHeight));
    const int Height = std::min(Layout.Height(), FPageHeight);
    TKLDocPainter Painter(Canvas, true, PageNo);
    // Y is the top edge of a header but the bottom edge of a footer, whose height is therefore
    // taken off.
    for (const TKLPageFragment& F : Pieces.front().Fragments)
        Painter.PaintFragment(Layout, F, FTextArea.Left, AtBottom ? Y - Height : Y);
}

namespace {
cairo_status_t AppendBytes(void* Closure, const unsigned char* Data, unsigned int Length) {
    // Cairo delivers the PDF in many chunks; Closure is the string they are joined in.
    static_cast<std::string*>(Closure)->append(reinterpret_cast<const char*>(Data), Length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::string KLPrintToPDF(const TCustomKLData& Data) {
    TKLPrintLayout Print(Data, KLPDFDevicePpi);
    std::string Out;
    // Cairo measures PDF surfaces in points, 72 to the inch, so a device pixel is 0.12 of a point
    // at 600 ppi.
    const double Scale = 72.0 / KLPDFDevicePpi;
    cairo_surface_t* Surface = cairo_pdf_surface_create_for_stream(
        AppendBytes, &Out, Print.PageWidth() * Scale, Print.PageHeight() * Scale);
    {
        TCanvas Canvas(Surface, KLPDFDevicePpi);
        for (int p = 1; p <= Print.PageCount(); ++p) {
            cairo_t* Cr = Canvas.Handle();
            // Without the save and restore the scale would multiply from page to page.
            cairo_save(Cr);
            cairo_scale(Cr, Scale, Scale);
            Print.PaintPage(p, Canvas);
            cairo_restore(Cr);
            cairo_show_page(Cr);
        }
    }
    // Finishing writes the rest of the PDF into Out, so it comes before the status is read and Out
    // is returned. The canvas has gone out of scope by then.
    cairo_surface_finish(Surface);
    cairo_status_t Status = cairo_surface_status(Surface);
    cairo_surface_destroy(Surface);
    if (Status != CAIRO_STATUS_SUCCESS)
        throw EKalamosError(u"The PDF could not be made: " + UTF8ToUnicode(cairo_status_to_string(Status)));
    return Out;
}

std::vector<std::string> KLPrintToPNG(const TCustomKLData& Data, int Dpi) {
    TKLPrintLayout Print(Data, Dpi);
    // All pages have one size, so a single test before any bitmap is made is enough; the product
    // is taken in 64 bits.
    if (Print.PageWidth() > TBitmap::MaxSide || Print.PageHeight() > TBitmap::MaxSide ||
        int64_t(Print.PageWidth()) * Print.PageHeight() > TBitmap::MaxPixels)
        throw EKalamosError(u"The pages are too large for pictures at this resolution");
    std::vector<std::string> Pages;
    for (int p = 1; p <= Print.PageCount(); ++p) {
        TBitmap Bitmap(Print.PageWidth(), Print.PageHeight());
        Bitmap.SetPixelsPerInch(Dpi);
        Print.PaintPage(p, Bitmap.Canvas());
        std::vector<uint8_t> Png = Bitmap.SaveToPNG();
        Pages.emplace_back(Png.begin(), Png.end());
    }
    return Pages;
}
