// KLDOCXExport.cpp — the package's parts: the body compressed as it is written, the others as strings.
#include "KLDOCXExport.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <system_error>
#include <typeinfo>

#include "KLExportLayout.h"
#include "KLExportPicture.h"
#include "KLOrderedWork.h"
#include "KLTable.h"
#include "KLXMLReader.h"
#include "KLZipWriter.h"
#include "graphics/KLGraphic.h"
#include "rtl/KLExceptions.h"

using namespace std::string_view_literals;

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
    std::string S;
    S.reserve(Text.size());
    KLAppendEscapedMarkup(S, Text, TKLMarkupDialect::XML);
    return S;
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

namespace {
// The picture of a drawing (its a:graphic), shared by inline and anchored drawings.
std::string PictureGraphic(int Id, const std::string& PartName, const std::string& RelId,
                           const std::string& Ext, TColor BorderColor, int64_t BorderWidth) {
    std::string Out =
        "<wp:docPr id=\"" + std::to_string(Id) + "\" name=\"Picture " + std::to_string(Id) +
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
    return Out + "</pic:spPr></pic:pic></a:graphicData></a:graphic>";
}
std::string ExtentAttributes(int64_t Cx, int64_t Cy) {
    return "cx=\"" + std::to_string(Cx) + "\" cy=\"" + std::to_string(Cy) + "\"";
}
}  // namespace

void KL_SaveDocXImage(std::string& Out, TKLDocXSavingData& D, const std::string& PartName,
                      const std::string& RelId, TColor BorderColor, int64_t BorderWidth, int64_t HSpacing,
                      int64_t VSpacing, int /*VAlign: not written*/, int64_t Cx, int64_t Cy) {
    int Id = D.NextObjectNo();
    std::string Ext = ExtentAttributes(Cx, Cy);
    std::string H = std::to_string(std::max<int64_t>(0, HSpacing)),
                V = std::to_string(std::max<int64_t>(0, VSpacing));
    Out += "<w:drawing><wp:inline distT=\"" + V + "\" distB=\"" + V + "\" distL=\"" + H + "\" distR=\"" + H +
           "\"><wp:extent " + Ext + "/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>" +
           PictureGraphic(Id, PartName, RelId, Ext, BorderColor, BorderWidth) + "</wp:inline></w:drawing>";
}

void KL_SaveDocXAnchoredImage(std::string& Out, TKLDocXSavingData& D, const std::string& PartName,
                              const std::string& RelId, int HAlign, bool BehindText, int64_t Cx, int64_t Cy) {
    static const char* const Align[] = {"left", "center", "right"};
    int Id = D.NextObjectNo();
    std::string Ext = ExtentAttributes(Cx, Cy);
    Out +=
        "<w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" "
        "relativeHeight=\"" +
        std::to_string(Id) + "\" behindDoc=\"" + (BehindText ? "1" : "0") +
        "\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" "
        "y=\"0\"/><wp:positionH relativeFrom=\"column\"><wp:align>" +
        Align[std::clamp(HAlign, 0, 2)] +
        "</wp:align></wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset>"
        "</wp:positionV><wp:extent " +
        Ext + "/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/>" +
        PictureGraphic(Id, PartName, RelId, Ext, clNone, 0) + "</wp:anchor></w:drawing>";
}

namespace {
constexpr int MaxDepth = 32;
// Threads that write a long table's rows by default, however many cores there are: the calling thread,
// which prepares the rows and hands the text to the compressor, keeps up with about this many.
constexpr int MaxDefaultRowWorkers = 4;
// Threads asked for explicitly are bounded too.
constexpr int MaxRowWorkers = 16;
// Chunks a table's rows must fill for threads to pay for their start.
constexpr int MinRowChunks = 4;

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
        : FRoot(Root), D(D), FSheet(Root.GetKLStyle()), FRoom(KLTextRoomTwips(Root.GetPageSetup())) {
        if (FSheet) {
            FRunProps.resize(FSheet->TextStyles.Count());
            FRunDone.resize(FSheet->TextStyles.Count());
            FRunOpen.resize(FSheet->TextStyles.Count());
            FParaCache.resize(FSheet->ParaStyles.size());
            FParaDone.resize(FSheet->ParaStyles.size());
            FNumCurrent.resize(FSheet->ListStyles.size());
            for (size_t i = 0; i < FSheet->ListStyles.size(); ++i) FNumCurrent[i] = int(i) + 1;
            FNextNum = int(FSheet->ListStyles.size()) + 1;
        }
    }

