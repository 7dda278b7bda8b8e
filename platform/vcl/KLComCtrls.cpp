/*
 * Wraps Qt widgets as a tree view, a page control, a track bar, a date-time picker and an image.
 * In the tree, Qt's items hold the structure and text, while each TTreeNode is owned by the view's
 * FNodes and reached through a pointer stored in its item. In the page control, FPages runs
 * parallel to the tabs, so an index in one is an index in the other, and Insert and Remove change
 * both together. Qt signals feed OnChange; signal blockers and the tree's update count silence
 * many of the changes made in code.
 */
#include "vcl/KLComCtrls.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "graphics/KLBitmap.h"
#include "vcl/KLQtText.h"

namespace {
constexpr int NodeRole = Qt::UserRole + 1;
}

// ---- tree nodes -----------------------------------------------------------------------------------

UnicodeString TTreeNode::Text() const {
    return KLFromQString(FItem->text(0));
}

void TTreeNode::SetText(const UnicodeString& Value) {
    QSignalBlocker B(FTree.Tree());
    FItem->setText(0, KLToQString(Value));
}

TTreeNode* TTreeNode::Parent() const {
    return FTree.NodeOf(FItem->parent());
}

int TTreeNode::Count() const {
    return FItem->childCount();
}

TTreeNode* TTreeNode::Item(int Index) const {
    return Index >= 0 && Index < Count() ? FTree.NodeOf(FItem->child(Index)) : nullptr;
}

int TTreeNode::Index() const {
    QTreeWidgetItem* P = FItem->parent();
    return P ? P->indexOfChild(FItem) : FTree.Tree()->indexOfTopLevelItem(FItem);
}

int TTreeNode::Level() const {
    int L = 0;
    for (QTreeWidgetItem* P = FItem->parent(); P; P = P->parent()) ++L;
    return L;
}

namespace {
// Position and count come from the parent, or from the tree for a top-level item. Stepping past
// either end gives null.
QTreeWidgetItem* Sibling(QTreeWidget* Tree, QTreeWidgetItem* Item, int Offset) {
    QTreeWidgetItem* P = Item->parent();
    int I = (P ? P->indexOfChild(Item) : Tree->indexOfTopLevelItem(Item)) + Offset;
    int N = P ? P->childCount() : Tree->topLevelItemCount();
    if (I < 0 || I >= N) return nullptr;
    return P ? P->child(I) : Tree->topLevelItem(I);
}
}  // namespace

TTreeNode* TTreeNode::GetPrevSibling() const {
    return FTree.NodeOf(Sibling(FTree.Tree(), FItem, -1));
}

TTreeNode* TTreeNode::GetNextSibling() const {
    return FTree.NodeOf(Sibling(FTree.Tree(), FItem, +1));
}

// Walks in the order a fully expanded tree shows: first child, else the next sibling of the node
// or of its nearest ancestor that has one. With A holding B and C, and D after A, the node after C
// is D.
TTreeNode* TTreeNode::GetNext() const {
    if (FItem->childCount() > 0) return FTree.NodeOf(FItem->child(0));
    for (QTreeWidgetItem* I = FItem; I; I = I->parent())
        if (QTreeWidgetItem* S = Sibling(FTree.Tree(), I, +1)) return FTree.NodeOf(S);
    return nullptr;
}

// The reverse of GetNext: the last, deepest descendant of the previous sibling, else the parent.
// With A holding B and C, and D after A, the node before D is C.
TTreeNode* TTreeNode::GetPrev() const {
    QTreeWidgetItem* S = Sibling(FTree.Tree(), FItem, -1);
    if (!S) return FTree.NodeOf(FItem->parent());
    while (S->childCount() > 0) S = S->child(S->childCount() - 1);
    return FTree.NodeOf(S);
}

void TTreeNode::Expand(bool Recurse) {
    FItem->setExpanded(true);
    if (Recurse)
        for (int I = 0; I < Count(); ++I) Item(I)->Expand(true);
}

bool TTreeNode::Selected() const {
    return FTree.Tree()->currentItem() == FItem;
}

