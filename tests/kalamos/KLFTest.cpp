// The native format: round trips of every item kind, style mapping, and refusal of bad input.
#include <gtest/gtest.h>

#include "KLTestDocs.h"
#include "kalamos/KLFCommon.h"
#include "kalamos/KLItemRegistry.h"
#include "rtl/KLExceptions.h"

namespace {
// An application item storing its own settings as property lines and a payload line.
class TTestShapeItem : public TKLOwnedItemInfo {
public:
    // The number must be the one registered in SetUp, since loading picks the class by it.
    TTestShapeItem() : TKLOwnedItemInfo(-300) {}
    int Corners = 5;
    UnicodeString Caption;
    std::string Blob;
    // The copy constructor takes over the fields, and the owner is then set to the document that
    // the copy is made for.
    TKLItemPtr CreateCopy(TCustomKLData* Owner) const override {
        auto C = std::make_unique<TTestShapeItem>(*this);
        C->SetOwnerData(Owner);
        return C;
    }
    // The names written here must match those that SetExtraCustomProperty accepts, or a saved item
    // could not be read back in full.
    void SaveKLFExtraProperties(TKLFExtraLines& Lines) const override {
        Lines.push_back(KLFExtraLine("Corners", Corners));
        // The caption is encoded as a token so that blanks or line breaks in it cannot upset the
        // line format; the reading side decodes it.
        Lines.push_back(KLFExtraLineStr("Caption", Caption));
    }
    // Returns false for an unknown name, so the caller can tell that the setting was not taken.
    bool SetExtraCustomProperty(const std::string& Name, const std::string& Value) override {
        if (Name == "Corners")
            Corners = KLFParseInt(Value);
        else if (Name == "Caption")
            Caption = KLFDecodeToken(Value);
        else
            return false;
        return true;
    }
    // Hex keeps the bytes on one line, even if they include a line feed or a zero.
    void SaveKLFPayload(std::vector<std::string>& Lines) const override {
        Lines.push_back(KLFBinaryToHex(Blob));
    }
    void LoadKLFPayload(const TKLFLines& Lines, TKLFReadContext&) override {
        // One line is written even for an empty blob, so any other count means damaged input.
        if (Lines.size() != 1) KLFError("shape without data");
        Blob = KLFHexToBinary(Lines[0]);
    }
};

// Settings attached to the document as a whole, not to an item. The class name returned here must
// equal the name registered in SetUp for loading to find the class.
class TTestSettings : public TKLDocObject {
public:
    UnicodeString Query;
    std::string GetKLClassName() const override { return "TTestSettings"; }
    std::unique_ptr<TKLDocObject> CreateCopy() const override {
        return std::make_unique<TTestSettings>(*this);
    }
    void SaveKLF(std::vector<std::string>& Lines) const override { Lines.push_back(KLFEncodeToken(Query)); }
    void LoadKLF(const std::vector<std::string>& Lines) override {
        if (Lines.size() != 1) KLFError("bad settings");
        Query = KLFDecodeToken(Lines[0]);
    }
};

class KLF : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterKalamosItemClass(
            -300, [](TCustomKLData*) -> TKLItemPtr { return std::make_unique<TTestShapeItem>(); });
        RegisterKLDocObjectClass("TTestSettings",
                                 [] { return std::unique_ptr<TKLDocObject>(new TTestSettings); });
    }
    // Both registries are shared by the test program, so the entries are taken out again.
    void TearDown() override {
        UnregisterKalamosItemClass(-300);
        UnregisterKLDocObjectClass("TTestSettings");
    }

    // One document holding every item kind, a nested table, merges and cell attributes.
    static void BuildRich(TTestDoc& T) {
        TFontInfo Red = T.Style.TextStyles[0];
        Red.Color = clRed;
        Red.FontName = u"Sans Serif";  // a blank inside a token
        T.Style.TextStyles.Add(Red);
        T.Style.ParaStyles.push_back(TParaInfo{klaCenter, 1, 2, 3, 4, 5, 120, false, u"Centred"});
        TKLListInfo List;
        List.Levels.push_back(TKLListLevel());
        T.Style.ListStyles.push_back(List);
        // The tests rely on the positions that result: 0 and 1 text, 2 tab, 3 and 4 marker with
        // its text, 5 picture, 6 break, 7 shape, 8 table, 9 last text. The second text mixes a
        // percent sign, an equals sign and characters beyond ASCII, one of which takes two UTF-16
        // units.
        T.Para({u"Plain ", u"red % = -dash \u00e9\u4e2d\U0001F600"});
        T.Data.GetItem(1)->StyleNo = 1;
        T.Data.GetItem(0)->SetTag(u"tag {Field}");
        T.Data.GetItem(0)->SetHint(u"a hint");
        T.Data.GetItem(0)->SetName(u"first");
        T.Data.GetItem(1)->SetCheckpoint(TKLCheckpointData{u"cp", u"cp tag"});
        auto Tab = std::make_unique<TKLTabItemInfo>(1);
        Tab->SameAsPrev = true;
        T.Data.InsertItemAt(2, std::move(Tab));
        T.Marker(u"item");
        T.Data.GetItem(3)->ParaNo = T.Data.GetItem(4)->ParaNo = 1;
        auto Pic = std::make_unique<TKLGraphicItemInfo>();
        // The length is given because the data holds zero bytes: 8 for the signature, 2 zeros and
        // 6 letters make 16. Without it the string would end at the first zero.
        Pic->Data = std::string("\x89PNG\r\n\x1a\n\0\0binary", 16);
        Pic->Extension = "png";
        Pic->ImageWidth = 40;
        Pic->Alt = u"alt text";
        T.Data.InsertItemAt(T.Data.ItemCount(), std::move(Pic));
        T.Data.InsertItemAt(T.Data.ItemCount(), std::make_unique<TKLBreakItemInfo>());
        auto Shape = std::make_unique<TTestShapeItem>();
        Shape->Corners = 7;
        Shape->Caption = u"star";
        Shape->Blob = "\x01\x02";
        T.Data.InsertItemAt(T.Data.ItemCount(), std::move(Shape));
        TKLTableItemInfo* Table = T.Table(3, 3);
        Table->MergeCells(0, 0, 2, 2, false);
        Table->GetCells(2, 2)->Color = clLime;
        Table->GetCells(2, 2)->Opacity = 50000;
        Table->GetCells(2, 2)->SetHint(u"cell hint");
        // The first byte is zero, so without the length 4 the image would be empty.
        Table->GetCells(2, 2)->SetBackgroundImage(std::string("\0img", 4), "png");
        Table->RowHeights[1] = 20;
        Table->ColWidths[2] = 90;
        Table->HeadingRowCount = 1;
        TKLTableCellData* Cell = Table->GetCells(2, 0);
        // The inner table belongs to the cell's data. It goes behind the cell's own text as item
        // 1, with another text added after it.
        auto Inner = std::make_unique<TKLTableItemInfo>(1, 2, Cell);
        Inner->GetCells(0, 1)->AddNL(u"inner", 1, 0);
        Cell->InsertItemAt(1, std::move(Inner));
        Cell->AddNL(u"after inner", 0, 0);
        T.Para({u"last"});
        T.Data.SetPageBreaksBeforeItems(T.Data.ItemCount() - 1, true);
        auto Settings = std::make_unique<TTestSettings>();
        Settings->Query = u"customers";
        T.Data.GetDocObjects().Add(std::move(Settings));
    }
};
}  // namespace

