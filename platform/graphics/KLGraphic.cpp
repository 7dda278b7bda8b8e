/*
 * Gives pictures their shared behaviour on top of what each kind supplies: stream loading and
 * saving pass through byte buffers, and painting scales the decoded pixels with Cairo. Assign
 * sends another picture to AssignGraphic and leaves other sources to the base class.
 */
#include "graphics/KLGraphic.h"

#include <cairo.h>

#include "graphics/KLBitmap.h"
#include "graphics/KLCanvas.h"
#include "rtl/KLStreams.h"

KL_IMPLEMENT_CLASS(TGraphic, TPersistent) {}

void TGraphic::Assign(const TPersistent& Source) {
    if (auto* Graphic = dynamic_cast<const TGraphic*>(&Source)) {
        AssignGraphic(*Graphic);
        return;
    }
    inherited::Assign(Source);
}

void TGraphic::LoadFromStream(TStream& Stream) {
    LoadFromBytes(Stream.ReadRest());
}

void TGraphic::SaveToStream(TStream& Stream) const {
    std::vector<uint8_t> Bytes = SaveToBytes();
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

void TGraphic::Draw(TCanvas& Canvas, const TRect& R) const {
    const TBitmap* Pixels = GetPixels();
    if (!Pixels || Pixels->Empty() || R.IsEmpty()) return;
    cairo_t* Cr = Canvas.Handle();
    cairo_save(Cr);
    // cairo_save does not cover the current path, so leftovers from earlier drawing would
    // otherwise join the clip.
    cairo_new_path(Cr);
    cairo_rectangle(Cr, R.Left, R.Top, double(R.Width()), double(R.Height()));
    cairo_clip(Cr);
    cairo_translate(Cr, R.Left, R.Top);
    // Scaling follows the translation, so pixel (0, 0) lands on R's corner; a picture 100 pixels
    // wide drawn into a width of 50 scales by 0.5.
    cairo_scale(Cr, double(R.Width()) / Pixels->Width(), double(R.Height()) / Pixels->Height());
    cairo_set_source_surface(Cr, Pixels->Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(Cr), CAIRO_FILTER_GOOD);
    cairo_paint(Cr);
    cairo_restore(Cr);
}

std::string TGraphic::DefaultExtension() const {
    switch (GraphicType()) {
        case klgrtBitmap:
            return "bmp";
        case klgrtIcon:
            return "ico";
        case klgrtMetafile:
            return "emf";
        case klgrtJpeg:
            return "jpg";
        case klgrtPng:
            return "png";
        case klgrtGif:
            return "gif";
        case klgrtTiff:
            return "tif";
        default:
            return "";
    }
}