    std::string Run() {
        // The body goes into the compressor as it is written, a slice at a time, so that neither its
        // whole text nor a copy of it is ever held; the other parts follow it.
        TKLZipWriter Zip(D.DeflateLevel);
        Zip.BeginEntry("word/document.xml");
        std::string Doc;
        Doc.reserve(BodySlice + (1 << 16));
        FBody = &Doc;
        FZip = &Zip;
        Doc += KXmlHead;
        Doc += std::string("<w:document xmlns:w=\"") + KWordNs + "\" xmlns:r=\"" + KRelNs +
               "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
               " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
               " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>";
        WriteDoc(FRoot, Doc, 0);
        int N = FRoot.ItemCount();
        if (N > 0 && AsTable(*FRoot.GetItem(N - 1)))
            Doc += "<w:p/>";  // the body ends with a paragraph, as word processors expect
        Doc += SectionProps() + "</w:body></w:document>";
        Zip.Write(Doc);
        Zip.EndEntry();
        FBody = nullptr;
        FZip = nullptr;
        Doc = std::string();
        // The page header and footer: parts of their own (pictures stay in the body's catalog only).
        std::string Header = PagePart("hdr", FRoot.GetPageHeader()),
                    Footer = PagePart("ftr", FRoot.GetPageFooter());

        Zip.Add("[Content_Types].xml", ContentTypes());
        Zip.Add("_rels/.rels",
                std::string(KXmlHead) +
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" +
                    KRelNs + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
        Zip.Add("word/_rels/document.xml.rels", DocumentRels());
        Zip.Add("word/styles.xml", Styles());
        Zip.Add("word/numbering.xml", Numbering());
        Zip.Add("word/settings.xml", Settings());
        if (!Header.empty()) Zip.Add("word/header1.xml", Header);
        if (!Footer.empty()) Zip.Add("word/footer1.xml", Footer);
        for (const auto& M : D.Media) Zip.Add("word/media/" + M.Name, M.Bytes, false);
        return Zip.Finish();
    }

private:
    // How much body text is gathered before it goes to the compressor.
    static constexpr size_t BodySlice = size_t(1) << 20;

    // Hands the body written so far to the compressor once a slice has gathered. Out is the text being
    // written; only the body itself is handed on, never a cell's or a part's text.
    void Drain(std::string& Out) {
        if (&Out != FBody || Out.size() < BodySlice) return;
        FZip->Write(Out);
        Out.clear();
    }

    const TCustomKLData& FRoot;
    TKLDocXSavingData& D;
    std::string* FBody = nullptr;  // the body's text while it is written
    TKLZipWriter* FZip = nullptr;  // and where it goes
    const TKLStyle* FSheet;
    std::vector<std::string> FRunProps;  // rPr content by text style, made on first use
    // Flags kept a byte each, not as bits: threads writing rows read them while others are set.
    std::vector<uint8_t> FRunDone;
    std::vector<std::string> FRunOpen;  // RunOpen by text style, made on first use
    bool FRowsOnThreads = false;        // a table's rows are being written on threads
    int FRoom;  // width of the text being written: the page's between its margins, a cell's in tables
    std::vector<UnicodeString> FLinks;      // hyperlink targets, relationship "rIdLink<n>" for n + 1
    std::vector<UnicodeString> FParaNames;  // paragraph style names used, in order of first use
    bool FInPagePart = false;               // writing a page header or footer
    std::vector<std::string> FParaCache;
    std::vector<uint8_t> FParaDone;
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
        S += std::string("<Override PartName=\"/word/settings.xml\" ContentType=\"") + Base +
             "settings+xml\"/>";
        if (HasPart(FRoot.GetPageHeader()))
            S += std::string("<Override PartName=\"/word/header1.xml\" ContentType=\"") + Base +
                 "header+xml\"/>";
        if (HasPart(FRoot.GetPageFooter()))
            S += std::string("<Override PartName=\"/word/footer1.xml\" ContentType=\"") + Base +
                 "footer+xml\"/>";
        return S + "</Types>";
    }

