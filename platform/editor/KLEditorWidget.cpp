// KLEditorWidget.cpp — keys, mouse, clipboard and input methods of the on-screen editor.
#include "KLEditorWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "kalamos/KLEdit.h"
#include "kalamos/KLFormatReaders.h"
#include "kalamos/KLHTMLExport.h"
#include "kalamos/KLTable.h"
#include "kalamos/KLUndo.h"
#include "rtl/KLStreams.h"
#include "rtl/KLUnicode.h"

namespace {

// The places from the editor's document down to Pos: at each level above Pos's own, the table item
// holding the next level's cell (Offs -1), with that cell's row and column.
struct TLevel {
    TKLDocPos Pos;
    // The last level, Pos's own, has no cell below it and keeps -1 in both.
    int Row = -1, Col = -1;  // of the cell one level down
};
// Climbs from Pos.Data through each cell's table to the data that owns the table, then reverses,
// so the outermost level comes first and Pos itself is last. A caret in row 1, column 2 of a table
// that is item 4 of the root gives {root, 4, -1} with 1, 2 and then Pos. Outside tables the result
// has one entry; it is never empty.
std::vector<TLevel> Chain(const TKLDocPos& Pos) {
    std::vector<TLevel> Out{{Pos}};
    TCustomKLData* D = Pos.Data;
    while (auto* Cell = dynamic_cast<TKLTableCellData*>(D)) {
        TKLTableItemInfo* Table = Cell->GetTable();
        TCustomKLData* Owner = Table ? Table->GetOwnerData() : nullptr;
        int Row, Col;
        // A cell that can't be located ends the climb, so the first level may then be a cell's
        // data instead of the root. ExtendTo therefore compares the first levels too.
        if (!Owner || !Table->GetCellPosition(Cell, Row, Col)) break;
        Out.push_back({{Owner, Owner->GetItemNo(Table), -1}, Row, Col});
        D = Owner;
    }
    std::reverse(Out.begin(), Out.end());
    return Out;
}

// TRect holds edges and QRect takes a size, so Right and Bottom become exclusive limits:
// QRect::right() is one less than R.Right.
QRect ToQRect(const TRect& R) {
    return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

// Compares item and offset only, so both places must lie in the same data. Equal places give
// false.
bool Before(const TKLDocPos& A, const TKLDocPos& B) {
    return A.ItemNo < B.ItemNo || (A.ItemNo == B.ItemNo && A.Offs < B.Offs);
}

}  // namespace

// A null Editor makes the widget create and own one; an editor passed in stays the caller's and
// must outlive the widget, whose destructor still writes to it. FEditor's initialiser reads
// FOwnEditor, so FOwnEditor has to be declared before it.
TKLEditorWidget::TKLEditorWidget(TCustomKalamosEdit* Editor, QWidget* Parent)
    : TKLDocumentView(Parent),
      FOwnEditor(Editor ? nullptr : std::make_unique<TCustomKalamosEdit>(nullptr)),
      FEditor(Editor ? Editor : FOwnEditor.get()),
      FBlink(new QTimer(this)) {
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // The flash time covers one on-and-off cycle and the timer toggles once per shot, hence the
    // half: 1000 ms gives a toggle every 500 ms. A zero or negative time falls back to 500.
    FBlink->setInterval(QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2 : 500);
    QObject::connect(FBlink, &QTimer::timeout, this, [this] {
        FCaretShown = !FCaretShown;
        viewport()->update();
    });
    FEditor->FocusWindow = [this] { setFocus(Qt::OtherFocusReason); };
    DocumentReplaced();
}

TKLEditorWidget::~TKLEditorWidget() {
    // The callback captured this widget; an outside editor lives on and would otherwise call into
    // a destroyed object.
    FEditor->FocusWindow = nullptr;
}

void TKLEditorWidget::DocumentReplaced() {
    SetDocument(&FEditor->GetKLData());
    // The anchor keeps a raw pointer to a data, so it is taken afresh from the editor along with
    // the new document.
    FAnchor = Caret();
    FGoalX = -1;
}

TKLDocPos TKLEditorWidget::Caret() const {
    int si, so, ei, eo;
    // With false the bounds keep the direction of the selection, so the end is the side that
    // moves, even when it lies before the start. With true they come in document order, as Move
    // and Edit need.
    FEditor->GetSelectionBounds(si, so, ei, eo, false);
    return {&FEditor->GetCaretData(), ei, eo};
}

QRect TKLEditorWidget::CaretRect() const {
    if (!FLayout) return QRect();
    QRect R = ToQRect(KLCaretRect(*FLayout, Caret()));
    // The layout rectangle is moved to view coordinates by where the layout's origin currently
    // falls in the view.
    return R.translated(FromLayout(QPoint(0, 0)));
}

// Dereferences FLayout, so a layout must exist before this is called.
TKLDocPos TKLEditorWidget::HitAt(QPoint ViewPoint) const {
    QPoint P = ToLayout(ViewPoint);
    return KLHitTest(*FLayout, P.x(), P.y());
}

// ------------------------------------------------------------------------------------------- caret

void TKLEditorWidget::MoveCaretTo(const TKLDocPos& Pos, bool Extend) {
    if (!Pos.Data) return;
    // Extending leaves FAnchor where it is; only the plain move below sets it anew.
    if (Extend) return ExtendTo(Pos);
    // A cell range ends with a move of the caret.
    for (const TLevel& L : Chain(Caret()))
        if (L.Pos.Offs == -1)
            if (auto* T = dynamic_cast<TKLTableItemInfo*>(L.Pos.Data->GetItem(L.Pos.ItemNo))) T->Deselect();
    // Equal start and end make an empty selection. The cell ranges above are cleared first because
    // Chain(Caret()) must still see the old caret's tables.
    FEditor->SetSelectionBoundsIn(*Pos.Data, Pos.ItemNo, Pos.Offs, Pos.ItemNo, Pos.Offs);
    FAnchor = Caret();
    CaretMoved();
}

// Finds the deepest document that holds both the anchor and Pos and selects there. Places in two
// cells of one table become a cell range; otherwise a side inside a deeper cell is widened to its
// whole table. FAnchor is not changed, so a drag can leave a cell, take in the table, and come
// back to a range of cells.
void TKLEditorWidget::ExtendTo(const TKLDocPos& Pos) {
    if (!FAnchor.Data) FAnchor = Caret();
    std::vector<TLevel> A = Chain(FAnchor), B = Chain(Pos);
    size_t k = 0;  // the deepest level both share
    while (k + 1 < A.size() && k + 1 < B.size() && A[k + 1].Pos.Data == B[k + 1].Pos.Data) ++k;
    // The loop compares levels from the second on, so different outermost documents are caught
    // only here.
    if (A[k].Pos.Data != B[k].Pos.Data) return;  // not in one document
    // A deeper side has a cell below the shared level, so its Pos there names a table item and
    // carries the -1 marker for an offset.
    const bool ADeeper = k + 1 < A.size(), BDeeper = k + 1 < B.size();
    // The cells are sure to differ here: had both sides been in one cell, that cell's data would
    // have been the shared level.
    if (ADeeper && BDeeper && A[k].Pos.ItemNo == B[k].Pos.ItemNo) {
        // Two cells of one table: the cell range between them; the caret stays in the anchor's cell.
        auto* T = static_cast<TKLTableItemInfo*>(A[k].Pos.Data->GetItem(A[k].Pos.ItemNo));
        // The range is given as the anchor's cell plus signed distances: from row 2, column 3 to
        // row 0, column 4 it is 2, 3, -2, 1.
        T->Select(A[k].Row, A[k].Col, B[k].Row - A[k].Row, B[k].Col - A[k].Col);
        // The text selection collapses to the anchor, so no text stays highlighted beside the cell
        // range.
        FEditor->SetSelectionBoundsIn(*FAnchor.Data, FAnchor.ItemNo, FAnchor.Offs, FAnchor.ItemNo,
                                      FAnchor.Offs);
        CaretMoved();
        return;
    }
    TKLDocPos From = A[k].Pos, To = B[k].Pos;
    // A side that lies in a cell selects its whole table.
    const bool Forward = Before(ADeeper ? TKLDocPos{From.Data, From.ItemNo, 0} : From,
                                BDeeper ? TKLDocPos{To.Data, To.ItemNo, 1} : To) ||
                         (ADeeper && BDeeper && From.ItemNo < To.ItemNo);
    // The -1 marker must become a real offset, 0 before the table or 1 after it, on the side that
    // takes the table in. With the anchor in table item 5 and Pos in text item 3, the selection
    // runs backward from offset 1 of item 5, so the table is covered.
    if (ADeeper) From.Offs = Forward ? 0 : 1;
    if (BDeeper) To.Offs = Forward ? 1 : 0;
    // A cell range left by an earlier step of the same drag would still be painted inside the
    // table.
    if (ADeeper)
        if (auto* T = dynamic_cast<TKLTableItemInfo*>(From.Data->GetItem(From.ItemNo))) T->Deselect();
    // The anchor's side goes first even when it is later in the document; Caret() reads the second
    // place as the moving end.
    FEditor->SetSelectionBoundsIn(*From.Data, From.ItemNo, From.Offs, To.ItemNo, To.Offs);
    CaretMoved();
}

void TKLEditorWidget::Move(TKLMoveUnit Unit, bool Forward, bool Extend) {
    if (!FLayout) return;
    int si, so, ei, eo;
    FEditor->GetSelectionBounds(si, so, ei, eo, true);
    TKLDocPos To;
    if (!Extend && FEditor->SelectionExists() && (Unit == klmuChar)) {
        // An arrow collapses a selection to its side.
        To = Forward ? TKLDocPos{&FEditor->GetCaretData(), ei, eo}
                     : TKLDocPos{&FEditor->GetCaretData(), si, so};
    } else {
        int Goal = FGoalX;
        // KLMove works on a copy of the goal, which is stored only after the caret has moved, so
        // that nothing run by MoveCaretTo, OnCaretMove included, alters the x for the next move by
        // line.
        To = KLMove(*FLayout, Caret(), Unit, Forward, Goal);
        MoveCaretTo(To, Extend);
        FGoalX = Goal;
        return;
    }
    MoveCaretTo(To, false);
}

// Works on the caret's own data, so inside a table cell it selects that cell's content only.
void TKLEditorWidget::SelectAll() {
    TCustomKLData& D = FEditor->GetCaretData();
    if (!FLayout || D.ItemCount() == 0) return;
    int Dummy = -1;
    TKLDocPos Start = KLMove(*FLayout, Caret(), klmuDocument, false, Dummy);
    TKLDocPos End = KLMove(*FLayout, Caret(), klmuDocument, true, Dummy);
    // Both ends are computed before the caret moves. This plain move sets the anchor that the
    // extending move then selects from.
    MoveCaretTo(Start);
    MoveCaretTo(End, true);
}

// Walks the cells of the innermost table row by row and stops at the table's ends without
// wrapping. With 3 columns, row 1, column 2 is index 5; one step forward is index 6, which is row
// 2, column 0.
void TKLEditorWidget::NextCell(bool Forward) {
    std::vector<TLevel> C = Chain(Caret());
    if (C.size() < 2) return;
    // The last level is the caret's own place, so the one before it is the table around the
    // caret's cell.
    const TLevel& Up = C[C.size() - 2];
    auto* T = static_cast<TKLTableItemInfo*>(Up.Pos.Data->GetItem(Up.Pos.ItemNo));
    int Rows = T->GetRowCount(), Cols = T->GetColCount();
    int Index = Up.Row * Cols + Up.Col;
    for (int Step = 1; Step < Rows * Cols; ++Step) {
        int I = Index + (Forward ? Step : -Step);
        if (I < 0 || I >= Rows * Cols) return;
        // Positions without a cell of their own give null and are stepped over.
        if (TKLTableCellData* Cell = T->GetCells(I / Cols, I % Cols)) {
            int Dummy = -1;
            // The first place of a cell is offset 1 in a text item but 0 before any other item.
            TKLDocPos Start{Cell, 0, Cell->ItemCount() > 0 && Cell->GetItem(0)->IsText() ? 1 : 0};
            MoveCaretTo(Start);
            TKLDocPos End = KLMove(*FLayout, Start, klmuDocument, true, Dummy);
            MoveCaretTo(End, true);  // the cell's content is selected, as Tab does in tables
            return;
        }
    }
}

void TKLEditorWidget::CaretMoved() {
    // The caret is shown at once and the timer restarted, so it stays solid for a full interval
    // after each move instead of vanishing mid-blink.
    FCaretShown = true;
    if (hasFocus()) FBlink->start();
    if (FLayout) ScrollToShow(ToQRect(KLCaretRect(*FLayout, Caret())).adjusted(0, -Margin(), 0, Margin()));
    viewport()->update();
    // Tells the input method to ask again for the caret rectangle and surrounding text through
    // inputMethodQuery.
    updateMicroFocus();
    if (OnCaretMove) OnCaretMove();
}

// Runs after the layout has been brought up to date, since the scroll range and the caret
// rectangle are taken from it.
void TKLEditorWidget::Changed() {
    UpdateScrollBars();
    FAnchor = Caret();
    {
        int si, so, ei, eo;
        FEditor->GetSelectionBounds(si, so, ei, eo, false);
        // The anchor is the fixed side of whatever selection the change left, so a following Shift
        // move extends from there.
        FAnchor = {&FEditor->GetCaretData(), si, so};
    }
    FGoalX = -1;
    CaretMoved();
    if (OnChange) OnChange();
}

// ------------------------------------------------------------------------------------------ editing

bool TKLEditorWidget::Edit(const std::function<bool()>& Change) {
    TCustomKLData* D = &FEditor->GetCaretData();
    int si, so, ei, eo;
    FEditor->GetSelectionBounds(si, so, ei, eo, true);
    const int Before = D->ItemCount();
    // Remembers the data as a path of table item, row and column, because a change may replace the
    // cell objects and leave D pointing to something that is gone. D is used again only when the
    // path resolves to the same pointer.
    const TKLDataLocation Where = TKLDataLocation::Of(*D);
    if (!Change()) return false;
    TCustomKLData* After = Where.Resolve(FEditor->GetKLData());
    if (FLayout && After == D) {
        // The selection's items before the change, shifted by the growth in item count, bound what
        // must be laid out again. If item 4 of 10 is split in two, Delta is 1 and the range is 4
        // to 5; if items 2 to 6 of 10 shrink to one, Delta is -4 and the range is item 2 alone.
        const int Delta = D->ItemCount() - Before;
        // Deleting at the end can leave si past the last item: with si 2 and two items left, First
        // becomes 1.
        const int First = std::min(si, std::max(0, D->ItemCount() - 1));
        // The lower limit First - 1 stands for an empty range, where no item needs a new layout
        // and only the count changed.
        const int Last = std::max(First - 1, std::min(ei + Delta, D->ItemCount() - 1));
        // No steps means the root document and one step a cell of a table in the root; cells
        // nested deeper have the whole document formatted.
        if (Where.Steps.empty())
            FLayout->Reformat(First, Last, Delta);
        else if (Where.Steps.size() == 1)
            FLayout->ReformatCell(Where.Steps[0].ItemNo, Where.Steps[0].Row, Where.Steps[0].Col, First, Last,
                                  Delta);
        else
            FLayout->Format(LayoutWidth(viewport()->width()));
    } else if (FLayout) {
        FLayout->Format(LayoutWidth(viewport()->width()));
    }
    Changed();
    return true;
}

bool TKLEditorWidget::InsertText(const UnicodeString& Text) {
    return Edit([&] { return FEditor->TypeTextW(Text); });
}

bool TKLEditorWidget::Undo() {
    if (!FEditor->Undo()) return false;
    // An undo step isn't tied to the caret's selection, so no item range is known and the whole
    // layout is renewed, before Changed() measures the caret in it.
    Relayout();
    Changed();
    return true;
}

bool TKLEditorWidget::Redo() {
    if (!FEditor->Redo()) return false;
    Relayout();
    Changed();
    return true;
}

void TKLEditorWidget::DeleteBy(TKLMoveUnit Unit, bool Forward) {
    if (!FLayout || !FEditor->CanChange(true)) return;
    // An existing selection is deleted as it is, whatever Unit and Forward say.
    if (!FEditor->SelectionExists()) {
        TKLDocPos From = Caret();
        int Goal = -1;
        TKLDocPos To = KLMove(*FLayout, From, Unit, Forward, Goal);
        // At either end of the data the move goes nowhere and there is nothing to delete.
        if (To == From || To.Data != From.Data) return;
        // Next to a table or a line, the key steps over it instead of joining across it.
        const TKLDocPos& Far = Forward ? To : From;
        const TKLDocPos& Near = Forward ? From : To;
        TCustomKLItemInfo* Item = Far.Data->GetItem(Forward ? To.ItemNo : To.ItemNo);
        if (Item->GetBoolValue(klbpFullLine) && Near.ItemNo != Far.ItemNo) {
            MoveCaretTo(To);
            return;
        }
        // The stretch to delete becomes the selection first, so that Edit takes its item range for
        // the new layout from it.
        FEditor->SetSelectionBoundsIn(*From.Data, From.ItemNo, From.Offs, To.ItemNo, To.Offs);
    }
    Edit([&] { return FEditor->DeleteSelection(); });
}

namespace {
// The selection of Editor as a document of its own (with the style sheet it needs).
struct TSelectionDoc {
    // Data is built with a pointer to Style, so Style must be declared first: it is then
    // constructed before Data and destroyed after it.
    TKLStyle Style;
    TCustomKLData Data{&Style};
    std::string Klf;
    explicit TSelectionDoc(TCustomKalamosEdit& Editor) {
        TMemoryStream S;
        Editor.SaveKLFToStream(S, true);
        Klf.assign(reinterpret_cast<const char*>(S.Memory()), size_t(S.Size()));
        Style.AssignStyles(Editor.GetKLStyle());
        Data.SetFlags(kldfRootDocument);
        try {
            Data.LoadKLFFromString(Klf);
        } catch (const std::exception&) {
            // Data that fails to load is left empty, while Klf keeps the saved bytes, so Copy can
            // still offer the native format.
            Data.Clear();
        }
    }
};
}  // namespace

bool TKLEditorWidget::Copy() const {
    if (!FEditor->SelectionExists()) return false;
    TSelectionDoc Sel(*FEditor);
    auto* Mime = new QMimeData;
    Mime->setData(KLNativeMimeType, QByteArray(Sel.Klf.data(), qsizetype(Sel.Klf.size())));
    Mime->setText(QString::fromStdU16String(Sel.Data.GetAllText()));
    TKLHTMLSavingData Saving;
    Saving.WritePictureFiles = false;
    Mime->setHtml(QString::fromStdString(KLSaveHTML(Sel.Data, Saving, u"")));
    // The clipboard takes ownership of Mime, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(Mime);
    return true;
}

bool TKLEditorWidget::Cut() {
    // Read-only is tested before Copy() so that a refused cut leaves the clipboard as it was.
    if (FEditor->ReadOnly || !Copy()) return false;
    return Edit([&] { return FEditor->DeleteSelection(); });
}

// Tries the richest format first: native, then HTML, then plain text. A format that can't be read
// or inserted falls through to the next one.
bool TKLEditorWidget::Paste() {
    const QMimeData* Mime = QApplication::clipboard()->mimeData();
    if (!Mime) return false;
    if (Mime->hasFormat(KLNativeMimeType)) {
        QByteArray K = Mime->data(KLNativeMimeType);
        std::string Klf(K.constData(), size_t(K.size()));
        if (Edit([&] { return FEditor->InsertKLF(Klf); })) return true;
    }
    if (Mime->hasHtml()) {
        // Another program's HTML, read into a document of the editor's style sheet and pasted natively.
        TKLStyle Style;
        Style.AssignStyles(FEditor->GetKLStyle());
        TCustomKLData Doc(&Style);
        Doc.SetFlags(kldfRootDocument);
        std::string Html = Mime->html().toStdString();
        if (KLLoadForeignFormat(Doc, Html, kllfHTML, klynaAuto) && Doc.ItemCount() > 0) {
            std::string Klf = Doc.SaveKLFToString();
            if (Edit([&] { return FEditor->InsertKLF(Klf); })) return true;
        }
    }
    if (Mime->hasText()) return InsertText(Mime->text().toStdU16String());
    return false;
}

// ------------------------------------------------------------------------------------------- events

void TKLEditorWidget::keyPressEvent(QKeyEvent* E) {
    const bool Shift = E->modifiers() & Qt::ShiftModifier;
    const bool Ctrl = E->modifiers() & Qt::ControlModifier;
    if (E->matches(QKeySequence::Undo)) return void(Undo());
    if (E->matches(QKeySequence::Redo)) return void(Redo());
    if (E->matches(QKeySequence::Copy)) return void(Copy());
    if (E->matches(QKeySequence::Cut)) return void(Cut());
    if (E->matches(QKeySequence::Paste)) return void(Paste());
    if (E->matches(QKeySequence::SelectAll)) return SelectAll();
    switch (E->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            return Move(Ctrl ? klmuWord : klmuChar, E->key() == Qt::Key_Right, Shift);
        case Qt::Key_Up:
        case Qt::Key_Down:
            return Move(Ctrl ? klmuParagraph : klmuLine, E->key() == Qt::Key_Down, Shift);
        case Qt::Key_Home:
        case Qt::Key_End:
            return Move(Ctrl ? klmuDocument : klmuLineEdge, E->key() == Qt::Key_End, Shift);
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            QRect C = CaretRect();
            // A page is the view less one caret height, so a line of context remains, and at least
            // 1 in a very low view.
            int Step = std::max(1, viewport()->height() - C.height());
            QPoint Target(C.left(), C.center().y() + (E->key() == Qt::Key_PageDown ? Step : -Step));
            verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                          (E->key() == Qt::Key_PageDown ? Step : -Step));
            // The target was moved by Step and is moved back after scrolling, so the hit is made
            // at the caret's old height in the view. With the caret's middle at 100 and a Step of
            // 580, the target is 680 and the hit is again at 100, now over text 580 pixels further
            // on if the view scrolled that far.
            return MoveCaretTo(
                HitAt(FromLayout(ToLayout(Target)) + QPoint(0, E->key() == Qt::Key_PageDown ? -Step : Step)),
                Shift);
        }
        case Qt::Key_Backspace:
            return DeleteBy(Ctrl ? klmuWord : klmuChar, false);
        case Qt::Key_Delete:
            return DeleteBy(Ctrl ? klmuWord : klmuChar, true);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return void(InsertText(u"\r\n"));
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Shift+Tab may arrive as Backtab or as Tab with Shift; both go back.
            if (FEditor->CaretInCell()) return NextCell(E->key() == Qt::Key_Tab && !Shift);
            if (E->key() == Qt::Key_Tab)
                Edit([&] { return FEditor->InsertItem(u"", std::make_unique<TKLTabItemInfo>()); });
            return;
        default:
            break;
    }
    const QString Text = E->text();
    // Control characters and Ctrl combinations are not typed; they go on to the base class.
    if (!Text.isEmpty() && !Ctrl && Text[0].isPrint()) return void(InsertText(Text.toStdU16String()));
    TKLDocumentView::keyPressEvent(E);
}

