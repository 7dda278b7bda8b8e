// The seven kinds together: registered by name at start-up, copied whole by Assign, kept through a
// document's native format with their classes, ids and properties, older keys accepted, damaged stored
// values refused or drawn within bounds, ranges widened by the values met, units and bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KLReportAreaSizeVisualizer.h"
#include "KLReportBarVisualizer.h"
#include "KLReportColoredShapeVisualizer.h"
#include "KLReportGaugeVisualizer.h"
#include "KLReportPieVisualizer.h"
#include "KLReportShapeRepeaterVisualizer.h"
#include "KLReportSignalStrengthVisualizer.h"
#include "KLReportTable.h"
#include "KLReportVisualizerKinds.h"
#include "VisualizerTestSupport.h"
#include "kalamos/KLData.h"
#include "rtl/KLComponentStream.h"

namespace {

// The order matters beyond this list. TSevenKinds adds the visualizers in it and shows them in
// columns 0 to 6, and DamagedStoredValuesDrawWithinBounds casts item 3 to the shape repeater and
// item 6 to the signal strength without a check. A new kind belongs at the end, with the table's 7
// columns and the loops up to 7 raised to match.
const std::vector<TClass>& AllKinds() {
    static const std::vector<TClass> Kinds = {
        TKLReportAreaSizeVisualizer::StaticClass(),      TKLReportBarVisualizer::StaticClass(),
        TKLReportColoredShapeVisualizer::StaticClass(),  TKLReportShapeRepeaterVisualizer::StaticClass(),
        TKLReportPieVisualizer::StaticClass(),           TKLReportGaugeVisualizer::StaticClass(),
        TKLReportSignalStrengthVisualizer::StaticClass()};
    return Kinds;
}

// Kind has to be a class derived from TKLReportCustomValueVisualizer, since the static_cast does
// not test it. CreateItem is given no collection, so the returned pointer is the owner of the
// visualizer.
std::unique_ptr<TKLReportCustomValueVisualizer> Make(TClass Kind) {
    return std::unique_ptr<TKLReportCustomValueVisualizer>(
        static_cast<TKLReportCustomValueVisualizer*>(Kind->CreateItem(nullptr).release()));
}

// A root document with one report table whose visualizers are one of each kind, the cell (0, I) showing
// the I-th; Change sets their properties.
struct TSevenKinds {
    // Data is built with a pointer to Style, so Style is declared first: it is constructed before
    // Data and destroyed after it.
    TKLStyle Style;
    TCustomKLData Data{&Style};
    // Borrowed: AddItem takes over the unique_ptr, and this pointer serves as long as Data keeps
    // the item.
    TKLReportTableItemInfo* Table;

