// KLDOCXReader.cpp — the package's relationships, styles and numbering, then the body element by
// element into the document builder.
#include "KLDOCXReader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "KLDocumentBuilder.h"
#include "KLXMLReader.h"
#include "KLZipReader.h"
#include "rtl/KLExceptions.h"

namespace {
using TNode = TKLXMLNode;

// Answers null for a null node as well as for a missing attribute, so a lookup through an optional
// child needs no check of its own.
const std::string* A(const TNode* N, std::string_view Name) {
    return N ? N->Attribute(Name) : nullptr;
}

// Takes the leading number, so "12.5" gives 12, and keeps it within plus or minus 100,000,000.
// Text with no leading number, or one too large for a long long, makes stoll throw and gives
// Default, as a missing or empty attribute does.
int IntAttr(const TNode* N, std::string_view Name, int Default = 0) {
    const std::string* V = A(N, Name);
    if (!V || V->empty()) return Default;
    try {
        long long X = std::stoll(*V);
        return int(std::clamp<long long>(X, -100000000, 100000000));
    } catch (const std::exception&) {
        return Default;
    }
}

// An on/off property: present means on unless its value says otherwise.
bool OnOff(const TNode* N) {
    const std::string* V = A(N, "val");
    return !V || !(*V == "0" || *V == "false" || *V == "off" || *V == "none");
}

// Six hex digits without a leading sign: "FF8000" gives red 255, green 128, blue 0. The word
// "auto" has four letters and so gives clNone; callers that need a real colour turn that into
// black themselves.
TColor HexColor(const std::string* V) {
    if (!V || V->size() != 6) return clNone;
    unsigned R, G, B;
    if (std::sscanf(V->c_str(), "%2x%2x%2x", &R, &G, &B) != 3) return clNone;
    return RGBToColor(uint8_t(R), uint8_t(G), uint8_t(B));
}

// Names are matched with their exact case. "none" and unknown names give clNone, which lets a run
// clear a highlight that its style set.
TColor Highlight(const std::string* V) {
    static const std::map<std::string, TColor> Names = {
        {"yellow", RGBToColor(255, 255, 0)},     {"green", RGBToColor(0, 255, 0)},
        {"cyan", RGBToColor(0, 255, 255)},       {"magenta", RGBToColor(255, 0, 255)},
        {"blue", RGBToColor(0, 0, 255)},         {"red", RGBToColor(255, 0, 0)},
        {"darkBlue", RGBToColor(0, 0, 128)},     {"darkCyan", RGBToColor(0, 128, 128)},
        {"darkGreen", RGBToColor(0, 128, 0)},    {"darkMagenta", RGBToColor(128, 0, 128)},
        {"darkRed", RGBToColor(128, 0, 0)},      {"darkYellow", RGBToColor(128, 128, 0)},
        {"darkGray", RGBToColor(128, 128, 128)}, {"lightGray", RGBToColor(192, 192, 192)},
        {"black", RGBToColor(0, 0, 0)},          {"white", RGBToColor(255, 255, 255)}};
    if (!V) return clNone;
    auto It = Names.find(*V);
    return It == Names.end() ? clNone : It->second;
}

// A part name relative to the folder of Base ("word/document.xml"), kept inside the package.
std::string ResolvePart(const std::string& Base, const std::string& Target) {
    // From "word/document.xml", "media/a.png" gives "word/media/a.png", "../x.xml" gives "x.xml"
    // and "/word/a.xml" gives "word/a.xml". A ".." with nothing left to remove is dropped, so the
    // name cannot climb above the root. An empty Base resolves from the root, because rfind's npos
    // plus 1 is 0.
    std::vector<std::string> Parts;
    std::string Path =
        Target.starts_with("/") ? Target.substr(1) : Base.substr(0, Base.rfind('/') + 1) + Target;
    size_t Start = 0;
    while (Start <= Path.size()) {
        size_t Slash = Path.find('/', Start);
        std::string Seg = Path.substr(Start, Slash == std::string::npos ? std::string::npos : Slash - Start);
        if (Seg == "..") {
            if (!Parts.empty()) Parts.pop_back();
        } else if (!Seg.empty() && Seg != ".") {
            Parts.push_back(Seg);
        }
        if (Slash == std::string::npos) break;
        Start = Slash + 1;
    }
    std::string R;
    for (const std::string& S : Parts) R += (R.empty() ? "" : "/") + S;
    return R;
}

// The pointers are borrowed from the tree in StylesXml, and are null where the style states no
// such properties. BasedOn is empty for a style without a parent.
struct TStyleDef {
    const TNode* RPr = nullptr;
    const TNode* PPr = nullptr;
    std::string BasedOn;
};

struct TNumLevel {
    TKLListLevel Level;
    int Start = 1;
};

class TDocXReader {
public:
    TDocXReader(std::string_view Bytes, TKLDocumentBuilder& B) : Zip(Bytes), B(B) {}