void TKLEditorWidget::mousePressEvent(QMouseEvent* E) {
    if (E->button() != Qt::LeftButton || !FLayout) return TKLDocumentView::mousePressEvent(E);
    setFocus(Qt::MouseFocusReason);
    // The next move by line must aim at the x of the click, not at that of an earlier series.
    FGoalX = -1;
    MoveCaretTo(HitAt(E->position().toPoint()), E->modifiers() & Qt::ShiftModifier);
}

void TKLEditorWidget::mouseMoveEvent(QMouseEvent* E) {
    if (!(E->buttons() & Qt::LeftButton) || !FLayout) return;
    // Extends from the anchor that the press set, so dragging across cells or out of a table
    // follows ExtendTo's rules.
    MoveCaretTo(HitAt(E->position().toPoint()), true);
}

void TKLEditorWidget::mouseReleaseEvent(QMouseEvent* E) {
    E->accept();
}

void TKLEditorWidget::mouseDoubleClickEvent(QMouseEvent* E) {
    if (E->button() != Qt::LeftButton || !FLayout) return;
    TKLDocPos Start, End;
    KLWordAt(*FLayout, HitAt(E->position().toPoint()), Start, End);
    MoveCaretTo(Start);
    // Where there is no word both places are the same, and this leaves just a caret.
    MoveCaretTo(End, true);
}