    std::string DocumentRels() const {
        std::string S =
            std::string(KXmlHead) +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rIdStyles\" Type=\"" +
            KRelNs + "/styles\" Target=\"styles.xml\"/><Relationship Id=\"rIdNumbering\" Type=\"" + KRelNs +
            "/numbering\" Target=\"numbering.xml\"/><Relationship Id=\"rIdSettings\" Type=\"" + KRelNs +
            "/settings\" Target=\"settings.xml\"/>";
        if (HasPart(FRoot.GetPageHeader()))
            S += "<Relationship Id=\"rIdHeader\" Type=\"" + std::string(KRelNs) +
                 "/header\" Target=\"header1.xml\"/>";
        if (HasPart(FRoot.GetPageFooter()))
            S += "<Relationship Id=\"rIdFooter\" Type=\"" + std::string(KRelNs) +
                 "/footer\" Target=\"footer1.xml\"/>";
        for (size_t i = 0; i < FLinks.size(); ++i)
            S += "<Relationship Id=\"rIdLink" + std::to_string(i + 1) + "\" Type=\"" + KRelNs +
                 "/hyperlink\" Target=\"" + KLOOXMLEscape(FLinks[i]) + "\" TargetMode=\"External\"/>";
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
               ParagraphStyles() + CharacterStyles() + "</w:styles>";
    }

    // The document's settings in the current format, so that word processors do not open it in a
    // compatibility mode.
    static std::string Settings() {
        return std::string(KXmlHead) + "<w:settings xmlns:w=\"" + KWordNs +
               "\"><w:defaultTabStop w:val=\"720\"/><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
               "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat></w:settings>";
    }

    std::string SectionProps() const {
        const TKLPageSetup& P = FRoot.GetPageSetup();
        auto T = [](int L) { return std::to_string(KLPageLengthToTwips(L)); };
        std::string S = "<w:sectPr>";
        if (HasPart(FRoot.GetPageHeader())) S += "<w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>";
        if (HasPart(FRoot.GetPageFooter())) S += "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>";
        S += "<w:pgSz w:w=\"" + T(P.PageWidth()) + "\" w:h=\"" + T(P.PageHeight()) + "\"";
        if (P.Orientation == klpoLandscape) S += " w:orient=\"landscape\"";
        return S + "/><w:pgMar w:top=\"" + T(P.TopMargin) + "\" w:right=\"" + T(P.RightMargin) +
               "\" w:bottom=\"" + T(P.BottomMargin) + "\" w:left=\"" + T(P.LeftMargin) +
               "\" w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>";
    }

    static bool HasPart(const TCustomKLData* Part) { return Part && Part->ItemCount() > 0; }

    // A page header (hdr) or footer (ftr) part; empty when the document has none.
    std::string PagePart(const char* Element, const TCustomKLData* Part) {
        if (!HasPart(Part)) return std::string();
        std::string Out = std::string(KXmlHead) + "<w:" + Element + " xmlns:w=\"" + KWordNs +
                          "\" xmlns:r=\"" + KRelNs + "\">";
        FInPagePart = true;
        WriteDoc(*Part, Out, 0);
        FInPagePart = false;
        if (AsTable(*Part->GetItem(Part->ItemCount() - 1))) Out += "<w:p/>";
        return Out + "</w:" + Element + ">";
    }

    // The style id of a paragraph style name: the built-in headings keep theirs ("Heading1").
    static std::string ParaStyleId(const UnicodeString& Name) {
        if (int Level = KLHeadingLevel(Name)) return "Heading" + std::to_string(Level);
        std::string Id = "KLPara";
        for (char C : UnicodeToUTF8(Name))
            if (std::isalnum(static_cast<unsigned char>(C))) Id += C;
        return Id;
    }

