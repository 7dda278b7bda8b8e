// Component ownership and free notification.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rtl/KLComponent.h"

namespace {
// Holds a reference to another component and clears it when told that it is freed.
class TWatcher : public TComponent {
public:
    using TComponent::TComponent;
    ~TWatcher() override {
        if (Log) Log->push_back(Name());
    }
    void SetTarget(TComponent* Value) {
        if (Target) Target->RemoveFreeNotification(this);
        Target = Value;
        if (Target) Target->FreeNotification(this);
    }
    TComponent* Target = nullptr;
    std::vector<UnicodeString>* Log = nullptr;
    int Removals = 0;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove) {
            ++Removals;
            if (AComponent == Target) Target = nullptr;
        }
    }
};
}  // namespace

TEST(Component, OwnerFreesItsComponentsLastFirst) {
    std::vector<UnicodeString> Log;
    auto Owner = std::make_unique<TWatcher>(nullptr);
    for (const char16_t* Name : {u"A", u"B", u"C"}) {
        auto* C = new TWatcher(Owner.get());
        C->SetName(Name);
        C->Log = &Log;
    }
    EXPECT_EQ(Owner->ComponentCount(), 3);
    EXPECT_EQ(Owner->FindComponent(u"b"), Owner->Components(1));
    delete Owner->Components(1);  // freed on its own: leaves the owner's list
    EXPECT_EQ(Owner->ComponentCount(), 2);
    Owner.reset();
    EXPECT_EQ(Log, (std::vector<UnicodeString>{u"B", u"C", u"A"}));
}

TEST(Component, NamesAreIdentifiersUniqueAmongSiblings) {
    TComponent Owner(nullptr);
    auto* A = new TComponent(&Owner);
    auto* B = new TComponent(&Owner);
    A->SetName(u"Name1");
    EXPECT_THROW(B->SetName(u"NAME1"), EComponentError);
    EXPECT_THROW(B->SetName(u"1abc"), EComponentError);
    EXPECT_THROW(B->SetName(u"a b"), EComponentError);
    B->SetName(u"_b2");
    B->SetName(u"");
    EXPECT_EQ(B->Name(), u"");
}

TEST(Component, FreeNotificationClearsReferencesBothWays) {
    auto Target = std::make_unique<TComponent>(nullptr);
    auto Watcher = std::make_unique<TWatcher>(nullptr);
    Watcher->SetTarget(Target.get());
    Target.reset();  // the watcher is told and clears its reference
    EXPECT_EQ(Watcher->Target, nullptr);
    EXPECT_EQ(Watcher->Removals, 1);

    // The watcher freed first: the target must not tell a dead object later.
    Target = std::make_unique<TComponent>(nullptr);
    Watcher->SetTarget(Target.get());
    Watcher.reset();
    Target.reset();  // ASan reports a use after free here if the link survived

    // Removing the notification stops it.
    Target = std::make_unique<TComponent>(nullptr);
    TWatcher Quiet(nullptr);
    Quiet.SetTarget(Target.get());
    Target->RemoveFreeNotification(&Quiet);
    Target.reset();
    EXPECT_EQ(Quiet.Removals, 0);
    EXPECT_NE(Quiet.Target, nullptr);  // not told, as asked
    Quiet.Target = nullptr;
}

TEST(Component, SiblingsHearOfARemovedComponent) {
    TComponent Owner(nullptr);
    auto* Watcher = new TWatcher(&Owner);
    auto* Sibling = new TComponent(&Owner);
    Watcher->Target = Sibling;  // no free notification asked: the owner forwards the removal
    delete Sibling;
    EXPECT_EQ(Watcher->Target, nullptr);
}

TEST(Component, InsertComponentMovesOwnership) {
    TComponent First(nullptr), Second(nullptr);
    auto* C = new TComponent(&First);
    Second.InsertComponent(C);
    EXPECT_EQ(First.ComponentCount(), 0);
    EXPECT_EQ(C->Owner(), &Second);
    EXPECT_THROW(First.Components(0), EListError);
}
