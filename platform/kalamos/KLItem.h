// KLItem.h — the items of a Kalamos document: the item base and the built-in item kinds.
//
// An item belongs to one document data (TCustomKLData). Its style number tells its kind: 0 and above is
// a text item whose value is the index of its text style; negative numbers are the other kinds
// (klsnListMarker, klsnTab, klsnBreak, klsnPicture, klsnTable, and kinds registered by applications).
// Paragraph flags: an item continues the previous item's paragraph (SameAsPrev), starts a new line in
// it (BR), or, with neither, starts a paragraph. All items of a paragraph carry the same ParaNo.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KLStyle.h"
#include "graphics/KLColors.h"
#include "graphics/KLGraphics.h"
#include "rtl/KLPersistent.h"
#include "rtl/KLSharedRecord.h"
#include "rtl/KLUnicode.h"

class TCustomKLData;
class TKLStyle;
class TCanvas;
class TGraphic;
struct TKLHTMLSavingData;  // KLHTMLExport.h
struct TKLFReadContext;    // KLFReader.h

// Lines of the native format being read: views into the reader's buffer. A part of the lines
// (Sub) is a view of the same storage, so nested content is never copied; lines made from strings
// (the iterator constructor) keep their own list of views, valid while the strings live.
class TKLFLines {
public:
    TKLFLines() = default;
    template <class It>
    TKLFLines(It First, It Last) : FOwned(First, Last), FData(FOwned.data()), FSize(FOwned.size()) {}
    TKLFLines(const TKLFLines& Other) { *this = Other; }
    TKLFLines(TKLFLines&& Other) noexcept
        : FOwned(std::move(Other.FOwned)), FData(Other.FData), FSize(Other.FSize) {}
    TKLFLines& operator=(const TKLFLines& Other) {
        if (this == &Other) return *this;
        FOwned = Other.FOwned;
        FData = Other.FOwned.empty() ? Other.FData : FOwned.data();
        FSize = Other.FSize;
        return *this;
    }
    TKLFLines& operator=(TKLFLines&& Other) noexcept {
        FOwned = std::move(Other.FOwned);
        FData = Other.FData;
        FSize = Other.FSize;
        return *this;
    }
    void push_back(std::string_view Line) {  // only for lines that own their list
        FOwned.push_back(Line);
        FData = FOwned.data();
        FSize = FOwned.size();
    }
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    std::string_view operator[](size_t i) const { return FData[i]; }
    const std::string_view* begin() const { return FData; }
    const std::string_view* end() const { return FData + FSize; }
    // Count lines from Pos, sharing this list's storage (the caller checks the bounds).
    TKLFLines Sub(size_t Pos, size_t Count) const {
        TKLFLines V;
        V.FData = FData + Pos;
        V.FSize = Count;
        return V;
    }

private:
    std::vector<std::string_view> FOwned;
    const std::string_view* FData = nullptr;
    size_t FSize = 0;
};

// Style numbers of the built-in kinds.
enum : int {
    klsnBreak = -1,        // horizontal line
    klsnPicture = -3,      // picture
    klsnListMarker = -11,  // list marker (first item of its paragraph)
    klsnTab = -12,         // tab
    klsnTable = -60,       // plain table
};

// The item's boolean queries.
enum TKLItemBoolProperty {
    klbpFullLine,  // the item is a paragraph of its own (tables, breaks): it keeps its paragraph settings
    klbpCanHaveSubDocuments,
};

// Standard integer properties of items addressed by ordinal (pictures and rectangle items).
enum TKLExtraItemProperty : int {
    kleipNone,
    kleipVShift,
    kleipVAlign,
    kleipImageWidth,   // 3
    kleipImageHeight,  // 4
    kleipSpacing,
    kleipBorderWidth,
    kleipHSpacing,
    kleipVSpacing,
    kleipBackgroundColor,
    kleipBorderColor,
    kleipHidden,
    kleipVShiftAbs,
};
// Standard string properties.
enum TKLExtraItemStrProperty : int { klesipNone, klesipHint, klesipAlt };

