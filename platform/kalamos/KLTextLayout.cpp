// KLTextLayout.cpp — paragraph layout through Pango.
#include "KLTextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "KLData.h"
#include "KLExportLayout.h"
#include "rtl/KLUnicode.h"

namespace {

const TFontInfo& FontOf(const TKLStyle& Style, int StyleNo) {
    static const TFontInfo Default;
    return StyleNo >= 0 && StyleNo < Style.TextStyles.Count() ? Style.TextStyles[StyleNo] : Default;
}

const TParaInfo& ParaOf(const TKLStyle& Style, int ParaNo) {
    static const TParaInfo Default;
    return ParaNo >= 0 && ParaNo < int(Style.ParaStyles.size()) ? Style.ParaStyles[ParaNo] : Default;
}

const TKLStyle& StyleOf(const TCustomKLData& Data) {
    static const TKLStyle Default;
    const TKLStyle* S = Data.GetKLStyle();
    return S ? *S : Default;
}

PangoFontDescription* FontDescription(const TFontInfo& F) {
    PangoFontDescription* D = pango_font_description_new();
    pango_font_description_set_family(D, UnicodeToUTF8(F.FontName).c_str());
    pango_font_description_set_size(D, std::clamp(F.Size, 1, 1638) * PANGO_SCALE);
    pango_font_description_set_weight(D, (F.Style & fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(D, (F.Style & fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return D;
}

void AddColor(PangoAttrList* Attrs, TColor Color, bool Background, unsigned Start, unsigned End) {
    TColor C = ColorToRGB(Color);
    auto Channel = [&](int Shift) { return guint16(((C >> Shift) & 0xFF) * 257); };
    PangoAttribute* A = Background ? pango_attr_background_new(Channel(0), Channel(8), Channel(16))
                                   : pango_attr_foreground_new(Channel(0), Channel(8), Channel(16));
    A->start_index = Start;
    A->end_index = End;
    pango_attr_list_insert(Attrs, A);
}

void AddFontAttributes(PangoAttrList* Attrs, const TFontInfo& F, unsigned Start, unsigned End) {
    auto Put = [&](PangoAttribute* A) {
        A->start_index = Start;
        A->end_index = End;
        pango_attr_list_insert(Attrs, A);
    };
    PangoFontDescription* D = FontDescription(F);
    Put(pango_attr_font_desc_new(D));
    pango_font_description_free(D);
    if (F.Style & fsUnderline) Put(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (F.Style & fsStrikeOut) Put(pango_attr_strikethrough_new(TRUE));
    AddColor(Attrs, F.Color == clNone ? clBlack : F.Color, false, Start, End);
    if (F.BackColor != clNone) AddColor(Attrs, F.BackColor, true, Start, End);
}

// The paragraph as Pango text and attributes; Inlines receives the byte index of every item that is
// not text (an object replacement character of the item's size).
struct TParaText {
    std::string Text;
    PangoAttrList* Attrs = pango_attr_list_new();
    std::vector<std::pair<int, unsigned>> Inlines;  // item, byte index
    std::vector<unsigned> Starts;                   // each item's first byte
    int FirstTextStyle = -1;
    int MarkerItem = -1;
};

void BuildText(const TCustomKLData& Data, int First, int Last, const TKLLayoutDevice& Device, TParaText& P) {
    const TKLStyle& Style = StyleOf(Data);
    for (int i = First; i <= Last; ++i) {
        const TCustomKLItemInfo* Item = Data.GetItem(i);
        if (i > First && Item->BR) P.Text += "\u2028";
        unsigned Start = unsigned(P.Text.size());
        P.Starts.push_back(Start);
        if (Item->IsText()) {
            if (P.FirstTextStyle < 0) P.FirstTextStyle = Item->StyleNo;
            P.Text += UnicodeToUTF8(static_cast<const TKLTextItemInfo*>(Item)->Text);
            AddFontAttributes(P.Attrs, FontOf(Style, Item->StyleNo), Start, unsigned(P.Text.size()));
        } else if (Item->StyleNo == klsnTab) {
            int TS = static_cast<const TKLTabItemInfo*>(Item)->TextStyleNo;
            P.Text += '\t';
            AddFontAttributes(P.Attrs, FontOf(Style, TS), Start, unsigned(P.Text.size()));
        } else if (Item->StyleNo == klsnListMarker) {
            P.MarkerItem = i;
        } else {
            int W = Device.ItemWidth(Style, *Item), H = Device.ItemHeight(Style, *Item);
            P.Text += "\uFFFC";
            PangoRectangle Logical{0, -H * PANGO_SCALE, W * PANGO_SCALE, H * PANGO_SCALE};
            PangoAttribute* A = pango_attr_shape_new(&Logical, &Logical);
            A->start_index = Start;
            A->end_index = unsigned(P.Text.size());
            pango_attr_list_insert(P.Attrs, A);
            P.Inlines.push_back({i, Start});
        }
    }
}

// Pixels from Pango units: floor for tops, ceiling for bottoms, so that boxes never shrink.
int Floor(int V) {
    return int(std::floor(double(V) / PANGO_SCALE));
}
int Ceil(int V) {
    return int(std::ceil(double(V) / PANGO_SCALE));
}

PangoLayout* MakePango(const TCustomKLData& Data, const TParaText& P, const TKLParaLayout& Para,
                       const TKLLayoutDevice& Device) {
    const TKLStyle& Style = StyleOf(Data);
    const TParaInfo& PI = ParaOf(Style, Data.GetItem(Para.FirstItem)->ParaNo);
    PangoLayout* L = pango_layout_new(Device.Pango());
    PangoFontDescription* D = FontDescription(FontOf(Style, P.FirstTextStyle < 0 ? 0 : P.FirstTextStyle));
    pango_layout_set_font_description(L, D);
    pango_font_description_free(D);
    pango_layout_set_text(L, P.Text.data(), int(P.Text.size()));
    pango_layout_set_attributes(L, P.Attrs);
    pango_layout_set_width(L, std::max(1, Para.Width) * PANGO_SCALE);
    pango_layout_set_wrap(L, PANGO_WRAP_WORD_CHAR);
    if (P.MarkerItem < 0) pango_layout_set_indent(L, Device.X(Style, PI.FirstIndent) * PANGO_SCALE);
    switch (PI.Alignment) {
        case klaRight:
            pango_layout_set_alignment(L, PANGO_ALIGN_RIGHT);
            break;
        case klaCenter:
            pango_layout_set_alignment(L, PANGO_ALIGN_CENTER);
            break;
        case klaJustify:
            pango_layout_set_justify(L, TRUE);
            break;
        default:
            break;
    }
    if (PI.LineSpacing > 0 && PI.LineSpacing != 100)
        pango_layout_set_line_spacing(L, float(std::clamp(PI.LineSpacing, 10, 1000)) / 100.0f);
    // Tab stops every half inch.
    PangoTabArray* Tabs = pango_tab_array_new(2, TRUE);
    pango_tab_array_set_tab(Tabs, 0, PANGO_TAB_LEFT, Device.DpiX() / 2);
    pango_tab_array_set_tab(Tabs, 1, PANGO_TAB_LEFT, Device.DpiX());
    pango_layout_set_tabs(L, Tabs);
    pango_tab_array_free(Tabs);
    return L;
}

// The column of the paragraph's text, and where its marker goes.
void PlaceColumn(const TCustomKLData& Data, int First, int MarkerItem, int Width,
                 const TKLLayoutDevice& Device, TKLParaLayout& Para) {
    const TKLStyle& Style = StyleOf(Data);
    const TParaInfo& PI = ParaOf(Style, Data.GetItem(First)->ParaNo);
    int Left = Device.X(Style, PI.LeftIndent), Right = Device.X(Style, PI.RightIndent);
    Para.MarkerItem = MarkerItem;
    if (MarkerItem >= 0) {
        const auto* M = static_cast<const TKLListMarkerItemInfo*>(Data.GetItem(MarkerItem));
        TKLStyleLength LevelIndent = 24;
        if (M->ListNo >= 0 && M->ListNo < int(Style.ListStyles.size())) {
            const auto& Levels = Style.ListStyles[M->ListNo].Levels;
            if (!Levels.empty())
                LevelIndent = Levels[std::clamp(M->Level, 0, int(Levels.size()) - 1)].LeftIndent;
        }
        Para.MarkerLeft = std::max(0, Left + Device.X(Style, PI.FirstIndent));
        Left += std::max(0, Device.X(Style, LevelIndent));
    }
    Para.Left = std::max(0, Left);
    Para.Width = std::max(1, Width - Para.Left - std::max(0, Right));
    Para.SpaceBefore = std::max(0, Device.Y(Style, PI.SpaceBefore));
    Para.SpaceAfter = std::max(0, Device.Y(Style, PI.SpaceAfter));
}

UnicodeString Number(int N, TKLListType Type) {
    switch (Type) {
        case kllLowerAlpha:
        case kllUpperAlpha: {
            UnicodeString S;
            for (int V = std::max(1, N); V > 0; V = (V - 1) / 26)
                S.insert(S.begin(), char16_t((Type == kllLowerAlpha ? u'a' : u'A') + (V - 1) % 26));
            return S;
        }
        case kllLowerRoman:
        case kllUpperRoman: {
            static const std::pair<int, const char*> Digits[] = {
                {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
            std::string S;
            int V = std::clamp(N, 1, 3999);
            for (auto [Value, Text] : Digits)
                for (; V >= Value; V -= Value) S += Text;
            if (Type == kllUpperRoman)
                for (char& C : S) C = char(C - 'a' + 'A');
            return UTF8ToUnicode(S);
        }
        default:
            return UTF8ToUnicode(std::to_string(N));
    }
}

}  // namespace

UnicodeString KLListMarkerText(const TCustomKLData& Data, int MarkerItem) {
    const auto* M = dynamic_cast<const TKLListMarkerItemInfo*>(Data.GetItem(MarkerItem));
    const TKLStyle& Style = StyleOf(Data);
    if (!M || M->ListNo < 0 || M->ListNo >= int(Style.ListStyles.size()) ||
        Style.ListStyles[M->ListNo].Levels.empty())
        return u"\u2022";
    const auto& Levels = Style.ListStyles[M->ListNo].Levels;
    const TKLListLevel& Level = Levels[std::clamp(M->Level, 0, int(Levels.size()) - 1)];
    if (Level.ListType == kllBullet) return Level.FormatString.empty() ? u"\u2022" : Level.FormatString;
    // A number of another level shows as that level's first number: the marker keeps only its own.
    UnicodeString Text;
    for (const TKLListPatternPiece& Piece : KLSplitListPattern(Level.FormatString))
        Text += Piece.Level < 0 ? Piece.Text
                                : Number(Piece.Level == M->Level ? std::max(1, M->Counter) : 1,
                                         Levels[std::min<size_t>(Piece.Level, Levels.size() - 1)].ListType);
    return Text;
}

PangoLayout* KLMakeMarkerPango(const TCustomKLData& Data, int MarkerItem, const TKLLayoutDevice& Device) {
    if (MarkerItem < 0) return nullptr;
    const TKLStyle& Style = StyleOf(Data);
    const auto* M = dynamic_cast<const TKLListMarkerItemInfo*>(Data.GetItem(MarkerItem));
    TFontInfo Font = MarkerItem + 1 < Data.ItemCount() ? FontOf(Style, Data.GetItem(MarkerItem + 1)->StyleNo)
                                                       : TFontInfo();
    if (M && M->ListNo >= 0 && M->ListNo < int(Style.ListStyles.size())) {
        const auto& Levels = Style.ListStyles[M->ListNo].Levels;
        if (!Levels.empty()) {
            const TKLListLevel& Level = Levels[std::clamp(M->Level, 0, int(Levels.size()) - 1)];
            if (Level.UsesFont) Font = Level.Font;
        }
    }
    PangoLayout* L = pango_layout_new(Device.Pango());
    std::string Text = UnicodeToUTF8(KLListMarkerText(Data, MarkerItem));
    pango_layout_set_text(L, Text.data(), int(Text.size()));
    PangoAttrList* Attrs = pango_attr_list_new();
    AddFontAttributes(Attrs, Font, 0, unsigned(Text.size()));
    pango_layout_set_attributes(L, Attrs);
    pango_attr_list_unref(Attrs);
    return L;
}

PangoLayout* KLMakeParagraphPango(const TCustomKLData& Data, const TKLParaLayout& Para,
                                  const TKLLayoutDevice& Device) {
    TParaText P;
    BuildText(Data, Para.FirstItem, Para.LastItem, Device, P);
    PangoLayout* L = MakePango(Data, P, Para, Device);
    pango_attr_list_unref(P.Attrs);
    return L;
}

TKLParaLayout KLFormatParagraph(const TCustomKLData& Data, int First, int Last, int Width,
                                const TKLLayoutDevice& Device) {
    TKLParaLayout Para;
    Para.FirstItem = First;
    Para.LastItem = Last;
    TParaText P;
    BuildText(Data, First, Last, Device, P);
    PlaceColumn(Data, First, P.MarkerItem, Width, Device, Para);
    PangoLayout* L = MakePango(Data, P, Para, Device);
    pango_attr_list_unref(P.Attrs);

    PangoLayoutIter* It = pango_layout_get_iter(L);
    do {
        PangoRectangle Logical;
        pango_layout_iter_get_line_extents(It, nullptr, &Logical);
        TKLLineBox Line;
        Line.Top = Floor(Logical.y);
        const int64_t Bottom = std::min<int64_t>(int64_t(Logical.y) + Logical.height, INT32_MAX);
        Line.Height = std::max(1, Ceil(int(Bottom)) - Line.Top);
        Line.Baseline = int(std::lround(double(pango_layout_iter_get_baseline(It)) / PANGO_SCALE)) - Line.Top;
        Para.Lines.push_back(Line);
    } while (pango_layout_iter_next_line(It));
    pango_layout_iter_free(It);
    // Lines follow each other without gaps or overlaps, whatever the rounding.
    for (size_t i = 1; i < Para.Lines.size(); ++i) {
        TKLLineBox& Prev = Para.Lines[i - 1];
        TKLLineBox& Line = Para.Lines[i];
        int Bottom = Line.Top + Line.Height;
        int Base = Line.Top + Line.Baseline;
        Line.Top = Prev.Top + Prev.Height;
        Line.Height = std::max(1, Bottom - Line.Top);
        Line.Baseline = Base - Line.Top;
    }

    for (auto [ItemNo, Index] : P.Inlines) {
        int LineNo = 0, X = 0;
        pango_layout_index_to_line_x(L, int(Index), FALSE, &LineNo, &X);
        PangoRectangle Pos;
        pango_layout_index_to_pos(L, int(Index), &Pos);
        LineNo = std::clamp(LineNo, 0, int(Para.Lines.size()) - 1);
        const TKLLineBox& Line = Para.Lines[LineNo];
        int W = std::abs(Pos.width) / PANGO_SCALE;
        int Left = Floor(std::min(Pos.x, Pos.x + Pos.width));
        const TKLStyle& Style = StyleOf(Data);
        int H = Device.ItemHeight(Style, *Data.GetItem(ItemNo));
        int Base = Line.Top + Line.Baseline;
        Para.Inlines.push_back({ItemNo, LineNo, TRect(Left, Base - H, Left + W, Base)});
    }
    g_object_unref(L);
    return Para;
}

std::vector<unsigned> KLParagraphItemStarts(const TCustomKLData& Data, const TKLParaLayout& Para,
                                            const TKLLayoutDevice& Device) {
    TParaText P;
    BuildText(Data, Para.FirstItem, Para.LastItem, Device, P);
    pango_attr_list_unref(P.Attrs);
    P.Starts.push_back(unsigned(P.Text.size()));
    return P.Starts;
}