void TKLEditorWidget::inputMethodEvent(QInputMethodEvent* E) {
    if (!E->commitString().isEmpty()) InsertText(E->commitString().toStdU16String());
    // Text still being composed stays out of the document and is only painted by PaintOverlay; an
    // empty string from the input method clears it.
    FPreedit = E->preeditString().toStdU16String();
    viewport()->update();
    E->accept();
}

QVariant TKLEditorWidget::inputMethodQuery(Qt::InputMethodQuery Query) const {
    switch (Query) {
        case Qt::ImEnabled:
            return !FEditor->ReadOnly;
        case Qt::ImCursorRectangle:
            return CaretRect();
        case Qt::ImSurroundingText: {
            // The surrounding text is the caret's item alone, so the cursor position reported
            // below counts within that item.
            TKLDocPos C = Caret();
            return C.Data && C.Data->ItemCount() > 0
                       ? QString::fromStdU16String(C.Data->GetItemTextW(C.ItemNo))
                       : QString();
        }
        case Qt::ImCursorPosition:
            // Offsets in text start at 1 and Qt's positions at 0, so offset 1 is reported as 0.
            // The limit covers offset 0, before a non-text item.
            return std::max(0, Caret().Offs - 1);
        case Qt::ImAnchorPosition:
            return std::max(0, FAnchor.Offs - 1);
        default:
            return TKLDocumentView::inputMethodQuery(Query);
    }
}

