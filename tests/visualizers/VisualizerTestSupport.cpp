/*
 * Draws visualizers and compares objects for the tests, with failures reported as readable text.
 * The two drawing functions make the same DisplayValue call, one onto real pixels for CountPixels
 * and NearColor, the other into a recorder whose texts Only can filter. ChangeEveryProperty and
 * FirstDifference walk the same published property list, so what the first alters the second can
 * find, and both pass over string lists and component references. TPictureSheet collects copies of
 * pictures in rows, measures them, and then draws them into one PNG.
 */
#include "VisualizerTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "graphics/KLRecordingGraphicInterface.h"
#include "KLReportTypes.h"
#include "rtl/KLPersistent.h"

std::unique_ptr<TBitmap> DrawOnBitmap(TKLReportCustomValueVisualizer& V, int Width, int Height,
                                      const TDrawArgs& A) {
    auto Bitmap = std::make_unique<TBitmap>(Width, Height);
    V.DisplayValue(Bitmap->Canvas(), A.R, A.BoxSize(), A.Value, A.Style, false, false, A.PSaD, A.Ppi, A.Mode,
                   true);
    return Bitmap;
}

std::vector<std::string> RecordDrawing(TKLReportCustomValueVisualizer& V, const TDrawArgs& A) {
    // The recorder must be in place before DisplayValue runs, since it receives the operations
    // while this scope lasts. The texts are copied into Result, so they remain after the recorder
    // is gone.
    TKLGraphicRecorderScope Recorder(false);
    // The bitmap just provides a canvas to call with. Its 4 x 4 pixels do not limit the recorded
    // operations, which use the rectangle in A.
    TBitmap Bitmap(4, 4);
    V.DisplayValue(Bitmap.Canvas(), A.R, A.BoxSize(), A.Value, A.Style, false, false, A.PSaD, A.Ppi, A.Mode,
                   true);
    std::vector<std::string> Result;
    for (const TKLGraphicCall& Call : Recorder.Log().Calls())
        if (!Call.Query && Call.Op != "OpenContext" && Call.Op != "CloseContext" &&
            Call.Op != "SetDrawingSwitch")
            Result.push_back(Call.Text);
    return Result;
}

std::vector<std::string> Only(const std::vector<std::string>& Texts, const std::string& Op) {
    std::vector<std::string> Result;
    // The opening bracket is part of the comparison, so asking for "Pie" finds "Pie(0,0,...)" but
    // no operation whose longer name merely begins with Pie.
    for (const std::string& T : Texts)
        if (T.compare(0, Op.size() + 1, Op + "(") == 0) Result.push_back(T);
    return Result;
}

bool NearColor(TColor A, TColor B, int Tolerance) {
    // Shifts of 0, 8 and 16 visit the three colour channels, and the top byte of TColor is
    // ignored. With a tolerance of 5, 0x102030 and 0x102036 differ by 6 in the lowest channel and
    // are not near.
    for (int Shift = 0; Shift < 24; Shift += 8)
        if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > Tolerance) return false;
    return true;
}

int CountPixels(const TBitmap& Bitmap, TColor Color, int Tolerance) {
    int N = 0;
    for (int Y = 0; Y < Bitmap.Height(); Y++)
        for (int X = 0; X < Bitmap.Width(); X++)
            if (NearColor(Bitmap.GetPixel(X, Y), Color, Tolerance)) N++;
    return N;
}

// ---- properties -------------------------------------------------------------------------------------

void ChangeEveryProperty(TPersistent& Object) {
    // The class's own property list drives the changes, so a newly published property is covered
    // without an edit here. Properties without a setter are skipped.
    for (const TKLPropInfo& P : Object.ClassType()->Properties) {
        switch (P.Kind) {
            case pkInteger:
            case pkInt64:
                if (P.SetOrdinal) P.SetOrdinal(Object, P.GetOrdinal(Object) + 7);
                break;
            case pkEnum:
                // The step wraps at the end: with three names, ordinal 2 becomes (2 + 1) % 3 = 0.
                // This expects ordinals that count from 0 and at least one name.
                if (P.SetOrdinal)
                    P.SetOrdinal(Object, (P.GetOrdinal(Object) + 1) % int64_t(P.EnumNames.size()));
                break;
            case pkBoolean:
                if (P.SetOrdinal) P.SetOrdinal(Object, !P.GetOrdinal(Object));
                break;
            case pkSingle:
            case pkDouble:
            case pkExtended:
                if (P.SetFloat) P.SetFloat(Object, P.GetFloat(Object) + 1.5);
                break;
            case pkString:
                if (P.SetString) P.SetString(Object, P.GetString(Object) + u"x");
                break;
            case pkVariant:
                // An empty variant becomes a fraction and a filled one becomes a negative integer,
                // so the type of the variant can change along with its value.
                if (P.SetVariant)
                    P.SetVariant(Object,
                                 VarIsClearOrNull(P.GetVariant(Object)) ? Variant(42.5) : Variant(-3));
                break;
            case pkObject:
                // The nested object is altered in place, so the property needs no setter of its
                // own.
                if (TPersistent* Nested = P.GetObject(Object)) ChangeEveryProperty(*Nested);
                break;
            case pkCollection:
                // The items already there stay as they are; the added one gets changed values, so
                // storage is tested with a collection item that differs from its defaults.
                if (auto* C = dynamic_cast<TCollection*>(P.GetObject(Object))) ChangeEveryProperty(*C->Add());
                break;
            case pkStrings:
            case pkComponent:
                break;
        }
    }
}

