// KLReportFieldInsert.cpp — inserting text, pictures and documents at a field's place.
#include "KLReportFieldInsert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/KLGraphicHandler.h"
#include "kalamos/KLControl.h"
#include "kalamos/KLData.h"
#include "kalamos/KLTextInsert.h"
#include "rtl/KLStreams.h"
#include "rtl/KLStrings.h"

namespace {

// The text style in force at an item: a text item's own, a tab's, else the first text style.
int TextStyleAt(const TCustomKLData& KLData, int ItemNo) {
    if (ItemNo >= 0 && ItemNo < KLData.ItemCount()) {
        const TCustomKLItemInfo* I = KLData.GetItem(ItemNo);
        if (I->IsText()) return I->StyleNo;
        if (auto* Tab = dynamic_cast<const TKLTabItemInfo*>(I)) return Tab->TextStyleNo;
    }
    return 0;
}

}  // namespace

TKLTextItemInfo* KLTextItemOf(TCustomKLItemInfo* Item) {
    // The plain text item (nearly every item a run meets) is told by its type alone.
    return KLCastTo<TKLTextItemInfo>(Item);
}

UnicodeString* KLItemTextForEdit(TCustomKLData& KLData, int ItemNo) {
    if (ItemNo < 0 || ItemNo >= KLData.ItemCount()) return nullptr;
    TKLTextItemInfo* Text = KLTextItemOf(KLData.GetItem(ItemNo));
    return Text ? &Text->Text : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The pending text

void TKLPendingText::Keep(TKLTextItemInfo& Owner, UnicodeString&& Text, size_t From) {
    FOwner = &Owner;
    FText = std::move(Text);
    FFrom = From;
}

void TKLPendingText::Consumed(size_t From) {
    FFrom = From;
    if (FFrom >= FText.size()) {
        FOwner = nullptr;
        FText.clear();
        FFrom = 0;
    }
}

void TKLPendingText::Attach() {
    if (!FOwner) return;
    FOwner->Text.append(FText, FFrom);
    Consumed(FText.size());
}

namespace {
thread_local TKLPendingTextScope* CurrentScope = nullptr;
}  // namespace

TKLPendingText* KLPendingText() {
    return CurrentScope ? CurrentScope->FPending : nullptr;
}

void KLAttachPendingText() {
    if (TKLPendingText* Pending = KLPendingText()) Pending->Attach();
}

TKLPendingTextScope::TKLPendingTextScope(const void* RunKey, bool Keeping) : FRunKey(RunKey) {
    KLAttachPendingText();
    if (CurrentScope && CurrentScope->FRunKey == RunKey) {
        FPending = CurrentScope->FPending;
        return;
    }
    FPending = Keeping ? &FText : nullptr;
    FPrevious = std::exchange(CurrentScope, this);
    FInstalled = true;
}

TKLPendingTextScope::~TKLPendingTextScope() {
    if (FPending) FPending->Attach();
    if (FInstalled) CurrentScope = FPrevious;
}

namespace {

// How many characters of the pending text follow the text item ItemNo: those of the pending text when
// the item is its owner; otherwise none, and any pending text is put back into its item first.
size_t PendingAfter(TCustomKLData& KLData, int ItemNo) {
    TKLPendingText* Pending = KLPendingText();
    if (!Pending || !Pending->Active()) return 0;
    if (ItemNo >= 0 && ItemNo < KLData.ItemCount() && KLData.GetItem(ItemNo) == Pending->Owner())
        return Pending->Size();
    Pending->Attach();
    return 0;
}

// The split bracket for new items at (ItemNo, Pos), with the pending text of the item kept out.
void BeginInsert(TCustomKLData& KLData, int ItemNo, int Pos, TKLInsertState& State, bool SingleItem) {
    KLBeforeInsertInTextItem(KLData, ItemNo, Pos, State, SingleItem, PendingAfter(KLData, ItemNo));
}

// Closes the bracket; a pending text follows the item that now holds what followed the insertion point.
void EndInsert(TCustomKLData& KLData, TKLInsertState& State) {
    KLAfterInsertInTextItem(KLData, State);
    TKLPendingText* Pending = KLPendingText();
    if (Pending && Pending->Active() && State.TailItem) Pending->MoveTo(*State.TailItem);
}

}  // namespace

namespace {

bool IsTextItem(const TCustomKLData& KLData, int ItemNo) {
    return ItemNo >= 0 && ItemNo < KLData.ItemCount() && KLData.GetItem(ItemNo)->IsText();
}

// Inserts Text as a new item of StyleNo through the split bracket.
void InsertTextAsNewItem(TCustomKLData& KLData, int& ItemNo, int& Pos, const UnicodeString& Text,
                         int StyleNo) {
    TKLInsertState State;
    BeginInsert(KLData, ItemNo, Pos, State, true);
    KLInsertStringW(KLData, State.ItemNo, Text, StyleNo, State.ParaNo, State.SameAsPrev, State.BR,
                    State.PageBreakBefore);
    EndInsert(KLData, State);
    ItemNo = State.ResultItemNo;
    Pos = int(Text.size()) + 1;
}

// Inserts Text into the item's own text at Pos, in place: the rest of the item is moved, not copied.
void InsertIntoItemText(TCustomKLData& KLData, int ItemNo, int& Pos, const UnicodeString& Text) {
    UnicodeString Discarded;  // an item without text of its own keeps none
    UnicodeString* S = KLItemTextForEdit(KLData, ItemNo);
    if (!S) S = &Discarded;
    size_t At = Pos < 1 ? 0 : std::min(size_t(Pos - 1), S->size());
    S->insert(At, Text);
    Pos = int(At + Text.size()) + 1;
}

// The lines of a text: every CR LF, CR or LF ends a line, so a trailing break gives an empty last line.
std::vector<UnicodeString> SplitLines(std::u16string_view Text) {
    std::vector<UnicodeString> Lines;
    UnicodeString Line;
    for (size_t i = 0; i < Text.size(); ++i) {
        char16_t C = Text[i];
        if (C == u'\r' || C == u'\n') {
            Lines.push_back(std::move(Line));
            Line.clear();
            if (C == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
        } else {
            Line += C;
        }
    }
    Lines.push_back(std::move(Line));
    return Lines;
}

// Windows' MulDiv: Number * Numerator / Denominator rounded half away from zero.
int MulDiv(int Number, int Numerator, int Denominator) {
    if (Denominator == 0) return -1;
    int64_t P = int64_t(Number) * Numerator;
    int64_t D = Denominator;
    bool Negative = (P < 0) != (D < 0);
    int64_t A = P < 0 ? -P : P, B = D < 0 ? -D : D;
    int64_t Q = (A + B / 2) / B;
    return int(Negative ? -Q : Q);
}

int RoundHalfEven(double Value) {
    double R = std::nearbyint(Value);
    if (!(R > -2147483648.0 && R < 2147483647.0)) return R < 0 ? INT32_MIN : INT32_MAX;
    return int(R);
}

// A picture of the kind a field type names; nullptr for other types.
std::unique_ptr<TGraphic> CreateTypedGraphic(TKLReportFieldType FieldType) {
    TKLGraphicType Kind;
    switch (FieldType) {
        case klrftBitmap:
            Kind = klgrtBitmap;
            break;
        case klrftGif:
            Kind = klgrtGif;
            break;
        case klrftPng:
            Kind = klgrtPng;
            break;
        case klrftJpeg:
            Kind = klgrtJpeg;
            break;
        case klrftTiff:
            Kind = klgrtTiff;
            break;
        case klrftIcon:
            Kind = klgrtIcon;
            break;
        case klrftMetafile:
            Kind = klgrtMetafile;
            break;
        default:
            return nullptr;
    }
    return KLGraphicHandler().CreateGraphicByType(Kind);
}

// The picture in the stream, read from its start; nullptr when none can be made.
std::unique_ptr<TGraphic> MakeGraphic(TStream& Stream, TKLReportFieldType FieldType) {
    Stream.SetPosition(0);
    if (!KLIsTypedPictureFieldType(FieldType)) return KLGraphicHandler().LoadGraphicFromStream(Stream);
    std::unique_ptr<TGraphic> Graphic = CreateTypedGraphic(FieldType);
    if (!Graphic) return nullptr;
    try {
        Graphic->LoadFromStream(Stream);
    } catch (const Exception&) {
        return nullptr;
    }
    return Graphic;
}

// Inserts a picture item holding Graphic, with the settings of Props or, with a field object, with
// what the object applies.
void InsertPictureItem(TCustomKLData& KLData, int& ItemNo, int& Pos, const TGraphic& Graphic,
                       const TKLReportRectItemProperties& Props, TKLReportCustomFieldObject* FieldObject,
                       TKLReportFieldObjectData* CustomData) {
    TKLStyle* Style = KLData.GetKLStyle();
    int BaseStyle = TextStyleAt(KLData, ItemNo);
    TColor Back = clNone;
    if (Style && BaseStyle < Style->TextStyles.Count()) Back = Style->TextStyles[BaseStyle].BackColor;

    // A field object works on the document: it sees the whole text.
    if (FieldObject) KLAttachPendingText();
    TKLInsertState State;
    BeginInsert(KLData, ItemNo, Pos, State, true);
    auto Item = std::make_unique<TKLGraphicItemInfo>();
    std::vector<uint8_t> Bytes = Graphic.SaveToBytes();
    Item->Data.assign(Bytes.begin(), Bytes.end());
    Item->Extension = KLGraphicHandler().GetGraphicExt(Graphic);
    Item->GraphicWidth = Graphic.Width();
    Item->GraphicHeight = Graphic.Height();
    Item->VAlign = Props.VAlign;
    Item->ParaNo = State.ParaNo;
    Item->SameAsPrev = State.SameAsPrev;
    Item->BackgroundColor = Back;
    auto* Pic = static_cast<TKLGraphicItemInfo*>(KLData.InsertItemAt(State.ItemNo, std::move(Item)));
    if (FieldObject) {
        FieldObject->ApplyToImageItem(Pic, &KLData, CustomData);
    } else {
        auto ToUnits = [Style](int Pixels) { return Style ? Style->StandardPixelsToUnits(Pixels) : Pixels; };
        Pic->Spacing = ToUnits(Props.Padding);
        Pic->BorderWidth = ToUnits(Props.BorderWidth);
        Pic->HSpacing = ToUnits(Props.HSpacing);
        Pic->VSpacing = ToUnits(Props.VSpacing);
        int W0 = Graphic.Width(), H0 = Graphic.Height();
        if (W0 > 0 && H0 > 0) {
            int W, H;
            GetPictureDisplaySize(W0, H0, Props, W, H);
            if (W != W0 || H != H0) {
                Pic->ImageWidth = ToUnits(W);
                Pic->ImageHeight = ToUnits(H);
            }
        }
    }
    EndInsert(KLData, State);
    ItemNo = State.ResultItemNo;
    Pos = 1;
}

bool InsertGraphicObject(TCustomKLData& KLData, int& ItemNo, int& Pos, const TGraphic& Graphic,
                         const UnicodeString& Format, TKLReportCustomFieldObject* FieldObject,
                         TKLReportFieldObjectData* CustomData, bool& FormatOk) {
    TKLReportRectItemProperties Props;
    FormatOk = ProcessRectItemString(Format, Props);
    InsertPictureItem(KLData, ItemNo, Pos, Graphic, Props, FieldObject, CustomData);
    return true;
}

// How a document field type is read: the text encoding and the formats allowed.
bool GetLoadRule(TKLReportFieldType FieldType, TKLYesNoAuto& Encoding, TKLLoadFormats& Allowed) {
    auto F = [](std::initializer_list<TKLLoadFormat> L) {
        TKLLoadFormats S = 0;
        for (TKLLoadFormat X : L) S |= KLLoadFormat(X);
        return S;
    };
    switch (FieldType) {
        case klrftBlob:
        case klrftDocument:
            Encoding = klynaAuto;
            Allowed = F({kllfText, kllfHTML, kllfRTF, kllfKLF, kllfDocX});
            return true;
        case klrftAnsiMemo:
            Encoding = klynaNo;
            Allowed = F({kllfText, kllfHTML, kllfRTF});
            return true;
        case klrftUnicodeMemo:
            Encoding = klynaYes;
            Allowed = F({kllfText, kllfHTML, kllfRTF});
            return true;
        case klrftRTF:
            Encoding = klynaNo;
            Allowed = F({kllfRTF});
            return true;
        case klrftDocX:
            Encoding = klynaNo;
            Allowed = F({kllfDocX});
            return true;
        case klrftKLF:
            Encoding = klynaAuto;
            Allowed = F({kllfKLF});
            return true;
        case klrftHTML:
            Encoding = klynaNo;
            Allowed = F({kllfHTML});
            return true;
        case klrftMarkdown:
            Encoding = klynaNo;
            Allowed = F({kllfMarkdown});
            return true;
        default:
            return false;
    }
}

// Gives the scratch document's text styles and list fonts the chosen properties of Base.
void TakeOverFontProperties(TKLStyle& Target, const TFontInfo& Base, const TKLReportFontProperties& Props) {
    auto Has = [&Props](TKLReportFontProperty P) { return Props.count(P) != 0; };
    for (int i = 0; i < Target.TextStyles.Count(); ++i) {
        TFontInfo& F = Target.TextStyles[i];
        if (Has(klrfpFontName) && F.CharSet != SYMBOL_CHARSET) F.FontName = Base.FontName;
        if (Has(klrfpFontSize)) F.Size = Base.Size;
        if (Has(klrfpTextColor) && !F.IsHypertext) F.Color = Base.Color;
        if (Has(klrfpBackColor)) F.BackColor = Base.BackColor;
    }
    Target.TextStyles.Changed();
    for (TKLListInfo& L : Target.ListStyles)
        for (TKLListLevel& Level : L.Levels) {
            if (!Level.UsesFont) continue;
            if (Has(klrfpTextColor)) Level.Font.Color = Base.Color;
            if (Has(klrfpFontSize)) Level.Font.Size = Base.Size;
        }
}

}  // namespace

void InsertSingleLineTextEx(TCustomKLData& KLData, int& ItemNo, int& Pos, const UnicodeString& Text,
                            int StyleNo) {
    if (Text.empty()) return;
    if (IsTextItem(KLData, ItemNo) && KLData.GetItemStyle(ItemNo) == StyleNo)
        InsertIntoItemText(KLData, ItemNo, Pos, Text);
    else
        InsertTextAsNewItem(KLData, ItemNo, Pos, Text, StyleNo);
}

void InsertSingleLineText(TCustomKLData& KLData, int& ItemNo, int& Pos, const UnicodeString& Text,
                          TColor Color, TColor BackColor) {
    if (Text.empty()) return;
    TKLStyle* Style = KLData.GetKLStyle();
    int Current = TextStyleAt(KLData, ItemNo);
    if (!Style || Current >= Style->TextStyles.Count()) {
        InsertSingleLineTextEx(KLData, ItemNo, Pos, Text, Current);
        return;
    }
    const TFontInfo& F = Style->TextStyles[Current];
    if (Color == clNone) Color = F.Color;
    if (BackColor == clNone) BackColor = F.BackColor;
    int StyleNo = Color == F.Color && BackColor == F.BackColor
                      ? Current
                      : Style->TextStyles.FindOrAddStyleWithColor(Current, Color, BackColor);
    InsertSingleLineTextEx(KLData, ItemNo, Pos, Text, StyleNo);
}

void InsertMultilineText(TCustomKLData& KLData, int& ItemNo, int& Pos, const UnicodeString& Value) {
    std::u16string_view Text = Value;
    if (!Text.empty() && Text[0] == u'\uFEFF') Text.remove_prefix(1);
    if (Text.empty()) return;
    if (!IsTextItem(KLData, ItemNo)) {
        // After a picture or another item: the lines start in a new empty text item there.
        InsertTextAsNewItem(KLData, ItemNo, Pos, UnicodeString(), TextStyleAt(KLData, ItemNo));
        Pos = 1;
    }
    // A pending text follows the item: it goes to the end of the last line, like the rest of the item.
    const bool Carries = PendingAfter(KLData, ItemNo) > 0;
    // The item's text is edited in place: only the rest after the insertion point is copied, once.
    UnicodeString Discarded;
    UnicodeString* Item = KLItemTextForEdit(KLData, ItemNo);
    if (!Item) Item = &Discarded;
    size_t Cut = Pos < 1 ? 0 : std::min(size_t(Pos - 1), Item->size());
    // A value of one line without tabs (the usual one) joins the item's text where it stands.
    if (Text.find_first_of(u"\r\n\t") == std::u16string_view::npos) {
        // An emptied item (a cell's code taken out) gets the value at its own size: growing in place
        // would double the capacity, and a report holds one such text per cell.
        if (Item->empty() && Text.size() > Item->capacity())
            *Item = UnicodeString(Text);
        else
            Item->insert(Cut, Text);
        Pos = int(Cut + Text.size()) + 1;
        return;
    }

    std::vector<UnicodeString> Lines = SplitLines(Text);
    TKLStyle* Style = KLData.GetKLStyle();
    if (Style && Style->GetSpacesInTab() != 0) {
        UnicodeString Blanks(size_t(Style->GetSpacesInTab()), u' ');
        for (UnicodeString& L : Lines) L = StringReplace(L, u"\t", Blanks, rfReplaceAll);
    }
    if (Lines.size() == 1 && Lines[0].find(u'\t') == UnicodeString::npos) {
        Item->insert(Cut, Lines[0]);
        Pos = int(Cut + Lines[0].size()) + 1;
        return;
    }
    // The first line up to its first tab stays in the item; the rest becomes new items after it.
    size_t FirstTab = std::min(Lines[0].find(u'\t'), Lines[0].size());
    // The rest of the item goes to the end of the last line.
    UnicodeString Tail = KLCutTextAt(*Item, Cut);
    const int TailSize = int(Tail.size());
    Item->append(Lines[0], 0, FirstTab);
    Pos = int(Cut + FirstTab) + 1;
    Lines[0].erase(0, FirstTab);
    Tail.insert(0, Lines.back());
    Lines.back() = std::move(Tail);

    const int StyleNo = KLData.GetItemStyle(ItemNo);
    const int ParaNo = KLData.GetItemPara(ItemNo);
    int Index = ItemNo + 1;
    auto Add = [&](TKLItemPtr Item, bool StartsPara) {
        Item->ParaNo = ParaNo;
        Item->SameAsPrev = !StartsPara;
        KLData.InsertItemAt(Index++, std::move(Item));
    };
    for (size_t L = 0; L < Lines.size(); ++L) {
        UnicodeString& Line = Lines[L];
        bool StartsPara = L > 0;
        if (Line.empty()) {
            if (StartsPara) Add(std::make_unique<TKLTextItemInfo>(StyleNo, UnicodeString()), true);
            continue;
        }
        // Only the value is split at its tabs: the rest of the item that ends the last line stays
        // text as it was.
        const size_t Size = Line.size();
        const size_t Limit = L + 1 == Lines.size() ? Size - size_t(TailSize) : Size;
        size_t Start = 0;
        while (Start < Size) {
            size_t Tab = UnicodeString::npos;
            if (Start < Limit) {
                const auto It = std::find(Line.begin() + Start, Line.begin() + Limit, u'\t');
                if (It != Line.begin() + Limit) Tab = size_t(It - Line.begin());
            }
            if (Tab == Start) {
                Add(std::make_unique<TKLTabItemInfo>(StyleNo), StartsPara);
                Start = Tab + 1;
            } else {
                const size_t End = Tab == UnicodeString::npos ? Size : Tab;
                UnicodeString Part;
                if (End == Size) {  // the last part keeps the line's buffer (it may hold a long rest)
                    Line.erase(0, Start);
                    Part = std::move(Line);
                } else {
                    Part = Line.substr(Start, End - Start);
                }
                Add(std::make_unique<TKLTextItemInfo>(StyleNo, std::move(Part)), StartsPara);
                Start = End;
            }
            StartsPara = false;
        }
    }
    // The pending text needs a text item to follow, as the rest of the item would have had one after
    // a value that ends in a tab.
    if (Carries && Index - 1 > ItemNo && !KLData.GetItem(Index - 1)->IsText())
        Add(std::make_unique<TKLTextItemInfo>(StyleNo, UnicodeString()), false);
    if (Index - 1 > ItemNo) {
        ItemNo = Index - 1;
        Pos = KLData.GetOffsAfterItem(ItemNo) - TailSize;
    }
    if (!Carries) return;
    if (TKLTextItemInfo* Last = KLTextItemOf(KLData.GetItem(ItemNo)))
        KLPendingText()->MoveTo(*Last);
    else
        KLAttachPendingText();
}

void GetPictureDisplaySize(int W0, int H0, const TKLReportRectItemProperties& Props, int& Width,
                           int& Height) {
    Width = W0;
    Height = H0;
    if (W0 <= 0 || H0 <= 0) return;
    if (Props.Width > 0) {
        Width = Props.Width;
        if (Props.Height > 0) {
            Height = Props.Height;
        } else {
            Height = MulDiv(H0, Props.Width, W0);
            if (Props.MaxHeight > 0 && Height > Props.MaxHeight) Height = Props.MaxHeight;
            if (Props.MinHeight > 0 && Height < Props.MinHeight) Height = Props.MinHeight;
        }
        return;
    }
    if (Props.Height > 0) {
        Height = Props.Height;
        Width = MulDiv(W0, Props.Height, H0);
        if (Props.MaxWidth > 0 && Width > Props.MaxWidth) Width = Props.MaxWidth;
        if (Props.MinWidth > 0 && Width < Props.MinWidth) Width = Props.MinWidth;
        return;
    }
    bool HasMin = Props.MinWidth > 0 || Props.MinHeight > 0;
    if (!HasMin && Props.MaxWidth <= 0 && Props.MaxHeight <= 0) return;
    double Shrink = 1, Grow = 1;
    if (Props.MaxWidth > 0) Shrink = double(Props.MaxWidth) / W0;
    if (Props.MaxHeight > 0) {
        double R = double(Props.MaxHeight) / H0;
        if (Props.MaxWidth <= 0 || R < Shrink) Shrink = R;
    }
    if (Props.MinWidth > 0) Grow = double(Props.MinWidth) / W0;
    if (Props.MinHeight > 0) {
        double R = double(Props.MinHeight) / H0;
        if (Props.MinWidth <= 0 || R > Grow) Grow = R;
    }
    if (HasMin && Grow > Shrink) Shrink = Grow;
    double Factor = Grow > 1 ? Grow : (Shrink < 1 ? Shrink : 1);
    if (Factor == 1) return;
    Width = RoundHalfEven(W0 * Factor);
    Height = RoundHalfEven(H0 * Factor);
}

bool InsertGraphic(TCustomKLData& KLData, int& ItemNo, int& Pos, TStream& Stream, int VAlign,
                   TKLReportFieldType FieldType, const UnicodeString& Format,
                   TKLReportCustomFieldObject* FieldObject, TKLReportFieldObjectData* CustomData,
                   bool& FormatOk) {
    (void)VAlign;
    FormatOk = true;
    std::unique_ptr<TGraphic> Graphic = MakeGraphic(Stream, FieldType);
    if (!Graphic) return false;
    return InsertGraphicObject(KLData, ItemNo, Pos, *Graphic, Format, FieldObject, CustomData, FormatOk);
}

bool InsertObject(TCustomKLData& KLData, int& ItemNo, int& Pos, TObject* Object, const UnicodeString& Format,
                  bool& FormatOk) {
    FormatOk = true;
    auto* Graphic = dynamic_cast<TGraphic*>(Object);
    if (!Graphic) return false;
    std::unique_ptr<TGraphic> Copy = TKLGraphicHandler::Clone(*Graphic);
    return InsertGraphicObject(KLData, ItemNo, Pos, *Copy, Format, nullptr, nullptr, FormatOk);
}

bool InsertKLFData(TCustomKLData& KLData, int& ItemNo, int& Pos, TStream& Stream) {
    if (Stream.Size() == 0) return true;
    TKLInsertState State;
    BeginInsert(KLData, ItemNo, Pos, State, false);
    Stream.SetPosition(0);
    TColor Color = clNone;
    const int Before = KLData.ItemCount();
    bool Result = KLData.InsertKLFFromStream(Stream, State.ItemNo, Color);
    const int Added = KLData.ItemCount() - Before;
    const int First = State.ItemNo;
    if (Added > 0) {
        const TCustomKLItemInfo* F = KLData.GetItem(First);
        bool Special = F->GetBoolValue(klbpFullLine) || F->StyleNo == klsnListMarker;
        if (!Special) {
            // The content's first paragraph continues the paragraph of the insertion point.
            for (int i = First; i < First + Added; ++i) {
                if (i > First && KLData.IsParaStart(i)) break;
                KLData.GetItem(i)->ParaNo = State.ParaNo;
            }
        }
    }
    EndInsert(KLData, State);
    if (Added > 0) {
        ItemNo = State.ResultItemNo;
        Pos = KLData.GetOffsAfterItem(ItemNo);
        // The rest of the paragraph that held the code follows the content's last paragraph.
        int Para = KLData.GetItemPara(ItemNo);
        for (int i = ItemNo + 1; i < KLData.ItemCount() && !KLData.IsParaStart(i); ++i)
            KLData.GetItem(i)->ParaNo = Para;
    } else if (State.ResultItemNo >= 0) {
        ItemNo = State.ResultItemNo;
    }
    return Result;
}

bool InsertDocument(TCustomKLData& KLData, TCustomKalamos& Scratch, int& ItemNo, int& Pos, TStream& Stream,
                    TKLReportFieldType FieldType, const UnicodeString& Format, bool& FormatOk) {
    FormatOk = true;
    if (Stream.Size() == 0) return true;
    TKLReportFontProperties Props;
    if (!Trim(Format).empty()) FormatOk = ProcessDocFormatString(Format, Props);
    Scratch.Clear();
    Scratch.DeleteUnusedStyles(true, true, true);
    if (FieldType == klrftKLF && Props.empty()) return InsertKLFData(KLData, ItemNo, Pos, Stream);
    TKLYesNoAuto Encoding;
    TKLLoadFormats Allowed;
    if (!GetLoadRule(FieldType, Encoding, Allowed)) return false;
    Stream.SetPosition(0);
    bool Flag = false;
    TKLLoadFormat Loaded = kllfNone;
    if (!Scratch.LoadFromStreamEx(Stream, Encoding, Allowed, Flag, Loaded, UnicodeString(), 0xFFFFFFFF))
        return false;
    switch (Loaded) {
        case kllfText:
            InsertMultilineText(KLData, ItemNo, Pos, Scratch.GetAllText());
            return true;
        case kllfKLF:
            if (Props.empty()) return InsertKLFData(KLData, ItemNo, Pos, Stream);
            [[fallthrough]];
        case kllfHTML:
        case kllfRTF:
        case kllfDocX:
        case kllfMarkdown: {
            if (!Props.empty()) {
                TKLStyle* Style = KLData.GetKLStyle();
                int Base = TextStyleAt(KLData, ItemNo);
                if (Style && Base < Style->TextStyles.Count())
                    TakeOverFontProperties(Scratch.GetKLStyle(), Style->TextStyles[Base], Props);
            }
            TKLMemoryStream Native;
            Scratch.SaveKLFToStream(Native, false);
            Native.SetPosition(0);
            return InsertKLFData(KLData, ItemNo, Pos, Native);
        }
        default:
            return true;
    }
}
