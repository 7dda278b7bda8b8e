// KLReportShapeItem.h — the shape document item: one shape of the shape renderer shown inside the text of
// a document, with a fill colour, an optional two-colour gradient, an outline, opacities and a background.
//
// Documents store it in the native format as custom property lines (each written only when it is not at
// its default), lay it out and paint it like any rectangular item, and export it to HTML, RTF and DOCX as
// a picture of the item. It never touches report data: the generator copies it like any other non-text
// item. Values read from documents are checked: a shape kind or gradient that does not exist and a point
// count beyond what the renderer draws are refused (the line changes nothing), negative lengths become 0.
#pragma once
#include <memory>
#include <string>

#include "KLReportShapes.h"
#include "KLReportTypes.h"
#include "kalamos/KLDOCXExport.h"
#include "kalamos/KLItem.h"
#include "kalamos/KLRTFExport.h"

class TBitmap;
class TControl;

// The item style number of shape items.
constexpr int klsnShapeItem = -211;

// The item's own properties by number, as the extra-property operations and an editor address them.
enum TKLShapeItemProperty : int {
    klsipShapeColor = 200,
    klsipStartShapeColor,
    klsipLineColor,
    klsipLineWidth,
    klsipLineUsesFillColor,
    klsipEqualSides,
    klsipGradientType,
    klsipBackgroundOpacity,
    klsipShapeOpacity,
    klsipShape,
    klsipPointCount,
    klsipMiddlePercent,
    klsipStartAngle,  // hundredths of a degree
    // Written by older versions: read and ignored; reading them back gives 255.
    klsipShapeColorOpacity,
    klsipStartShapeColorOpacity,
    klsipLineColorOpacity,
};

class TKLShapeItemInfo : public TKLRectItemInfo, public IKLRTFItemExport, public IKLDocXItemExport {
    KL_DECLARE_CLASS(TKLShapeItemInfo, TKLRectItemInfo)
public:
    // A circle of 48 x 48 in the style's units; KLData is the document the item is made for (may be null).
    explicit TKLShapeItemInfo(TCustomKLData* KLData = nullptr);
    TKLShapeItemInfo(const TKLShapeItemInfo& Source);

    UnicodeString Alt;             // alternative text, written into HTML
    TColor Color = 0xC68E63;       // fill; the gradient's end colour
    TColor StartColor = clWhite;   // the gradient's start colour
    TColor LineColor = clBlack;    // outline
    TKLStyleLength LineWidth = 1;  // outline width in the style's units; 0: no outline
    TKLStyleLength Width = 48;     // the shape's box, in the style's units
    TKLStyleLength Height = 48;
    bool LineUsesFillColor = false;  // the outline colour comes from Color
    bool EqualSides = true;          // the shape is drawn in the largest centred square
    TKLGradientType GradientType = klgtNone;
    TKLOpacity BackgroundOpacity = 100000;
    TKLOpacity Opacity = 100000;  // of the fill

    TKLReportShapeProperties& ShapeProperties() const { return *FShapeProperties; }
    // Copies Value into the item's own settings; the caller keeps Value.
    void SetShapeProperties(const TKLReportShapeProperties& Value);

    // From another shape item: every property, the frame and the item's flags; any other source goes to
    // the inherited Assign.
    void Assign(const TPersistent& Source) override;
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override;

