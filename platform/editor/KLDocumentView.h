// KLDocumentView.h — a scrolling Qt view of a laid-out document: the layout engine paints the visible
// part into an image surface, which is blitted. The base of the editor and of the read-only viewer.
#pragma once
#include <QAbstractScrollArea>
#include <functional>
#include <memory>

#include "kalamos/KLDocLayout.h"

class TCustomKLData;
class QPainter;
class TCanvas;

class TKLDocumentView : public QAbstractScrollArea {
public:
    explicit TKLDocumentView(QWidget* Parent = nullptr);
    ~TKLDocumentView() override;

    // The document shown (not owned; it must outlive the view or be replaced first); null shows nothing.
    void SetDocument(const TCustomKLData* Data);
    const TCustomKLData* Document() const { return FData; }
    // The current layout; null without a document.
    const TKLDocLayout* Layout() const { return FLayout.get(); }
    // Lays the whole document out again (after changes the view was not told of).
    void Relayout();
    // Space around the document, in pixels.
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    // From view (viewport) to layout coordinates and back.
    QPoint ToLayout(QPoint P) const;
    QPoint FromLayout(QPoint P) const;
    // Scrolls so that the layout rectangle R (pixels) is visible.
    void ScrollToShow(const QRect& R);
    // How many times the document was painted (for tests).
    int PaintCount() const { return FPaintCount; }

protected:
    std::unique_ptr<TKLLayoutDevice> FDevice;
    std::unique_ptr<TKLDocLayout> FLayout;
    // Draws what lies over the document (caret, selection), in layout coordinates moved to the view.
    virtual void PaintOverlay(QPainter& Painter) { (void)Painter; }
    // The size of what is shown, margins included, and its painting with its top-left at Origin.
    virtual QSize ContentSize() const;
    virtual void PaintContent(TCanvas& Canvas, QPoint Origin);
    // The layout's width for a viewport Width pixels wide.
    virtual int LayoutWidth(int ViewportWidth) const { return std::max(1, ViewportWidth - 2 * FMargin); }
    void UpdateScrollBars();
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void scrollContentsBy(int DX, int DY) override;

private:
    const TCustomKLData* FData = nullptr;
    int FMargin = 8;
    int FPaintCount = 0;
};
