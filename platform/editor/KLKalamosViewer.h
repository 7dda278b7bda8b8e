// KLKalamosViewer.h — TKalamos: a control that shows a document of its own, read-only and flowing, as
// the dialogs' previews and overviews do.
//
// The control owns its document (a TCustomKalamos with its own style sheet). After changing the
// document, Format lays it out again; Invalidate only repaints the present layout.
#pragma once
#include <memory>

#include "kalamos/KLControl.h"
#include "vcl/KLControls.h"

class TKLViewerWidget;

class TKalamos : public TWinControl {
    KL_DECLARE_CLASS(TKalamos, TWinControl)
public:
    explicit TKalamos(TComponent* AOwner);
    ~TKalamos() override;

    TCustomKalamos& Document() const { return *FDocument; }
    TCustomKLData& GetKLData() const { return FDocument->GetKLData(); }
    TKLStyle& GetKLStyle() const { return FDocument->GetKLStyle(); }
    void Clear() { FDocument->Clear(); }
    // Lays the document out again for the control's width and repaints it.
    void Format();

    // The colour behind the document; clNone leaves the document's own.
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value);
    // Whether a document lower than the control is shown in its middle.
    bool VCenter() const { return FVCenter; }
    void SetVCenter(bool Value);

    // How often the document was painted (for tests).
    int PaintCount() const;
    TKLViewerWidget* Viewer() const;

private:
    std::unique_ptr<TCustomKalamos> FDocument;
    TColor FBackgroundColor = clNone;
    bool FVCenter = false;
};