// ---- tree views -----------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TTreeView, TWinControl) {}

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner, new QTreeWidget) {
    Tree()->setHeaderHidden(true);
    Tree()->setColumnCount(1);
    Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // currentItemChanged fires for code and user selections, as OnChange must; the update bracket and
    // Clear block it.
    QObject::connect(Tree(), &QTreeWidget::currentItemChanged, Tree(), [this](QTreeWidgetItem* Current) {
        if (FUpdateCount == 0 && OnChange && !Destroying()) OnChange(*this, NodeOf(Current));
    });
    SetBounds(0, 0, 121, 97);
}

TTreeView::~TTreeView() = default;

QTreeWidget* TTreeView::Tree() const {
    return static_cast<QTreeWidget*>(Widget());
}

// The data holds a TTreeNode pointer stored as void*, so it must be cast back to exactly that
// type. A null item gives a null node.
TTreeNode* TTreeView::NodeOf(QTreeWidgetItem* Item) const {
    return Item ? static_cast<TTreeNode*>(Item->data(0, NodeRole).value<void*>()) : nullptr;
}

TTreeNode* TTreeView::AddChild(TTreeNode* Parent, const UnicodeString& Text, void* Data) {
    auto* Item = new QTreeWidgetItem(QStringList(KLToQString(Text)));
    auto Node = std::unique_ptr<TTreeNode>(new TTreeNode(*this, Item));
    Node->Data = Data;
    // The item points at the node's heap object, which stays put when FNodes grows, because only
    // the owning pointers move.
    Item->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(Node.get())));
    QSignalBlocker B(Tree());
    if (Parent)
        Parent->FItem->addChild(Item);
    else
        Tree()->addTopLevelItem(Item);
    FNodes.push_back(std::move(Node));
    return FNodes.back().get();
}

// Frees the nodes of Item and its whole subtree, reading the node pointers from the items; it
// therefore has to run before the items are deleted.
void TTreeView::Forget(QTreeWidgetItem* Item) {
    for (int I = 0; I < Item->childCount(); ++I) Forget(Item->child(I));
    TTreeNode* Node = NodeOf(Item);
    std::erase_if(FNodes, [Node](const auto& N) { return N.get() == Node; });
}

void TTreeView::Delete(TTreeNode* Node) {
    if (!Node) return;
    QTreeWidgetItem* Item = Node->FItem;
    Forget(Item);
    delete Item;  // Qt selects another node: OnChange tells of it (outside the bracket)
}

void TTreeView::Clear() {
    // Raising the count silences OnChange while the items go; painting is left alone, and a
    // surrounding BeginUpdate bracket keeps its own count.
    ++FUpdateCount;
    Tree()->clear();
    FNodes.clear();
    --FUpdateCount;
}

int TTreeView::Count() const {
    return static_cast<int>(FNodes.size());
}

TTreeNode* TTreeView::GetFirstNode() const {
    return Tree()->topLevelItemCount() > 0 ? NodeOf(Tree()->topLevelItem(0)) : nullptr;
}

TTreeNode* TTreeView::Selected() const {
    return NodeOf(Tree()->currentItem());
}

void TTreeView::SetSelected(TTreeNode* Node) {
    Tree()->setCurrentItem(Node ? Node->FItem : nullptr);
}

void TTreeView::FullExpand() {
    Tree()->expandAll();
}

void TTreeView::BeginUpdate() {
    // Brackets nest: only the outermost pair switches painting off and on. Selection changes made
    // inside are not reported afterwards.
    if (FUpdateCount++ == 0) Tree()->setUpdatesEnabled(false);
}

void TTreeView::EndUpdate() {
    // An EndUpdate without its BeginUpdate is ignored, so the count never goes below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Tree()->setUpdatesEnabled(true);
}

// ---- page controls --------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TTabSheet, TWinControl) {}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {}

TTabSheet::~TTabSheet() {
    if (FPageControl) FPageControl->Remove(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
    if (Value == FPageControl) return;
    // A page belongs to one control at a time, so it leaves the old one before joining the new.
    // Null just detaches it.
    if (FPageControl) FPageControl->Remove(this);
    if (Value) Value->Insert(this);
}

// Also the tab's index, since FPages and the tabs keep the same order; -1 when the sheet is in no
// page control.
int TTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    auto& P = FPageControl->FPages;
    return static_cast<int>(std::find(P.begin(), P.end(), this) - P.begin());
}

void TTabSheet::SetTabVisible(bool Value) {
    // Kept even without a page control; Insert applies it when the sheet joins one.
    FTabVisible = Value;
    if (FPageControl && FPageControl->Tabs()) {
        QSignalBlocker B(FPageControl->Tabs());
        FPageControl->Tabs()->setTabVisible(PageIndex(), Value);
    }
}

