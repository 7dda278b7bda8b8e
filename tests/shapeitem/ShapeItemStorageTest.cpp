// The shape item in the native format: what is stored, every property read back, the legacy and
// foreign lines, copies, units, and damaged values refused or clamped.
#include <cmath>
#include <limits>

#include "ShapeItemTestSupport.h"
#include "kalamos/KLFCommon.h"
#include "kalamos/KLItemRegistry.h"
#include "rtl/KLExceptions.h"

using TLines = std::vector<std::string>;

TEST(ShapeItemStorage, ANewItemStoresNoLineAndARedStarStoresItsFourInOrder) {
    TKLShapeItemInfo Item;
    EXPECT_EQ(Item.StyleNo, klsnShapeItem);
    // Only values that differ from the defaults are stored, so a new item has nothing to write.
    EXPECT_EQ(StoredLines(Item), TLines());
    Item.Color = clRed;
    Item.ShapeProperties().SetShape(klrshStar);
    Item.ShapeProperties().SetPointCount(6);
    Item.ShapeProperties().SetStartAngle(12.5);
    // Angles are stored as whole hundredths of a degree: 12.5 becomes 1250. The comparison covers
    // the order too.
    EXPECT_EQ(StoredLines(Item), (TLines{"shapecolor=255", "shape=2", "pointcount=6", "startangle=1250"}));
    // The whole record: the header counts exactly these lines.
    TShapeDoc Doc;
    AddShape(Doc.Data, [&](TKLShapeItemInfo& I) { I.Assign(Item); });
    const std::string Klf = Doc.Data.SaveKLFToString();
    // The leading newline ties the match to the start of a line; -211 is the item's style number
    // and 4 its count of property lines.
    EXPECT_NE(Klf.find("\n-211 4 "), std::string::npos) << Klf;
    // 0.004 degrees rounds to 0 hundredths and is not stored.
    Item.ShapeProperties().SetStartAngle(0.004);
    EXPECT_EQ(StoredLines(Item), (TLines{"shapecolor=255", "shape=2", "pointcount=6"}));
}

TEST(ShapeItemStorage, EveryPropertyIsStoredAndReadBack) {
    struct TCase {
        const char* Line;  // the line the change adds
        std::function<void(TKLShapeItemInfo&)> Set;
        std::function<bool(const TKLShapeItemInfo&)> Check;
    };
    // Each value must differ from the item's default, or no line would be stored. Colours are
    // decimal with red in the low byte, so clBlue, 0xFF0000, is 16711680. The alternative text is
    // percent-encoded, its space as %20 and its equals sign as %3D.
    const TCase Cases[] = {
        {"shapecolor=16711680", [](auto& I) { I.Color = clBlue; }, [](auto& I) { return I.Color == clBlue; }},
        {"startshapecolor=65280", [](auto& I) { I.StartColor = clLime; },
         [](auto& I) { return I.StartColor == clLime; }},
        {"linecolor=536870911", [](auto& I) { I.LineColor = clNone; },
         [](auto& I) { return I.LineColor == clNone; }},
        {"linewidth=3", [](auto& I) { I.LineWidth = 3; }, [](auto& I) { return I.LineWidth == 3; }},
        {"lineusesfillcolor=1", [](auto& I) { I.LineUsesFillColor = true; },
         [](auto& I) { return I.LineUsesFillColor; }},
        {"equalsides=0", [](auto& I) { I.EqualSides = false; }, [](auto& I) { return !I.EqualSides; }},
        {"gradienttype=2", [](auto& I) { I.GradientType = klgtHorizontal; },
         [](auto& I) { return I.GradientType == klgtHorizontal; }},
        {"backgroundopacity=30000", [](auto& I) { I.BackgroundOpacity = 30000; },
         [](auto& I) { return I.BackgroundOpacity == 30000; }},
        {"shapeopacity=0", [](auto& I) { I.Opacity = 0; }, [](auto& I) { return I.Opacity == 0; }},
        {"shape=25", [](auto& I) { I.ShapeProperties().SetShape(klrshWoman2); },
         [](auto& I) { return I.ShapeProperties().Shape() == klrshWoman2; }},
        {"pointcount=-2", [](auto& I) { I.ShapeProperties().SetPointCount(-2); },
         [](auto& I) { return I.ShapeProperties().PointCount() == -2; }},
        {"middlepercent=150", [](auto& I) { I.ShapeProperties().SetMiddlePercent(150); },
         [](auto& I) { return I.ShapeProperties().MiddlePercent() == 150; }},
        {"startangle=-9001", [](auto& I) { I.ShapeProperties().SetStartAngle(-90.01); },
         [](auto& I) { return I.ShapeProperties().StartAngle() == -90.01; }},
        {"#3=120", [](auto& I) { I.Width = 120; }, [](auto& I) { return I.Width == 120; }},
        {"#4=7", [](auto& I) { I.Height = 7; }, [](auto& I) { return I.Height == 7; }},
        {"$2=A%20%3D%20b", [](auto& I) { I.Alt = u"A = b"; }, [](auto& I) { return I.Alt == u"A = b"; }},
        {"#6=2", [](auto& I) { I.BorderWidth = 2; }, [](auto& I) { return I.BorderWidth == 2; }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Line);
        TShapeDoc Doc, Back;
        TKLShapeItemInfo* Item = AddShape(Doc.Data, C.Set);
        // Comparing the whole list, not searching it, shows that the change adds its own line and
        // no other.
        EXPECT_EQ(StoredLines(*Item), TLines{C.Line});
        TKLShapeItemInfo* Read = RoundTrip(Doc.Data, Back);
        ASSERT_TRUE(Read);
        EXPECT_TRUE(C.Check(*Read));
        // Storing the item once more catches a reader that sets the right property but disturbs
        // another.
        EXPECT_EQ(StoredLines(*Read), TLines{C.Line});
    }
    // All of them at once, in the order of the item's numbers, saved again byte for byte.
    TShapeDoc Doc, Back;
    TKLShapeItemInfo* Item = AddShape(Doc.Data, [&](TKLShapeItemInfo& I) {
        for (const TCase& C : Cases) C.Set(I);
    });
    // No two cases may set the same property, since the later would replace the earlier and the
    // count would fall short.
    EXPECT_EQ(StoredLines(*Item).size(), std::size(Cases));
    RoundTrip(Doc.Data, Back);
    EXPECT_EQ(Back.Data.SaveKLFToString(), Doc.Data.SaveKLFToString());
}

