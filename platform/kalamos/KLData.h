// KLData.h — a Kalamos document data: the item list of a control's document or of a table cell.
//
// Invariants (checked by CheckInvariants; native reads restore them, and check them in debug builds):
//   - item 0 is a paragraph start;
//   - a full-line item (a table, a break) starts a paragraph, and so does the item after it;
//   - a list marker is the first item of its paragraph and is followed by an item of that paragraph;
//   - all items of a paragraph share ParaNo.
// A data may have no items at all.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "KLDocObject.h"
#include "KLItem.h"
#include "KLPageSetup.h"
#include "KLStyle.h"

class TCustomKalamos;
class TStream;
class TKLTableCellData;

// Flag of GetFlags: the main document of a control.
constexpr int kldfRootDocument = 0x400;

// Bits of the native-format option word.
enum : uint32_t {
    klfoSaveTags = 0x100,            // item tags and hints travel with the items
    klfoSaveBack = 0x200,            // background and layout settings
    klfoSaveTextStyles = 0x800,      // the text style sheet travels with the content
    klfoSaveParaStyles = 0x1000,     // the paragraph and list style sheets travel with the content
    klfoSaveDocProperties = 0x2000,  // the document objects
    klfoDefault =
        klfoSaveTags | klfoSaveBack | klfoSaveTextStyles | klfoSaveParaStyles | klfoSaveDocProperties,
};

struct TKLRTFReaderProperties {
    int TextStyleMode = 0;
    int ParStyleMode = 0;
    bool IgnorePictures = false;
    void Assign(const TKLRTFReaderProperties& Source) { *this = Source; }
};

struct TKLDataRootProperties {
    uint32_t KLFOptions = klfoDefault;
    uint32_t RTFOptions = 0;
    TKLRTFReaderProperties RTFReadProperties;
    bool UseStyleTemplates = false;
    int DocumentPixelsPerInch = 96;
    // The resolution the document was laid out for (96 when none is set).
    int GetRealDocumentPixelsPerInch() const {
        return DocumentPixelsPerInch > 0 ? DocumentPixelsPerInch : 96;
    }
    TKLPageSetup PageSetup;  // stored with the layout settings (klfoSaveBack) when not the default
};

// The tag of a text item in a page header or footer that shows the number of the page it is printed
// on (its own text is what other programs show until they count the pages).
inline constexpr char16_t KLPageNumberTag[] = u"page-number";

// The traversal callback. The callback may change the document; see EnumItemsEx.
using TKLEnumItemsProcEx = std::function<void(TCustomKLData* KLData, int& ItemNo, void*& UserData,
                                              bool& EnterSubItems, bool& Continue, bool& ItemDeleted)>;

// The items of a data, in order. Most data (a table cell each) hold one item: it is kept in place,
// and a second item moves them all into a vector of their own. Items are never null.
class TKLItemList {
public:
    size_t size() const { return FMany ? FMany->size() : FOne ? 1 : 0; }
    bool empty() const { return size() == 0; }
    TKLItemPtr* begin() { return FMany ? FMany->data() : &FOne; }
    TKLItemPtr* end() { return begin() + size(); }
    const TKLItemPtr* begin() const { return FMany ? FMany->data() : &FOne; }
    const TKLItemPtr* end() const { return begin() + size(); }
    TKLItemPtr& operator[](size_t Index) { return begin()[Index]; }
    const TKLItemPtr& operator[](size_t Index) const { return begin()[Index]; }
    TKLItemPtr& back() { return begin()[size() - 1]; }
    const TKLItemPtr& back() const { return begin()[size() - 1]; }
    // Index is 0..size().
    void Insert(size_t Index, TKLItemPtr Item);
    void Insert(size_t Index, std::vector<TKLItemPtr> Items);
    // Removes (and frees) Count items from First; the range is inside the list.
    void Erase(size_t First, size_t Count);
    void clear() {
        FOne.reset();
        FMany.reset();
    }

private:
    // The vector, made with the item held in place.
    std::vector<TKLItemPtr>& Many();
    TKLItemPtr FOne;                                 // the only item while FMany is null
    std::unique_ptr<std::vector<TKLItemPtr>> FMany;  // all the items, once there were two
};

class TCustomKLData : public TPersistent {
    KL_DECLARE_CLASS(TCustomKLData, TPersistent)
public:
    // A document data using Style (owned elsewhere, by the control); null for a cell, whose style is
    // its table's.
    explicit TCustomKLData(TKLStyle* Style = nullptr);
    virtual ~TCustomKLData();
    TCustomKLData(const TCustomKLData&) = delete;
    TCustomKLData& operator=(const TCustomKLData&) = delete;