TEST_F(KLF, EveryItemKindRoundTripsByteIdentical) {
    TTestDoc A;
    BuildRich(A);
    ASSERT_EQ(A.Data.CheckInvariants(), "");
    std::string First = A.Data.SaveKLFToString();
    TTestDoc B;
    B.Data.LoadKLFFromString(First);
    // The dumps compare the documents in memory and the line below compares what is written, so a
    // setting lost by one of the two ways can still be noticed by the other.
    EXPECT_EQ(KLDumpDocument(B.Data, true), KLDumpDocument(A.Data, true));
    EXPECT_EQ(B.Data.SaveKLFToString(), First);
    auto* Shape = dynamic_cast<TTestShapeItem*>(B.Data.GetItem(7));
    ASSERT_NE(Shape, nullptr);
    EXPECT_EQ(Shape->Corners, 7);
    EXPECT_EQ(Shape->Blob, "\x01\x02");
    auto* Pic = dynamic_cast<TKLGraphicItemInfo*>(B.Data.GetItem(5));
    ASSERT_NE(Pic, nullptr);
    EXPECT_EQ(Pic->Data, std::string("\x89PNG\r\n\x1a\n\0\0binary", 16));
    ASSERT_NE(B.Data.GetDocObjects().Find<TTestSettings>(), nullptr);
    EXPECT_EQ(B.Data.GetDocObjects().Find<TTestSettings>()->Query, u"customers");
    auto* Table = dynamic_cast<TKLTableItemInfo*>(B.Data.GetItem(8));
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Table->GetCells(0, 0)->RowSpan(), 2);
    EXPECT_EQ(Table->GetCells(2, 2)->GetBackgroundImage(), std::string("\0img", 4));
    auto* Inner = dynamic_cast<TKLTableItemInfo*>(Table->GetCells(2, 0)->GetItem(1));
    ASSERT_NE(Inner, nullptr);
    EXPECT_EQ(Inner->GetCells(0, 1)->GetItemTextW(0), u"inner");
    // A cell two tables deep must reach the style sheet of the document it was loaded into.
    EXPECT_EQ(Inner->GetCells(0, 1)->GetKLStyle(), &B.Style);
}