TEST(ShapeItemStorage, LegacyAndForeignLinesAreAcceptedAndChangeNothingElse) {
    TShapeDoc Doc;
    TKLShapeItemInfo* Item = AddShape(Doc.Data);
    // The opacity lines are accepted but their value is dropped: the property read below still
    // gives 255, not 80, and nothing is stored.
    for (const char* Name : {"shapecoloropacity", "startshapecoloropacity", "linecoloropacity"})
        EXPECT_TRUE(Item->SetExtraCustomProperty(Name, "80"));
    int Value = 0;
    EXPECT_TRUE(Item->GetExtraIntPropertyEx(klsipStartShapeColorOpacity, Value));
    EXPECT_EQ(Value, 255);
    EXPECT_EQ(StoredLines(*Item), TLines());
    // Booleans: any non-zero value is true; names are exact.
    EXPECT_TRUE(Item->SetExtraCustomProperty("equalsides", "0"));
    EXPECT_FALSE(Item->EqualSides);
    EXPECT_TRUE(Item->SetExtraCustomProperty("equalsides", "7"));
    EXPECT_TRUE(Item->EqualSides);
    // The false result means that the name is unknown; the value keeps its previous state.
    EXPECT_FALSE(Item->SetExtraCustomProperty("EqualSides", "0"));
    EXPECT_TRUE(Item->EqualSides);
    // A value that is no integer makes the document unreadable, and the document being read into
    // keeps what it had.
    std::string Klf = Doc.Data.SaveKLFToString();
    // EqualSides is back at its default by now, so the item has no lines and its header counts 0.
    const size_t Head = Klf.find("\n-211 0 ");
    ASSERT_NE(Head, std::string::npos) << Klf;
    // The count has to become 1, or the inserted line would not be read as a property of the item.
    // Old and new text are both 8 characters long, so Head stays valid.
    Klf.replace(Head, 8, "\n-211 1 ");
    // The search from Head + 1 skips the newline before the header and finds the one that ends it;
    // the property goes right after that.
    Klf.insert(Klf.find('\n', Head + 1) + 1, "pointcount=five\n");
    TShapeDoc Target;
    Target.Data.AddNL(u"kept", 0, 0);
    EXPECT_THROW(Target.Data.LoadKLFFromString(Klf), EKalamosError);
    EXPECT_EQ(UnicodeToUTF8(Target.Data.GetAllText()), "kept");
}

