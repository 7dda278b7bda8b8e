// Paragraph and document layout: lines, styles, paragraph settings, list markers, inline pictures and
// the relayout of only what a change touches.
#include "LayoutTestSupport.h"
#include "kalamos/KLDocLayout.h"
#include "kalamos/KLTextLayout.h"

namespace {
// Wraps into several lines at the 200 to 300 pixel widths used below, yet fits on one line at
// 2000.
const char16_t* const Long =
    u"The quick brown fox jumps over the lazy dog while the five boxing wizards jump quickly and pack my "
    u"box with five dozen liquor jugs.";

// Block is an index into the blocks, not the items: a paragraph made of several items is still one
// block. It must name a paragraph, and the index is not checked.
int LinesOf(const TKLDocLayout& L, int Block = 0) {
    return int(L.Blocks()[Block].Para.Lines.size());
}
}  // namespace

TEST(TextLayout, LinesWrapAtTheColumnAndFollowEachOther) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) { Paragraphs(B, {Long}); });
    TScreenLayout Wide(Doc.Data, 2000), Narrow(Doc.Data, 200);
    EXPECT_EQ(LinesOf(Wide.Layout), 1);
    EXPECT_GT(LinesOf(Narrow.Layout), 4);
    const auto& Lines = Narrow.Layout.Blocks()[0].Para.Lines;
    // Line tops and heights tile the paragraph without gaps or overlap, so the last line's bottom
    // is also the paragraph's height. The next check relies on this paragraph having no space
    // before or after it.
    for (size_t i = 1; i < Lines.size(); ++i) EXPECT_EQ(Lines[i].Top, Lines[i - 1].Top + Lines[i - 1].Height);
    EXPECT_EQ(Narrow.Layout.Height(), Lines.back().Top + Lines.back().Height);
    // A 12-point line is about 16 pixels at 96 ppi; a 24-point one about twice as high.
    EXPECT_NEAR(Lines[0].Height, 19, 4);
    TLayoutDoc Big([](TKLDocumentBuilder& B) { Paragraphs(B, {u"Big"}, Font(24)); });
    EXPECT_NEAR(TScreenLayout(Big.Data, 500).Layout.Height(), 2 * Lines[0].Height, 3);
}

TEST(TextLayout, ParagraphSettingsShapeTheBlock) {
    TFontInfo F = Font();
    // The document is returned by pointer because its Data holds the address of the Style beside
    // it; it must stay where it was built.
    auto Make = [&](const TParaInfo& P, const char16_t* Text = Long) {
        auto Doc = std::make_unique<TLayoutDoc>([&](TKLDocumentBuilder& B) {
            B.Para = P;
            B.AddText(Text, F);
            B.EndParagraph(F);
        });
        return Doc;
    };
    auto Plain = Make(TParaInfo());
    TScreenLayout PlainL(Plain->Data, 300);
    const int PlainHeight = PlainL.Layout.Height(), PlainLines = LinesOf(PlainL.Layout);

    TParaInfo Spaced;
    Spaced.SpaceBefore = 10;
    Spaced.SpaceAfter = 20;
    auto SpacedDoc = Make(Spaced);
    // The space counts even at the top and bottom of the document: 10 before and 20 after make 30
    // pixels more.
    EXPECT_EQ(TScreenLayout(SpacedDoc->Data, 300).Layout.Height(), PlainHeight + 30);

    TParaInfo Double;
    Double.LineSpacing = 200;
    auto DoubleDoc = Make(Double);
    // LineSpacing is a percentage, so 200 doubles each line. The tolerance is one average line
    // plus 2 pixels: five lines of 19 would give 95, an expected 190 and a tolerance of 21.
    EXPECT_NEAR(TScreenLayout(DoubleDoc->Data, 300).Layout.Height(), 2 * PlainHeight,
                PlainHeight / PlainLines + 2);

    TParaInfo Indented;
    Indented.LeftIndent = 50;
    Indented.RightIndent = 50;
    auto IndentedDoc = Make(Indented);
    TScreenLayout IL(IndentedDoc->Data, 300);
    EXPECT_EQ(IL.Layout.Blocks()[0].Para.Left, 50);
    // Both indents come off the column: 300 - 50 - 50 = 200. The same text then needs more lines
    // than it did at 300.
    EXPECT_EQ(IL.Layout.Blocks()[0].Para.Width, 200);
    EXPECT_GT(LinesOf(IL.Layout), PlainLines);
}