// States of an item being painted, as bits (1 << state) of TKLItemDrawStates.
enum TKLItemDrawState { kldsSelected = 0, kldsFocused = 7 };
using TKLItemDrawStates = unsigned;

// The line an item is painted in: its box on the canvas, in device pixels.
struct TKLDrawLineInfo {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A named place in the document that applications can jump to; two strings for the application.
struct TKLCheckpointData {
    UnicodeString Name;
    UnicodeString Tag;
    bool operator==(const TKLCheckpointData&) const = default;
};

// One extra-property line of the native format: "name=value", UTF-8.
using TKLFExtraLines = std::vector<std::string>;

class TCustomKLItemInfo : public TPersistent {
    KL_DECLARE_CLASS(TCustomKLItemInfo, TPersistent)
public:
    explicit TCustomKLItemInfo(int AStyleNo) : StyleNo(AStyleNo) {}
    virtual ~TCustomKLItemInfo() = default;
    TCustomKLItemInfo(const TCustomKLItemInfo&) = default;
    TCustomKLItemInfo& operator=(const TCustomKLItemInfo&) = delete;

    int StyleNo;
    int ParaNo = 0;
    bool SameAsPrev = false;
    bool BR = false;
    bool PageBreakBefore = false;

    // The strings few items carry: the name given when the item was added, the application's tag
    // and hint, and the checkpoint (null when the item is none). An absent one answers empty;
    // setting an empty string where there is none keeps the item without a record.
    const UnicodeString& GetName() const { return FExtras.Read(&TExtras::Name); }
    const UnicodeString& GetTag() const { return FExtras.Read(&TExtras::Tag); }
    const UnicodeString& GetHint() const { return FExtras.Read(&TExtras::Hint); }
    const TKLCheckpointData* GetCheckpoint() const {
        const std::optional<TKLCheckpointData>& C = FExtras.Read(&TExtras::Checkpoint);
        return C ? &*C : nullptr;
    }
    void SetName(const UnicodeString& Value) { FExtras.Write(&TExtras::Name, Value); }
    void SetTag(const UnicodeString& Value) { FExtras.Write(&TExtras::Tag, Value); }
    void SetHint(const UnicodeString& Value) { FExtras.Write(&TExtras::Hint, Value); }
    void SetCheckpoint(std::optional<TKLCheckpointData> Value) {
        FExtras.Write(&TExtras::Checkpoint, std::move(Value));
    }

    bool IsText() const { return StyleNo >= 0; }
    bool IsParaStart() const { return !SameAsPrev && !BR; }

    // A deep copy, for the document data Owner (may be null).
    virtual std::unique_ptr<TCustomKLItemInfo> CreateCopy(TCustomKLData* Owner) const = 0;
    virtual bool GetBoolValue(TKLItemBoolProperty Prop) const;

    // The document that holds the item, set when it is inserted. Only items that are not text keep it
    // (TKLOwnedItemInfo): a text item answers null, and whoever needs its document has it at hand.
    virtual TCustomKLData* GetOwnerData() const { return nullptr; }
    virtual void SetOwnerData(TCustomKLData* Data) { (void)Data; }

    // Standard and application-defined properties by id. Answer false for an id the item does not have.
    virtual bool GetExtraIntProperty(TKLExtraItemProperty Prop, int& Value) const;
    virtual bool SetExtraIntProperty(TKLExtraItemProperty Prop, int Value);
    virtual bool GetExtraStrProperty(TKLExtraItemStrProperty Prop, UnicodeString& Value) const;
    virtual bool SetExtraStrProperty(TKLExtraItemStrProperty Prop, const UnicodeString& Value);
    virtual bool GetExtraIntPropertyEx(int Id, int& Value) const;
    virtual bool SetExtraIntPropertyEx(int Id, int Value);
    virtual bool GetExtraStrPropertyEx(int Id, UnicodeString& Value) const;
    virtual bool SetExtraStrPropertyEx(int Id, const UnicodeString& Value);
    virtual bool GetExtraExtendedPropertyEx(int Id, long double& Value) const;
    virtual bool SetExtraExtendedPropertyEx(int Id, long double Value);
    // A property line of the native format whose name the item does not know ("name=value").
    virtual bool SetExtraCustomProperty(const std::string& Name, const std::string& Value);

