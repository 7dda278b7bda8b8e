// KLItem.cpp — the item base and the built-in item kinds.
#include "KLItem.h"

#include "KLFCommon.h"
#include "rtl/KLExceptions.h"

KL_IMPLEMENT_CLASS(TCustomKLItemInfo, TPersistent) {}

bool TCustomKLItemInfo::GetBoolValue(TKLItemBoolProperty) const {
    return false;
}

bool TCustomKLItemInfo::GetExtraIntProperty(TKLExtraItemProperty, int&) const {
    return false;
}
bool TCustomKLItemInfo::SetExtraIntProperty(TKLExtraItemProperty, int) {
    return false;
}
bool TCustomKLItemInfo::GetExtraStrProperty(TKLExtraItemStrProperty Prop, UnicodeString& Value) const {
    if (Prop != klesipHint) return false;
    Value = Hint;
    return true;
}
bool TCustomKLItemInfo::SetExtraStrProperty(TKLExtraItemStrProperty Prop, const UnicodeString& Value) {
    if (Prop != klesipHint) return false;
    Hint = Value;
    return true;
}
bool TCustomKLItemInfo::GetExtraIntPropertyEx(int Id, int& Value) const {
    return GetExtraIntProperty(static_cast<TKLExtraItemProperty>(Id), Value);
}
bool TCustomKLItemInfo::SetExtraIntPropertyEx(int Id, int Value) {
    return SetExtraIntProperty(static_cast<TKLExtraItemProperty>(Id), Value);
}
bool TCustomKLItemInfo::GetExtraStrPropertyEx(int Id, UnicodeString& Value) const {
    return GetExtraStrProperty(static_cast<TKLExtraItemStrProperty>(Id), Value);
}
bool TCustomKLItemInfo::SetExtraStrPropertyEx(int Id, const UnicodeString& Value) {
    return SetExtraStrProperty(static_cast<TKLExtraItemStrProperty>(Id), Value);
}
bool TCustomKLItemInfo::GetExtraExtendedPropertyEx(int, long double&) const {
    return false;
}
bool TCustomKLItemInfo::SetExtraExtendedPropertyEx(int, long double) {
    return false;
}
bool TCustomKLItemInfo::SetExtraCustomProperty(const std::string&, const std::string&) {
    return false;
}

void TCustomKLItemInfo::SaveKLFExtraProperties(TKLFExtraLines&) const {}
void TCustomKLItemInfo::SaveKLFPayload(std::vector<std::string>&) const {}
void TCustomKLItemInfo::LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext&) {
    if (!Lines.empty()) KLFError("unexpected item content");
}
void TCustomKLItemInfo::GetSubDocuments(std::vector<TCustomKLData*>&) const {}

void TCustomKLItemInfo::AssignBase(const TCustomKLItemInfo& Source) {
    StyleNo = Source.StyleNo;
    ParaNo = Source.ParaNo;
    SameAsPrev = Source.SameAsPrev;
    BR = Source.BR;
    PageBreakBefore = Source.PageBreakBefore;
    Name = Source.Name;
    Tag = Source.Tag;
    Hint = Source.Hint;
    Checkpoint = Source.Checkpoint;
}

// Copies an item of a concrete kind; the copy belongs to Owner once inserted there.
template <class T>
static TKLItemPtr CopyItem(const T& Source, TCustomKLData* Owner) {
    auto Copy = std::make_unique<T>(Source);
    Copy->SetOwnerData(Owner);
    return Copy;
}

TKLItemPtr TKLTextItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}
void TKLTextItemInfo::SaveKLFPayload(std::vector<std::string>& Lines) const {
    Lines.push_back(KLFEncodeToken(Text));
}
void TKLTextItemInfo::LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext&) {
    if (Lines.size() != 1) KLFError("text item without its text");
    Text = KLFDecodeToken(Lines[0]);
}

TKLItemPtr TKLTabItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}
void TKLTabItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    Lines.push_back(KLFExtraLine("textstyle", TextStyleNo));
}
bool TKLTabItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    if (Name != "textstyle") return false;
    TextStyleNo = KLFParseInt(Value);
    if (TextStyleNo < 0) KLFError("bad tab style");
    return true;
}

TKLItemPtr TKLListMarkerItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}
void TKLListMarkerItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    Lines.push_back(KLFExtraLine("list", ListNo));
    Lines.push_back(KLFExtraLine("level", Level));
    Lines.push_back(KLFExtraLine("startfrom", StartFrom));
    Lines.push_back(KLFExtraLine("usestartfrom", UseStartFrom ? 1 : 0));
}
bool TKLListMarkerItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    if (Name == "list")
        ListNo = KLFParseInt(Value);
    else if (Name == "level")
        Level = KLFParseInt(Value);
    else if (Name == "startfrom")
        StartFrom = KLFParseInt(Value);
    else if (Name == "usestartfrom")
        UseStartFrom = KLFParseBool(Value);
    else
        return false;
    return true;
}