    // The order matters: the relationships name the styles and numbering parts, and both must be
    // read before Blocks, because each paragraph looks up its style and list while it is being
    // built.
    void Run() {
        // Stays in force when the package has no root relationships, or when they name no office
        // document.
        std::string Main = "word/document.xml";
        if (Zip.Has("_rels/.rels")) {
            auto Rels = KLParseXML(Zip.Read("_rels/.rels"));
            for (const auto& R : Rels->Children)
                if (const std::string* T = A(R.get(), "Type");
                    T && T->ends_with("/officeDocument") && A(R.get(), "Target"))
                    Main = ResolvePart("", *A(R.get(), "Target"));
        }
        if (!Zip.Has(Main)) throw EKalamosError(u"DOCX package has no document part");
        std::string Dir = Main.substr(0, Main.rfind('/') + 1);
        // For "word/document.xml" this is "word/_rels/document.xml.rels"; a relationships part
        // sits in a _rels folder beside its source part.
        std::string RelsName = Dir + "_rels/" + Main.substr(Dir.size()) + ".rels";
        if (Zip.Has(RelsName)) {
            RelsXml = KLParseXML(Zip.Read(RelsName));
            for (const auto& R : RelsXml->Children) {
                const std::string *Id = A(R.get(), "Id"), *Target = A(R.get(), "Target"),
                                  *Mode = A(R.get(), "TargetMode");
                if (!Id || !Target || (Mode && *Mode == "External")) continue;  // never followed
                std::string Type = A(R.get(), "Type") ? *A(R.get(), "Type") : "";
                std::string Part = ResolvePart(Main, *Target);
                Rels[*Id] = Part;
                // Only the end of the type is compared, since the transitional and strict forms of
                // OOXML use different URI prefixes for the same relationship.
                if (Type.ends_with("/styles")) StylesPart = Part;
                if (Type.ends_with("/numbering")) NumberingPart = Part;
            }
        }
        if (!StylesPart.empty() && Zip.Has(StylesPart)) ReadStyles();
        if (!NumberingPart.empty() && Zip.Has(NumberingPart)) ReadNumbering();
        Document = KLParseXML(Zip.Read(Main));
        if (Document->LocalName() != "document")
            throw EKalamosError(u"DOCX document part has no document element");
        const TNode* Body = Document->Child("body");
        if (!Body) throw EKalamosError(u"DOCX document part has no body");
        Blocks(*Body);
        if (const TNode* Section = Body->Child("sectPr")) ReadPageSetup(*Section);
    }