void TKLEditorWidget::focusInEvent(QFocusEvent* E) {
    TKLDocumentView::focusInEvent(E);
    FCaretShown = true;
    FBlink->start();
    viewport()->update();
}

void TKLEditorWidget::focusOutEvent(QFocusEvent* E) {
    TKLDocumentView::focusOutEvent(E);
    FBlink->stop();
    viewport()->update();
}

// Rectangles are drawn in layout coordinates without conversion, so P must already be translated
// to the layout's origin.
void TKLEditorWidget::PaintOverlay(QPainter& P) {
    if (!FLayout) return;
    const TKLStyle& S = FEditor->GetKLStyle();
    const TColor C = S.SelColor;
    // TColor keeps red in the lowest byte, so 0x0000FF is pure red. Opacity is held between 40 and
    // 255 so that even a fully transparent style leaves the selection visible.
    QColor Sel(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF,
               std::clamp(GetPhysicalOpacity(S.SelOpacity), 40, 255));
    int si, so, ei, eo;
    FEditor->GetSelectionBounds(si, so, ei, eo, false);
    TCustomKLData* D = &FEditor->GetCaretData();
    for (const TRect& R : KLSelectionRects(*FLayout, {D, si, so}, {D, ei, eo})) P.fillRect(ToQRect(R), Sel);
    // A cell range of the table holding the caret's cell.
    std::vector<TLevel> Levels = Chain(Caret());
    for (const TLevel& L : Levels) {
        // Only levels that name a table carry -1; the caret's own level has no cell range.
        if (L.Pos.Offs != -1) continue;
        auto* T = dynamic_cast<TKLTableItemInfo*>(L.Pos.Data->GetItem(L.Pos.ItemNo));
        int Top, Left, ColSpan, RowSpan;
        // Select may have stored negative distances, so the normalized bounds are needed to get
        // the top left cell and positive spans.
        if (T && T->GetNormalizedSelectionBounds(false, Top, Left, ColSpan, RowSpan))
            for (const TRect& R :
                 KLCellRects(*FLayout, *L.Pos.Data, L.Pos.ItemNo, Top, Left, RowSpan, ColSpan))
                P.fillRect(ToQRect(R), Sel);
    }
    QRect Caret = ToQRect(KLCaretRect(*FLayout, this->Caret()));
    if (!FPreedit.empty()) {
        QFont F = P.font();
        F.setUnderline(true);
        P.setFont(F);
        P.setPen(Qt::black);
        // Drawn over the page from the caret on, with the baseline 3 pixels above the caret's
        // bottom; the text behind it doesn't move aside.
        P.drawText(Caret.left(), Caret.bottom() - 3, QString::fromStdU16String(FPreedit));
    }
    // Without focus the caret is hidden whatever the blink state was when the timer stopped. The
    // one-pixel rectangle is widened to two.
    if (hasFocus() && FCaretShown && !FEditor->SelectionExists())
        P.fillRect(Caret.adjusted(0, 0, 1, 0), Qt::black);
}