TKLItemPtr TKLBreakItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}
bool TKLBreakItemInfo::GetBoolValue(TKLItemBoolProperty Prop) const {
    return Prop == klbpFullLine;
}
void TKLBreakItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    Lines.push_back(KLFExtraLine("width", Width));
    Lines.push_back(KLFExtraLine("color", Color));
}
bool TKLBreakItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    if (Name == "width")
        Width = KLFParseInt(Value);
    else if (Name == "color")
        Color = KLFParseInt(Value);
    else
        return false;
    return true;
}

TKLItemPtr TKLGraphicItemInfo::CreateCopy(TCustomKLData* Owner) const {
    return CopyItem(*this, Owner);
}

namespace {
// The picture's integer settings by standard id, in one table so that getter, setter and storage agree.
int* GraphicIntField(TKLGraphicItemInfo& G, TKLExtraItemProperty Prop) {
    switch (Prop) {
        case kleipVAlign:
            return &G.VAlign;
        case kleipImageWidth:
            return &G.ImageWidth;
        case kleipImageHeight:
            return &G.ImageHeight;
        case kleipSpacing:
            return &G.Spacing;
        case kleipBorderWidth:
            return &G.BorderWidth;
        case kleipHSpacing:
            return &G.HSpacing;
        case kleipVSpacing:
            return &G.VSpacing;
        case kleipBackgroundColor:
            return &G.BackgroundColor;
        default:
            return nullptr;
    }
}
const TKLExtraItemProperty GraphicIntProps[] = {kleipVAlign,   kleipImageWidth,     kleipImageHeight,
                                                kleipSpacing,  kleipBorderWidth,    kleipHSpacing,
                                                kleipVSpacing, kleipBackgroundColor};
}  // namespace

bool TKLGraphicItemInfo::GetExtraIntProperty(TKLExtraItemProperty Prop, int& Value) const {
    int* F = GraphicIntField(const_cast<TKLGraphicItemInfo&>(*this), Prop);
    if (!F) return false;
    Value = *F;
    return true;
}
bool TKLGraphicItemInfo::SetExtraIntProperty(TKLExtraItemProperty Prop, int Value) {
    int* F = GraphicIntField(*this, Prop);
    if (!F) return false;
    *F = Value;
    return true;
}
bool TKLGraphicItemInfo::GetExtraStrProperty(TKLExtraItemStrProperty Prop, UnicodeString& Value) const {
    if (Prop != klesipAlt) return TCustomKLItemInfo::GetExtraStrProperty(Prop, Value);
    Value = Alt;
    return true;
}
bool TKLGraphicItemInfo::SetExtraStrProperty(TKLExtraItemStrProperty Prop, const UnicodeString& Value) {
    if (Prop != klesipAlt) return TCustomKLItemInfo::SetExtraStrProperty(Prop, Value);
    Alt = Value;
    return true;
}
void TKLGraphicItemInfo::SaveKLFExtraProperties(TKLFExtraLines& Lines) const {
    for (TKLExtraItemProperty P : GraphicIntProps) {
        int V = 0;
        GetExtraIntProperty(P, V);
        Lines.push_back(KLFExtraLine("#" + std::to_string(int(P)), V));
    }
    Lines.push_back(KLFExtraLineStr("$" + std::to_string(int(klesipAlt)), Alt));
    Lines.push_back(KLFExtraLine("gw", GraphicWidth));
    Lines.push_back(KLFExtraLine("gh", GraphicHeight));
    Lines.push_back("ext=" + KLFEncodeToken8(Extension));
}
bool TKLGraphicItemInfo::SetExtraCustomProperty(const std::string& Name, const std::string& Value) {
    if (Name.size() > 1 && Name[0] == '#') {
        int Id = KLFParseInt(Name.substr(1));
        if (!GraphicIntField(*this, static_cast<TKLExtraItemProperty>(Id))) return false;
        return SetExtraIntProperty(static_cast<TKLExtraItemProperty>(Id), KLFParseInt(Value));
    }
    if (Name == "$2")
        Alt = KLFDecodeToken(Value);
    else if (Name == "gw")
        GraphicWidth = KLFParseInt(Value);
    else if (Name == "gh")
        GraphicHeight = KLFParseInt(Value);
    else if (Name == "ext")
        Extension = KLFDecodeToken8(Value);
    else
        return false;
    return true;
}
void TKLGraphicItemInfo::SaveKLFPayload(std::vector<std::string>& Lines) const {
    Lines.push_back(KLFBinaryToHex(Data));
}
void TKLGraphicItemInfo::LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext&) {
    if (Lines.size() != 1) KLFError("picture without its data");
    Data = KLFHexToBinary(Lines[0]);
}