    // The page of the document's last section, when it states one that can be printed.
    std::optional<TKLPageSetup> PageSetup;

private:
    // Answers through PageSetup, which stays empty when the section has no page size or when Check
    // finds something wrong with the values. Without pgMar the margins keep the defaults of
    // TKLPageSetup.
    void ReadPageSetup(const TNode& Section) {
        const TNode* Size = Section.Child("pgSz");
        const TNode* Margins = Section.Child("pgMar");
        if (!Size) return;
        // Twips (1440 to the inch) to hundredths of a millimetre (2540 to the inch), rounded
        // towards zero: the A4 width of 11906 gives 21000. The product is taken in 64 bits, as the
        // largest value IntAttr lets through would overflow an int.
        auto Mm100 = [](int Twips) { return int(int64_t(Twips) * 2540 / 1440); };
        TKLPageSetup S;
        int W = Mm100(IntAttr(Size, "w")), H = Mm100(IntAttr(Size, "h"));
        const std::string* Orient = A(Size, "orient");
        // The stated sides are the sheet's as printed; the setup keeps the paper as in portrait.
        S.Orientation = Orient && *Orient == "landscape" ? klpoLandscape : klpoPortrait;
        // Landscape A4 states w 16838 and h 11906; swapping them stores a width of 21000 and a
        // height of 29700.
        S.PaperWidth = S.Orientation == klpoLandscape ? H : W;
        S.PaperHeight = S.Orientation == klpoLandscape ? W : H;
        if (Margins) {
            S.LeftMargin = Mm100(IntAttr(Margins, "left", 1417));
            // A negative top or bottom margin in WordprocessingML fixes the distance even where a
            // header or footer overlaps the text; only its size is kept. The default of 1417 twips
            // is about 25 mm.
            S.TopMargin = Mm100(std::abs(IntAttr(Margins, "top", 1417)));
            S.RightMargin = Mm100(IntAttr(Margins, "right", 1417));
            S.BottomMargin = Mm100(std::abs(IntAttr(Margins, "bottom", 1417)));
        }
        if (S.Check().empty()) PageSetup = S;
    }

private:
    TKLZipReader Zip;
    TKLDocumentBuilder& B;
    // These trees own the nodes that Styles, DefaultRPr and DefaultPPr point into, so StylesXml
    // must stay unchanged for as long as the body is being read.
    std::unique_ptr<TNode> Document, StylesXml, NumberingXml, RelsXml;
    std::map<std::string, std::string> Rels;
    std::string StylesPart, NumberingPart;
    std::map<std::string, TStyleDef> Styles;
    // Null when the styles part states no defaults; ApplyRPr and ApplyPPr accept null and change
    // nothing.
    const TNode* DefaultRPr = nullptr;
    const TNode* DefaultPPr = nullptr;
    std::string DefaultParaStyle;
    // Levels by abstractNumId. Nums leads here through TNum::Abstract, so several numIds can share
    // one definition and still count separately.
    std::map<int, std::vector<TNumLevel>> Abstract;
    // StartOverride maps a level to the number it starts with in this list only.
    struct TNum {
        int Abstract = -1;
        std::map<int, int> StartOverride;
    };
    std::map<int, TNum> Nums;
    std::map<int, int> NumListStyle;          // numId -> the sheet's list style
    std::set<std::pair<int, int>> Restarted;  // (numId, level) whose start override was used

    // Styles of all types go into one map, so paragraph and run styles are found by the same
    // lookup; when an id is given twice the later one stays. DefaultParaStyle stays empty if no
    // paragraph style is marked as default, and such paragraphs then get the document defaults
    // alone.
    void ReadStyles() {
        StylesXml = KLParseXML(Zip.Read(StylesPart));
        if (const TNode* D = StylesXml->Child("docDefaults")) {
            if (const TNode* R = D->Child("rPrDefault")) DefaultRPr = R->Child("rPr");
            if (const TNode* P = D->Child("pPrDefault")) DefaultPPr = P->Child("pPr");
        }
        for (const auto& S : StylesXml->Children) {
            if (S->LocalName() != "style" || !A(S.get(), "styleId")) continue;
            TStyleDef Def;
            Def.RPr = S->Child("rPr");
            Def.PPr = S->Child("pPr");
            if (const TNode* Based = S->Child("basedOn"); A(Based, "val")) Def.BasedOn = *A(Based, "val");
            Styles[*A(S.get(), "styleId")] = Def;
            const std::string* Type = A(S.get(), "type");
            if (Type && *Type == "paragraph" && OnOff(S.get()) && A(S.get(), "default") &&
                *A(S.get(), "default") == "1")
                DefaultParaStyle = *A(S.get(), "styleId");
        }
    }