void TTabSheet::ApplyCaption(const UnicodeString& Value) {
    if (FPageControl && FPageControl->Tabs())
        FPageControl->Tabs()->setTabText(PageIndex(), KLToQString(Value));
}

KL_IMPLEMENT_CLASS(TPageControl, TWinControl) {}

namespace {
// A tab widget that is not shown lays its pages out only once it is; until then its pages keep
// whatever size they had. Give them the size the tab widget will give them, so that controls put on a
// page are anchored to the page's real size.
void SizeHiddenPages(QTabWidget& Tabs) {
    if (Tabs.isVisible()) return;
    auto* Stack = Tabs.findChild<QStackedWidget*>();
    if (!Stack) return;
    QStyleOptionTabWidgetFrame Option;
    Option.initFrom(&Tabs);
    Option.rect = Tabs.rect();
    Option.lineWidth = Tabs.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &Tabs);
    Option.shape = QTabBar::RoundedNorth;
    Option.tabBarSize = Tabs.tabBar()->sizeHint();
    // The style works out where the page area lies inside the frame and below the tab bar. The
    // stack gets that rectangle, while the pages, being its children, get only its size at origin
    // 0, 0.
    const QRect Contents = Tabs.style()->subElementRect(QStyle::SE_TabWidgetTabContents, &Option, &Tabs);
    Stack->setGeometry(Contents);
    for (int I = 0; I < Stack->count(); ++I) Stack->widget(I)->setGeometry(QRect(QPoint(), Contents.size()));
}
}  // namespace

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner, new QTabWidget) {
    // Signals are blocked while code changes the page, so currentChanged is the user's choice.
    QObject::connect(Tabs(), &QTabWidget::currentChanged, Tabs(), [this] {
        if (OnChange && !Destroying()) OnChange(*this);
    });
    SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
    // Sheets that outlive the control must not call Remove on it from their own destructor or from
    // SetPageControl.
    for (TTabSheet* P : FPages) P->FPageControl = nullptr;
}

QTabWidget* TPageControl::Tabs() const {
    return static_cast<QTabWidget*>(Widget());
}

TTabSheet* TPageControl::Pages(int Index) const {
    if (Index < 0 || Index >= PageCount()) KLListIndexError(Index);
    return FPages[Index];
}

void TPageControl::Insert(TTabSheet* Page) {
    FPages.push_back(Page);
    Page->FPageControl = this;
    AdoptChild(Page);
    // The first tab added becomes current by itself, and the user had no part in that, so
    // currentChanged is held back.
    QSignalBlocker B(Tabs());
    Tabs()->addTab(Page->Widget(), KLToQString(Page->Caption()));
    Tabs()->setTabVisible(PageCount() - 1, Page->FTabVisible);
    // Lay the pages out now, so that controls on them are anchored to the page's real size.
    QResizeEvent Resize(Tabs()->size(), Tabs()->size());
    QApplication::sendEvent(Tabs(), &Resize);
    SizeHiddenPages(*Tabs());
}

bool TPageControl::WidgetEvent(QEvent& Event) {
    const bool Result = TWinControl::WidgetEvent(Event);
    if (Event.type() == QEvent::Resize && Tabs()) SizeHiddenPages(*Tabs());
    return Result;
}

void TPageControl::Remove(TTabSheet* Page) {
    // Looked up before the page leaves FPages, since removeTab needs the index it had. Removing
    // the current tab makes Qt pick another, which the blocker keeps from OnChange.
    int I = Page->PageIndex();
    if (Tabs() && I >= 0) {
        QSignalBlocker B(Tabs());
        Tabs()->removeTab(I);
    }
    std::erase(FPages, Page);
    Page->FPageControl = nullptr;
    ReleaseChild(Page);
}

TTabSheet* TPageControl::ActivePage() const {
    int I = Tabs() ? Tabs()->currentIndex() : -1;
    return I >= 0 && I < PageCount() ? FPages[I] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* Value) {
    if (Value && Value->FPageControl == this) SetActivePageIndex(Value->PageIndex());
}

int TPageControl::ActivePageIndex() const {
    return Tabs() ? Tabs()->currentIndex() : -1;
}