TEST_F(KLF, ItemRangeAndCopiesOfTablesRoundTrip) {
    TTestDoc A;
    BuildRich(A);
    // Copying the table item (as an application copy would) gives the same structure.
    auto Copy = A.Data.GetItem(8)->CreateCopy(&A.Data);
    std::vector<std::string> L1, L2;
    // The payload holds the table's structure and cells, so equal lines mean that the copy lost
    // nothing that is stored.
    A.Data.GetItem(8)->SaveKLFPayload(L1);
    Copy->SaveKLFPayload(L2);
    EXPECT_EQ(L1, L2);

    std::string Range = A.Data.SaveKLFItemRangeToString(3, 4);  // the list paragraph
    TTestDoc B;
    B.Para({u"x"});
    TColor Color = clNone;
    // Position 1 is behind the only item, so the two list items come after "x".
    ASSERT_TRUE(B.Data.InsertKLFFromString(Range, 1, Color));
    EXPECT_EQ(Shape(B.Data), "x|·+item");
    EXPECT_EQ(B.Data.CheckInvariants(), "");
}

TEST_F(KLF, InsertedStylesAreMappedOntoTheTargetSheet) {
    TTestDoc A;
    BuildRich(A);
    std::string S = A.Data.SaveKLFItemRangeToString(0, 1);
    TTestDoc B;
    TFontInfo Blue = B.Style.TextStyles[0];
    Blue.Color = clBlue;
    B.Style.TextStyles.Add(Blue);  // B's style 1 differs from A's style 1
    TColor C = clNone;
    // A's style 0 is found in B and reused. A's red style 1 has no equal there, so it is added as
    // 2 and the second text is renumbered to it.
    ASSERT_TRUE(B.Data.InsertKLFFromString(S, 0, C));
    ASSERT_EQ(B.Style.TextStyles.Count(), 3);
    EXPECT_EQ(B.Data.GetItemStyle(0), 0);
    EXPECT_EQ(B.Data.GetItemStyle(1), 2);
    EXPECT_EQ(B.Style.TextStyles[2].Color, clRed);
    // A second insertion finds the style it added before.
    ASSERT_TRUE(B.Data.InsertKLFFromString(S, 0, C));
    EXPECT_EQ(B.Style.TextStyles.Count(), 3);

    // Without a style sheet in the stream numbers stay as they are and must exist in the target.
    A.Data.GetRootProperties().KLFOptions &= ~uint32_t(0x3A00);
    std::string Bare = A.Data.SaveKLFItemRangeToString(0, 1);
    EXPECT_EQ(Bare.find("textstyles"), std::string::npos);
    TTestDoc Small;
    // Small has style 0 alone, but the second text uses style 1, so the whole insertion is refused
    // and not even the first text is added.
    EXPECT_FALSE(Small.Data.InsertKLFFromString(Bare, 0, C));
    EXPECT_EQ(Small.Data.ItemCount(), 0);
}

