/*
 * Implements the ownership tree, name lookup and free notification of components. An owner's list
 * and the owned component's FOwner change together in InsertComponent and RemoveComponent, which
 * then call Notification. Destruction runs in a fixed order: partners are told first, then owned
 * components are deleted, and last the component leaves its owner. Reference paths are resolved by
 * walking from a root out through its owners, then down through owned components.
 */
#include "rtl/KLComponent.h"

#include <algorithm>
#include <string>

KL_IMPLEMENT_CLASS(TComponent, TPersistent) {
    P.Prop("Name", &TComponent::Name, &TComponent::SetName);
    P.Prop("Tag", &TComponent::Tag).Default(0);
}

namespace {
bool Contains(const std::vector<TComponent*>& List, const TComponent* C) {
    return std::find(List.begin(), List.end(), C) != List.end();
}

void Erase(std::vector<TComponent*>& List, const TComponent* C) {
    List.erase(std::remove(List.begin(), List.end(), C), List.end());
}

}  // namespace

bool IsValidIdent(std::u16string_view S) {
    if (S.empty()) return false;
    for (size_t I = 0; I < S.size(); ++I) {
        char16_t C = S[I];
        bool Letter = (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
        if (!Letter && !(I > 0 && C >= u'0' && C <= u'9')) return false;
    }
    return true;
}

TComponent* FindReferencedComponent(const TComponent* Root, std::u16string_view Path) {
    const size_t Dot = Path.find(u'.');
    const std::u16string_view First = Path.substr(0, Dot);
    if (First.empty()) return nullptr;
    TComponent* Found = nullptr;
    for (const TComponent* C = Root; C && !Found; C = C->Owner()) {
        // The nearest match wins: a level's own name is tried before its components, and the owner
        // only when both fail.
        if (KLSameName(C->Name(), First))
            Found = const_cast<TComponent*>(C);
        else
            Found = C->FindComponent(First);
    }
    if (!Found || Dot == std::u16string_view::npos) return Found;
    // The rest names components owned in turn.
    for (std::u16string_view Rest = Path.substr(Dot + 1); Found;) {
        const size_t Next = Rest.find(u'.');
        // An empty part, as in "A..B", finds nothing, because FindComponent returns nullptr for an
        // empty name.
        Found = Found->FindComponent(Rest.substr(0, Next));
        if (Next == std::u16string_view::npos) break;
        Rest = Rest.substr(Next + 1);
    }
    return Found;
}

UnicodeString ComponentReferenceName(const TComponent* Root, const TComponent& Component) {
    const TComponent* Owner = Component.Owner();
    // The short name is used only if the lookup from Root leads back to this very component; a
    // nearer one of the same name forces "Owner.Name". Without a named owner there is nothing to
    // prefix.
    if (FindReferencedComponent(Root, Component.Name()) == &Component || !Owner || Owner->Name().empty())
        return Component.Name();
    return Owner->Name() + u"." + Component.Name();
}

TComponent::TComponent(TComponent* AOwner) {
    // Runs before derived constructors, so an owner told of opInsert sees only the TComponent
    // part, still without a name.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    FComponentState |= csDestroying;
    // Tell every partner; each forgets this component before it is told.
    while (!FFreeNotifies.empty()) {
        // The list is read afresh each round, since a partner's Notification may free others and
        // shorten it.
        TComponent* Partner = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        Erase(Partner->FFreeNotifies, this);
        Partner->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const UnicodeString& NewName) {
    if (NewName == FName) return;
    if (!NewName.empty()) {
        if (!IsValidIdent(NewName))
            throw EComponentError(u"\"" + NewName + u"\" is not a valid component name");
        if (FOwner) {
            TComponent* Other = FOwner->FindComponent(NewName);
            // Finding itself is allowed, so a component can change just the letter case of its
            // name.
            if (Other && Other != this)
                throw EComponentError(u"A component named " + NewName + u" already exists");
        }
    }
    FName = NewName;
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount()) KLListIndexError(Index);
    return FComponents[Index];
}

TComponent* TComponent::FindComponent(std::u16string_view AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* C : FComponents)
        if (KLSameName(C->FName, AName)) return C;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    if (!AComponent->FName.empty()) {
        TComponent* Other = FindComponent(AComponent->FName);
        // Thrown before the old owner lets go, so a name clash leaves the ownership as it was.
        if (Other) throw EComponentError(u"A component named " + AComponent->FName + u" already exists");
    }
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    Erase(FComponents, AComponent);
    AComponent->FOwner = nullptr;
    Notification(AComponent, opRemove);
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* Last = FComponents.back();
        // Detached before the delete, so the destructor finds no owner and does not come back to
        // this list.
        RemoveComponent(Last);
        delete Last;
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (!Contains(FFreeNotifies, AComponent)) FFreeNotifies.push_back(AComponent);
    if (!Contains(AComponent->FFreeNotifies, this)) AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    Unlink(AComponent);
    AComponent->Unlink(this);
}

void TComponent::Unlink(TComponent* AComponent) {
    Erase(FFreeNotifies, AComponent);
}

void TComponent::SetDesigning(bool Value) {
    if (Value)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~unsigned(csDesigning);
    for (TComponent* C : FComponents) C->SetDesigning(Value);
}

void TComponent::EndLoading() {
    FComponentState &= ~unsigned(csReading);
    Loaded();
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation != opRemove || !AComponent) return;
    // A receiver may free components while being told; work on a copy and skip those gone.
    std::vector<TComponent*> Receivers = FComponents;
    // Membership is tested by pointer value alone, without touching an object that may already be
    // freed.
    for (TComponent* C : Receivers)
        if (C != AComponent && Contains(FComponents, C)) C->Notification(AComponent, Operation);
}