    // Native format hooks. The extra lines are "name=value"; the payload is the item's own content,
    // as whole lines (counted by the writer, so a reader can skip an item it does not know).
    virtual void SaveKLFExtraProperties(TKLFExtraLines& Lines) const;
    virtual void SaveKLFPayload(std::vector<std::string>& Lines) const;
    // Reads what SaveKLFPayload wrote; raises EKalamosError on malformed content. The context carries
    // the nesting depth and the style mapping of the content being read.
    virtual void LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext& Context);

    // Converts the item's lengths when the document's units change.
    virtual void ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) {
        (void)Old, (void)New, (void)Recursive;
    }

    // The item as plain text (tabs as a tab character, tables cell by cell); empty for pictures.
    virtual UnicodeString GetAsText() const { return UnicodeString(); }

    // Writes the item's own HTML; false: the exporter writes its default for the kind.
    virtual bool SaveToHTML(std::string& Out, TKLHTMLSavingData& SavingData) const {
        (void)Out;
        (void)SavingData;
        return false;
    }

    // Sub-documents (table cells), for traversal and style bookkeeping; empty for most items.
    virtual void GetSubDocuments(std::vector<TCustomKLData*>& Docs) const;

    // --- layout and painting of an item that is not text (text is laid out by the document layout).
    // The room the item takes in its line, in device pixels: by the screen rule at PixelsPerInch
    // without PSaD, else by the device rule; 0 x 0 here. MinLineWidth is the thinnest line drawn.
    virtual int GetWidthEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD, int PixelsPerInch,
                           int MinLineWidth) const {
        (void)Style, (void)PSaD, (void)PixelsPerInch, (void)MinLineWidth;
        return 0;
    }
    virtual int GetHeightEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD, int PixelsPerInch,
                            int MinLineWidth) const {
        (void)Style, (void)PSaD, (void)PixelsPerInch, (void)MinLineWidth;
        return 0;
    }
    // Paints the item on screen with its box's top-left at (x, y); dli is its line. Nothing here.
    virtual void Paint(int x, int y, TCanvas& Canvas, TKLItemDrawStates State, const TKLDrawLineInfo& dli,
                       TCustomKLData* KLData, bool ForMetafile, bool NoMetafiles) {
        (void)x, (void)y, (void)Canvas, (void)State, (void)dli, (void)KLData, (void)ForMetafile,
            (void)NoMetafiles;
    }
    // Prints the item on a device (sad) with its box's top-left at (x, y); X2 is the right edge of its
    // line, Part the piece of the item on this page (0: the whole item), PageNo the page (from 1).
    virtual void Print(TCanvas& Canvas, int x, int y, int X2, bool Printing, bool Preview, bool Correction,
                       const TKLScreenAndDevice& sad, int Part, TKLColorMode ColorMode, TCustomKLData* KLData,
                       int DItemNo, int PageNo, bool ForMetafile) {
        (void)Canvas, (void)x, (void)y, (void)X2, (void)Printing, (void)Preview, (void)Correction, (void)sad,
            (void)Part, (void)ColorMode, (void)KLData, (void)DItemNo, (void)PageNo, (void)ForMetafile;
    }

protected:
    // Copies what every item has (styles, flags, strings), not the owner.
    void AssignBase(const TCustomKLItemInfo& Source);

private:
    struct TExtras {
        UnicodeString Name, Tag, Hint;
        std::optional<TKLCheckpointData> Checkpoint;
    };
    TKLSharedRecord<TExtras> FExtras;  // shared with the copies of the item until one changes
};

using TKLItemPtr = std::unique_ptr<TCustomKLItemInfo>;