    // Definitions (abstractNum) and lists (num) are stored apart and joined by id only in
    // ListMarker, so their order in the part does not matter.
    void ReadNumbering() {
        NumberingXml = KLParseXML(Zip.Read(NumberingPart));
        for (const auto& N : NumberingXml->Children) {
            if (N->LocalName() == "abstractNum") {
                std::vector<TNumLevel> Levels;
                for (const auto& L : N->Children) {
                    if (L->LocalName() != "lvl" || Levels.size() >= 9) continue;
                    TNumLevel Lv;
                    // A level without a number format, or with one not named below, is shown as a
                    // bullet.
                    std::string Fmt = A(L->Child("numFmt"), "val") ? *A(L->Child("numFmt"), "val") : "bullet";
                    Lv.Level.ListType = Fmt == "decimal"       ? kllDecimal
                                        : Fmt == "lowerLetter" ? kllLowerAlpha
                                        : Fmt == "upperLetter" ? kllUpperAlpha
                                        : Fmt == "lowerRoman"  ? kllLowerRoman
                                        : Fmt == "upperRoman"  ? kllUpperRoman
                                                               : kllBullet;
                    UnicodeString Text =
                        A(L->Child("lvlText"), "val") ? UTF8ToUnicode(*A(L->Child("lvlText"), "val")) : u"";
                    if (Lv.Level.ListType == kllBullet) {
                        // One UTF-16 unit is enough for the bullet sign; an empty text gets the
                        // round bullet.
                        Lv.Level.FormatString = Text.empty() ? UnicodeString(u"\u2022") : Text.substr(0, 1);
                    } else {
                        UnicodeString F;
                        for (size_t i = 0; i < Text.size(); ++i) {
                            // Level references count from 1 in the file and from 0 in the format
                            // string: "%1.%2)" becomes "%0:s.%1:s)". The extra step of i skips the
                            // digit just used. Other characters are copied as they are.
                            if (Text[i] == u'%' && i + 1 < Text.size() && Text[i + 1] >= u'1' &&
                                Text[i + 1] <= u'9') {
                                F += u"%" + UnicodeString(1, char16_t(Text[i + 1] - 1)) + u":s";
                                ++i;
                            } else {
                                F += Text[i];
                            }
                        }
                        Lv.Level.FormatString = F;
                    }
                    int K = int(Levels.size());
                    const TNode* PPr = L->Child("pPr");
                    int Left = IntAttr(PPr ? PPr->Child("ind") : nullptr, "left", 360 * (K + 1));
                    // The file states the whole indent of the level, and the sheet gets an even
                    // share for each level down to this one: at K = 2 a left of 2160 twips gives
                    // 720. Without an indent the share is 360.
                    Lv.Level.LeftIndent = B.FromTwips(std::max(0, Left) / (K + 1));
                    Lv.Level.UsesFont = L->Child("rPr") != nullptr;
                    if (Lv.Level.UsesFont) {
                        const TNode* Fonts = L->Child("rPr")->Child("rFonts");
                        if (A(Fonts, "ascii")) Lv.Level.Font.FontName = UTF8ToUnicode(*A(Fonts, "ascii"));
                    }
                    Lv.Start = IntAttr(L->Child("start"), "val", 1);
                    Levels.push_back(Lv);
                }
                Abstract[IntAttr(N.get(), "abstractNumId", -1)] = Levels;
            } else if (N->LocalName() == "num") {
                TNum Num;
                Num.Abstract = IntAttr(N->Child("abstractNumId"), "val", -1);
                // An override without an ilvl counts for level 0, and one without a value starts
                // at 1.
                for (const auto& O : N->Children)
                    if (O->LocalName() == "lvlOverride" && O->Child("startOverride"))
                        Num.StartOverride[IntAttr(O.get(), "ilvl")] =
                            IntAttr(O->Child("startOverride"), "val", 1);
                Nums[IntAttr(N.get(), "numId", -1)] = Num;
            }
        }
    }

    // --- styles
    template <class F>
    void ForStyleChain(const std::string& Id, F&& Apply, bool Para) {
        // Collects the style and its ancestors, then applies them from the oldest down, so that a
        // derived style overrides what it is based on: for C based on B based on A the order is A,
        // B, C. An unknown id ends the chain. The limit of 16 also ends a chain whose styles are
        // based on each other in a circle.
        std::vector<const TStyleDef*> Chain;
        std::string Cur = Id;
        while (!Cur.empty() && Chain.size() < 16) {
            auto It = Styles.find(Cur);
            if (It == Styles.end()) break;
            Chain.push_back(&It->second);
            Cur = It->second.BasedOn;
        }
        // Apply may be given null, for a style that has no properties of this kind.
        for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) Apply(Para ? (*It)->PPr : (*It)->RPr);
    }

