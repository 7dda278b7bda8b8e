// KLActions.h — actions and action lists: the commands a program offers, independent of any window.
//
// An action carries what its menu items, tool buttons and buttons show (caption, hint, image, enabled,
// checked, visible) and what runs when one of them is used. Nothing here knows a window: the GUI layer
// binds each action to a widget action and keeps the two in step through the change listeners.
//
// Dispatch follows the platform's rule. Execute runs OnExecute when one is set and answers true;
// otherwise it answers false and the caller offers the action its target (the focused control or
// editor): HandlesTarget decides, ExecuteTarget runs. Update works the same way with OnUpdate and
// UpdateTarget.
#pragma once
#include <functional>
#include <vector>

#include "rtl/KLComponent.h"

class TActionList;
class TImageList;

// The base of every action: events and the target protocol.
class TBasicAction : public TComponent {
    KL_DECLARE_CLASS(TBasicAction, TComponent)
public:
    explicit TBasicAction(TComponent* AOwner);

    std::function<void(TBasicAction& Sender)> OnExecute;
    std::function<void(TBasicAction& Sender)> OnUpdate;

    // The component that fired the action last (a button or a menu item's owner); may be nullptr.
    TComponent* ActionComponent() const { return FActionComponent; }
    void SetActionComponent(TComponent* Value) { FActionComponent = Value; }

    // Runs OnExecute; false when there is none, so that the caller tries a target.
    virtual bool Execute();
    // Runs OnUpdate; false when there is none, so that the caller tries a target.
    virtual bool Update();
    // Whether the action works on Target (an editor, a control). The base handles nothing.
    virtual bool HandlesTarget(TObject* /*Target*/) { return false; }
    virtual void UpdateTarget(TObject* /*Target*/) {}
    virtual void ExecuteTarget(TObject* /*Target*/) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* FActionComponent = nullptr;
};

// An action that belongs to an action list, in a category.
class TContainedAction : public TBasicAction {
    KL_DECLARE_CLASS(TContainedAction, TBasicAction)
public:
    explicit TContainedAction(TComponent* AOwner);
    ~TContainedAction() override;  // leaves its list

    TActionList* ActionList() const { return FActionList; }
    // Moves the action to the end of Value (nullptr: into no list).
    void SetActionList(TActionList* Value);
    // The position in the list, -1 when in none.
    int Index() const;
    UnicodeString Category;

    // The list's OnExecute (OnUpdate) may handle the action first; then the action's own event.
    bool Execute() override;
    bool Update() override;

private:
    friend class TActionList;
    TActionList* FActionList = nullptr;
};

// An action with what its clients show. Every change of a shown property tells the listeners.
class TCustomAction : public TContainedAction {
    KL_DECLARE_CLASS(TCustomAction, TContainedAction)
public:
    explicit TCustomAction(TComponent* AOwner);

    const UnicodeString& Caption() const { return FCaption; }  // "&" marks the accelerator
    const UnicodeString& Hint() const { return FHint; }
    bool Enabled() const { return FEnabled; }
    bool Checked() const { return FChecked; }
    bool Visible() const { return FVisible; }
    int ImageIndex() const { return FImageIndex; }  // into the list's Images; -1 none
    int HelpContext() const { return FHelpContext; }
    void SetCaption(const UnicodeString& Value);
    void SetHint(const UnicodeString& Value);
    virtual void SetEnabled(bool Value);
    void SetChecked(bool Value);
    void SetVisible(bool Value);
    void SetImageIndex(int Value);
    void SetHelpContext(int Value) { FHelpContext = Value; }
    // A checked action of a group with a non-zero index unchecks the others of its list and group.
    int GroupIndex = 0;
    // Executing toggles Checked first.
    bool AutoCheck = false;

    // Updates, then runs the action when it is enabled (toggling Checked when AutoCheck is set).
    bool Execute() override;

    // Listeners told after a shown property changed; the key removes one.
    using TListener = std::function<void(TCustomAction&)>;
    void AddChangeListener(const void* Key, TListener Listener);
    void RemoveChangeListener(const void* Key);

protected:
    void Changed();

private:
    UnicodeString FCaption;
    UnicodeString FHint;
    bool FEnabled = true;
    bool FChecked = false;
    bool FVisible = true;
    int FImageIndex = -1;
    int FHelpContext = 0;
    std::vector<std::pair<const void*, TListener>> FListeners;
};

// A plain action of a program: a TCustomAction made with an owner.
class TAction : public TCustomAction {
    KL_DECLARE_CLASS(TAction, TCustomAction)
public:
    explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// An ordered list of actions (not owned: the actions' owner frees them) and their images.
class TActionList : public TComponent {
    KL_DECLARE_CLASS(TActionList, TComponent)
public:
    explicit TActionList(TComponent* AOwner);
    ~TActionList() override;  // the actions stay, in no list

    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TContainedAction* Actions(int Index) const;  // EListError out of range
    // The first action of Class (or a descendant), nullptr when none.
    TContainedAction* FindActionOfClass(TClass Class) const;
    // The images the actions' ImageIndex refers to; not owned.
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);

    // Offered every action of the list before the action's own events; Handled stops it there.
    std::function<void(TBasicAction& Action, bool& Handled)> OnExecute;
    std::function<void(TBasicAction& Action, bool& Handled)> OnUpdate;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TContainedAction;
    std::vector<TContainedAction*> FActions;
    TImageList* FImages = nullptr;
};