    // The paragraph styles the body named: headings under their built-in names and outline levels.
    std::string ParagraphStyles() const {
        std::string S;
        for (const UnicodeString& Name : FParaNames) {
            int Level = KLHeadingLevel(Name);
            std::string Shown = Level ? "heading " + std::to_string(Level) : KLOOXMLEscape(Name);
            S += "<w:style w:type=\"paragraph\"" + std::string(Level ? "" : " w:customStyle=\"1\"") +
                 " w:styleId=\"" + ParaStyleId(Name) + "\"><w:name w:val=\"" + Shown +
                 "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>";
            if (Level)
                S += "<w:pPr><w:keepNext/>" + Val("w:outlineLvl", std::to_string(Level - 1)) + "</w:pPr>";
            S += "</w:style>";
        }
        return S;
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
    // "<w:r>" and the run's properties, made once per text style.
    const std::string& RunOpen(int StyleNo) {
        static const std::string Plain = "<w:r>";
        if (!FSheet || StyleNo < 0 || StyleNo >= int(FRunProps.size())) return Plain;
        std::string& S = FRunOpen[StyleNo];
        if (S.empty()) S = "<w:r>" + RunProps(StyleNo);
        return S;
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

    // A run's text: w:t elements between w:tab ones, escaped straight into Out.
    static void Text(std::string& Out, std::u16string_view T) {
        while (true) {
            const size_t Tab = T.find(u'\t');
            const std::u16string_view Piece = T.substr(0, Tab);
            if (!Piece.empty()) {
                Out += "<w:t xml:space=\"preserve\">"sv;
                KLAppendEscapedMarkup(Out, Piece, TKLMarkupDialect::XML);
                Out += "</w:t>"sv;
            }
            if (Tab == std::u16string_view::npos) return;
            Out += "<w:tab/>"sv;
            T.remove_prefix(Tab + 1);
        }
    }

    // Paragraph properties; those of plain paragraphs (no list, no page break) are made once per style.
    // Whether a paragraph's properties are those made once for its style.
    bool IsPlainPara(const TCustomKLItemInfo& Start, bool PageBreak) const {
        return !PageBreak && Start.StyleNo != klsnListMarker && Start.ParaNo >= 0 &&
               Start.ParaNo < int(FParaCache.size());
    }
    const std::string& ParaProps(const TCustomKLData& Data, const TCustomKLItemInfo& Start, bool PageBreak) {
        const bool Plain = IsPlainPara(Start, PageBreak);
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
        if (FSheet && Start.ParaNo >= 0 && Start.ParaNo < int(FSheet->ParaStyles.size()))
            if (const UnicodeString& Name = FSheet->ParaStyles[Start.ParaNo].StyleName; !Name.empty()) {
                if (std::find(FParaNames.begin(), FParaNames.end(), Name) == FParaNames.end())
                    FParaNames.push_back(Name);
                S += Val("w:pStyle", ParaStyleId(Name));
            }
        if (PageBreak) S += "<w:pageBreakBefore/>";
        std::string Ind;
        if (auto* M = Start.IsText() ? nullptr : dynamic_cast<const TKLListMarkerItemInfo*>(&Start)) {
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

    // The item as a table, or null; text items (most of a report) are told by their style number.
    static const TKLTableItemInfo* AsTable(const TCustomKLItemInfo& I) {
        return I.IsText() ? nullptr : dynamic_cast<const TKLTableItemInfo*>(&I);
    }

    // A text item's text; a plain text item's is read without a cast through the hierarchy.
    static const UnicodeString& ItemText(const TCustomKLData& Data, int ItemNo, const TCustomKLItemInfo& I) {
        if (typeid(I) == typeid(TKLTextItemInfo)) return static_cast<const TKLTextItemInfo&>(I).Text;
        return Data.GetItemTextW(ItemNo);
    }

    void WriteDoc(const TCustomKLData& Data, std::string& Out, int Level) {
        int N = Data.ItemCount();
        for (int i = 0; i < N;) {
            const TCustomKLItemInfo* First = Data.GetItem(i);
            if (const TKLTableItemInfo* T = AsTable(*First)) {
                if (T->PageBreakBefore) Out += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
                WriteTable(*T, Out, Level + 1);
                Drain(Out);
                ++i;
                continue;
            }
            int End = i + 1;
            while (End < N && !Data.IsParaStart(End) && !Data.GetItem(End)->GetBoolValue(klbpFullLine)) ++End;
            WriteParagraph(Data, i, End, Out);
            Drain(Out);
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
        Out += "<w:p>"sv;
        Out += ParaProps(Data, *Start, Start->PageBreakBefore);
        for (int i = First; i < End; ++i) {
            const TCustomKLItemInfo* I = Data.GetItem(i);
            if (i > First && I->BR) Out += "<w:r><w:br/></w:r>"sv;
            WriteItem(Data, i, *I, Out);
        }
        Out += "</w:p>"sv;
    }

    // A link to a place in the document ("#name") or to an outside address (a relationship).
    std::string HyperlinkStart(const UnicodeString& Target) {
        if (Target[0] == u'#') return "<w:hyperlink w:anchor=\"" + KLOOXMLEscape(Target.substr(1)) + "\">";
        auto It = std::find(FLinks.begin(), FLinks.end(), Target);
        size_t N = It - FLinks.begin() + 1;
        if (It == FLinks.end()) FLinks.push_back(Target);
        return "<w:hyperlink r:id=\"rIdLink" + std::to_string(N) + "\">";
    }

    // Whether a text item is written as a link (page headers and footers have none).
    bool IsLink(const TCustomKLItemInfo& I) const {
        return !FInPagePart && !I.GetTag().empty() && FSheet && I.StyleNo < FSheet->TextStyles.Count() &&
               FSheet->TextStyles[I.StyleNo].IsHypertext;
    }

    void WriteItem(const TCustomKLData& Data, int ItemNo, const TCustomKLItemInfo& I, std::string& Out) {
        if (I.IsText() && I.GetTag() == KLPageNumberTag) {
            Out += "<w:fldSimple w:instr=\" PAGE \"><w:r>" + RunProps(I.StyleNo);
            Text(Out, ItemText(Data, ItemNo, I));
            Out += "</w:r></w:fldSimple>"sv;
            return;
        }
        if (I.IsText()) {
            const bool Link = IsLink(I);
            if (Link) Out += HyperlinkStart(I.GetTag());
            Out += RunOpen(I.StyleNo);
            Text(Out, ItemText(Data, ItemNo, I));
            Out += "</w:r>"sv;
            if (Link) Out += "</w:hyperlink>"sv;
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
            Out += RunOpen(T->TextStyleNo);
            Out += "<w:tab/></w:r>"sv;
        } else if (auto* G = FInPagePart ? nullptr : dynamic_cast<const TKLGraphicItemInfo*>(&I)) {
            TKLExportPicture P;
            if (!KLPrepareExportPicture(G->Data, P)) return;
            int64_t Cx, Cy;
            KLPictureExtentEMU(*G, P, Cx, Cy);
            std::string Name = "img" + std::to_string(++D.ImageCounter) + "." + P.Extension();
            std::string Rel = D.AddGraphic(Name, std::move(P.Bytes));
            Out += "<w:r>"sv;
            KL_SaveDocXImage(Out, D, KLXMLEscape(Name), Rel, clNone, 0, KLLengthToEMU(Data, G->HSpacing),
                             KLLengthToEMU(Data, G->VSpacing), G->VAlign, Cx, Cy);
            Out += "</w:r>"sv;
        }
        // list markers become the paragraph's numbering; other kinds have no DOCX form
    }

    std::string Border(const char* Side, const TCustomKLData* Owner, int Width, TColor Color) const {
        if (Width <= 0) return std::string("<w:") + Side + " w:val=\"nil\"/>";
        int Eighths = std::clamp((Owner ? KLLengthToTwips(*Owner, Width) : Width * 15) * 8 / 20, 2, 96);
        return std::string("<w:") + Side + " w:val=\"single\" w:sz=\"" + std::to_string(Eighths) +
               "\" w:space=\"0\" w:color=\"" + Hex(Color) + "\"/>";
    }

    // Anchors a cell's picture in the cell's first paragraph (a new one before the content when the
    // cell starts with a table): behind the text, or in front of it (a transparent picture) when the
    // cell has a fill colour, which word processors paint over what lies behind the text.
    void PutBehindText(const TKLCellPicture& Picture, bool Behind, std::string& Content) {
        std::string Name = "img" + std::to_string(++D.ImageCounter) + ".png";
        std::string Run = "<w:r>";
        KL_SaveDocXAnchoredImage(Run, D, Name, D.AddGraphic(Name, Picture.Png), Picture.HAlign, Behind,
                                 int64_t(Picture.Width) * KLEMUPerPixel,
                                 int64_t(Picture.Height) * KLEMUPerPixel);
        Run += "</w:r>";
        if (Content.compare(0, 6, "<w:p/>") == 0) {
            Content.replace(0, 6, "<w:p>" + Run + "</w:p>");
        } else if (Content.compare(0, 5, "<w:p>") == 0) {
            size_t At = 5;
            if (Content.compare(At, 7, "<w:pPr>") == 0) {
                const size_t End = Content.find("</w:pPr>", At);
                if (End != std::string::npos) At = End + 8;
            }
            Content.insert(At, Run);
        } else {
            Content.insert(0, "<w:p>" + Run + "</w:p>");
        }
    }

    // The table's column widths and each column's cell start.
    struct TGrid {
        std::vector<int> Widths;
        std::vector<std::string> ColumnCellStart;
    };
    // A cell's start up to its width.
    static std::string CellStart(int Width) {
        return "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(Width) + "\" w:type=\"dxa\"/>";
    }

    // Row r of T. A plain row (see PreparePlainRow) is written reading the writer's state only, so that
    // it may be written on any thread: it has no background pictures and its cells no tables.
    void WriteRow(const TKLTableItemInfo& T, int r, const TGrid& G, std::string& Out, int Level, bool Plain) {
        static const char* VAlign[] = {"top", "center", "bottom"};
        Out += r < T.HeadingRowCount ? "<w:tr><w:trPr><w:tblHeader/></w:trPr>"sv : "<w:tr>"sv;
        for (int c = 0; c < T.GetColCount();) {
            int MR, MC;
            const TKLTableCellData* Cell = T.GetMainCell(r, c, MR, MC);
            if (!Cell) break;
            int Span = std::min(Cell->ColSpan(), T.GetColCount() - MC), Width = 0;
            for (int k = MC; k < MC + Span; ++k) Width += G.Widths[k];
            if (Span > 1) {
                Out += CellStart(Width);
                Out += Val("w:gridSpan", std::to_string(Span));
            } else {
                Out += G.ColumnCellStart[MC];
            }
            if (Cell->RowSpan() > 1) Out += MR == r ? Val("w:vMerge", "restart") : std::string("<w:vMerge/>");
            if (Cell->Color != clNone)
                Out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + Hex(Cell->Color) + "\"/>";
            if (Cell->VAlign > 0) Out += Val("w:vAlign", VAlign[std::clamp(Cell->VAlign, 0, 2)]);
            Out += "</w:tcPr>"sv;
            // The content goes straight into Out, unless a picture is put into it afterwards.
            TKLCellPicture Picture;
            const bool HasPicture = !Plain && MR == r && T.GetCellBackgroundPicture(r, c, Picture);
            std::string Apart;
            std::string& Content = HasPicture ? Apart : Out;
            bool NeedPara = true;
            if (MR == r) {
                if (Plain) {
                    WriteDoc(*Cell, Content, Level);  // no table in it: the text's width is not asked
                } else {
                    int Room = FRoom;
                    FRoom = std::max(300, Width);
                    WriteDoc(*Cell, Content, Level);
                    FRoom = Room;
                }
                int N = Cell->ItemCount();
                NeedPara = N == 0 || AsTable(*Cell->GetItem(N - 1));
            }
            if (NeedPara) Content += "<w:p/>"sv;  // a cell ends with a paragraph
            if (HasPicture) {
                PutBehindText(Picture, Cell->Color == clNone, Apart);
                Out += Apart;
            }
            Out += "</w:tc>"sv;
            c = MC + Span;
        }
        Out += "</w:tr>"sv;
    }

    // Whether row r of T needs nothing that the writer numbers or gathers in document order (pictures
    // and their relationship ids, links, list numbering) nor any table in a cell: then it is plain, and
    // the paragraph and run properties its cells use are made here, in document order, so that writing
    // the row afterwards only reads them. What is made for a row found not plain is made as writing it
    // would, in the same order.
    bool PreparePlainRow(const TKLTableItemInfo& T, int r) {
        for (int c = 0; c < T.GetColCount();) {
            int MR, MC;
            const TKLTableCellData* Cell = T.GetMainCell(r, c, MR, MC);
            if (!Cell) break;
            if (MR == r) {
                TKLCellPicture Picture;
                if (T.GetCellBackgroundPicture(r, c, Picture) || !PreparePlainCell(*Cell)) return false;
            }
            c = MC + std::min(Cell->ColSpan(), T.GetColCount() - MC);
        }
        return true;
    }

    // The same for the paragraphs of a cell, split as WriteDoc splits them: plain when they hold only
    // text (no links), tabs and lines, with properties made once for their style.
    bool PreparePlainCell(const TCustomKLData& Cell) {
        bool LineParagraph = false;  // a line's paragraph: the rest of it is not written
        for (int i = 0, N = Cell.ItemCount(); i < N; ++i) {
            const TCustomKLItemInfo& I = *Cell.GetItem(i);
            const bool Tab = I.StyleNo == klsnTab, Line = I.StyleNo == klsnBreak;
            if (!I.IsText() && !Tab && !Line) return false;
            if (i == 0 || Cell.IsParaStart(i) || I.GetBoolValue(klbpFullLine)) {
                LineParagraph = Line;
                if (Line) continue;
                if (!IsPlainPara(I, I.PageBreakBefore)) return false;
                ParaProps(Cell, I, false);
            }
            if (LineParagraph || Line) continue;
            if (Tab) {
                RunOpen(static_cast<const TKLTabItemInfo&>(I).TextStyleNo);
            } else {
                if (IsLink(I)) return false;
                RunOpen(I.StyleNo);
            }
        }
        return true;
    }

    // Rows of a long table handed to a thread, and the text they are written to.
    struct TRowChunk {
        const TKLTableItemInfo* Table;
        const TGrid* Grid;
        int First, End, Level;
        size_t Expected;  // bytes reserved for the text: those of the longest chunk so far
        std::string Text;
        std::exception_ptr Error;
    };
    void WriteChunk(TRowChunk& C) noexcept {
        try {
            C.Text.reserve(C.Expected);
            for (int r = C.First; r < C.End; ++r) WriteRow(*C.Table, r, *C.Grid, C.Text, C.Level, true);
        } catch (...) {  // out of memory
            C.Error = std::current_exception();
        }
    }

    // Writes the rows of a long table of the body on several threads, a chunk of rows each, and hands
    // their text to the compressor in order, so that the body is the same as written on one thread. A
    // chunk with a row that is not plain is written here, in its place, once those before it are laid
    // down. False, with nothing written, for a table that is short, in a page part or in a cell of a
    // table whose rows are on threads already.
    bool WriteRowsOnThreads(const TKLTableItemInfo& T, const TGrid& G, std::string& Out, int Level) {
        const int Rows = T.GetRowCount(), Chunk = std::max(1, D.RowsPerChunk);
        const int Workers = D.RowWorkers <= 0 ? std::min(TKLDeflateBlocks::CoreCount(), MaxDefaultRowWorkers)
                                              : std::min(D.RowWorkers, MaxRowWorkers);
        if (&Out != FBody || FRowsOnThreads || Workers < 2 || Rows / MinRowChunks < Chunk) return false;
        std::unique_ptr<TKLOrderedWork<TRowChunk>> Pool;
        try {
            Pool =
                std::make_unique<TKLOrderedWork<TRowChunk>>(Workers, [this](TRowChunk& C) { WriteChunk(C); });
        } catch (const std::system_error&) {
            return false;  // no threads to be had: the same rows, written here
        }
        D.RowThreadsUsed = std::max(D.RowThreadsUsed, Workers);
        // A long table in a cell of this one is written with its row, here.
        FRowsOnThreads = true;
        struct TDone {
            bool& Flag;
            ~TDone() { Flag = false; }
        } Done{FRowsOnThreads};
        size_t Longest = 0;
        auto Lay = [&](std::unique_ptr<TRowChunk> C) {
            if (!C) return;
            if (C->Error) std::rethrow_exception(C->Error);
            Longest = std::max(Longest, C->Text.size());
            if (!Out.empty()) FZip->Write(Out);
            Out.clear();
            FZip->Write(C->Text);
        };
        for (int First = 0; First < Rows; First += Chunk) {
            const int End = std::min(Rows, First + Chunk);
            int Plain = First;
            while (Plain < End && PreparePlainRow(T, Plain)) ++Plain;
            if (Plain == End) {
                auto C = std::make_unique<TRowChunk>(
                    TRowChunk{&T, &G, First, End, Level, Longest + Longest / 16, {}, {}});
                Lay(Pool->Submit(std::move(C)));
                continue;
            }
            while (std::unique_ptr<TRowChunk> C = Pool->TakeOldest()) Lay(std::move(C));
            for (int r = First; r < End; ++r) {
                WriteRow(T, r, G, Out, Level, r < Plain);
                Drain(Out);
            }
        }
        while (std::unique_ptr<TRowChunk> C = Pool->TakeOldest()) Lay(std::move(C));
        return true;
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
        TGrid G{std::move(W), {}};
        G.ColumnCellStart.reserve(G.Widths.size());
        for (int V : G.Widths) G.ColumnCellStart.push_back(CellStart(V));
        if (!WriteRowsOnThreads(T, G, Out, Level))
            for (int r = 0; r < T.GetRowCount(); ++r) {
                WriteRow(T, r, G, Out, Level, false);
                Drain(Out);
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