    // Changes only what R states and leaves the rest of F alone. That lets the callers layer
    // defaults, styles and direct formatting by calling it from the weakest source to the
    // strongest.
    void ApplyRPr(const TNode* R, TFontInfo& F) {
        if (!R) return;
        for (const auto& C : R->Children) {
            std::string_view N = C->LocalName();
            if (N == "rFonts") {
                const std::string* Name = A(C.get(), "ascii");
                if (!Name) Name = A(C.get(), "hAnsi");
                if (Name && !Name->empty()) F.FontName = UTF8ToUnicode(*Name);
            } else if (N == "b") {
                // A stated "0" removes the bit rather than being ignored, so a run can be plain
                // inside a bold style.
                F.Style = OnOff(C.get()) ? F.Style | fsBold : F.Style & ~fsBold;
            } else if (N == "i") {
                F.Style = OnOff(C.get()) ? F.Style | fsItalic : F.Style & ~fsItalic;
            } else if (N == "strike") {
                F.Style = OnOff(C.get()) ? F.Style | fsStrikeOut : F.Style & ~fsStrikeOut;
            } else if (N == "u") {
                // Every kind of line other than "none" becomes the one underline style.
                F.Style = OnOff(C.get()) ? F.Style | fsUnderline : F.Style & ~fsUnderline;
            } else if (N == "color") {
                TColor Col = HexColor(A(C.get(), "val"));
                // "auto" is not six digits long and so ends up as black.
                F.Color = Col == clNone ? clBlack : Col;
            } else if (N == "sz") {
                // The file counts half points, and odd values round up: 21 gives 11, 24 gives 12.
                // With no value the current size comes back unchanged, since F.Size * 2 is the
                // default.
                F.Size = std::clamp((IntAttr(C.get(), "val", F.Size * 2) + 1) / 2, 1, 1638);
            } else if (N == "shd") {
                // Shading and highlight share the one background colour, so the later element wins
                // when both are present. A fill of "auto" clears it.
                F.BackColor = HexColor(A(C.get(), "fill"));
            } else if (N == "highlight") {
                F.BackColor = Highlight(A(C.get(), "val"));
            }
        }
    }

    // Layered in the same way as ApplyRPr: the elements present in P override what earlier calls
    // put into Para.
    void ApplyPPr(const TNode* P, TParaInfo& Para) {
        if (!P) return;
        for (const auto& C : P->Children) {
            std::string_view N = C->LocalName();
            if (N == "jc") {
                std::string V = A(C.get(), "val") ? *A(C.get(), "val") : "";
                Para.Alignment = V == "center"                      ? klaCenter
                                 : V == "right" || V == "end"       ? klaRight
                                 : V == "both" || V == "distribute" ? klaJustify
                                                                    : klaLeft;
            } else if (N == "ind") {
                // Strict documents name the sides start and end, so these stand in when left and
                // right are missing.
                Para.LeftIndent = B.FromTwips(IntAttr(C.get(), "left", IntAttr(C.get(), "start")));
                Para.RightIndent = B.FromTwips(IntAttr(C.get(), "right", IntAttr(C.get(), "end")));
                // A hanging indent takes precedence over firstLine and is stored as a negative
                // first indent.
                if (A(C.get(), "hanging"))
                    Para.FirstIndent = -B.FromTwips(IntAttr(C.get(), "hanging"));
                else
                    Para.FirstIndent = B.FromTwips(IntAttr(C.get(), "firstLine"));
            } else if (N == "spacing") {
                Para.SpaceBefore = B.FromTwips(std::max(0, IntAttr(C.get(), "before")));
                Para.SpaceAfter = B.FromTwips(std::max(0, IntAttr(C.get(), "after")));
                const std::string* Rule = A(C.get(), "lineRule");
                int Line = IntAttr(C.get(), "line");
                // In the "auto" rule the line value counts 240ths of a line, so 360 gives 150
                // percent. Exact and minimum heights are lengths, not proportions, and leave the
                // spacing as it was.
                if (Line > 0 && (!Rule || *Rule == "auto"))
                    Para.LineSpacing = std::clamp(Line * 100 / 240, 10, 1000);
            }
        }
    }

    // The font of a paragraph before any run has its say: document defaults first, then the style
    // chain. Run starts from it, and the paragraph's end is written with it.
    TFontInfo BaseFont(const std::string& ParaStyle) {
        TFontInfo F;
        ApplyRPr(DefaultRPr, F);
        ForStyleChain(
            ParaStyle, [&](const TNode* R) { ApplyRPr(R, F); }, false);
        return F;
    }