TEST_F(KLF, MalformedInputIsRefusedWithoutChange) {
    TTestDoc A;
    BuildRich(A);
    const std::string Good = A.Data.SaveKLFToString();
    TTestDoc B;
    B.Para({u"keep"});
    const std::string Before = KLDumpDocument(B.Data, true);
    // Reports true for the library's own exception. Any other kind escapes and fails the test, so
    // an error must be raised as EKalamosError.
    auto Refused = [&](const std::string& Text) {
        try {
            B.Data.LoadKLFFromString(Text);
            return false;
        } catch (const EKalamosError&) {
            return true;
        }
    };
    // Cuts the good text at every seventh length. The bound leaves out the text that lacks nothing
    // but its final line feed.
    for (size_t Len = 0; Len + 1 < Good.size(); Len += 7) ASSERT_TRUE(Refused(Good.substr(0, Len))) << Len;
    // Wrong headers, counts, escapes, styles and flags. The huge numbers matter most: 40000 by
    // 40000 would be 1.6 billion cells, so sizes must be checked before memory is taken for them.
    const char* Hostile[] = {
        "",
        "KLF 2\n",
        "KLF 1\noptions 0\nitems 1\n0 0 0 0 1 - - -\n",            // text line missing
        "KLF 1\noptions 0\nitems 2147483647\nend\n",               // count beyond the lines
        "KLF 1\noptions 0\nitems 1\n0 0 0 0 1 - - -\n%zz\nend\n",  // bad escape
        "KLF 1\noptions 0\nitems 1\n-60 0 0 0 1 - - -\ntable 40000 40000 0\nend\n",
        "KLF 1\noptions 0\nitems 1\n-60 0 0 0 5 - - -\ntable 1 1 0\nheights 0\nwidths 0\ncovered\nitems "
        "0\nend\n",
        "KLF 1\noptions 0\nitems 1\n7 0 0 0 1 - - -\nx\nend\n",   // style 7 not in the sheet
        "KLF 1\noptions 0\nitems 1\n0 0 0 99 1 - - -\nx\nend\n",  // bad flags
        "KLF 1\noptions 0\nitems 1\n0 -1 0 0 1 - - -\nx\nend\n",  // negative count
        "KLF 1\noptions 0\nitems 1\n0 0 0 0 1 - - -\nx\n",        // no end
        "KLF 1\noptions 99999999999\nitems 0\nend\n",
    };
    for (const char* H : Hostile) EXPECT_TRUE(Refused(H)) << H;
    // Compared once at the end: had any refused load changed the document, the difference would
    // show here.
    EXPECT_EQ(KLDumpDocument(B.Data, true), Before);

    // Every single-byte change either loads or is refused; nothing else happens.
    for (size_t i = 0; i < Good.size(); i += 3)
        for (char Ch : {'\n', ' ', '9', '-', 'x'}) {
            std::string M = Good;
            M[i] = Ch;
            // A new document each time, since some of the changed texts load and would leave their
            // content behind.
            TTestDoc C;
            try {
                C.Data.LoadKLFFromString(M);
            } catch (const EKalamosError&) {
            }
        }
}

TEST_F(KLF, NestingIsLimited) {
    // Builds the text from the inside out, because each header states how many lines follow for
    // it. With a depth of 1 the body "items 0" is 1 line, so the cell header ends in 1; with the
    // table, heights, widths and cell lines that makes 5, the number in the item header.
    auto Nested = [](int Depth) {
        std::string Body = "items 0\n";
        for (int i = 0; i < Depth; ++i) {
            std::string Cell = "table 1 1 0\nheights 0\nwidths 0\ncell 1 1 0 ";
            int Lines = 0;
            for (char C : Body) Lines += C == '\n';
            Cell += std::to_string(Lines) + "\n" + Body;
            int CellLines = 0;
            for (char C : Cell) CellLines += C == '\n';
            Body = "items 1\n-60 0 0 0 " + std::to_string(CellLines) + " - - -\n" + Cell;
        }
        return "KLF 1\noptions 0\n" + Body + "end\n";
    };
    TTestDoc T;
    EXPECT_NO_THROW(T.Data.LoadKLFFromString(Nested(10)));
    // Goes well past the limit, so the exact depth at which loading starts to refuse is not fixed
    // by this test.
    EXPECT_THROW(T.Data.LoadKLFFromString(Nested(KLFMaxDepth + 5)), EKalamosError);
}

