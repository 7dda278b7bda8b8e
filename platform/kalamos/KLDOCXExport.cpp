// KLDOCXExport.cpp — the package's parts, written as strings and zipped at the end.
#include "KLDOCXExport.h"

#include <algorithm>
#include <map>

#include "KLExportLayout.h"
#include "KLExportPicture.h"
#include "KLTable.h"
#include "KLXMLReader.h"
#include "KLZipWriter.h"
#include "graphics/KLGraphic.h"
#include "rtl/KLExceptions.h"

std::string TKLDocXSavingData::AddGraphic(const std::string& Name, std::string Bytes) {
    for (const std::string& I : Images)
        if (I == Name) throw EKalamosError(u"Picture part added twice: " + UTF8ToUnicode(Name));
    Images.push_back(Name);
    Media.push_back({Name, std::move(Bytes)});
    return "prId" + std::to_string(Images.size());
}

std::string TKLDocXSavingData::AddGraphic(const std::string& Name, const TGraphic& Graphic) {
    std::vector<uint8_t> B = Graphic.SaveToBytes();
    return AddGraphic(Name, std::string(B.begin(), B.end()));
}

std::string KLOOXMLEscape(const UnicodeString& Text) {
    return KLXMLEscape(UnicodeToUTF8(Text));
}

bool KLDocXAddPicture(TKLDocXSavingData& D, const std::string& Data, std::string& RelId, int64_t& Cx,
                      int64_t& Cy) {
    TKLExportPicture P;
    if (!KLPrepareExportPicture(Data, P)) return false;
    std::string Name = "img" + std::to_string(++D.ImageCounter) + "." + P.Extension();
    RelId = D.AddGraphic(Name, std::move(P.Bytes));
    Cx = int64_t(P.Width) * KLEMUPerPixel;
    Cy = int64_t(P.Height) * KLEMUPerPixel;
    return true;
}

void KL_SaveDocXImage(std::string& Out, TKLDocXSavingData& D, const std::string& PartName,
                      const std::string& RelId, TColor BorderColor, int64_t BorderWidth, int64_t HSpacing,
                      int64_t VSpacing, int /*VAlign: not written*/, int64_t Cx, int64_t Cy) {
    int Id = D.NextObjectNo();
    std::string Ext = "cx=\"" + std::to_string(Cx) + "\" cy=\"" + std::to_string(Cy) + "\"";
    std::string H = std::to_string(std::max<int64_t>(0, HSpacing)),
                V = std::to_string(std::max<int64_t>(0, VSpacing));
    Out +=
        "<w:drawing><wp:inline distT=\"" + V + "\" distB=\"" + V + "\" distL=\"" + H + "\" distR=\"" + H +
        "\"><wp:extent " + Ext + "/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:docPr id=\"" +
        std::to_string(Id) + "\" name=\"Picture " + std::to_string(Id) +
        "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
        "<pic:nvPicPr><pic:cNvPr id=\"" +
        std::to_string(Id) + "\" name=\"" + PartName +
        "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + RelId +
        "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
        "y=\"0\"/><a:ext " +
        Ext + "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>";
    if (BorderWidth > 0 && BorderColor != clNone)
        Out += "<a:ln w=\"" + std::to_string(BorderWidth) + "\"><a:solidFill><a:srgbClr val=\"" +
               KL_GetColorHex(BorderColor) + "\"/></a:solidFill></a:ln>";
    Out += "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
}