    // --- body
    void Blocks(const TNode& Parent) {
        // Serves the body and table cells alike, so tables nest through Table and back. Wrappers
        // are looked through, tracked insertions included; other elements are passed over, among
        // them the section properties, which Run reads.
        for (const auto& C : Parent.Children) {
            std::string_view N = C->LocalName();
            if (N == "p")
                Paragraph(*C);
            else if (N == "tbl")
                Table(*C);
            else if (N == "sdt") {
                if (const TNode* Content = C->Child("sdtContent")) Blocks(*Content);
            } else if (N == "customXml" || N == "ins" || N == "smartTag")
                Blocks(*C);
        }
    }

    // One state goes by reference through all nested Inline calls of a paragraph, so a run inside
    // a link counts as content of the same paragraph.
    struct TParaState {
        TFontInfo Base;
        // Set by Add, and cleared again when a page break splits the paragraph.
        bool HasContent = false;
        bool OnlyPageBreak = false;
    };

    // Para is layered from document defaults, style chain and direct properties, in that order.
    // The marker and the page break are set before Inline adds the first item.
    void Paragraph(const TNode& P) {
        const TNode* PPr = P.Child("pPr");
        std::string StyleId = DefaultParaStyle;
        // A stated style replaces the default one even if it is unknown; the paragraph then keeps
        // only the document defaults and its direct properties.
        if (const TNode* S = PPr ? PPr->Child("pStyle") : nullptr; A(S, "val")) StyleId = *A(S, "val");
        TParaInfo Para;
        ApplyPPr(DefaultPPr, Para);
        ForStyleChain(
            StyleId, [&](const TNode* N) { ApplyPPr(N, Para); }, true);
        ApplyPPr(PPr, Para);
        TParaState State;
        State.Base = BaseFont(StyleId);
        if (PPr) {
            if (const TNode* Num = PPr->Child("numPr")) ListMarker(Num, Para);
            if (const TNode* Br = PPr->Child("pageBreakBefore"); Br && OnOff(Br)) B.SetPageBreak();
        }
        B.Para = Para;
        const TNode* Border = PPr && PPr->Child("pBdr") ? PPr->Child("pBdr")->Child("bottom") : nullptr;
        Inline(P, State);
        // An empty paragraph with a bottom border is how word processors store a horizontal rule.
        // The marker set above is dropped and the paragraph is not ended in the usual way. Border
        // sizes are eighths of a point, and 6 of them make a pixel at 96 dpi: 12 gives 2, while 4
        // would give 0 and is raised to 1.
        if (Border && !State.HasContent && OnOff(Border)) {
            B.ClearListMarker();
            B.AddBreak(std::max(1, IntAttr(Border, "sz", 6) / 6), HexColor(A(Border, "color")));
            return;
        }
        B.EndParagraph(State.Base, !State.OnlyPageBreak);
    }

    // Sets no marker when the list or its definition is unknown or has no levels. A numId of 0 is
    // the file's way of taking a paragraph out of its list.
    void ListMarker(const TNode* NumPr, TParaInfo&) {
        int NumId = IntAttr(NumPr->Child("numId"), "val", -1);
        int Level = std::clamp(IntAttr(NumPr->Child("ilvl"), "val"), 0, 8);
        auto Num = Nums.find(NumId);
        if (NumId <= 0 || Num == Nums.end()) return;
        auto Abs = Abstract.find(Num->second.Abstract);
        if (Abs == Abstract.end() || Abs->second.empty()) return;
        // The list style is made the first time a numId is used and then shared, so that later
        // paragraphs with that numId belong to the same list.
        auto Done = NumListStyle.find(NumId);
        int Style;
        if (Done != NumListStyle.end()) {
            Style = Done->second;
        } else {
            TKLListInfo Info;
            for (const TNumLevel& L : Abs->second) Info.Levels.push_back(L.Level);
            Style = NumListStyle[NumId] = B.ListStyle(Info);
        }
        int Start = -1;
        auto O = Num->second.StartOverride.find(Level);
        // insert answers true only the first time for this list and level, so the override
        // restarts the count once and later items go on from there. A Start of -1 means that no
        // start is given.
        if (O != Num->second.StartOverride.end() && Restarted.insert({NumId, Level}).second)
            Start = O->second;
        // A paragraph nested deeper than the definition goes takes its last level.
        B.SetListMarker(Style, std::min<int>(Level, int(Abs->second.size()) - 1), Start);
    }