TEST_F(KLF, UnknownItemKindsAreSkipped) {
    TTestDoc T;
    // The header of the unknown item announces 1 property line and 2 payload lines, so the loader
    // can step over three lines without understanding them. The flag 1 on "b" continues the
    // paragraph, which joins it to "a".
    T.Data.LoadKLFFromString(
        "KLF 1\noptions 0\nitems 3\n0 0 0 0 1 - - -\na\n-999 1 0 1 2 - - -\nx=1\npayload\nmore\n0 0 0 1 1 - "
        "- -\nb\nend\n");
    EXPECT_EQ(Shape(T.Data), "a+b");
}

TEST_F(KLF, ParagraphRulesAreRestoredOnLoad) {
    TTestDoc T;
    // A marker alone, a continuation first item, a paragraph with mixed styles, an item after a table.
    T.Data.LoadKLFFromString(
        "KLF 1\noptions 0\nitems 5\n0 0 0 1 1 - - -\na\n-11 0 0 0 0 - - -\n0 0 0 0 1 - - -\nb\n0 0 0 1 1 - - "
        "-\nc\n"
        "-1 0 0 1 0 - - -\nend\n");
    // The flag 1 on "a" has nothing to continue, so it starts a paragraph. The lone marker gets an
    // empty text behind it, and the last item starts its own paragraph in spite of its flag.
    EXPECT_EQ(Shape(T.Data), "a|·+|b+c|·");
    EXPECT_EQ(T.Data.CheckInvariants(), "");

    // A line break flagged on the first item and on an item after a full-line one: both start paragraphs.
    TTestDoc B;
    B.Data.LoadKLFFromString(
        "KLF 1\noptions 0\nitems 3\n0 0 0 2 1 - - -\na\n-1 0 0 0 0 - - -\n0 0 0 2 1 - - -\nb\nend\n");
    // No item may be added or dropped while the flags are put right.
    ASSERT_EQ(B.Data.ItemCount(), 3);
    EXPECT_TRUE(B.Data.GetItem(0)->IsParaStart());
    EXPECT_TRUE(B.Data.GetItem(2)->IsParaStart());
    EXPECT_EQ(B.Data.CheckInvariants(), "");
}

TEST_F(KLF, RectangleItemSettingsTravelAndFollowTheUnits) {
    TTestDoc A;
    // Set before the picture is made, so its sizes are meant in twips; B stays in pixels.
    A.Style.SetUnits(klstuTwips);
    auto Pic = std::make_unique<TKLGraphicItemInfo>();
    Pic->Spacing = 30;
    Pic->ImageWidth = 150;
    Pic->BorderColor = clRed;
    Pic->Hidden = true;
    A.Data.InsertItemAt(0, std::move(Pic));
    std::string S = A.Data.SaveKLFToString();
    EXPECT_NE(S.find("#5=30"), std::string::npos);  // spacing, by its standard ordinal
    EXPECT_EQ(S.find("#6="), std::string::npos);    // border width at its default: not written
    TTestDoc B;                                     // pixels
    TColor C = clNone;
    ASSERT_TRUE(B.Data.InsertKLFFromString(S, 0, C));
    auto* P = dynamic_cast<TKLGraphicItemInfo*>(B.Data.GetItem(0));
    ASSERT_NE(P, nullptr);
    // A pixel is 15 twips here: 30 becomes 2 and the width 150 becomes 10. Colour and visibility
    // have no unit and stay as they are.
    EXPECT_EQ(P->Spacing, 2);
    EXPECT_EQ(P->ImageWidth, 10);
    EXPECT_EQ(P->BorderColor, clRed);
    EXPECT_TRUE(P->Hidden);
    EXPECT_EQ(P->GetBorderWidth(), 2);
    int V = 0;
    // The value comes back through V and the result tells whether the number is known, so a yes or
    // no setting reads as 1 and 999 gives false.
    EXPECT_TRUE(P->GetExtraIntPropertyEx(kleipHidden, V));
    EXPECT_EQ(V, 1);
    EXPECT_FALSE(P->GetExtraIntPropertyEx(999, V));
}
