// The shape item in an editor and in a report run: property changes and resizing are undoable steps,
// refused values make no step, and a template's shapes come out of the generator unchanged.
#include "../generator/GeneratorTestSupport.h"
#include "KLReportDocObject.h"
#include "ShapeItemTestSupport.h"

namespace {
// An editor holding "text", then a shape in the same paragraph, selected.
struct TShapeEditor {
    TCustomKalamosEdit E{nullptr};
    // The text becomes item 0 and the shape item 1, and the bounds span offsets 0 to 1 of item 1,
    // which makes the shape the current item. The property setters used below act on that item.
    TShapeEditor() {
        E.InsertTextW(u"text");
        EXPECT_TRUE(E.InsertItem(u"shape", std::make_unique<TKLShapeItemInfo>(&E.GetKLData())));
        E.SetSelectionBounds(1, 0, 1, 1);
    }
    // Gives null when the current item is not a shape. The tests call it afresh after each undo
    // and redo, so they do not depend on the item object surviving those steps.
    TKLShapeItemInfo* Shape() { return dynamic_cast<TKLShapeItemInfo*>(E.GetCurrentItem()); }
};
}  // namespace

TEST(ShapeItemEdit, PropertyChangesAndResizingUndoAndRedo) {
    // Read brings each property to an int, so one loop can compare enumerations, colors, flags and
    // sizes alike. The angle is set in hundredths: 4550 is stored as 45.5 and read back as 45.5 *
    // 100.
    struct TCase {
        const char* Name;
        int Id;
        int Value;
        std::function<int(TKLShapeItemInfo&)> Read;
    };
    const TCase Cases[] = {
        {"kind", klsipShape, klrshStar, [](auto& I) { return int(I.ShapeProperties().Shape()); }},
        {"points", klsipPointCount, 7, [](auto& I) { return I.ShapeProperties().PointCount(); }},
        {"angle", klsipStartAngle, 4550, [](auto& I) { return int(I.ShapeProperties().StartAngle() * 100); }},
        {"fill", klsipShapeColor, clRed, [](auto& I) { return int(I.Color); }},
        {"gradient", klsipGradientType, klgtVertical, [](auto& I) { return int(I.GradientType); }},
        {"equal sides", klsipEqualSides, 0, [](auto& I) { return int(I.EqualSides); }},
        {"resized wider", kleipImageWidth, 96, [](auto& I) { return I.Width; }},
        {"resized lower", kleipImageHeight, 20, [](auto& I) { return I.Height; }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new editor for each case ensures that the step undone is the one this case has just
        // made.
        TShapeEditor Ed;
        ASSERT_TRUE(Ed.Shape());
        const int Before = C.Read(*Ed.Shape());
        // The whole document is compared after the undo, which also catches an undo that restores
        // the property but leaves some other change behind.
        const std::string Saved = Ed.E.GetKLData().SaveKLFToString();
        ASSERT_TRUE(Ed.E.SetCurrentItemExtraIntProperty(C.Id, C.Value));
        EXPECT_EQ(C.Read(*Ed.Shape()), C.Value);
        // A resize is recorded as the same kind of step as a property change.
        EXPECT_EQ(Ed.E.GetUndoKind(), klutModifyItem);
        ASSERT_TRUE(Ed.E.Undo());
        EXPECT_EQ(C.Read(*Ed.Shape()), Before);
        EXPECT_EQ(Ed.E.GetKLData().SaveKLFToString(), Saved);
        ASSERT_TRUE(Ed.E.Redo());
        EXPECT_EQ(C.Read(*Ed.Shape()), C.Value);
    }
    // The alternative text is a string property.
    TShapeEditor Ed;
    ASSERT_TRUE(Ed.E.SetCurrentItemExtraStrProperty(klesipAlt, u"a star"));
    EXPECT_EQ(Ed.Shape()->Alt, u"a star");
    ASSERT_TRUE(Ed.E.Undo());
    EXPECT_EQ(Ed.Shape()->Alt, u"");
}

TEST(ShapeItemEdit, RefusedValuesMakeNoUndoStep) {
    TShapeEditor Ed;
    // Building the editor may already have made steps, so the count is compared with this baseline
    // and not with zero.
    const int Steps = Ed.E.UndoCount();
    // The count is one past the last valid shape, just as the point count below is one above its
    // maximum.
    EXPECT_FALSE(Ed.E.SetCurrentItemExtraIntProperty(klsipShape, KLRShapeCount));
    EXPECT_FALSE(Ed.E.SetCurrentItemExtraIntProperty(klsipGradientType, -1));
    EXPECT_FALSE(Ed.E.SetCurrentItemExtraIntProperty(klsipPointCount, KLRMaxShapePointCount + 1));
    EXPECT_FALSE(Ed.E.SetCurrentItemExtraIntProperty(klsipLineColorOpacity, 10));
    EXPECT_EQ(Ed.E.UndoCount(), Steps);
    // A shape with only default properties stores no lines, so an empty list shows that no refused
    // value was kept.
    EXPECT_EQ(StoredLines(*Ed.Shape()), std::vector<std::string>());
}

TEST(ShapeItemEdit, TheGeneratorCopiesTheTemplatesShapesUnchanged) {
    TCustomKalamos Doc(nullptr);
    FillDoc(Doc, {u"Report"});
    Doc.GetKLData().AddNL(u"{Name}: ", 0, 0);
    TKLShapeItemInfo* Star = AddShape(
        Doc.GetKLData(),
        [](TKLShapeItemInfo& I) {
            I.ShapeProperties().SetShape(klrshStar);
            I.ShapeProperties().SetStartAngle(12.5);
            I.Color = clRed;
            I.Alt = u"{Name}";  // item strings are not field codes
        },
        true);
    // Doc is both the template and the output, so the lines are taken before the run, and Star is
    // not used after it.
    const std::vector<std::string> StarLines = StoredLines(*Star);
    AddShape(Doc.GetKLData(), [](TKLShapeItemInfo& I) { I.ShapeProperties().SetShape(klrshFlag); });
    // The whole document belongs to this query, so all of it is repeated for each record, the
    // heading included.
    KLReportSetRootDataQuery(Doc, u"customers", false);

    TKLReportGenerator Gen{nullptr};
    TMemProvider Provider;
    TRecorder Rec;
    // Attached before the run so that errors raised during it are recorded.
    Rec.Attach(Gen);
    Gen.SetDataProvider(&Provider);
    Provider.Tables[u"customers"] = TMemTable{{u"Name"}, {{u"Ann"}, {u"Bob"}}};
    ASSERT_TRUE(Gen.Execute(Doc, false));
    EXPECT_TRUE(Rec.Errors.empty());
    std::vector<TKLShapeItemInfo*> Shapes;
    const TCustomKLData& Out = Doc.GetKLData();
    // Items that are not shapes fail the cast and are skipped, so Shapes keeps document order:
    // star, flag, star, flag.
    for (int i = 0; i < Out.ItemCount(); ++i)
        if (auto* S = dynamic_cast<TKLShapeItemInfo*>(const_cast<TCustomKLData&>(Out).GetItem(i)))
            Shapes.push_back(S);
    // The loop below indexes up to 3, so a wrong count has to stop the test here.
    ASSERT_EQ(Shapes.size(), 4u);  // two per record
    for (int r = 0; r < 2; ++r) {
        // Stars stand at the even indexes and flags at the odd ones. Equal lines also show that
        // the "{Name}" in Alt was not replaced by the record's name.
        EXPECT_EQ(StoredLines(*Shapes[2 * r]), StarLines);
        EXPECT_TRUE(Shapes[2 * r]->SameAsPrev);
        EXPECT_EQ(Shapes[2 * r + 1]->ShapeProperties().Shape(), klrshFlag);
    }
    // Shapes add no characters: the star leaves "Ann: " as it is, and the flag in its own
    // paragraph appears as an empty line.
    EXPECT_EQ(AllText(Doc), "Report\r\nAnn: \r\n\r\nReport\r\nBob: \r\n");
}