    // --- items
    int ItemCount() const { return int(FItems.size()); }
    int GetItemCount() const { return ItemCount(); }
    TCustomKLItemInfo* GetItem(int ItemNo) const;  // raises EKalamosError when out of range
    int GetItemStyle(int ItemNo) const { return GetItem(ItemNo)->StyleNo; }
    int GetActualStyle(const TCustomKLItemInfo* Item) const { return Item->StyleNo; }
    const UnicodeString& GetItemTextW(int ItemNo) const;  // empty for non-text items
    void SetItemTextW(int ItemNo, const UnicodeString& Text);
    int GetItemNo(const TCustomKLItemInfo* Item) const;  // -1 when not here

    // --- paragraphs
    bool GetSameAsPrev(int ItemNo) const { return GetItem(ItemNo)->SameAsPrev; }
    void SetSameAsPrev(int ItemNo, bool Value);
    bool GetBR(int ItemNo) const { return GetItem(ItemNo)->BR; }
    void SetBR(int ItemNo, bool Value);
    bool GetPageBreakBefore(int ItemNo) const { return GetItem(ItemNo)->PageBreakBefore; }
    bool IsParaStart(int ItemNo) const { return GetItem(ItemNo)->IsParaStart(); }
    int GetFirstParaItem(int ItemNo) const;
    int GetLastParaItem(int ItemNo) const;
    int GetItemPara(int ItemNo) const { return GetItem(ItemNo)->ParaNo; }
    // Sets the paragraph style of the whole paragraph of ItemNo.
    void SetItemPara(int ItemNo, int ParaNo);
    // Page break before the paragraph that starts at or contains ItemNo.
    void SetPageBreaksBeforeItems(int ItemNo, bool Value);
    int GetOffsAfterItem(int ItemNo) const;

    // --- adding and removing
    // Appends an item that the data then owns.
    void AddItem(const UnicodeString& Name, TKLItemPtr Item);
    // Inserts at Index (0..count); the item keeps its flags as they are. Answers the item.
    TCustomKLItemInfo* InsertItemAt(int Index, TKLItemPtr Item);
    // Inserts several items at Index at once (one move of the items after them).
    void InsertItemsAt(int Index, std::vector<TKLItemPtr> Items);
    // Removes and answers the item without freeing it.
    TKLItemPtr ExtractItem(int ItemNo);
    // Removes and frees Count items from First; when a paragraph start goes and the next remaining
    // item continued that paragraph, the next item becomes the start (and keeps the page break).
    void DeleteItems(int First, int Count);
    // Appends text as a new paragraph (ParaNo -1: continues the last paragraph).
    void AddNL(const UnicodeString& Text, int StyleNo, int ParaNo);
    void AddNLW(const UnicodeString& Text, int StyleNo, int ParaNo) { AddNL(Text, StyleNo, ParaNo); }
    // Appends a picture item made of Graphic (the data owns the picture from then on: it is kept as
    // its encoded bytes, bitmaps as PNG) in ParaNo (-1: continues the last paragraph), with the item
    // vertical alignment VAlign and Tag; Width and Height in style units, 0 showing the picture at
    // its own size. A nil or empty graphic adds nothing.
    void AddPicture(const UnicodeString& Name, std::unique_ptr<TGraphic> Graphic, int ParaNo, int VAlign,
                    const UnicodeString& Tag, int Width, int Height);
    // Appends text split at line breaks (CR LF, CR, LF), each line a paragraph; the first line in
    // FirstParaNo (-1: continues the last paragraph).
    void AddTextNLW(const UnicodeString& Text, int StyleNo, int FirstParaNo, int ParaNo,
                    bool DefStyle = false);
    // Removes and frees all items (afterwards the data has none).
    virtual void Clear();