void TPageControl::SetActivePageIndex(int Value) {
    if (!Tabs() || Value < 0 || Value >= PageCount()) return;
    QSignalBlocker B(Tabs());
    Tabs()->setCurrentIndex(Value);
}

// ---- track bars, date-time pickers, images --------------------------------------------------------

KL_IMPLEMENT_CLASS(TTrackBar, TWinControl) {}

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner, new QSlider(Qt::Horizontal)) {
    Slider()->setTickPosition(QSlider::TicksBelow);
    Slider()->setRange(0, 10);
    QObject::connect(Slider(), &QSlider::valueChanged, Slider(), [this] {
        if (OnChange && !Destroying()) OnChange(*this);
    });
    SetBounds(0, 0, 150, 45);
}

QSlider* TTrackBar::Slider() const {
    return static_cast<QSlider*>(Widget());
}

int TTrackBar::Position() const {
    return Slider() ? Slider()->value() : 0;
}

// Not blocked, so OnChange fires when code moves the slider too. Qt keeps the value in range: with
// 0 to 10, 15 becomes 10.
void TTrackBar::SetPosition(int Value) {
    if (Slider()) Slider()->setValue(Value);
}

void TTrackBar::SetRange(int Min, int Max) {
    // A Max below Min collapses the range to Min: 5 and 2 give 5 to 5. A position outside the new
    // range is pulled in, which fires OnChange.
    if (Slider()) Slider()->setRange(Min, std::max(Min, Max));
}

void TTrackBar::SetPageSize(int Value) {
    if (Slider()) Slider()->setPageStep(Value);
}

void TTrackBar::SetFrequency(int Value) {
    if (Slider()) Slider()->setTickInterval(Value);
}

KL_IMPLEMENT_CLASS(TDateTimePicker, TWinControl) {}

namespace {
const QDateTime& SerialEpoch() {
    static const QDateTime Epoch(QDate(1899, 12, 30), QTime(0, 0));
    return Epoch;
}
}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner, new QDateTimeEdit) {
    SetKind(dtkDate);
    QObject::connect(Edit(), &QDateTimeEdit::dateTimeChanged, Edit(), [this] {
        if (OnChange && !Destroying()) OnChange(*this);
    });
    SetBounds(0, 0, 186, 23);
}

QDateTimeEdit* TDateTimePicker::Edit() const {
    return static_cast<QDateTimeEdit*>(Widget());
}

// Days since the epoch, with the time of day as the fraction: 129600000 ms is 1.5.
double TDateTimePicker::DateTime() const {
    if (!Edit()) return 0;
    return SerialEpoch().msecsTo(Edit()->dateTime()) / 86400000.0;
}

void TDateTimePicker::SetDateTime(double Value) {
    // Infinities and NaN are turned away first, as llround has no defined result for them; other
    // values are rounded to whole milliseconds.
    if (!Edit() || !std::isfinite(Value)) return;
    QSignalBlocker B(Edit());
    Edit()->setDateTime(SerialEpoch().addMSecs(static_cast<qint64>(std::llround(Value * 86400000.0))));
}

void TDateTimePicker::SetKind(TDateTimeKind Value) {
    if (!Edit()) return;
    // Changing the format or the limits may make the edit adjust its value; the blocker keeps that
    // from OnChange.
    QSignalBlocker B(Edit());
    Edit()->setDisplayFormat(Value == dtkDate ? QStringLiteral("M/d/yyyy") : QStringLiteral("h:mm:ss AP"));
    // A format without date sections pins the date range to the date shown then; every value stays
    // possible in either kind.
    Edit()->clearMinimumDateTime();
    Edit()->clearMaximumDateTime();
}

KL_IMPLEMENT_CLASS(TImage, TControl) {}

TImage::TImage(TComponent* AOwner) : TControl(AOwner, new QLabel) {
    SetBounds(0, 0, 105, 105);
}

QLabel* TImage::Label() const {
    return static_cast<QLabel*>(Widget());
}

void TImage::SetPicture(const TBitmap& Picture) {
    if (Label()) Label()->setPixmap(QPixmap::fromImage(KLBitmapToQImage(Picture)));
}

// Stretched, the pixmap fills the label whatever its proportions; otherwise it keeps its own size.
void TImage::SetStretch(bool Value) {
    if (Label()) Label()->setScaledContents(Value);
}