// An item that keeps the document holding it: every kind but text (tables reach their styles and
// their place through it, pictures and shapes their units). Items of applications that need their
// document derive from it. It publishes nothing, so the class information of its kinds names
// TCustomKLItemInfo as their parent.
class TKLOwnedItemInfo : public TCustomKLItemInfo {
public:
    using TCustomKLItemInfo::TCustomKLItemInfo;
    // Final, so that a call on a known kind (a table asked per cell) is a plain load.
    TCustomKLData* GetOwnerData() const final { return FOwnerData; }
    void SetOwnerData(TCustomKLData* Data) override { FOwnerData = Data; }

private:
    TCustomKLData* FOwnerData = nullptr;
};

// A run of text in one text style (StyleNo = the style index). It keeps no owner: text items are the
// bulk of a document, and without the pointer one takes 64 bytes.
class TKLTextItemInfo : public TCustomKLItemInfo {
public:
    TKLTextItemInfo(int AStyleNo, UnicodeString AText)
        : TCustomKLItemInfo(AStyleNo), Text(std::move(AText)) {}
    UnicodeString Text;
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override;
    UnicodeString GetAsText() const override { return Text; }
    void SaveKLFPayload(std::vector<std::string>& Lines) const override;
    void LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext& Context) override;
};
static_assert(sizeof(TKLTextItemInfo) <= 64, "a text item fits the 64-byte allocation size");

// A tab; it keeps the text style it is drawn in.
class TKLTabItemInfo : public TKLOwnedItemInfo {
public:
    explicit TKLTabItemInfo(int ATextStyleNo = 0) : TKLOwnedItemInfo(klsnTab), TextStyleNo(ATextStyleNo) {}
    int TextStyleNo;
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override;
    UnicodeString GetAsText() const override { return u"\t"; }
    void SaveKLFExtraProperties(TKLFExtraLines& Lines) const override;
    bool SetExtraCustomProperty(const std::string& Name, const std::string& Value) override;
};

// A list marker: the first item of a list paragraph.
class TKLListMarkerItemInfo : public TKLOwnedItemInfo {
public:
    TKLListMarkerItemInfo() : TKLOwnedItemInfo(klsnListMarker) {}
    int ListNo = 0;
    int Level = 0;
    int StartFrom = 1;
    bool UseStartFrom = false;
    int Counter = 0;  // the number shown, recalculated by the document
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override;
    void SaveKLFExtraProperties(TKLFExtraLines& Lines) const override;
    bool SetExtraCustomProperty(const std::string& Name, const std::string& Value) override;
};

// A horizontal line; a paragraph of its own.
class TKLBreakItemInfo : public TKLOwnedItemInfo {
public:
    TKLBreakItemInfo() : TKLOwnedItemInfo(klsnBreak) {}
    int Width = 1;
    int Color = 0x1FFFFFFF;  // TColor; none = the text colour
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override;
    bool GetBoolValue(TKLItemBoolProperty Prop) const override;
    void SaveKLFExtraProperties(TKLFExtraLines& Lines) const override;
    bool SetExtraCustomProperty(const std::string& Name, const std::string& Value) override;
};

// A rectangular non-text item: background, border, spacing inside the border and outer spacings,
// vertical placement and a hidden flag, all reachable as standard integer properties (stored as
// "#<ordinal>=value" lines when not at their defaults). Lengths are in style units.
class TKLRectItemInfo : public TKLOwnedItemInfo {
    KL_DECLARE_CLASS(TKLRectItemInfo, TCustomKLItemInfo)
public:
    explicit TKLRectItemInfo(int AStyleNo) : TKLOwnedItemInfo(AStyleNo) {}
    TColor BackgroundColor = clNone;
    TColor BorderColor = clBlack;
    int BorderWidth = 0;
    int Spacing = 0;                 // between the border and the content
    int HSpacing = 0, VSpacing = 0;  // outer spacings
    int VAlign = 0;
    int VShift = 0;
    bool VShiftAbs = false;
    bool Hidden = false;
    // The frame around the content on each side: outer spacing, border and inner spacing.
    int GetBorderWidth() const { return Saturated(int64_t(HSpacing) + BorderWidth + Spacing); }
    int GetBorderHeight() const { return Saturated(int64_t(VSpacing) + BorderWidth + Spacing); }
    static int Saturated(int64_t Value) { return int(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)); }
    bool GetExtraIntProperty(TKLExtraItemProperty Prop, int& Value) const override;
    bool SetExtraIntProperty(TKLExtraItemProperty Prop, int Value) override;
    // The content's size without the frame, in pixels by the rule of GetWidthEx; 0 here.
    virtual int GetImageWidthEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                                int PixelsPerInch) const;
    virtual int GetImageHeightEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                                 int PixelsPerInch) const;
    // The content plus the frame on both sides.
    int GetWidthEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD, int PixelsPerInch,
                   int MinLineWidth) const override;
    int GetHeightEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD, int PixelsPerInch,
                    int MinLineWidth) const override;
    // Paints the background (inside the outer spacing; left out when WithBackground is false, for
    // items that paint their own) and the border of the box R.
    void PaintDef(TCanvas& Canvas, const TRect& R, const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                  int PixelsPerInch, bool WithBackground = true) const;
    void SaveKLFExtraProperties(TKLFExtraLines& Lines) const override;
    // "#<ordinal>" and "$<ordinal>" lines go to the standard setters; other names are not known here.
    bool SetExtraCustomProperty(const std::string& Name, const std::string& Value) override;
    void ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) override;
};

