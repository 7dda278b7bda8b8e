// KLViewerControl.h — TKLViewer: a read-only document viewer as a control of a form, for the previews
// and overviews of dialogs. It owns its document, whose style sheet is its own, shows it flowing at
// the control's width, optionally centred vertically, on a background colour of its own.
//
// Changes of the document's content need DocumentChanged (the layout is made again); a change that
// only alters how items paint (a highlight, a colour) needs Repaint.
#pragma once
#include "kalamos/KLControl.h"
#include "vcl/KLControls.h"

class TKLViewerWidget;

class TKLViewer : public TWinControl {
    KL_DECLARE_CLASS(TKLViewer, TWinControl)
public:
    explicit TKLViewer(TComponent* AOwner);
    ~TKLViewer() override;

    // The document shown, owned by the viewer.
    TCustomKalamos& Document() const { return *FDocument; }
    // Lays the document out again and shows it.
    void DocumentChanged();
    // Content lower than the control is centred vertically.
    bool VCenter() const { return FVCenter; }
    void SetVCenter(bool Value);
    // The colour around and behind the document (clWindow by default).
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // How often the document was painted (for tests).
    int PaintCount() const;
    TKLViewerWidget& View() const;

private:
    std::unique_ptr<TCustomKalamos> FDocument;
    bool FVCenter = false;
    TColor FColor = clWindow;
};