    // Links, fields and insertions are looked through for their runs: the text of a link is kept
    // and its target is not passed on. Tracked deletions are not among the names, so their text
    // stays out.
    void Inline(const TNode& Parent, TParaState& State) {
        for (const auto& C : Parent.Children) {
            std::string_view N = C->LocalName();
            if (N == "r")
                Run(*C, State);
            else if (N == "hyperlink" || N == "ins" || N == "smartTag" || N == "fldSimple" ||
                     N == "customXml" || N == "bdo" || N == "dir")
                Inline(*C, State);
            else if (N == "sdt") {
                if (const TNode* Content = C->Child("sdtContent")) Inline(*Content, State);
            }
        }
    }

    // The font is layered from the paragraph's base, the character style chain and the run's own
    // properties.
    void Run(const TNode& R, TParaState& State) {
        TFontInfo F = State.Base;
        const TNode* RPr = R.Child("rPr");
        if (const TNode* S = RPr ? RPr->Child("rStyle") : nullptr; A(S, "val"))
            ForStyleChain(
                *A(S, "val"), [&](const TNode* N) { ApplyRPr(N, F); }, false);
        ApplyRPr(RPr, F);
        // Leaving before anything is added means that a hidden run does not count as content.
        if (const TNode* Vanish = RPr ? RPr->Child("vanish") : nullptr; Vanish && OnOff(Vanish))
            return;  // hidden
        for (const auto& C : R.Children) {
            std::string_view N = C->LocalName();
            if (N == "t") {
                std::string T = C->InnerText();
                // An empty text element must not count as content, or an empty bordered paragraph
                // would no longer be taken for a rule.
                if (!T.empty()) Add(State), B.AddText(UTF8ToUnicode(T), F);
            } else if (N == "tab") {
                Add(State);
                B.AddTab(F);
            } else if (N == "br" || N == "cr") {
                const std::string* Type = A(C.get(), "type");
                if (Type && *Type == "page") {
                    // With text "A", a page break and text "B", the paragraph ends after A and B
                    // starts on the new page. Clearing HasContent keeps a second break right after
                    // the first from ending another, empty paragraph.
                    if (State.HasContent) {
                        B.EndParagraph(F, false);
                        State.HasContent = false;
                    } else {
                        State.OnlyPageBreak = true;
                    }
                    B.SetPageBreak();
                } else {
                    // Column breaks come here too and become line breaks.
                    Add(State);
                    B.AddLineBreak();
                }
            } else if (N == "noBreakHyphen") {
                Add(State);
                B.AddText(u"\u2011", F);
            } else if (N == "drawing") {
                Drawing(*C, State);
            } else if (N == "pict" || N == "object") {
                Vml(*C, State);
            }
        }
    }

    // Called before each item is handed to the builder. It also clears OnlyPageBreak, as a break
    // followed by text is an ordinary paragraph.
    void Add(TParaState& State) {
        State.HasContent = true;
        State.OnlyPageBreak = false;
    }

    // Sizes come in EMU, 914400 to the inch, and leave in twips: 914400 / 635 is 1440. Add comes
    // after the checks, so a picture that is left out does not count as content.
    void Picture(const std::string* RelId, int64_t Cx, int64_t Cy, TParaState& State) {
        if (!RelId) return;
        auto It = Rels.find(*RelId);
        if (It == Rels.end() || !Zip.Has(It->second)) return;  // external or missing: left out
        Add(State);
        B.AddPicture(Zip.Read(It->second), int(std::clamp<int64_t>(Cx / 635, 0, 10000000)),
                     int(std::clamp<int64_t>(Cy / 635, 0, 10000000)));
    }

    // Depth first, starting with N itself, so the first match in document order is answered. The
    // depth limit bounds the recursion in deeply nested markup; the drawing elements sought lie
    // well within it.
    static const TNode* Find(const TNode& N, std::string_view Local, int Depth = 0) {
        if (N.LocalName() == Local) return &N;
        if (Depth > 12) return nullptr;
        for (const auto& C : N.Children)
            if (!C->IsText())
                if (const TNode* F = Find(*C, Local, Depth + 1)) return F;
        return nullptr;
    }

