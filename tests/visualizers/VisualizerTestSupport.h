// VisualizerTestSupport.h — drawing visualizers on white bitmaps and through a recording graphic
// interface, setting and comparing every published property, and a sheet of pictures that a person
// looks at.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "KLReportValueVisualizer.h"
#include "graphics/KLBitmap.h"

// What one DisplayValue call gets besides the visualizer; the box the table reserved is the cell's
// size unless Size is given.
struct TDrawArgs {
    TRect R;
    Variant Value;
    TKLReportDrawingMode Mode = klrdmValue;
    TSize Size{-1, -1};
    const TKLScreenAndDevice* PSaD = nullptr;
    int Ppi = 96;
    const TKLStyle* Style = nullptr;
    TSize BoxSize() const { return Size.cx >= 0 ? Size : TSize(R.Right - R.Left, R.Bottom - R.Top); }
};

// Draws V with A on a new opaque white bitmap of Width x Height, through the Cairo interface.
std::unique_ptr<TBitmap> DrawOnBitmap(TKLReportCustomValueVisualizer& V, int Width, int Height,
                                      const TDrawArgs& A);

// The operations of one drawing of V with A, as the recording interface writes them ("Pie(0,0,40,40,
// -90,90)"), without queries, context calls and the shape renderer's drawing switch; nothing is drawn.
std::vector<std::string> RecordDrawing(TKLReportCustomValueVisualizer& V, const TDrawArgs& A);
// The recorded operations named Op, as texts.
std::vector<std::string> Only(const std::vector<std::string>& Texts, const std::string& Op);

// Whether two colours differ by at most Tolerance in every channel.
bool NearColor(TColor A, TColor B, int Tolerance);
// The pixels of Bitmap within Tolerance of Color.
int CountPixels(const TBitmap& Bitmap, TColor Color, int Tolerance = 0);

// Sets every published property of Object (nested objects too; a collection gets one more item) to a
// value other than its current one.
void ChangeEveryProperty(TPersistent& Object);
// The first published property (nested ones too) whose value differs between A and B, by name; empty
// when they agree.
std::string FirstDifference(TPersistent& A, TPersistent& B);

// Pictures in rows with captions, saved as one PNG.
class TPictureSheet {
public:
    void Add(const std::string& Caption, const TBitmap& Picture);
    void NewRow();
    // Writes the sheet; false when it could not be written.
    bool SaveToPNG(const std::string& Path) const;

private:
    struct TEntry {
        std::string Caption;
        std::unique_ptr<TBitmap> Picture;
    };
    std::vector<std::vector<TEntry>> FRows{1};
};

// The folder under the build folder where tests leave pictures for people.
std::string TestOutputFolder();
