// KLLayoutBoxes.h — what a layout is made of: the device it measures for, and the boxes of lines,
// inline items, paragraphs and blocks, all in device pixels.
//
// A layout is made for one device: the screen (no TKLScreenAndDevice; lengths by the screen rule at
// the document's pixels per inch) or a printer or page image (lengths by the device rule at the
// device's resolution). Text is measured by Pango at the device's vertical resolution, without
// hinting, so that the same document breaks its lines alike on every device.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "KLStyle.h"
#include "graphics/KLGraphics.h"

typedef struct _PangoContext PangoContext;
class TKLTableLayout;
class TCustomKLItemInfo;

// Lengths a layout takes from a document (indents, spacing, item and row sizes) are clamped to this
// many device pixels, far beyond any page; positions added up saturate at KLMaxLayoutPosition. So a
// damaged document lays out, and nothing overflows.
constexpr int KLMaxLayoutLength = 1 << 16;
constexpr int KLMaxLayoutPosition = 1 << 30;
inline int KLLayoutLength(int64_t Value) {
    return int(std::clamp<int64_t>(Value, -KLMaxLayoutLength, KLMaxLayoutLength));
}
inline int KLLayoutAdd(int64_t Position, int64_t Length) {
    return int(std::clamp<int64_t>(Position + Length, -KLMaxLayoutPosition, KLMaxLayoutPosition));
}

class TKLLayoutDevice {
public:
    // For the screen when PSaD is null, else for the device it describes. DocumentPixelsPerInch is
    // the screen rule's resolution (the document's).
    TKLLayoutDevice(const TKLScreenAndDevice* PSaD, int DocumentPixelsPerInch);
    ~TKLLayoutDevice();
    TKLLayoutDevice(const TKLLayoutDevice&) = delete;
    TKLLayoutDevice& operator=(const TKLLayoutDevice&) = delete;

    const TKLScreenAndDevice* ScreenAndDevice() const { return FHasDevice ? &FScreenAndDevice : nullptr; }
    int DocumentPixelsPerInch() const { return FDocumentPpi; }
    // The resolutions lengths are converted at.
    int DpiX() const { return FHasDevice ? FScreenAndDevice.ppixDevice : FDocumentPpi; }
    int DpiY() const { return FHasDevice ? FScreenAndDevice.ppiyDevice : FDocumentPpi; }
    bool IsPrinter() const { return FHasDevice; }
    // Lengths in Style's units as device pixels.
    int X(const TKLStyle& Style, TKLStyleLength Value) const {
        return KLLayoutLength(Style.GetAsDevicePixelsX(Value, ScreenAndDevice(), FDocumentPpi));
    }
    int Y(const TKLStyle& Style, TKLStyleLength Value) const {
        return KLLayoutLength(Style.GetAsDevicePixelsY(Value, ScreenAndDevice(), FDocumentPpi));
    }
    // The room of a non-text item in a line (its GetWidthEx and GetHeightEx), clamped.
    int ItemWidth(const TKLStyle& Style, const TCustomKLItemInfo& Item) const;
    int ItemHeight(const TKLStyle& Style, const TCustomKLItemInfo& Item) const;
    PangoContext* Pango() const { return FPango; }

private:
    TKLScreenAndDevice FScreenAndDevice;
    bool FHasDevice;
    int FDocumentPpi;
    PangoContext* FPango;
};

// One line of a paragraph, from the top of the paragraph's text (below its space before).
struct TKLLineBox {
    int Top = 0, Height = 0;
    int Baseline = 0;  // from Top
};

// An item that is not text, placed in a line: its box from the paragraph's text top-left.
struct TKLInlineBox {
    int ItemNo = 0;
    int Line = 0;
    TRect Rect;
};

// A paragraph measured for a width: its lines and inline items. The text itself is shaped again
// when it is painted (KLMakeParagraphPango), so a laid-out document holds no shaped text.
struct TKLParaLayout {
    int FirstItem = 0, LastItem = 0;  // the paragraph's items in its document data
    int Left = 0, Width = 0;          // the text's column: left indent and the width lines wrap at
    int SpaceBefore = 0, SpaceAfter = 0;
    std::vector<TKLLineBox> Lines;
    std::vector<TKLInlineBox> Inlines;
    int MarkerItem = -1;  // the list marker's item, drawn left of the first line
    int MarkerLeft = 0;
    int TextHeight() const { return Lines.empty() ? 0 : Lines.back().Top + Lines.back().Height; }
    int Height() const { return SpaceBefore + TextHeight() + SpaceAfter; }
};

// A block of a document: a paragraph, a table or another full-line item, stacked from the top.
struct TKLBlock {
    enum TKind { bkParagraph, bkTable, bkFullLine } Kind = bkParagraph;
    int FirstItem = 0, LastItem = 0;
    bool PageBreakBefore = false;
    int Top = 0, Height = 0;
    TKLParaLayout Para;                     // bkParagraph
    std::unique_ptr<TKLTableLayout> Table;  // bkTable
    TKLBlock();
    ~TKLBlock();
    TKLBlock(TKLBlock&&) noexcept;
    TKLBlock& operator=(TKLBlock&&) noexcept;
};
