/*
 * Implements commands that carry a caption, hint, image and state, and that run handlers when
 * executed. Executing a custom action refreshes it, checks that it is enabled, then offers it to
 * its list's handler before its own. Setters pass real changes on to the registered listeners. An
 * action and its list hold plain pointers to each other, which joining, leaving and both
 * destructors keep in step.
 */
#include "vcl/nonvisual/KLActions.h"

#include <algorithm>

#include "vcl/nonvisual/KLImageList.h"

KL_IMPLEMENT_CLASS(TBasicAction, TComponent) {}

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

// The result tells whether a handler was assigned and run, not what it achieved.
bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(*this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(*this);
    return true;
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FActionComponent) FActionComponent = nullptr;
}

// ---- contained actions ----------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TContainedAction, TBasicAction) {
    P.Prop("Category", &TContainedAction::Category);
}

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TContainedAction::~TContainedAction() {
    SetActionList(nullptr);
}

// Leaves the old list before joining the new one, so an action is never listed twice. Setting the
// same list again moves the action to its end: A in A, B, C gives B, C, A. Null only detaches.
void TContainedAction::SetActionList(TActionList* Value) {
    if (FActionList) {
        auto& List = FActionList->FActions;
        List.erase(std::remove(List.begin(), List.end(), this), List.end());
    }
    FActionList = Value;
    if (FActionList) FActionList->FActions.push_back(this);
}

int TContainedAction::Index() const {
    if (!FActionList) return -1;
    auto& List = FActionList->FActions;
    return static_cast<int>(std::find(List.begin(), List.end(), this) - List.begin());
}

// The list's handler goes first; the action's own handler runs only if Handled is still false
// afterwards.
bool TContainedAction::Execute() {
    bool Handled = false;
    if (FActionList && FActionList->OnExecute) FActionList->OnExecute(*this, Handled);
    return Handled || inherited::Execute();
}

bool TContainedAction::Update() {
    bool Handled = false;
    if (FActionList && FActionList->OnUpdate) FActionList->OnUpdate(*this, Handled);
    return Handled || inherited::Update();
}

// ---- custom actions -------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TCustomAction, TContainedAction) {
    P.Prop("Caption", &TCustomAction::Caption, &TCustomAction::SetCaption);
    P.Prop("Hint", &TCustomAction::Hint, &TCustomAction::SetHint);
    P.Prop("Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled).Default(true);
    P.Prop("Checked", &TCustomAction::Checked, &TCustomAction::SetChecked).Default(false);
    P.Prop("Visible", &TCustomAction::Visible, &TCustomAction::SetVisible).Default(true);
    P.Prop("ImageIndex", &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex).Default(-1);
    P.Prop("HelpContext", &TCustomAction::HelpContext, &TCustomAction::SetHelpContext).Default(0);
    // GroupIndex and AutoCheck are bound without a setter, so changing them tells no listener.
    P.Prop("GroupIndex", &TCustomAction::GroupIndex).Default(0);
    P.Prop("AutoCheck", &TCustomAction::AutoCheck).Default(false);
}

KL_IMPLEMENT_CLASS(TAction, TCustomAction) {}

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

namespace {
// True only when the value differs, which keeps repeated assignments from notifying listeners.
template <class V>
bool Store(V& Field, const V& Value) {
    if (Field == Value) return false;
    Field = Value;
    return true;
}
}  // namespace

void TCustomAction::SetCaption(const UnicodeString& Value) {
    if (Store(FCaption, Value)) Changed();
}

void TCustomAction::SetHint(const UnicodeString& Value) {
    if (Store(FHint, Value)) Changed();
}

void TCustomAction::SetEnabled(bool Value) {
    if (Store(FEnabled, Value)) Changed();
}

void TCustomAction::SetVisible(bool Value) {
    if (Store(FVisible, Value)) Changed();
}

void TCustomAction::SetImageIndex(int Value) {
    if (Store(FImageIndex, Value)) Changed();
}

void TCustomAction::SetChecked(bool Value) {
    if (!Store(FChecked, Value)) return;
    if (Value && GroupIndex != 0 && ActionList()) {
        // Unchecks the rest of the group. The nested calls pass false, so they go no deeper. With
        // A checked and B being checked, A tells its listeners first, then B; members already
        // unchecked stay silent.
        for (int I = 0; I < ActionList()->ActionCount(); ++I) {
            auto* Other = dynamic_cast<TCustomAction*>(ActionList()->Actions(I));
            if (Other && Other != this && Other->GroupIndex == GroupIndex) Other->SetChecked(false);
        }
    }
    Changed();
}

bool TCustomAction::Execute() {
    // Runs first because an update handler may change Enabled, which the next line tests.
    Update();
    if (!FEnabled) return false;
    // Flipped before the handlers run, so they see the new state.
    if (AutoCheck) SetChecked(!FChecked);
    return inherited::Execute();
}

// Each key has one listener: adding again replaces the old one and moves it to the end.
void TCustomAction::AddChangeListener(const void* Key, TListener Listener) {
    RemoveChangeListener(Key);
    FListeners.emplace_back(Key, std::move(Listener));
}

void TCustomAction::RemoveChangeListener(const void* Key) {
    std::erase_if(FListeners, [Key](const auto& L) { return L.first == Key; });
}

void TCustomAction::Changed() {
    // A listener may remove itself while it is told.
    auto Listeners = FListeners;
    for (auto& [Key, Listener] : Listeners) Listener(*this);
}

// ---- action lists ---------------------------------------------------------------------------------

KL_IMPLEMENT_CLASS(TActionList, TComponent) {}

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {}

TActionList::~TActionList() {
    // Clears the field directly, since SetActionList would erase from the vector being walked.
    // Actions that outlive the list then no longer point to it.
    for (TContainedAction* A : FActions) A->FActionList = nullptr;
}

TContainedAction* TActionList::Actions(int Index) const {
    if (Index < 0 || Index >= ActionCount()) KLListIndexError(Index);
    return FActions[Index];
}

TContainedAction* TActionList::FindActionOfClass(TClass Class) const {
    for (TContainedAction* A : FActions)
        if (A->InheritsFrom(Class)) return A;
    return nullptr;
}

// Moves the free notification along with the pointer, so that Notification can clear FImages when
// the image list is destroyed first.
void TActionList::SetImages(TImageList* Value) {
    if (FImages == Value) return;
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
}

void TActionList::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}
