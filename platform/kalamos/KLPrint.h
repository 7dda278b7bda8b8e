// KLPrint.h — printing a document on pages: laid out for its page setup at a device's resolution,
// cut into pages, each page painted on a canvas, and written as a PDF (fonts embedded) or as one PNG
// picture per page.
//
//   TKLPrintLayout Print(Data, 600);          // the document for a 600-dpi device
//   for (int p = 1; p <= Print.PageCount(); ++p) Print.PaintPage(p, Canvas);
//   std::string Pdf = KLPrintToPDF(Data);     // or all of it at once
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "KLDocLayout.h"
#include "KLPages.h"
#include "KLPageSetup.h"

class TCanvas;
class TCustomKLData;

// The resolution PDF pages are laid out at.
constexpr int KL_PDF_DEVICE_PPI = 600;

class TKLPrintLayout {
public:
    // Lays out Data (which must outlive this and not change meanwhile) for its page setup on a device
    // of Dpi pixels per inch. Raises EKalamosError when the page setup cannot be printed.
    TKLPrintLayout(const TCustomKLData& Data, int Dpi);
    ~TKLPrintLayout();

    int PageCount() const { return int(FPages.size()); }
    const std::vector<TKLPage>& Pages() const { return FPages; }
    const TKLDocLayout& Layout() const { return *FLayout; }
    const TKLPageSetup& PageSetup() const { return FSetup; }
    // The sheet and its text area in device pixels.
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    TRect TextArea() const { return FTextArea; }
    // Paints page PageNo (from 1) on Canvas, whose top-left is the sheet's.
    void PaintPage(int PageNo, TCanvas& Canvas) const;

private:
    TKLPageSetup FSetup;
    TKLScreenAndDevice FDevice;
    std::unique_ptr<TKLLayoutDevice> FLayoutDevice;
    std::unique_ptr<TKLDocLayout> FLayout;
    std::vector<TKLPage> FPages;
    int FPageWidth = 0, FPageHeight = 0;
    TRect FTextArea;
};

// The document as a PDF: every page, fonts embedded. Raises EKalamosError when it cannot be printed.
std::string KLPrintToPDF(const TCustomKLData& Data);
// Every page as a PNG picture at Dpi pixels per inch (white paper). Raises EKalamosError when it
// cannot be printed, or when a page would be larger than a picture may be.
std::vector<std::string> KLPrintToPNG(const TCustomKLData& Data, int Dpi = 96);