    // Image width and height (Width, Height) and the alternative text, then the numbers of
    // TKLShapeItemProperty; other numbers go to the rectangle item.
    bool GetExtraIntProperty(TKLExtraItemProperty Prop, int& Value) const override;
    bool SetExtraIntProperty(TKLExtraItemProperty Prop, int Value) override;
    bool GetExtraStrProperty(TKLExtraItemStrProperty Prop, UnicodeString& Value) const override;
    bool SetExtraStrProperty(TKLExtraItemStrProperty Prop, const UnicodeString& Value) override;
    // Colours unconverted, Booleans 1 or 0, the start angle in hundredths of a degree (rounded half to
    // even), 255 for the three legacy opacities.
    bool GetExtraIntPropertyEx(int Id, int& Value) const override;
    // False, with nothing changed, for a value the item refuses (see the file comment) and for the legacy
    // opacities.
    bool SetExtraIntPropertyEx(int Id, int Value) override;
    // A native-format line with one of the item's names (exact, lower case); its value must be an integer
    // (EKalamosError otherwise). Other names go to the rectangle item.
    bool SetExtraCustomProperty(const std::string& Name, const std::string& Value) override;
    // The rectangle item's lines, then one line per property not at its default in the order of
    // TKLShapeItemProperty, then width and height (when not 48) and the alternative text (when not empty).
    void SaveKLFExtraProperties(TKLFExtraLines& Lines) const override;
    // The rectangle item's lengths, then LineWidth, Width and Height.
    void ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) override;

    // Width and Height in pixels: by the screen rule at PixelsPerInch without PSaD, by the device rule
    // (horizontal resolution for widths, vertical for heights) with it.
    int GetImageWidthEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                        int PixelsPerInch) const override;
    int GetImageHeightEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                         int PixelsPerInch) const override;

    // Paints the item into R, the box inside its border (the shape and the spacing around it): the
    // background over all of R (the style's selection colour when State holds kldsSelected and the
    // selection is opaque), then the shape in R less SpacingX and SpacingY on each side, made square on
    // the device (PSaD, null for the screen) when EqualSides, and pulled in by half a wide outline so
    // that the outline stays inside. Context is a context open on Canvas through GraphicInterface, or
    // null to open one here; GraphicInterface null makes one here. LineWidthPix is the outline width in
    // pixels. Raises nothing.
    void DoPaint(const TRect& R, TCanvas& Canvas, TKLGraphicContext* Context,
                 TKLGraphicInterface* GraphicInterface, TKLItemDrawStates State, TKLColorMode ColorMode,
                 bool DarkMode, int SpacingX, int SpacingY, int LineWidthPix, const TKLStyle* Style,
                 const TControl* Control, bool InPaintMethod, const TKLScreenAndDevice* PSaD = nullptr) const;
    // The frame, then the item at the document's resolution (screen rule).
    void Paint(int x, int y, TCanvas& Canvas, TKLItemDrawStates State, const TKLDrawLineInfo& dli,
               TCustomKLData* KLData, bool ForMetafile, bool NoMetafiles) override;
    // The frame, then the item on the device sad (device rule), in the colour mode given.
    void Print(TCanvas& Canvas, int x, int y, int X2, bool Printing, bool Preview, bool Correction,
               const TKLScreenAndDevice& sad, int Part, TKLColorMode ColorMode, TCustomKLData* KLData,
               int DItemNo, int PageNo, bool ForMetafile) override;
    // The item painted into R on a canvas of PixelsPerInch (a palette's entry, a preview).
    void PaintAt(TCanvas& Canvas, const TRect& R, TKLColorMode ColorMode, bool DarkMode,
                 const TKLStyle* Style, int PixelsPerInch, const TControl* Control, bool InPaintMethod) const;
    // The item (shape and spacing, without the border) as a new bitmap at PixelsPerInch, on Color (clNone:
    // white) or transparent. Null when the item is larger than a bitmap may be.
    std::unique_ptr<TBitmap> GetBitmap(const TKLStyle* Style, TColor Color, bool Transparent,
                                       int PixelsPerInch, const TControl* Control) const;

    // Exports: the item as a PNG picture.
    bool SaveToHTML(std::string& Out, TKLHTMLSavingData& SavingData) const override;
    void FillRTFTables(TKLRTFTables& Tables, const TCustomKLData& Data, int ItemNo) const override;
    bool SaveRTF(std::string& Out, const TCustomKLData& Data, int ItemNo, int Level,
                 TKLRTFSavingData& SavingData, bool HiddenParent) const override;
    bool SaveOOXML(std::string& Out, const TCustomKLData& Data, int ItemNo, TKLDocXSavingData& SavingData,
                   bool HiddenParent) const override;
    // A w:bdr of the border (width in eighths of a point) when the item has one.
    void GetAdditionalOOXMLRunProperties(const TCustomKLData& Data, int ItemNo, TKLDocXSavingData& SavingData,
                                         std::string& Text) const override;

protected:
    // The largest rectangle inside R whose sides are equal on the device (equal pixel counts without PSaD
    // or with equal resolutions), centred in R.
    static TRect EmbedSquare(const TRect& R, const TKLScreenAndDevice* PSaD);

private:
    std::unique_ptr<TKLReportShapeProperties> FShapeProperties;

    void CopyShapeFrom(const TKLShapeItemInfo& Source);
    // Paint and Print: the frame and the item with its top-left at (x, y), lengths by the rule of PSaD.
    void PaintInBox(TCanvas& Canvas, int x, int y, const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                    int Ppi, TKLItemDrawStates State, TKLColorMode ColorMode) const;
    // The export picture as PNG with its size in pixels; false when it cannot be made.
    bool ExportPicture(const TCustomKLData* Data, TColor Background, std::string& Png, int& Width,
                       int& Height) const;
};

void InitializeKLReportShapeItem();
void FinalizeKLReportShapeItem();