TEST(ShapeItemStorage, DamagedValuesAreRefusedOrClamped) {
    struct TCase {
        const char* Line;
        const char* Stored;  // what the item stores afterwards ("" for nothing)
    };
    // A refused value leaves the default, so nothing is stored. A clamped length is stored as 0,
    // because 0 is not the default of these lengths. The highest kind accepted is 25, klrshWoman2.
    const TCase Cases[] = {
        {"shape=26", ""},  // unknown kind: refused
        {"shape=-1", ""},
        {"gradienttype=3", ""},         // unknown gradient: refused
        {"pointcount=2000000000", ""},  // more points than the renderer draws: refused
        {"pointcount=10000", "pointcount=10000"},
        {"linewidth=-4", "linewidth=0"},  // negative lengths become 0
        {"#3=-20", "#3=0"},
        {"#4=-2147483648", "#4=0"},
        {"startangle=2147483647", "startangle=2147483647"},
        {"middlepercent=-2147483648", "middlepercent=-2147483648"},  // the renderer clamps it
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Line);
        TKLShapeItemInfo Item;
        std::string Name, Value;
        KLFSplitExtraLine(C.Line, Name, Value);
        // Even a refused number returns true: the name was recognised, so a damaged value does not
        // stop a document from loading, unlike the text that is no integer above.
        EXPECT_TRUE(Item.SetExtraCustomProperty(Name, Value));
        EXPECT_EQ(StoredLines(Item), *C.Stored ? TLines{C.Stored} : TLines());
    }
    // Angles that no line can carry, set in code: a NaN and a huge angle store safely.
    TKLShapeItemInfo Item;
    // A NaN ends up like a zero angle, with no line stored.
    Item.ShapeProperties().SetStartAngle(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(StoredLines(Item), TLines());
    Item.ShapeProperties().SetStartAngle(1e300);
    int Hundredths = 0;
    EXPECT_TRUE(Item.GetExtraIntPropertyEx(klsipStartAngle, Hundredths));
    // 1e300 times 100 does not fit an int, so whole turns are taken off first; what is left is
    // below 360 degrees, or 36000 hundredths.
    EXPECT_EQ(Hundredths, int(std::round(std::fmod(1e300, 360.0) * 100)));
    Item.ShapeProperties().SetStartAngle(-721.5);
    EXPECT_TRUE(Item.GetExtraIntPropertyEx(klsipStartAngle, Hundredths));
    // An angle that fits is kept as it is, turns included: -721.5 is not reduced to -1.5.
    EXPECT_EQ(Hundredths, -72150);
}

TEST(ShapeItemStorage, CopiesAreDeepAndUnitsConvertEveryLength) {
    TShapeDoc Doc;
    TKLShapeItemInfo* Item = AddShape(Doc.Data, [](TKLShapeItemInfo& I) {
        I.ShapeProperties().SetShape(klrshRing);
        I.Alt = u"ring";
        I.BorderWidth = 2;
        I.SetTag(u"t");
    });
    TKLItemPtr Copy = Item->CreateCopy(&Doc.Data);
    auto* C = dynamic_cast<TKLShapeItemInfo*>(Copy.get());
    ASSERT_TRUE(C);
    // The copy must have shape settings of its own; if the two items shared them, the ring below
    // would have turned into a flag.
    C->ShapeProperties().SetShape(klrshFlag);
    EXPECT_EQ(Item->ShapeProperties().Shape(), klrshRing);
    EXPECT_EQ(C->Alt, u"ring");
    TKLShapeItemInfo Assigned;
    Assigned.Assign(*Item);
    EXPECT_EQ(StoredLines(Assigned), StoredLines(*Item));
    // The tag is compared separately because the stored lines do not include it.
    EXPECT_EQ(Assigned.GetTag(), u"t");
    // Setting the shape settings copies them; the caller keeps its own.
    TKLReportShapeProperties Mine;
    Mine.SetPointCount(9);
    Assigned.SetShapeProperties(Mine);
    Mine.SetPointCount(4);
    EXPECT_EQ(Assigned.ShapeProperties().PointCount(), 9);
    // Pixels to twips: 48 px are 720 twips; a 1-pixel outline is 15 twips.
    Item->ConvertToDifferentUnits(klstuPixels, klstuTwips, false);
    EXPECT_EQ(Item->Width, 720);
    EXPECT_EQ(Item->Height, 720);
    EXPECT_EQ(Item->LineWidth, 15);
    // The border was set to 2 pixels above, and at 15 twips each that makes 30.
    EXPECT_EQ(Item->BorderWidth, 30);
}

TEST(ShapeItemStorage, DocumentsRebuildTheItemByItsStyleNumber) {
    // A stored record names its item only by style number, so the loader needs a class registered
    // under it to create the item.
    ASSERT_TRUE(IsKalamosItemClassRegistered(klsnShapeItem));
    TShapeDoc Doc, Back;
    Doc.Data.AddNL(u"before", 0, 0);
    AddShape(
        Doc.Data, [](TKLShapeItemInfo& I) { I.ShapeProperties().SetShape(klrshCheck); }, true);
    ASSERT_EQ(Back.Data.ItemCount(), 0);
    Back.Data.LoadKLFFromString(Doc.Data.SaveKLFToString());
    // Back was empty before loading, so index 0 is the text and index 1 the shape.
    ASSERT_EQ(Back.Data.ItemCount(), 2);
    auto* Read = dynamic_cast<TKLShapeItemInfo*>(Back.Data.GetItem(1));
    ASSERT_TRUE(Read);
    EXPECT_TRUE(Read->SameAsPrev);
    EXPECT_EQ(Read->ShapeProperties().Shape(), klrshCheck);
    // The owner has to be the document read into, not the one that was saved.
    EXPECT_EQ(Read->GetOwnerData(), &Back.Data);
}
