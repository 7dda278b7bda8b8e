// KLEditorWidget.h — the on-screen rich-text editor: a document view over an editor object
// (TCustomKalamosEdit), with a caret and a selection set by mouse and keys, typing and deleting
// through the editor (so every change is an undo step), editing inside table cells, the clipboard
// (the native format between editors of the program, plain text and HTML for other programs),
// input methods, and relayout of only the paragraphs a change touched.
//
// Keys: arrows move by character (Ctrl: by word; Up/Down with Ctrl: by paragraph), Home/End to the
// line's edges (Ctrl: the document's), Page Up/Down by a screen; Shift extends the selection.
// Backspace/Delete remove the selection or a character (Ctrl: a word); Enter starts a paragraph;
// Tab moves to the next cell in a table (Shift+Tab back), else inserts a tab; Ctrl+A, Z, Y, X, C, V.
// Mouse: a click places the caret (in a cell: in that cell), a drag or Shift+click selects (from one
// cell to another of its table: a cell range), a double click selects a word.
#pragma once
#include <functional>
#include <memory>

#include "KLDocumentView.h"
#include "KLEditGeometry.h"

class TCustomKalamosEdit;
class QTimer;

// The clipboard format of this program's documents.
inline constexpr const char* KLNativeMimeType = "application/x-quillon-klf";

class TKLEditorWidget : public TKLDocumentView {
public:
    // Shows and edits Editor (not owned; it must outlive the widget), or an editor of its own.
    explicit TKLEditorWidget(TCustomKalamosEdit* Editor = nullptr, QWidget* Parent = nullptr);
    ~TKLEditorWidget() override;

    TCustomKalamosEdit& Editor() const { return *FEditor; }
    // Call after changing the editor's document other than through this widget (loading, dialogs).
    void DocumentReplaced();

    // --- commands (as the keys and the editing actions run them); false when nothing changed
    bool Undo();
    bool Redo();
    bool Cut();
    bool Copy() const;
    bool Paste();
    void SelectAll();
    // Types Text at the caret, replacing the selection (typing on joins the last typing's undo step).
    bool InsertText(const UnicodeString& Text);
    // Runs Change, an editing call on Editor() that changes the caret's data, and lays out again what
    // it touched.
    bool Edit(const std::function<bool()>& Change);

    // --- caret
    TKLDocPos Caret() const;
    TKLDocPos Anchor() const { return FAnchor; }
    // Places the caret (Extend: keeps the anchor, selecting between).
    void MoveCaretTo(const TKLDocPos& Pos, bool Extend = false);
    // The caret's rectangle in view coordinates.
    QRect CaretRect() const;
    // Called after every change of the document and every move of the caret.
    std::function<void()> OnChange;
    std::function<void()> OnCaretMove;

    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

protected:
    void PaintOverlay(QPainter& Painter) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    std::unique_ptr<TCustomKalamosEdit> FOwnEditor;
    TCustomKalamosEdit* FEditor;
    TKLDocPos FAnchor;
    int FGoalX = -1;
    bool FCaretShown = true;
    QTimer* FBlink;
    UnicodeString FPreedit;

    TKLDocPos HitAt(QPoint ViewPoint) const;
    // Moves by Unit (Extend: with Shift).
    void Move(TKLMoveUnit Unit, bool Forward, bool Extend);
    // Deletes the selection, or from the caret by Unit.
    void DeleteBy(TKLMoveUnit Unit, bool Forward);
    // Selects from the anchor to Pos, which may lie in another document data.
    void ExtendTo(const TKLDocPos& Pos);
    void NextCell(bool Forward);
    void CaretMoved();
    void Changed();
};
