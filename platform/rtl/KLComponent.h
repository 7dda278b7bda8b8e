// KLComponent.h — components: ownership, names and free notification.
//
// A component made with an owner is owned by it: the owner frees its components (last first) when
// it is freed, and a component freed on its own leaves its owner's list. Create them with new and an
// owner (`new TFoo(Owner)`), or hold an ownerless one in a unique_ptr.
//
// Free notification: A->FreeNotification(B) asks that B be told (Notification(A, opRemove)) when A
// is freed. The link is kept on both sides, so whichever is freed first unlinks from the other, and
// nobody is ever told about a dead object.
#pragma once
#include <vector>

#include "rtl/KLExceptions.h"
#include "rtl/KLPersistent.h"

KL_DECLARE_EXCEPTION(EComponentError, Exception);

enum TOperation { opInsert, opRemove };

enum TComponentStateItem : unsigned {
    csLoading = 1,
    csReading = 2,
    csWriting = 4,
    csDestroying = 8,
    csDesigning = 16,
};
using TComponentState = unsigned;

class TComponent : public TPersistent {
    KL_DECLARE_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const UnicodeString& Name() const { return FName; }
    // Empty, or an identifier unique (ignoring ASCII case) among the owner's components; otherwise
    // EComponentError.
    void SetName(const UnicodeString& NewName);
    UnicodeString GetNamePath() const override { return FName; }
    TPersistent* GetOwner() const override { return FOwner; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const;  // EListError out of range
    TComponent* FindComponent(std::u16string_view AName) const;
    // Takes AComponent from its present owner into this one (the owner then frees it).
    void InsertComponent(TComponent* AComponent);
    // Gives up ownership of AComponent; the caller frees it.
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();

    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    TComponentState ComponentState() const { return FComponentState; }
    bool HasState(TComponentStateItem Item) const { return (FComponentState & Item) != 0; }
    void SetDesigning(bool Value);
    // Called once the component's properties have been read from a stream.
    virtual void Loaded() { FComponentState &= ~unsigned(csLoading); }
    void BeginLoading() { FComponentState |= csLoading | csReading; }
    void EndLoading();

    intptr_t Tag = 0;

protected:
    // Told when AComponent is inserted into or removed from this owner, and when a component this
    // one watches (FreeNotification) is freed. The base forwards removals to the owned components,
    // so siblings can clear their references.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    void Unlink(TComponent* AComponent);  // forget AComponent as a free-notification partner

    TComponent* FOwner = nullptr;
    UnicodeString FName;
    std::vector<TComponent*> FComponents;    // owned
    std::vector<TComponent*> FFreeNotifies;  // partners, both directions; not owned
    TComponentState FComponentState = 0;
};

// True for a valid component name: a letter or "_", then letters, digits and "_" (ASCII).
bool IsValidIdent(std::u16string_view S);

// ---- references between components, as streams store them -----------------------------------------
// A reference is stored as the component's name, or as "Owner.Name" when the name alone would not
// find it from the root being written. A name is looked for from Root outwards: Root itself and its
// components, then its owner and the owner's components, and so on; each further part of a dotted
// path names a component of the one found before it. Nothing found gives nullptr.
TComponent* FindReferencedComponent(const TComponent* Root, std::u16string_view Path);
UnicodeString ComponentReferenceName(const TComponent* Root, const TComponent& Component);