namespace {
constexpr int MaxDepth = 32;

const char* KXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* KWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* KRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string Hex(TColor C) {
    return KL_GetColorHex(C);
}

std::string Val(const char* Tag, const std::string& V) {
    return std::string("<") + Tag + " w:val=\"" + V + "\"/>";
}

class TDocXWriter {
public:
    TDocXWriter(const TCustomKLData& Root, TKLDocXSavingData& D)
        : FRoot(Root), D(D), FSheet(Root.GetKLStyle()) {
        if (FSheet) {
            FRunProps.resize(FSheet->TextStyles.Count());
            FRunDone.resize(FSheet->TextStyles.Count());
            FParaCache.resize(FSheet->ParaStyles.size());
            FParaDone.resize(FSheet->ParaStyles.size());
            FNumCurrent.resize(FSheet->ListStyles.size());
            for (size_t i = 0; i < FSheet->ListStyles.size(); ++i) FNumCurrent[i] = int(i) + 1;
            FNextNum = int(FSheet->ListStyles.size()) + 1;
        }
    }

    std::string Run() {
        std::string Doc;
        Doc.reserve(1 << 16);
        Doc += KXmlHead;
        Doc += std::string("<w:document xmlns:w=\"") + KWordNs + "\" xmlns:r=\"" + KRelNs +
               "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
               " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
               " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>";
        WriteDoc(FRoot, Doc, 0);
        int N = FRoot.ItemCount();
        if (N > 0 && dynamic_cast<const TKLTableItemInfo*>(FRoot.GetItem(N - 1)))
            Doc += "<w:p/>";  // the body ends with a paragraph, as word processors expect
        const std::string Margin = std::to_string(KLExportMarginTwips);
        const std::string HeaderFooter = std::to_string(KLExportHeaderTwips);
        Doc += "<w:sectPr><w:pgSz w:w=\"" + std::to_string(KLExportPageWidthTwips) + "\" w:h=\"" +
               std::to_string(KLExportPageHeightTwips) + "\"/><w:pgMar w:top=\"" + Margin + "\" w:right=\"" +
               Margin + "\" w:bottom=\"" + Margin + "\" w:left=\"" + Margin + "\" w:header=\"" +
               HeaderFooter + "\" w:footer=\"" + HeaderFooter +
               "\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";

        TKLZipWriter Zip(D.DeflateLevel);
        Zip.Add("[Content_Types].xml", ContentTypes());
        Zip.Add("_rels/.rels",
                std::string(KXmlHead) +
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" +
                    KRelNs + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
        Zip.Add("word/_rels/document.xml.rels", DocumentRels());
        Zip.Add("word/document.xml", Doc);
        Doc = std::string();
        Zip.Add("word/styles.xml", Styles());
        Zip.Add("word/numbering.xml", Numbering());
        for (const auto& M : D.Media) Zip.Add("word/media/" + M.Name, M.Bytes, false);
        return Zip.Finish();
    }

private:
    const TCustomKLData& FRoot;
    TKLDocXSavingData& D;
    const TKLStyle* FSheet;
    std::vector<std::string> FRunProps;  // rPr content by text style, made on first use
    std::vector<bool> FRunDone;
    int FRoom = KLExportTextTwips;  // width of the text being written (a cell's, in tables)
    std::vector<std::string> FParaCache;
    std::vector<bool> FParaDone;
    std::string FParaScratch;
    std::vector<int> FNumCurrent;  // the numbering instance a list continues in
    struct TRestart {
        int NumId, ListNo, Level, Start;
    };
    std::vector<TRestart> FRestarts;
    int FNextNum = 1;

    static const char* MimeOf(const std::string& Ext) {
        if (Ext == "png") return "image/png";
        if (Ext == "jpeg" || Ext == "jpg") return "image/jpeg";
        if (Ext == "gif") return "image/gif";
        if (Ext == "bmp") return "image/bmp";
        if (Ext == "tiff" || Ext == "tif") return "image/tiff";
        return "application/octet-stream";
    }

    std::string ContentTypes() const {
        std::string S = std::string(KXmlHead) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" "
                        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
        std::vector<std::string> Seen;
        for (const auto& M : D.Media) {
            size_t Dot = M.Name.rfind('.');
            std::string Ext = Dot == std::string::npos ? std::string() : M.Name.substr(Dot + 1);
            if (Ext.empty() || Ext == "xml" || Ext == "rels" ||
                std::find(Seen.begin(), Seen.end(), Ext) != Seen.end())
                continue;
            Seen.push_back(Ext);
            S += "<Default Extension=\"" + KLXMLEscape(Ext) + "\" ContentType=\"" + MimeOf(Ext) + "\"/>";
        }
        const char* Base = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
        S += std::string("<Override PartName=\"/word/document.xml\" ContentType=\"") + Base +
             "document.main+xml\"/>";
        S += std::string("<Override PartName=\"/word/styles.xml\" ContentType=\"") + Base + "styles+xml\"/>";
        S += std::string("<Override PartName=\"/word/numbering.xml\" ContentType=\"") + Base +
             "numbering+xml\"/>";
        return S + "</Types>";
    }

    std::string DocumentRels() const {
        std::string S =
            std::string(KXmlHead) +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rIdStyles\" Type=\"" +
            KRelNs + "/styles\" Target=\"styles.xml\"/><Relationship Id=\"rIdNumbering\" Type=\"" + KRelNs +
            "/numbering\" Target=\"numbering.xml\"/>";
        for (size_t i = 0; i < D.Images.size(); ++i)
            S += "<Relationship Id=\"prId" + std::to_string(i + 1) + "\" Type=\"" + KRelNs +
                 "/image\" Target=\"media/" + KLXMLEscape(D.Images[i]) + "\"/>";
        return S + "</Relationships>";
    }

    std::string Styles() const {
        TFontInfo F = FSheet && FSheet->TextStyles.Count() > 0 ? FSheet->TextStyles[0] : TFontInfo();
        std::string Name = KLOOXMLEscape(F.FontName);
        return std::string(KXmlHead) + "<w:styles xmlns:w=\"" + KWordNs +
               "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"" + Name + "\" w:hAnsi=\"" + Name +
               "\" w:cs=\"" + Name + "\"/>" + Val("w:color", Hex(ShownColor(F.Color))) + "<w:sz w:val=\"" +
               std::to_string(F.Size * 2) +
               "\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
               "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
               "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
               "w:val=\"Normal\"/></w:style>"
               "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal "
               "Table\"/>"
               "</w:style>" +
               CharacterStyles() + "</w:styles>";
    }

    std::string LevelXML(const TKLListLevel& L, int K) const {
        static const char* Fmt[] = {"bullet",      "decimal",    "lowerLetter",
                                    "upperLetter", "lowerRoman", "upperRoman"};
        std::string Text;
        if (L.ListType == kllBullet) {
            Text = KLOOXMLEscape(L.FormatString.empty() ? UnicodeString(u"\u2022")
                                                        : L.FormatString.substr(0, 1));
        } else {
            for (const TKLListPatternPiece& Piece : KLSplitListPattern(L.FormatString))
                Text += Piece.Level >= 0 ? "%" + std::to_string(Piece.Level + 1) : KLOOXMLEscape(Piece.Text);
        }
        int Indent = KLLengthToTwips(FRoot, L.LeftIndent) * (K + 1);
        std::string S = "<w:lvl w:ilvl=\"" + std::to_string(K) + "\"><w:start w:val=\"1\"/>" +
                        Val("w:numFmt", Fmt[L.ListType]) + Val("w:lvlText", Text) + Val("w:lvlJc", "left") +
                        "<w:pPr><w:ind w:left=\"" + std::to_string(Indent) + "\" w:hanging=\"360\"/></w:pPr>";
        if (L.UsesFont) {
            std::string N = KLOOXMLEscape(L.Font.FontName);
            S += "<w:rPr><w:rFonts w:ascii=\"" + N + "\" w:hAnsi=\"" + N + "\"/></w:rPr>";
        }
        return S + "</w:lvl>";
    }

    std::string Numbering() const {
        std::string S = std::string(KXmlHead) + "<w:numbering xmlns:w=\"" + KWordNs + "\">";
        if (FSheet) {
            for (size_t i = 0; i < FSheet->ListStyles.size(); ++i) {
                S += "<w:abstractNum w:abstractNumId=\"" + std::to_string(i) +
                     "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
                const auto& Levels = FSheet->ListStyles[i].Levels;
                for (size_t k = 0; k < Levels.size() && k < 9; ++k) S += LevelXML(Levels[k], int(k));
                S += "</w:abstractNum>";
            }
            for (size_t i = 0; i < FSheet->ListStyles.size(); ++i)
                S += "<w:num w:numId=\"" + std::to_string(i + 1) + "\"><w:abstractNumId w:val=\"" +
                     std::to_string(i) + "\"/></w:num>";
            for (const TRestart& R : FRestarts)
                S += "<w:num w:numId=\"" + std::to_string(R.NumId) + "\"><w:abstractNumId w:val=\"" +
                     std::to_string(R.ListNo) + "\"/><w:lvlOverride w:ilvl=\"" + std::to_string(R.Level) +
                     "\"><w:startOverride w:val=\"" + std::to_string(R.Start) +
                     "\"/></w:lvlOverride></w:num>";
        }
        return S + "</w:numbering>";
    }

    // A run's properties: a reference to the character style of its text style, which is written
    // once into the styles part (see CharacterStyles). Nothing when the style adds nothing.
    const std::string& RunProps(int StyleNo) {
        static const std::string None;
        if (!FSheet || StyleNo < 0 || StyleNo >= int(FRunProps.size())) return None;
        if (!FRunDone[StyleNo]) {
            FRunDone[StyleNo] = true;
            if (!StyleRunProps(StyleNo).empty())
                FRunProps[StyleNo] = "<w:rPr><w:rStyle w:val=\"" + CharStyleId(StyleNo) + "\"/></w:rPr>";
        }
        return FRunProps[StyleNo];
    }

    static std::string CharStyleId(int StyleNo) { return "KLText" + std::to_string(StyleNo); }

    // The colour a text of this colour is read back with (no colour reads as black).
    static TColor ShownColor(TColor C) { return C == clNone ? clBlack : C; }

    // What a text style sets beyond the document defaults (the font, colour and size of the first style).
    std::string StyleRunProps(int StyleNo) const {
        const TFontInfo& F = FSheet->TextStyles[StyleNo];
        const TFontInfo& Def = FSheet->TextStyles[0];
        std::string S;
        if (F.FontName != Def.FontName) {
            std::string N = KLOOXMLEscape(F.FontName);
            S += "<w:rFonts w:ascii=\"" + N + "\" w:hAnsi=\"" + N + "\" w:cs=\"" + N + "\"/>";
        }
        if (F.Style & fsBold) S += "<w:b/>";
        if (F.Style & fsItalic) S += "<w:i/>";
        if (F.Style & fsStrikeOut) S += "<w:strike/>";
        if (ShownColor(F.Color) != ShownColor(Def.Color)) S += Val("w:color", Hex(ShownColor(F.Color)));
        if (F.Size != Def.Size) S += Val("w:sz", std::to_string(F.Size * 2));
        if (F.Style & fsUnderline) S += Val("w:u", "single");
        if (F.BackColor != clNone)
            S += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + Hex(F.BackColor) + "\"/>";
        return S;
    }

    // The character styles of the text styles the body used, for the styles part.
    std::string CharacterStyles() const {
        std::string S;
        for (size_t i = 0; i < FRunProps.size(); ++i) {
            if (FRunProps[i].empty()) continue;
            S += "<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"" + CharStyleId(int(i)) +
                 "\"><w:name w:val=\"Text Style " + std::to_string(i) + "\"/><w:rPr>" +
                 StyleRunProps(int(i)) + "</w:rPr></w:style>";
        }
        return S;
    }

    void Text(std::string& Out, const UnicodeString& T) {
        size_t Start = 0;
        while (Start <= T.size()) {
            size_t Tab = T.find(u'\t', Start);
            size_t End = Tab == UnicodeString::npos ? T.size() : Tab;
            if (End > Start)
                Out +=
                    "<w:t xml:space=\"preserve\">" + KLOOXMLEscape(T.substr(Start, End - Start)) + "</w:t>";
            if (Tab == UnicodeString::npos) break;
            Out += "<w:tab/>";
            Start = Tab + 1;
        }
    }

    // Paragraph properties; those of plain paragraphs (no list, no page break) are made once per style.
    const std::string& ParaProps(const TCustomKLData& Data, const TCustomKLItemInfo& Start, bool PageBreak) {
        bool Plain = !PageBreak && Start.StyleNo != klsnListMarker && Start.ParaNo >= 0 &&
                     Start.ParaNo < int(FParaCache.size());
        if (Plain && FParaDone[Start.ParaNo]) return FParaCache[Start.ParaNo];
        std::string S = MakeParaProps(Data, Start, PageBreak);
        if (Plain) {
            FParaCache[Start.ParaNo] = std::move(S);
            FParaDone[Start.ParaNo] = true;
            return FParaCache[Start.ParaNo];
        }
        FParaScratch = std::move(S);
        return FParaScratch;
    }

    std::string MakeParaProps(const TCustomKLData& Data, const TCustomKLItemInfo& Start, bool PageBreak) {
        std::string S;
        if (PageBreak) S += "<w:pageBreakBefore/>";
        std::string Ind;
        if (auto* M = dynamic_cast<const TKLListMarkerItemInfo*>(&Start)) {
            if (FSheet && M->ListNo >= 0 && M->ListNo < int(FSheet->ListStyles.size()) &&
                !FSheet->ListStyles[M->ListNo].Levels.empty()) {
                int Lv = std::clamp(M->Level, 0, int(FSheet->ListStyles[M->ListNo].Levels.size()) - 1);
                if (M->UseStartFrom) {
                    FRestarts.push_back({FNextNum, M->ListNo, Lv, M->StartFrom});
                    FNumCurrent[M->ListNo] = FNextNum++;
                }
                S += "<w:numPr>" + Val("w:ilvl", std::to_string(Lv)) +
                     Val("w:numId", std::to_string(FNumCurrent[M->ListNo])) + "</w:numPr>";
            }
        }
        if (FSheet && Start.ParaNo >= 0 && Start.ParaNo < int(FSheet->ParaStyles.size())) {
            const TParaInfo& P = FSheet->ParaStyles[Start.ParaNo];
            auto T = [&](int V) { return std::to_string(KLLengthToTwips(Data, V)); };
            if (P.SpaceBefore || P.SpaceAfter || P.LineSpacing != 100) {
                S += "<w:spacing w:before=\"" + T(P.SpaceBefore) + "\" w:after=\"" + T(P.SpaceAfter) + "\"";
                if (P.LineSpacing > 0)
                    S += " w:line=\"" + std::to_string(240 * P.LineSpacing / 100) + "\" w:lineRule=\"auto\"";
                S += "/>";
            }
            if (P.LeftIndent || P.RightIndent || P.FirstIndent) {
                S += "<w:ind w:left=\"" + T(P.LeftIndent) + "\" w:right=\"" + T(P.RightIndent) + "\"";
                if (P.FirstIndent > 0) S += " w:firstLine=\"" + T(P.FirstIndent) + "\"";
                if (P.FirstIndent < 0) S += " w:hanging=\"" + T(-P.FirstIndent) + "\"";
                S += "/>";
            }
            static const char* Jc[] = {"left", "right", "center", "both"};
            if (P.Alignment != klaLeft) S += Val("w:jc", Jc[P.Alignment & 3]);
        }
        return S.empty() ? S : "<w:pPr>" + S + "</w:pPr>";
    }

    void WriteDoc(const TCustomKLData& Data, std::string& Out, int Level) {
        int N = Data.ItemCount();
        for (int i = 0; i < N;) {
            const TCustomKLItemInfo* First = Data.GetItem(i);
            if (auto* T = dynamic_cast<const TKLTableItemInfo*>(First)) {
                if (T->PageBreakBefore) Out += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
                WriteTable(*T, Out, Level + 1);
                ++i;
                continue;
            }
            int End = i + 1;
            while (End < N && !Data.IsParaStart(End) && !Data.GetItem(End)->GetBoolValue(klbpFullLine)) ++End;
            WriteParagraph(Data, i, End, Out);
            i = End;
        }
    }

    void WriteParagraph(const TCustomKLData& Data, int First, int End, std::string& Out) {
        const TCustomKLItemInfo* Start = Data.GetItem(First);
        if (Start->StyleNo == klsnBreak) {
            auto* B = static_cast<const TKLBreakItemInfo*>(Start);
            Out += std::string("<w:p><w:pPr>") + (Start->PageBreakBefore ? "<w:pageBreakBefore/>" : "") +
                   "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"" +
                   std::to_string(std::clamp(B->Width, 1, 16) * 6) + "\" w:space=\"1\" w:color=\"" +
                   Hex(B->Color) + "\"/></w:pBdr></w:pPr></w:p>";
            return;
        }
        Out += "<w:p>";
        Out += ParaProps(Data, *Start, Start->PageBreakBefore);
        for (int i = First; i < End; ++i) {
            const TCustomKLItemInfo* I = Data.GetItem(i);
            if (i > First && I->BR) Out += "<w:r><w:br/></w:r>";
            WriteItem(Data, i, *I, Out);
        }
        Out += "</w:p>";
    }

    void WriteItem(const TCustomKLData& Data, int ItemNo, const TCustomKLItemInfo& I, std::string& Out) {
        if (I.IsText()) {
            Out += "<w:r>";
            Out += RunProps(I.StyleNo);
            Text(Out, Data.GetItemTextW(ItemNo));
            Out += "</w:r>";
            return;
        }
        if (auto* H = dynamic_cast<const IKLDocXItemExport*>(&I)) {
            std::string Content, Extra;
            if (!H->SaveOOXML(Content, Data, ItemNo, D, false)) return;
            H->GetAdditionalOOXMLRunProperties(Data, ItemNo, D, Extra);
            Out += "<w:r>" + (Extra.empty() ? std::string() : "<w:rPr>" + Extra + "</w:rPr>") + Content +
                   "</w:r>";
            return;
        }
        if (I.StyleNo == klsnTab) {
            auto* T = static_cast<const TKLTabItemInfo*>(&I);
            Out += "<w:r>" + RunProps(T->TextStyleNo) + "<w:tab/></w:r>";
        } else if (auto* G = dynamic_cast<const TKLGraphicItemInfo*>(&I)) {
            TKLExportPicture P;
            if (!KLPrepareExportPicture(G->Data, P)) return;
            int64_t Cx, Cy;
            KLPictureExtentEMU(*G, P, Cx, Cy);
            std::string Name = "img" + std::to_string(++D.ImageCounter) + "." + P.Extension();
            std::string Rel = D.AddGraphic(Name, std::move(P.Bytes));
            Out += "<w:r>";
            KL_SaveDocXImage(Out, D, KLXMLEscape(Name), Rel, clNone, 0, KLLengthToEMU(Data, G->HSpacing),
                             KLLengthToEMU(Data, G->VSpacing), G->VAlign, Cx, Cy);
            Out += "</w:r>";
        }
        // list markers become the paragraph's numbering; other kinds have no DOCX form
    }

    std::string Border(const char* Side, const TCustomKLData* Owner, int Width, TColor Color) const {
        if (Width <= 0) return std::string("<w:") + Side + " w:val=\"nil\"/>";
        int Eighths = std::clamp((Owner ? KLLengthToTwips(*Owner, Width) : Width * 15) * 8 / 20, 2, 96);
        return std::string("<w:") + Side + " w:val=\"single\" w:sz=\"" + std::to_string(Eighths) +
               "\" w:space=\"0\" w:color=\"" + Hex(Color) + "\"/>";
    }

    void WriteTable(const TKLTableItemInfo& T, std::string& Out, int Level) {
        if (Level > MaxDepth || T.GetColCount() == 0 || T.GetRowCount() == 0) return;
        const TCustomKLData* Owner = T.GetOwnerData();
        std::vector<int> W = KLTableColumnTwips(T, FRoom);
        int Total = 0;
        for (int V : W) Total += V;
        std::string Pad = std::to_string(Owner ? KLLengthToTwips(*Owner, T.CellPadding) : T.CellPadding * 15);
        Out += "<w:tbl><w:tblPr><w:tblW w:w=\"" + std::to_string(Total) +
               "\" w:type=\"dxa\"/><w:tblBorders>" + Border("top", Owner, T.BorderWidth, T.BorderColor) +
               Border("left", Owner, T.BorderWidth, T.BorderColor) +
               Border("bottom", Owner, T.BorderWidth, T.BorderColor) +
               Border("right", Owner, T.BorderWidth, T.BorderColor) +
               Border("insideH", Owner, T.CellBorderWidth, T.BorderColor) +
               Border("insideV", Owner, T.CellBorderWidth, T.BorderColor) + "</w:tblBorders>";
        if (T.Color != clNone)
            Out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + Hex(T.Color) + "\"/>";
        Out += "<w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:top w:w=\"" + Pad +
               "\" w:type=\"dxa\"/><w:left w:w=\"" + Pad + "\" w:type=\"dxa\"/><w:bottom w:w=\"" + Pad +
               "\" w:type=\"dxa\"/><w:right w:w=\"" + Pad +
               "\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
        for (int V : W) Out += "<w:gridCol w:w=\"" + std::to_string(V) + "\"/>";
        Out += "</w:tblGrid>";
        static const char* VAlign[] = {"top", "center", "bottom"};
        for (int r = 0; r < T.GetRowCount(); ++r) {
            Out += "<w:tr>";
            for (int c = 0; c < T.GetColCount();) {
                int MR, MC;
                const TKLTableCellData* Cell = T.GetMainCell(r, c, MR, MC);
                if (!Cell) break;
                int Span = std::min(Cell->ColSpan(), T.GetColCount() - MC), Width = 0;
                for (int k = MC; k < MC + Span; ++k) Width += W[k];
                Out += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(Width) + "\" w:type=\"dxa\"/>";
                if (Span > 1) Out += Val("w:gridSpan", std::to_string(Span));
                if (Cell->RowSpan() > 1)
                    Out += MR == r ? Val("w:vMerge", "restart") : std::string("<w:vMerge/>");
                if (Cell->Color != clNone)
                    Out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + Hex(Cell->Color) + "\"/>";
                if (Cell->VAlign > 0) Out += Val("w:vAlign", VAlign[std::clamp(Cell->VAlign, 0, 2)]);
                Out += "</w:tcPr>";
                bool NeedPara = true;
                if (MR == r) {
                    int Room = FRoom;
                    FRoom = std::max(300, Width);
                    WriteDoc(*Cell, Out, Level);
                    FRoom = Room;
                    int N = Cell->ItemCount();
                    NeedPara = N == 0 || dynamic_cast<const TKLTableItemInfo*>(Cell->GetItem(N - 1));
                }
                if (NeedPara) Out += "<w:p/>";  // a cell ends with a paragraph
                Out += "</w:tc>";
                c = MC + Span;
            }
            Out += "</w:tr>";
        }
        Out += "</w:tbl>";
    }
};
}  // namespace

std::string KLSaveDocX(const TCustomKLData& Data, TKLDocXSavingData& SavingData) {
    return TDocXWriter(Data, SavingData).Run();
}

std::string KLSaveDocX(const TCustomKLData& Data) {
    TKLDocXSavingData D;
    return KLSaveDocX(Data, D);
}