// A picture: the encoded bytes of the graphic and its displayed size (lengths in style units).
class TKLGraphicItemInfo : public TKLRectItemInfo {
    KL_DECLARE_CLASS(TKLGraphicItemInfo, TKLRectItemInfo)
public:
    TKLGraphicItemInfo() : TKLRectItemInfo(klsnPicture) {}
    std::string Data;                         // the picture file as stored (PNG, JPEG, ...)
    std::string Extension;                    // "png", "jpg", ... (used when the picture is saved as a file)
    int GraphicWidth = 0, GraphicHeight = 0;  // own size in pixels, when known
    int ImageWidth = 0, ImageHeight = 0;      // 0: own size
    UnicodeString Alt;
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override;
    bool GetExtraIntProperty(TKLExtraItemProperty Prop, int& Value) const override;
    bool SetExtraIntProperty(TKLExtraItemProperty Prop, int Value) override;
    bool GetExtraStrProperty(TKLExtraItemStrProperty Prop, UnicodeString& Value) const override;
    bool SetExtraStrProperty(TKLExtraItemStrProperty Prop, const UnicodeString& Value) override;
    void SaveKLFExtraProperties(TKLFExtraLines& Lines) const override;
    bool SetExtraCustomProperty(const std::string& Name, const std::string& Value) override;
    void SaveKLFPayload(std::vector<std::string>& Lines) const override;
    void LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext& Context) override;
    void ConvertToDifferentUnits(TKLStyleUnits Old, TKLStyleUnits New, bool Recursive) override;
    // ImageWidth and ImageHeight, or where 0 the picture's own size at 96 pixels per inch.
    int GetImageWidthEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                        int PixelsPerInch) const override;
    int GetImageHeightEx(const TKLStyle* Style, const TKLScreenAndDevice* PSaD,
                         int PixelsPerInch) const override;
    // The frame, then the picture scaled into the content box; a picture that cannot be decoded is
    // shown as an empty box with a cross.
    void Paint(int x, int y, TCanvas& Canvas, TKLItemDrawStates State, const TKLDrawLineInfo& dli,
               TCustomKLData* KLData, bool ForMetafile, bool NoMetafiles) override;
    void Print(TCanvas& Canvas, int x, int y, int X2, bool Printing, bool Preview, bool Correction,
               const TKLScreenAndDevice& sad, int Part, TKLColorMode ColorMode, TCustomKLData* KLData,
               int DItemNo, int PageNo, bool ForMetafile) override;

private:
    void PaintPicture(TCanvas& Canvas, int x, int y, const TKLScreenAndDevice* PSaD, int PixelsPerInch) const;
    // The picture's own size in pixels (GraphicWidth/Height, or read from its header).
    void OwnSize(int& Width, int& Height) const;
    mutable std::shared_ptr<const TGraphic>
        FDecoded;  // made on first painting, from the data of FDecodedHash
    mutable size_t FDecodedHash = 0;
    mutable bool FDecodeTried = false;
};