    explicit TSevenKinds(const std::function<void(TPersistent&)>& Change) {
        Data.SetFlags(kldfRootDocument);
        auto Owned = std::make_unique<TKLReportTableItemInfo>(1, 7, &Data);
        Table = Owned.get();
        Data.AddItem(u"t", std::move(Owned));
        for (size_t I = 0; I < AllKinds().size(); I++) {
            auto* V = static_cast<TKLReportCustomValueVisualizer*>(
                Table->BackgroundVisualizers().Add(AllKinds()[I]));
            Change(*V);
            // GetId gives the visualizer its id, and the cell is tied to it by that number instead
            // of a pointer. The read-back test follows this link to see that it survives storage.
            Table->SetCellVisualizer(V->GetId(), 0, int(I));
        }
    }
};

// The report table of a document read from KLF text.
struct TReadBack {
    TKLStyle Style;
    TCustomKLData Data{&Style};
    TKLReportTableItemInfo* Table = nullptr;
    // Table stays null unless the text yields exactly one item and that item is a report table, so
    // the tests assert it before they look further.
    explicit TReadBack(const std::string& Klf) {
        Data.SetFlags(kldfRootDocument);
        Data.LoadKLFFromString(Klf);
        if (Data.ItemCount() == 1) Table = dynamic_cast<TKLReportTableItemInfo*>(Data.GetItem(0));
    }
};

TEST(VisualizerKinds, RegisteredByNameAtStartUpAndUnregisteredAtShutDown) {
    for (TClass Kind : AllKinds()) EXPECT_EQ(GetClass(Kind->Name), Kind) << UnicodeToUTF8(Kind->Name);
    FinalizeKLReportVisualizerKinds();
    for (TClass Kind : AllKinds()) EXPECT_EQ(GetClass(Kind->Name), nullptr) << UnicodeToUTF8(Kind->Name);
    // Registration is shared by the whole process. Without this second start-up, later tests that
    // read documents in the same run would not find the classes by their names.
    InitializeKLReportVisualizerKinds();
    for (TClass Kind : AllKinds()) EXPECT_EQ(GetClass(Kind->Name), Kind) << UnicodeToUTF8(Kind->Name);
}

TEST(VisualizerKinds, AssignCopiesEveryPropertyButTheId) {
    for (TClass Kind : AllKinds()) {
        SCOPED_TRACE(UnicodeToUTF8(Kind->Name));
        // Fresh keeps its initial values: it first shows that Source was really changed, and later
        // receives the assignment from another kind.
        auto Source = Make(Kind), Target = Make(Kind), Fresh = Make(Kind);
        ChangeEveryProperty(*Source);
        // Guards the comparison below: if ChangeEveryProperty had changed nothing, Source and
        // Target would agree even with an Assign that copies nothing.
        ASSERT_NE(FirstDifference(*Source, *Fresh), "");
        // Called for its side effect: Source now has an id, so an Assign that copied ids would
        // show up in Target, whose Id must still be -1, the value before one is given.
        Source->GetId();
        Target->Assign(*Source);
        EXPECT_EQ(FirstDifference(*Source, *Target), "");
        EXPECT_EQ(Target->Id(), -1);
        // From another kind only what the visualizer base holds.
        auto Other = Make(Kind == AllKinds()[0] ? AllKinds()[1] : AllKinds()[0]);
        // The two classes share just their base, so Assign cannot rely on the source having the
        // target's own properties. The first kind takes its values from the second, the others
        // take theirs from the first.
        Fresh->Assign(*Other);
        EXPECT_EQ(Fresh->Color, Other->Color);
    }
}

TEST(VisualizerKinds, ADocumentHoldingAllSevenReadsBackWithClassesIdsAndProperties) {
    TSevenKinds Doc(ChangeEveryProperty);
    const std::string Saved = Doc.Data.SaveKLFToString();
    TReadBack Read(Saved);
    ASSERT_NE(Read.Table, nullptr);
    ASSERT_EQ(Read.Table->BackgroundVisualizers().Count(), 7);
    for (int I = 0; I < 7; I++) {
        TKLReportCustomValueVisualizer* Original = Doc.Table->BackgroundVisualizers().Items(I);
        TKLReportCustomValueVisualizer* Copy = Read.Table->BackgroundVisualizers().Items(I);
        SCOPED_TRACE(UnicodeToUTF8(Original->ClassName()));
        EXPECT_EQ(Copy->ClassType(), Original->ClassType());
        EXPECT_EQ(Copy->Id(), Original->Id());
        EXPECT_EQ(FirstDifference(*Original, *Copy), "");
        // The cell must lead to the visualizer of the document that was read. Comparing pointers
        // shows that the stored id was resolved within the new table's own collection.
        auto* Cell = dynamic_cast<TKLReportTableCellData*>(Read.Table->GetCells(0, I));
        ASSERT_NE(Cell, nullptr);
        EXPECT_EQ(Cell->GetVisualizer(), Copy);
    }
    // Saving the copy must give the same text again, which also covers what FirstDifference leaves
    // out, such as the cells and the order of the items.
    EXPECT_EQ(Read.Data.SaveKLFToString(), Saved);
    // Defaults are not written: a document of untouched kinds is smaller.
    TSevenKinds Plain([](TPersistent&) {});
    // Both documents have the same table and the same seven kinds, so the difference of more than
    // 400 bytes comes from the values that ChangeEveryProperty moved away from their defaults.
    EXPECT_LT(Plain.Data.SaveKLFToString().size() + 400, Saved.size());
}

TEST(VisualizerKinds, AutomaticRangesWidenByTheCellValues) {
    for (TClass Kind : AllKinds()) {
        SCOPED_TRACE(UnicodeToUTF8(Kind->Name));
        auto Widened = Make(Kind), Fixed = Make(Kind);
        // The range starts as null so that the values alone decide it. With a preset minimum of 0,
        // for example, the smallest value 10 would leave no trace.
        Widened->MinValue = Null();
        Widened->MaxValue = Null();
        Widened->AutoMinValue = Widened->AutoMaxValue = true;
        // The smallest and largest values are neither first nor last: 30 opens the range, 10
        // lowers its minimum, 50 raises its maximum and 20 changes nothing. The outcome must be
        // the 10 to 50 that Fixed is given by hand.
        for (int V : {30, 10, 50, 20}) Widened->ProcessValue(V);
        Fixed->MinValue = 10;
        Fixed->MaxValue = 50;
        // The probes lie below the range (5), inside it (20 and 45) and above it (90), so values
        // outside the ends are compared as well. Equal recorded operations stand for equal ranges.
        for (int V : {5, 20, 45, 90}) {
            const TDrawArgs Args{{0, 0, 60, 30}, V};
            EXPECT_EQ(RecordDrawing(*Widened, Args), RecordDrawing(*Fixed, Args)) << V;
        }
    }
    // The gauge's range is fixed unless asked otherwise.
    TKLReportGaugeVisualizer Gauge(nullptr);
    // With automatic widening switched on, -40 would become the new minimum. The default gauge has
    // to keep its 0.
    Gauge.ProcessValue(-40);
    EXPECT_EQ(Gauge.MinValue.ToInt32(), 0);
}

TEST(VisualizerKinds, ConvertToDifferentUnitsConvertsEveryLength) {
    // Each kind's lengths, set to 2 pixels and read after the conversion to twips.
    auto Lengths = [](TKLReportCustomValueVisualizer& V) -> std::vector<TKLStyleLength*> {
        // The margins belong to the base class, and the casts below add the lengths of the actual
        // kind. A new length property must be added here too, or this test will pass without
        // looking at it. The pointers lead into V and must not outlive it.
        std::vector<TKLStyleLength*> L = {&V.HMargin, &V.VMargin};
        if (auto* A = dynamic_cast<TKLReportAreaSizeVisualizer*>(&V))
            L.insert(L.end(), {&A->MinSize, &A->MaxSize});
        if (auto* B = dynamic_cast<TKLReportBarVisualizer*>(&V))
            L.insert(L.end(), {&B->MaxWidth, &B->MaxLength});
        if (auto* G = dynamic_cast<TKLReportGaugeVisualizer*>(&V)) L.push_back(&G->MaxSize);
        if (auto* C = dynamic_cast<TKLReportColoredShapeVisualizer*>(&V)) L.push_back(&C->MaxSize);
        if (auto* R = dynamic_cast<TKLReportShapeRepeaterVisualizer*>(&V))
            L.insert(L.end(), {&R->Spacing, &R->Padding, &R->MaxShapeSize});
        if (auto* P = dynamic_cast<TKLReportPieVisualizer*>(&V))
            L.insert(L.end(), {&P->LineWidth, &P->Gap, &P->MaxSize});
        if (auto* S = dynamic_cast<TKLReportSignalStrengthVisualizer*>(&V))
            L.insert(L.end(), {&S->Spacing, &S->MaxSize});
        return L;
    };
    for (TClass Kind : AllKinds()) {
        SCOPED_TRACE(UnicodeToUTF8(Kind->Name));
        auto V = Make(Kind);
        for (TKLStyleLength* L : Lengths(*V)) *L = 2;
        V->ConvertToDifferentUnits(nullptr, klstuPixels, klstuTwips);
        // A twip is 1/1440 inch, so 2 pixels at 96 per inch become 2 * 1440 / 96 = 30. A length
        // left out of the conversion would still be 2, and one converted twice would be far
        // larger.
        for (TKLStyleLength* L : Lengths(*V)) EXPECT_EQ(*L, 30);
    }
}

TEST(VisualizerKinds, MakeBitmapDrawsEachKindOnItsContentSize) {
    for (TClass Kind : AllKinds()) {
        SCOPED_TRACE(UnicodeToUTF8(Kind->Name));
        auto V = Make(Kind);
        V->MinValue = 0;
        V->MaxValue = 100;
        auto Bitmap = V->MakeBitmap(TSize(60, 30), 80, nullptr, 96);
        // The 60 x 30 passed in is the room offered. The bitmap must have the size that
        // GetContentSize computes for that room, which may differ from it.
        EXPECT_EQ(TSize(Bitmap->Width(), Bitmap->Height()), V->GetContentSize(TSize(60, 30), nullptr, 96));
        // Pixels with some opacity are counted: more than 50 means that a figure was drawn, and
        // fewer than the whole area means that at least one pixel stayed transparent.
        int Drawn = 0;
        for (int Y = 0; Y < Bitmap->Height(); Y++)
            for (int X = 0; X < Bitmap->Width(); X++) Drawn += Bitmap->GetPixelAlpha(X, Y) > 0;
        EXPECT_GT(Drawn, 50);
        EXPECT_LT(Drawn, Bitmap->Width() * Bitmap->Height());  // transparent around the figure
    }
}

// A stored collection of one item of ClassName whose properties Write adds.
void WriteStoredItem(TStream& Stream, const char16_t* ClassName, const std::function<void(TWriter&)>& Write) {
    TWriter Writer(Stream);
    Writer.WriteValue(vaCollection);
    Writer.WriteListBegin();
    // The class name comes ahead of the properties, so the kind of the item is known before the
    // values that belong to it are read.
    Writer.WritePropName(u"ClassName");
    Writer.WriteString(ClassName);
    Write(Writer);
    // Two ends are needed: the first closes the properties of the item, the second closes the
    // collection. With one missing, the reader would run past the stored data.
    Writer.WriteListEnd();
    Writer.WriteListEnd();
}

// The dump of Visualizers written as a table writes them.
UnicodeString DumpWritten(const TKLReportValueVisualizers& Visualizers) {
    TMemoryStream Stream;
    {
        // The inner block ends the writer's life before the stream is rewound, so nothing that it
        // might still hold back is missing from the dump.
        TWriter Writer(Stream);
        Writer.WritePropName(u"Items");
        Writer.WriteMixedCollection(Visualizers);
        // Closes the property list that holds Items; the dump needs this end mark to know where
        // the properties stop.
        Writer.WriteListEnd();
    }
    Stream.SetPosition(0);
    return DumpComponentStream(Stream);
}

TEST(VisualizerKinds, OlderOpacityKeysAreReadAndNeverWritten) {
    struct {
        const char16_t* Kind;
        std::vector<const char16_t*> Keys;
    } Cases[] = {
        {u"TKLReportBarVisualizer",
         {u"NegativeColorOpacity", u"NegativeLineColorOpacity", u"AxisColorOpacity",
          u"BackgroundColorOpacity"}},
        {u"TKLReportGaugeVisualizer",
         {u"GreenAreaColorOpacity", u"YellowAreaColorOpacity", u"RedAreaColorOpacity",
          u"MiddleColorOpacity"}},
        {u"TKLReportShapeRepeaterVisualizer",
         {u"ColorEmptyOpacity", u"LineColorEmptyOpacity", u"BackgroundColorOpacity"}},
        {u"TKLReportSignalStrengthVisualizer", {u"ColorEmptyOpacity", u"LineColorEmptyOpacity"}},
        {u"TKLReportAreaSizeVisualizer", {u"ColorOpacity", u"LineColorOpacity"}},
        {u"TKLReportPieVisualizer", {u"ColorOpacity"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(UnicodeToUTF8(C.Kind));
        TMemoryStream Old;
        WriteStoredItem(Old, C.Kind, [&](TWriter& W) {
            for (const char16_t* Key : C.Keys) {
                W.WritePropName(Key);
                // The test does not look at what becomes of this number. It checks that the key is
                // accepted together with its value.
                W.WriteInteger(50000);
            }
            // Color follows the older keys on purpose: it arrives as 0x123456 only if the reader
            // consumed each older value completely and is still in step with the stream.
            W.WritePropName(u"Color");
            W.WriteInteger(0x123456);
        });
        Old.SetPosition(0);
        TKLReportValueVisualizers Read(nullptr);
        TReader Reader(Old);
        ASSERT_NO_THROW(Reader.ReadMixedCollection(Read));
        ASSERT_EQ(Read.Count(), 1);
        EXPECT_EQ(Read.Items(0)->Color, TColor(0x123456));
        EXPECT_EQ(DumpWritten(Read).find(u"Opacity"), UnicodeString::npos);
    }
    // A condition of a coloured shape with its older key; an angle too small is not written.
    TMemoryStream Old;
    WriteStoredItem(Old, u"TKLReportColoredShapeVisualizer", [](TWriter& W) {
        W.WritePropName(u"ConditionalShapeProperties");
        // The nested collection repeats the layout of WriteStoredItem without a class name, and it
        // likewise needs one end for the condition and one for the collection.
        W.WriteValue(vaCollection);
        W.WriteListBegin();
        W.WritePropName(u"ColorOpacity");
        W.WriteInteger(20000);
        W.WritePropName(u"Value");
        W.WriteInteger(5);
        W.WriteListEnd();
        W.WriteListEnd();
    });
    Old.SetPosition(0);
    TKLReportValueVisualizers Read(nullptr);
    TReader Reader(Old);
    ASSERT_NO_THROW(Reader.ReadMixedCollection(Read));
    auto* Shape = dynamic_cast<TKLReportColoredShapeVisualizer*>(Read.Items(0));
    ASSERT_NE(Shape, nullptr);
    ASSERT_EQ(Shape->ConditionalShapeProperties().Count(), 1);
    EXPECT_EQ(Shape->ConditionalShapeProperties().GetItem(0)->Value.ToInt32(), 5);
    // The angle is not exactly zero, so its absence from the dump shows that the writer compares
    // with a tolerance.
    Shape->ConditionalShapeProperties().GetItem(0)->DeltaAngle = 1e-9;
    const UnicodeString Dump = DumpWritten(Read);
    EXPECT_EQ(Dump.find(u"Opacity"), UnicodeString::npos);
    EXPECT_EQ(Dump.find(u"DeltaAngle"), UnicodeString::npos);
    // Shows that the condition itself was written. Without this check, an empty dump would satisfy
    // the two searches above.
    EXPECT_NE(Dump.find(u"Value"), UnicodeString::npos);
}

TEST(VisualizerKinds, StoredNamesOfNoKindOrDirectionAreRefused) {
    // Three kinds of bad value for the bar: an identifier that is no direction, the number 7 as an
    // axis position, and text where a length belongs. Each is written to its own stream and must
    // end in EReadError instead of being replaced by a default.
    for (auto Write : std::vector<std::function<void(TWriter&)>>{[](TWriter& W) {
                                                                     W.WritePropName(u"BarDirection");
                                                                     W.WriteIdent(u"klrbdSideways");
                                                                 },
                                                                 [](TWriter& W) {
                                                                     W.WritePropName(u"AxisPosition");
                                                                     W.WriteInteger(7);
                                                                 },
                                                                 [](TWriter& W) {
                                                                     W.WritePropName(u"MaxWidth");
                                                                     W.WriteString(u"wide");
                                                                 }}) {
        TMemoryStream Stream;
        WriteStoredItem(Stream, u"TKLReportBarVisualizer", Write);
        Stream.SetPosition(0);
        TKLReportValueVisualizers Read(nullptr);
        TReader Reader(Stream);
        EXPECT_THROW(Reader.ReadMixedCollection(Read), EReadError);
    }
}

// Sets every number of Object (nested ones too) to an extreme: the largest and smallest integers,
// infinities and NaN, as a damaged or hostile document may hold them.
void DamageEveryProperty(TPersistent& Object) {
    // N is raised before its use and picks the extreme by the property's position. A fourth
    // property gets Extremes[0], the largest integer, if it is an integer, and Floats[1],
    // infinity, if it is a double. Nested objects start counting anew.
    int N = 0;
    const int Extremes[] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), -1, 1000000000};
    const double Floats[] = {std::nan(""), std::numeric_limits<double>::infinity(), -1e308};
    for (const TKLPropInfo& P : Object.ClassType()->Properties) {
        N++;
        // A property without a setter is read-only and is passed over. Enumerations and booleans
        // are left alone, so the damage is confined to numbers, variants and what is nested.
        if ((P.Kind == pkInteger || P.Kind == pkInt64) && P.SetOrdinal) P.SetOrdinal(Object, Extremes[N % 4]);
        if ((P.Kind == pkDouble || P.Kind == pkSingle) && P.SetFloat) P.SetFloat(Object, Floats[N % 3]);
        if (P.Kind == pkVariant && P.SetVariant) P.SetVariant(Object, Floats[N % 3]);
        if (P.Kind == pkObject && P.GetObject(Object)) DamageEveryProperty(*P.GetObject(Object));
        if (P.Kind == pkCollection)
            if (auto* C = dynamic_cast<TCollection*>(P.GetObject(Object))) DamageEveryProperty(*C->Add());
    }
}

TEST(VisualizerKinds, DamagedStoredValuesDrawWithinBounds) {
    TSevenKinds Doc(DamageEveryProperty);
    // Two grids and a part count far beyond what a cell can show.
    auto& Kinds = Doc.Table->BackgroundVisualizers();
    // The static casts rely on the order of AllKinds. The two counts ask for 10^18 shapes, a
    // product that does not fit in an int, so drawing has to limit the counts before it multiplies
    // or loops.
    static_cast<TKLReportShapeRepeaterVisualizer*>(Kinds.Items(3))->RowCount = 1000000000;
    static_cast<TKLReportShapeRepeaterVisualizer*>(Kinds.Items(3))->ColCount = 1000000000;
    static_cast<TKLReportSignalStrengthVisualizer*>(Kinds.Items(6))->PartsCount = 2000000000;
    // The extremes go through saving and loading, so the visualizers under test hold what the
    // reader made of them.
    TReadBack Read(Doc.Data.SaveKLFToString());
    ASSERT_NE(Read.Table, nullptr);
    ASSERT_EQ(Read.Table->BackgroundVisualizers().Count(), 7);
    const double Inf = std::numeric_limits<double>::infinity();
    for (int I = 0; I < 7; I++) {
        TKLReportCustomValueVisualizer* V = Read.Table->BackgroundVisualizers().Items(I);
        SCOPED_TRACE(UnicodeToUTF8(V->ClassName()));
        for (TKLReportDrawingMode Mode : {klrdmValue, klrdmDesign, klrdmIcon})
            for (const Variant& Value :
                 {Variant(5), Variant(std::nan("")), Variant(Inf), Variant(-1e308), Null()}) {
                // Each visualizer is drawn in three modes with five values, once on real pixels
                // and once recorded. The limit of 100 operations catches a loop that follows the
                // stored counts, even if it would finish in time.
                EXPECT_NO_THROW(DrawOnBitmap(*V, 60, 30, {{0, 0, 60, 30}, Value, Mode}));
                EXPECT_LE(RecordDrawing(*V, {{0, 0, 60, 30}, Value, Mode}).size(), 100u);
            }
        const TSize Content = V->GetContentSize(TSize(60, 30), nullptr, 96);
        EXPECT_GE(Content.cx, 0);
        EXPECT_GE(Content.cy, 0);
        EXPECT_NO_THROW(V->MakeBitmap(TSize(60, 30), 5, nullptr, 96));
    }
}

}  // namespace