TEST(TextLayout, LineBreaksTabsAndListMarkers) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        B.AddText(u"first", Font());
        // A line break starts a new line inside the same paragraph, so "first" and "second" share
        // block 0 and the two list points are blocks 1 and 2.
        B.AddLineBreak();
        B.AddText(u"second", Font());
        B.EndParagraph(Font());
        TKLListInfo List;
        List.Levels.push_back(TKLListLevel());
        List.Levels[0].ListType = kllDecimal;
        // The placeholder is replaced by the item's number and the full stop is kept, so the
        // second point reads "2.".
        List.Levels[0].FormatString = u"%0:s.";
        int ListNo = B.ListStyle(List);
        for (const char16_t* T : {u"one", u"two"}) {
            B.SetListMarker(ListNo, 0);
            B.AddText(T, Font());
            B.EndParagraph(Font());
        }
    });
    Doc.Data.RecalcMarkers();
    TScreenLayout L(Doc.Data, 600);
    ASSERT_EQ(L.Layout.Blocks().size(), 3u);
    EXPECT_EQ(LinesOf(L.Layout, 0), 2);
    const TKLParaLayout& Item = L.Layout.Blocks()[2].Para;
    // A negative MarkerItem would mean a paragraph without a marker. The check is fatal because
    // the next line uses the value as an item index.
    ASSERT_GE(Item.MarkerItem, 0);
    EXPECT_EQ(KLListMarkerText(Doc.Data, Item.MarkerItem), u"2.");
    EXPECT_GT(Item.Left, Item.MarkerLeft);  // the text stands right of its marker
}

TEST(TextLayout, InlinePictureTakesItsRoomOnTheBaseline) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        B.AddText(u"before ", Font());
        B.AddPicture(SolidPng(40, 60, clRed), 0, 0);
        B.AddText(u" after", Font());
        B.EndParagraph(Font());
    });
    TScreenLayout L(Doc.Data, 600);
    const TKLParaLayout& P = L.Layout.Blocks()[0].Para;
    // Inlines holds the picture but not the text runs around it, hence one entry for three items.
    ASSERT_EQ(P.Inlines.size(), 1u);
    const TKLInlineBox& Box = P.Inlines[0];
    EXPECT_EQ(Box.Rect.Right - Box.Rect.Left, 40);
    EXPECT_EQ(Box.Rect.Bottom - Box.Rect.Top, 60);
    EXPECT_GT(Box.Rect.Left, 30);  // after "before "
    // Baseline is measured from the line's top, so the picture stands on the same baseline as the
    // words. Its 60 pixels all lie above that, which forces the line to be at least 60 high.
    EXPECT_EQ(Box.Rect.Bottom, P.Lines[0].Top + P.Lines[0].Baseline);
    EXPECT_GE(P.Lines[0].Height, 60);  // the line grows to hold it
}

TEST(TextLayout, ReformatMeasuresOnlyTheChangedParagraph) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        for (int i = 0; i < 50; ++i) Paragraphs(B, {u"A short paragraph."});
    });
    TScreenLayout L(Doc.Data, 300);
    // The count covers the latest Format or Reformat call, not a running total: 50 here, then 1
    // after each small change.
    EXPECT_EQ(L.Layout.MeasuredBlocks(), 50);
    const int Before = L.Layout.Height();

    // Paragraph 20 becomes long: one paragraph is measured, the ones below move down.
    Doc.Data.SetItemTextW(20, Long);
    // The arguments are the first and last changed item, in the numbering after the change, and
    // how many items were added. New text alone adds none.
    L.Layout.Reformat(20, 20, 0);
    EXPECT_EQ(L.Layout.MeasuredBlocks(), 1);
    EXPECT_GT(L.Layout.Height(), Before);

    // Two items join paragraph 30: still one paragraph measured, and item numbers below move on.
    for (int k = 0; k < 2; ++k) {
        auto Item = std::make_unique<TKLTextItemInfo>(0, u" more");
        Item->SameAsPrev = true;
        // Both go in at 31, the second pushing the first to 32. Paragraph 30 then holds items 30
        // to 32, and the old item 31 becomes 33, which is why the call below passes 31, 32 and 2.
        Doc.Data.InsertItemAt(31, std::move(Item));
    }
    L.Layout.Reformat(31, 32, 2);
    EXPECT_EQ(L.Layout.MeasuredBlocks(), 1);

    // The kept and remeasured blocks are what a fresh layout gives.
    TScreenLayout Fresh(Doc.Data, 300);
    ASSERT_EQ(Fresh.Layout.Blocks().size(), L.Layout.Blocks().size());
    for (size_t i = 0; i < Fresh.Layout.Blocks().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(L.Layout.Blocks()[i].FirstItem, Fresh.Layout.Blocks()[i].FirstItem);
        EXPECT_EQ(L.Layout.Blocks()[i].LastItem, Fresh.Layout.Blocks()[i].LastItem);
        EXPECT_EQ(L.Layout.Blocks()[i].Top, Fresh.Layout.Blocks()[i].Top);
    }

    // Deleting a paragraph start joins two paragraphs into one.
    Doc.Data.GetItem(11)->SameAsPrev = true;
    // The item count stays the same although one block disappears, so the layout has to reach back
    // to the paragraph that item 11 now continues.
    L.Layout.Reformat(11, 11, 0);
    TScreenLayout Joined(Doc.Data, 300);
    EXPECT_EQ(L.Layout.Blocks().size(), Joined.Layout.Blocks().size());
    EXPECT_EQ(L.Layout.Height(), Joined.Layout.Height());
}