    // --- styles and links
    virtual TKLStyle* GetKLStyle() const;
    TKLStyle* GetStyle() const { return GetKLStyle(); }
    int GetFirstTextStyleNo(bool SkipSpecial = true) const;
    int GetFirstParaStyleNo() const { return 0; }
    // The control that owns this data or, for a cell, the control of the document holding the table.
    virtual TCustomKalamos* GetParentControl() const;
    void SetParentControl(TCustomKalamos* Control);
    // The top document: for a cell, that of the table's document, recursively.
    virtual TCustomKLData* GetRootData();
    virtual TCustomKLData* GetSourceKLData() { return this; }
    int GetFlags() const { return FParts ? FParts->Flags : 0; }
    void SetFlags(int Flags);
    // The root properties and document objects live on the root data.
    TKLDataRootProperties& GetRootProperties();
    // The root document's native-format options (klfo... bits) and style-template switch.
    uint32_t GetKLFOptions() { return GetRootProperties().KLFOptions; }
    void SetKLFOptions(uint32_t Value) { GetRootProperties().KLFOptions = Value; }
    bool GetUseStyleTemplates() { return GetRootProperties().UseStyleTemplates; }
    // The page setup of the root document (the default one when it has no root properties yet).
    const TKLPageSetup& GetPageSetup() const;
    // The page header and footer of the root document: documents of their own, in the same style
    // sheet, printed at the top and bottom of every page; null when the document has none. Create
    // makes an empty one. Text items tagged KLPageNumberTag show the page number.
    TCustomKLData* GetPageHeader(bool Create = false) { return PagePart(true, Create); }
    TCustomKLData* GetPageFooter(bool Create = false) { return PagePart(false, Create); }
    const TCustomKLData* GetPageHeader() const { return FParts ? FParts->PageHeader.get() : nullptr; }
    const TCustomKLData* GetPageFooter() const { return FParts ? FParts->PageFooter.get() : nullptr; }
    // Replaces the header or footer (null: none).
    void SetPageHeader(std::unique_ptr<TCustomKLData> Header) { Parts().PageHeader = std::move(Header); }
    void SetPageFooter(std::unique_ptr<TCustomKLData> Footer) { Parts().PageFooter = std::move(Footer); }
    TKLDocObjectCollection& GetDocObjects();

    // --- list markers
    void LockRecalcMarkers() { ++Parts().MarkerLock; }
    void UnlockRecalcMarkers();
    bool MarkersLocked() const { return FParts && FParts->MarkerLock > 0; }
    // Numbers the list markers (per list and level); done at unlock and on demand.
    void RecalcMarkers();
    bool GetListMarkerInfo(int ItemNo, int& ListNo, int& Level, int& StartFrom, bool& UseStartFrom) const;
    void SetListMarkerInfo(int ItemNo, int ListNo, int Level, int StartFrom, int ParaNo, bool UseStartFrom);

    // --- traversal: see KLTraversal.h
    bool EnumItemsEx(const TKLEnumItemsProcEx& Proc, void* UserData, int StartItemNo = 0);

    // --- text
    // The whole text; paragraphs joined by CR LF, line breaks too; tabs as tab characters.
    UnicodeString GetAllText() const;

    // --- native format: see KLFWriter.h and KLFReader.h
    std::string SaveKLFToString(bool SelectionOnly = false) const;
    std::string SaveKLFItemRangeToString(int First, int Last) const;
    // Inserts native content before Index; answers false (inserting nothing) when it is malformed.
    bool InsertKLFFromString(std::string_view Data, int Index, TColor& Color);
    // Replaces the whole content; raises EKalamosError when it is malformed (the data is then unchanged).
    void LoadKLFFromString(std::string_view Data);

    // The same through streams: saving writes at the stream's position; inserting and loading read
    // from the position to the end.
    void SaveKLFToStream(TStream& Stream, bool SelectionOnly = false, TColor Color = clNone, void* = nullptr,
                         void* = nullptr) const;
    void SaveKLFItemRangeToStream(TStream& Stream, int First, int Last) const;
    bool InsertKLFFromStream(TStream& Stream, int Index, TColor& Color);
    bool LoadKLFFromStream(TStream& Stream);  // false (unchanged) when malformed

    // A description of the first broken invariant, or empty.
    std::string CheckInvariants() const { return CheckInvariantsOf(FItems, true); }
    // The same for a list of items; Deep: also their sub-documents.
    static std::string CheckInvariantsOf(std::span<const TKLItemPtr> Items, bool Deep);

    // Called after items were changed (editors repaint, tables re-measure).
    virtual void Changed() {}

protected:
    TKLItemList FItems;

private:
    // Appends Item as a new paragraph in ParaNo, or (ParaNo -1) continuing the last paragraph when
    // there is one that a full-line item does not end.
    void AppendInParagraph(TKLItemPtr Item, int ParaNo);

    // What a document holds and a table cell does not: made on first need.
    struct TDocumentParts {
        int Flags = 0;
        int MarkerLock = 0;
        TKLStyle* Style = nullptr;
        TCustomKalamos* ParentControl = nullptr;
        std::unique_ptr<TKLDataRootProperties> RootProperties;
        std::unique_ptr<TKLDocObjectCollection> DocObjects;
        std::unique_ptr<TCustomKLData> PageHeader, PageFooter;
    };
    TDocumentParts& Parts();
    TCustomKLData* PagePart(bool Header, bool Create);

    std::unique_ptr<TDocumentParts> FParts;
    friend class TKLFReaderAccess;
};
