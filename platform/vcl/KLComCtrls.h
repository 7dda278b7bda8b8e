// KLComCtrls.h — the common controls: tree views, page controls with tab sheets, track bars, date and
// time pickers, and images.
//
// Event rules (see KLStdCtrls.h for the table's other rows):
//   control          event          on a change in code            on a user's action
//   TTreeView        OnChange       yes (Selected), not inside     yes
//                                   BeginUpdate/EndUpdate
//   TPageControl     OnChange       no (ActivePage)                yes (choosing a tab)
//   TTrackBar        OnChange       yes (Position)                 yes
//   TDateTimePicker  OnChange       no (DateTime)                  yes
#pragma once
#include <memory>
#include <vector>

#include "vcl/KLControls.h"

class QTreeWidget;
class QTreeWidgetItem;
class QTabWidget;
class QSlider;
class QDateTimeEdit;
class QLabel;
class TBitmap;
class TTreeView;

// A node of a tree view: a text and a pointer of the program's (not owned).
class TTreeNode {
public:
    UnicodeString Text() const;
    void SetText(const UnicodeString& Value);
    void* Data = nullptr;

    TTreeNode* Parent() const;
    int Count() const;
    TTreeNode* Item(int Index) const;  // nullptr out of range
    int Index() const;                 // among its siblings
    int Level() const;                 // 0 for a root
    TTreeNode* GetPrevSibling() const;
    TTreeNode* GetNextSibling() const;
    // Depth-first order over the whole tree, collapsed nodes included.
    TTreeNode* GetNext() const;
    TTreeNode* GetPrev() const;
    void Expand(bool Recurse);
    bool Selected() const;
    TTreeView& TreeView() const { return FTree; }
    QTreeWidgetItem* Item() const { return FItem; }

private:
    friend class TTreeView;
    TTreeNode(TTreeView& Tree, QTreeWidgetItem* Item) : FTree(Tree), FItem(Item) {}
    TTreeView& FTree;
    QTreeWidgetItem* FItem;
};

class TTreeView : public TWinControl {
    KL_DECLARE_CLASS(TTreeView, TWinControl)
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;

    // Adds a node as the last child of Parent (nullptr: a root).
    TTreeNode* AddChild(TTreeNode* Parent, const UnicodeString& Text, void* Data = nullptr);
    void Delete(TTreeNode* Node);  // with its children
    void Clear();
    int Count() const;  // all nodes
    TTreeNode* GetFirstNode() const;
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* Node);  // fires OnChange unless inside the update bracket
    void FullExpand();
    // Changes between these fire no OnChange (a Clear included).
    void BeginUpdate();
    void EndUpdate();
    bool ReadOnly = true;
    std::function<void(TObject& Sender, TTreeNode* Node)> OnChange;

    TTreeNode* NodeOf(QTreeWidgetItem* Item) const;
    QTreeWidget* Tree() const;

private:
    void Forget(QTreeWidgetItem* Item);
    std::vector<std::unique_ptr<TTreeNode>> FNodes;
    int FUpdateCount = 0;
};

class TPageControl;

// A page of a page control; controls are put on it as on a panel.
class TTabSheet : public TWinControl {
    KL_DECLARE_CLASS(TTabSheet, TWinControl)
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;  // leaves its page control
    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    // A hidden tab keeps its page, but the user cannot reach it.
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    int PageIndex() const;

protected:
    void ApplyCaption(const UnicodeString& Value) override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

class TPageControl : public TWinControl {
    KL_DECLARE_CLASS(TPageControl, TWinControl)
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int Index) const;  // EListError out of range
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* Value);  // silent
    int ActivePageIndex() const;
    void SetActivePageIndex(int Value);
    TNotifyEvent OnChange;
    QTabWidget* Tabs() const;

protected:
    bool WidgetEvent(QEvent& Event) override;

private:
    friend class TTabSheet;
    void Insert(TTabSheet* Page);
    void Remove(TTabSheet* Page);
    std::vector<TTabSheet*> FPages;
};

class TTrackBar : public TWinControl {
    KL_DECLARE_CLASS(TTrackBar, TWinControl)
public:
    explicit TTrackBar(TComponent* AOwner);
    int Position() const;
    void SetPosition(int Value);  // clamped to Min..Max; fires OnChange when it changes
    void SetRange(int Min, int Max);
    void SetPageSize(int Value);
    void SetFrequency(int Value);  // tick marks every Value steps
    TNotifyEvent OnChange;

private:
    QSlider* Slider() const;
};

enum TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public TWinControl {
    KL_DECLARE_CLASS(TDateTimePicker, TWinControl)
public:
    explicit TDateTimePicker(TComponent* AOwner);
    // The platform's date-time serial (days since 1899-12-30, the time as the fraction).
    double DateTime() const;
    void SetDateTime(double Value);  // silent
    void SetKind(TDateTimeKind Value);
    TNotifyEvent OnChange;

private:
    QDateTimeEdit* Edit() const;
};

// Shows a picture, at its size or stretched into the control.
class TImage : public TControl {
    KL_DECLARE_CLASS(TImage, TControl)
public:
    explicit TImage(TComponent* AOwner);
    void SetPicture(const TBitmap& Picture);
    void SetStretch(bool Value);

private:
    QLabel* Label() const;
};