std::string FirstDifference(TPersistent& A, TPersistent& B) {
    // This has to come first: the accessors below are taken from the class of A and are applied to
    // B as well.
    if (A.ClassType() != B.ClassType()) return "class " + UnicodeToUTF8(A.ClassName());
    for (const TKLPropInfo& P : A.ClassType()->Properties) {
        const std::string Name = UnicodeToUTF8(P.Name);
        switch (P.Kind) {
            case pkInteger:
            case pkInt64:
            case pkEnum:
            case pkBoolean:
                if (P.GetOrdinal(A) != P.GetOrdinal(B)) return Name;
                break;
            case pkSingle:
            case pkDouble:
            case pkExtended:
                // The comparison is exact, so a value that storage rounded counts as different,
                // and a NaN differs even from another NaN.
                if (P.GetFloat(A) != P.GetFloat(B)) return Name;
                break;
            case pkString:
                if (P.GetString(A) != P.GetString(B)) return Name;
                break;
            case pkVariant: {
                const Variant VA = P.GetVariant(A), VB = P.GetVariant(B);
                // The types are compared before the values: an integer 5 and a double 5.0 count as
                // different, so storage has to keep the type too. Two empty variants of one type
                // agree without a value comparison.
                if (VarType(VA) != VarType(VB) || (!VarIsClearOrNull(VA) && VA != VB)) return Name;
                break;
            }
            case pkObject: {
                TPersistent* NA = P.GetObject(A);
                TPersistent* NB = P.GetObject(B);
                if (NA && NB) {
                    const std::string D = FirstDifference(*NA, *NB);
                    if (!D.empty()) return Name + "." + D;
                }
                break;
            }
            case pkCollection: {
                auto* CA = dynamic_cast<TCollection*>(P.GetObject(A));
                auto* CB = dynamic_cast<TCollection*>(P.GetObject(B));
                // Equal counts are required before the loop, which uses one index for both
                // collections.
                if (CA->Count() != CB->Count()) return Name + ".Count";
                for (int I = 0; I < CA->Count(); I++) {
                    const std::string D = FirstDifference(*CA->Items(I), *CB->Items(I));
                    // The path is put together on the way back, giving for example
                    // "ConditionalShapeProperties[0].Value".
                    if (!D.empty()) return Name + "[" + std::to_string(I) + "]." + D;
                }
                break;
            }
            case pkStrings:
            case pkComponent:
                break;
        }
    }
    return "";
}

// ---- the sheet ---------------------------------------------------------------------------------------

void TPictureSheet::Add(const std::string& Caption, const TBitmap& Picture) {
    // The sheet keeps its own copy, so the caller may change or drop the picture before the sheet
    // is saved.
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(Picture);
    FRows.back().push_back({Caption, std::move(Copy)});
}

void TPictureSheet::NewRow() {
    // FRows starts with one empty row and an empty last row is not followed by another, so back()
    // is valid in Add and repeated calls leave no gaps.
    if (!FRows.back().empty()) FRows.emplace_back();
}

bool TPictureSheet::SaveToPNG(const std::string& Path) const {
    constexpr int Gap = 8, CaptionHeight = 16;
    int Width = Gap, Height = Gap;
    // The first pass measures and the second draws, and both must advance by the same steps. A
    // single picture of 60 x 30 takes a column of 118, which leaves room for its caption, so the
    // sheet is 8 + 118 + 8 = 134 wide and 8 + 30 + 16 + 8 = 62 high.
    for (const auto& Row : FRows) {
        int W = Gap, H = 0;
        for (const TEntry& E : Row) {
            W += std::max(E.Picture->Width(), 118) + Gap;
            H = std::max(H, E.Picture->Height());
        }
        Width = std::max(Width, W);
        Height += H + CaptionHeight + Gap;
    }
    TBitmap Sheet(Width, Height);
    TCanvas& C = Sheet.Canvas();
    C.Font.Size = 8;
    int Y = Gap;
    for (const auto& Row : FRows) {
        int X = Gap, H = 0;
        for (const TEntry& E : Row) {
            C.TextOut(X, Y, UTF8ToUnicode(E.Caption));
            C.Pen.Color = clSilver;
            // The clear brush leaves the inside of the frame unfilled. The frame lies one pixel
            // outside the picture, so it hides none of the pixels being judged.
            C.Brush.Style = bsClear;
            C.Rectangle(X - 1, Y + CaptionHeight - 1, X + E.Picture->Width() + 1,
                        Y + CaptionHeight + E.Picture->Height() + 1);
            C.Draw(X, Y + CaptionHeight, *E.Picture);
            X += std::max(E.Picture->Width(), 118) + Gap;
            H = std::max(H, E.Picture->Height());
        }
        Y += H + CaptionHeight + Gap;
    }
    const std::vector<uint8_t> Png = Sheet.SaveToPNG();
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Png.data()), std::streamsize(Png.size()));
    return bool(Out);
}

std::string TestOutputFolder() {
    std::filesystem::create_directories(KL_TEST_OUTPUT_DIR);
    return KL_TEST_OUTPUT_DIR;
}
