// KLControl.h — the Kalamos control: a document (its data and style sheet) for applications, with
// loading in the formats it reads, native saves and the change notification.
#pragma once
#include <functional>
#include <memory>

#include "KLData.h"
#include "rtl/KLComponent.h"

class TStream;

enum TKLYesNoAuto { klynaNo = 0, klynaYes = 1, klynaAuto = 2 };
// Formats LoadFromStreamEx can be allowed to read (as bits 1 << format).
enum TKLLoadFormat {
    kllfText = 0,
    kllfHTML = 1,
    kllfRTF = 2,
    kllfKLF = 3,
    kllfDocX = 4,
    kllfMarkdown = 5,
    kllfNone = 6
};
using TKLLoadFormats = unsigned;
constexpr TKLLoadFormats KLLoadFormat(TKLLoadFormat F) {
    return 1u << F;
}

class TCustomKalamosEdit;

class TCustomKalamos : public TComponent {
    KL_DECLARE_CLASS(TCustomKalamos, TComponent)
public:
    explicit TCustomKalamos(TComponent* AOwner);
    ~TCustomKalamos() override;

    TCustomKLData& GetKLData() const { return *FData; }
    TKLStyle& GetKLStyle() const { return *FStyle; }
    TKLStyle* Style() const { return FStyle.get(); }

    int GetLineCount() const { return FData->ItemCount(); }
    int ItemCount() const { return FData->ItemCount(); }

    // --- content
    void AddItem(const UnicodeString& Name, TKLItemPtr Item) { FData->AddItem(Name, std::move(Item)); }
    void AddNLW(const UnicodeString& Text, int StyleNo, int ParaNo) { FData->AddNL(Text, StyleNo, ParaNo); }
    void DeleteItems(int First, int Count);
    virtual void Clear();
    // The control as an editor; null for a control that only shows its document. (Asked for every
    // generated cell: a virtual call, where a cast would walk the class tree.)
    virtual TCustomKalamosEdit* AsEditor() { return nullptr; }
    void SetPageBreaksBeforeItems(int ItemNo, bool Value) { FData->SetPageBreaksBeforeItems(ItemNo, Value); }
    // Removes the non-standard styles that no item uses (text, paragraph and list styles as asked)
    // and renumbers the items.
    void DeleteUnusedStyles(bool TextStyles, bool ParaStyles, bool ListStyles);
    UnicodeString GetAllText() const { return FData->GetAllText(); }
    // Lays the document out: a no-op, since a control keeps no layout of its own; whoever shows or
    // prints the document makes one for its device (KLDocLayout.h, KLPrint.h).
    void Format() {}

    // --- native format
    // SelectionOnly: only what an editor has selected (the whole document for a control).
    void SaveKLFToStream(TStream& Stream, bool SelectionOnly = false) const;
    void SaveKLFItemRangeToStream(TStream& Stream, int First, int Last) const;
    bool InsertKLFFromStream(TStream& Stream, int Index);
    bool LoadKLF(TStream& Stream);  // false (document unchanged) when malformed

    // Loads the stream in one of the Allowed formats, detected from its content: native documents,
    // HTML, RTF and DOCX by their signatures, then Markdown, then plain text (decoded by Encoding: no =
    // Windows-1252, yes = UTF-16LE, auto = byte-order mark, else UTF-8 when valid, else
    // Windows-1252; HTML is decoded the same way). False when nothing allowed fits or the content is
    // malformed; the document is unchanged then.
    bool LoadFromStreamEx(TStream& Stream, TKLYesNoAuto Encoding, TKLLoadFormats Allowed, bool& Flag,
                          TKLLoadFormat& LoadedFormat, const UnicodeString& Reserved = UnicodeString(),
                          unsigned Reserved2 = 0xFFFFFFFF);

    // The document's native-format options and style-template switch (those of its data).
    uint32_t GetKLFOptions() const { return FData->GetKLFOptions(); }
    void SetKLFOptions(uint32_t Value) { FData->SetKLFOptions(Value); }
    bool GetUseStyleTemplates() const { return FData->GetUseStyleTemplates(); }
    // Gives the window that shows the control the keyboard focus, as a program does after a pop-up
    // closed; nothing when no window shows it. The showing window sets FocusWindow.
    void SetFocusSilent() {
        if (FocusWindow) FocusWindow();
    }
    std::function<void()> FocusWindow;
    // Whether the dialogs opened for this control follow the desktop theme.
    bool UseThemes = true;
    bool GetUseThemes() const { return UseThemes; }

    // --- changes
    bool ReadOnly = false;
    bool Modified = false;
    int ChangeCount = 0;
    std::function<void(TCustomKalamos* Sender)> OnChange;
    // Whether the document may be changed now; false refuses (read-only).
    virtual bool CanChange(bool Quiet = false);
    // Tells that the document changed.
    virtual void Change();

protected:
    // The selected content as KLF; false when there is no selection (the whole document is saved).
    virtual bool SaveSelectionKLF(std::string& Out) const {
        (void)Out;
        return false;
    }
    // For derived controls whose document data is of a class of their own.
    using TDataFactory = std::unique_ptr<TCustomKLData> (*)(TKLStyle* Style);
    TCustomKalamos(TComponent* AOwner, TDataFactory Factory);

private:
    std::unique_ptr<TKLStyle> FStyle;
    std::unique_ptr<TCustomKLData> FData;
};