// Random edits (texts changed, items and paragraphs inserted and deleted, paragraphs joined and
// split), each followed by Reformat of the touched items: the layout is always the one a fresh Format
// gives.
TEST(TextLayout, ReformatAfterRandomEditsMatchesAFreshLayout) {
    TLayoutDoc Doc([](TKLDocumentBuilder& B) {
        for (int i = 0; i < 20; ++i) Paragraphs(B, {i % 3 ? u"Some words" : Long});
    });
    TScreenLayout L(Doc.Data, 250);
    // A fixed seed makes every run perform the same edits, so a failing step can be repeated.
    uint32_t Seed = 12345;
    auto Random = [&](int N) {
        Seed = Seed * 1103515245 + 12345;
        // The high bits are used because the low bits of such a generator repeat after short
        // cycles. The result runs from 0 to N - 1, and N must be positive.
        return int((Seed >> 16) % uint32_t(N));
    };
    for (int Step = 0; Step < 150; ++Step) {
        SCOPED_TRACE(Step);
        const int Count = Doc.Data.ItemCount();
        const int At = Random(Count);
        std::string What;
        switch (Random(5)) {
            case 0:  // new text
                Doc.Data.SetItemTextW(At, Random(2) ? Long : u"x");
                L.Layout.Reformat(At, At, 0);
                What = "text";
                break;
            case 1: {  // an item inserted, continuing or starting a paragraph
                auto Item = std::make_unique<TKLTextItemInfo>(0, u" inserted words");
                // Item 0 has nothing before it to continue, so it must start a paragraph.
                Item->SameAsPrev = At > 0 && Random(2);
                Doc.Data.InsertItemAt(At, std::move(Item));
                if (At + 1 < Doc.Data.ItemCount() && Random(2) == 0)
                    Doc.Data.GetItem(At + 1)->SameAsPrev = true;
                // The range takes in the following item because its paragraph flag may have
                // changed too. An insertion at 5 passes 5, 6 and 1.
                L.Layout.Reformat(At, std::min(At + 1, Doc.Data.ItemCount() - 1), 1);
                What = "insert";
                break;
            }
            case 2:  // an item deleted
                // Keeps at least two items in the document. The continue goes on to the next step
                // of the outer loop, skipping the comparison since nothing changed.
                if (Count < 3) continue;
                Doc.Data.DeleteItems(At, 1);
                // No changed item remains, so the range is empty: deleting item 7 passes 7, 6 and
                // -1. After the last item is deleted, At is one past the end.
                L.Layout.Reformat(At, At - 1, -1);  // a deletion alone
                What = "delete";
                break;
            case 3:  // paragraphs joined or split
                if (At == 0) continue;
                Doc.Data.GetItem(At)->SameAsPrev = !Doc.Data.GetItem(At)->SameAsPrev;
                L.Layout.Reformat(At, At, 0);
                What = "join/split";
                break;
            default: {  // a whole paragraph inserted at a paragraph start
                // Going back to the paragraph's first item keeps the new paragraph from cutting an
                // existing one in two.
                int Start = Doc.Data.GetFirstParaItem(At);
                Doc.Data.InsertItemAt(Start, std::make_unique<TKLTextItemInfo>(0, u"a new paragraph"));
                L.Layout.Reformat(Start, Start, 1);
                What = "paragraph";
                break;
            }
        }
        // The document itself is checked first, so that a mismatch below points to the layout and
        // not to a broken edit.
        ASSERT_EQ(Doc.Data.CheckInvariants(), "") << What;
        TScreenLayout Fresh(Doc.Data, 250);
        ASSERT_EQ(L.Layout.Blocks().size(), Fresh.Layout.Blocks().size()) << What;
        for (size_t i = 0; i < Fresh.Layout.Blocks().size(); ++i) {
            const TKLBlock &A = L.Layout.Blocks()[i], &B = Fresh.Layout.Blocks()[i];
            ASSERT_EQ(A.FirstItem, B.FirstItem) << What << " block " << i;
            ASSERT_EQ(A.LastItem, B.LastItem) << What << " block " << i;
            ASSERT_EQ(A.Top, B.Top) << What << " block " << i;
            // Tops alone would not reveal a wrong height in the last block, which has nothing
            // below it.
            ASSERT_EQ(A.Height, B.Height) << What << " block " << i;
        }
    }
}