    // The first extent is the size of the drawing as a whole, and only the first picture in it is
    // taken. A drawing without a picture, such as a chart, adds nothing.
    void Drawing(const TNode& D, TParaState& State) {
        const TNode* Extent = Find(D, "extent");
        const TNode* Blip = Find(D, "blip");
        int64_t Cx = 0, Cy = 0;
        if (Extent) {
            Cx = IntAttr(Extent, "cx");
            Cy = IntAttr(Extent, "cy");
        }
        if (Blip) Picture(A(Blip, "embed"), Cx, Cy, State);
    }

    // No size is read from the older VML markup, so the picture is added with 0 by 0.
    void Vml(const TNode& P, TParaState& State) {
        if (const TNode* Image = Find(P, "imagedata")) Picture(A(Image, "id"), 0, 0, State);
    }

    void Table(const TNode& T) {
        B.BeginTable();
        const TNode* Pr = T.Child("tblPr");
        std::vector<int> Cols;
        if (const TNode* Grid = T.Child("tblGrid"))
            for (const auto& G : Grid->Children)
                if (G->LocalName() == "gridCol") Cols.push_back(std::max(0, IntAttr(G.get(), "w")));
        // Stays 0 for widths stated as a percentage or as automatic; only "dxa" widths are in
        // twips.
        int Width = 0;
        if (const TNode* W = Pr ? Pr->Child("tblW") : nullptr; A(W, "type") && *A(W, "type") == "dxa")
            Width = std::max(0, IntAttr(W, "w"));
        B.SetTableWidths(Width, Cols);
        if (const TNode* Borders = Pr ? Pr->Child("tblBorders") : nullptr) {
            // Width of one side in pixels, from eighths of a point as in Paragraph: 12 gives 2,
            // and thinner lines are at least 1. A missing side, "nil" and "none" give 0.
            auto Px = [&](const char* Side) {
                const TNode* N = Borders->Child(Side);
                return N && OnOff(N) && A(N, "val") && *A(N, "val") != "nil"
                           ? std::max(1, IntAttr(N, "sz", 4) / 6)
                           : 0;
            };
            // The top side's colour stands for all the borders, with black for "auto" or when
            // there is no top side.
            const TNode* Top = Borders->Child("top");
            TColor Col = HexColor(A(Top, "color"));
            B.SetTableBorders(Px("top"), Px("insideH"), Col == clNone ? clBlack : Col);
        }
        for (const auto& Row : T.Children) {
            if (Row->LocalName() != "tr") continue;
            B.BeginRow();
            for (const auto& Cell : Row->Children) {
                if (Cell->LocalName() != "tc") continue;
                B.BeginCell();
                TKLCellAttrs Attrs;
                if (const TNode* Pr2 = Cell->Child("tcPr")) {
                    // The limit keeps a huge stated span from making a table of that many columns.
                    Attrs.ColSpan =
                        std::clamp(IntAttr(Pr2->Child("gridSpan"), "val", 1), 1, KL_READER_MAX_COLUMNS);
                    // 1 begins a vertically merged cell and 2 continues the one above. In the file
                    // a vMerge without a value means continue.
                    if (const TNode* V = Pr2->Child("vMerge"))
                        Attrs.VMerge = A(V, "val") && *A(V, "val") == "restart" ? 1 : 2;
                    if (const TNode* Shd = Pr2->Child("shd")) Attrs.Color = HexColor(A(Shd, "fill"));
                    if (const TNode* VA = Pr2->Child("vAlign")) {
                        std::string V = A(VA, "val") ? *A(VA, "val") : "";
                        Attrs.VAlign = V == "center" ? 1 : V == "bottom" ? 2 : 0;
                    }
                }
                // May come back to Table for a table inside the cell; Attrs is local, so the inner
                // cells cannot change it before EndCell takes it.
                Blocks(*Cell);
                B.EndCell(Attrs);
            }
            B.EndRow();
        }
        B.EndTable();
    }
};
}  // namespace

// The setup is copied out of the callback because the reader lives only inside it. It is applied
// after the build, and only when Data is its own root, so a document loaded into a nested part
// leaves the page of the whole alone.
void KLLoadDocX(TCustomKLData& Data, std::string_view Bytes) {
    std::optional<TKLPageSetup> PageSetup;
    KLBuildDocument(Data, [&](TKLDocumentBuilder& B) {
        TDocXReader Reader(Bytes, B);
        Reader.Run();
        PageSetup = Reader.PageSetup;
    });
    if (PageSetup && Data.GetRootData() == &Data) Data.GetRootProperties().PageSetup = *PageSetup;
}
