// Owning collections, owning lists and integer lists.
#include <gtest/gtest.h>

#include "rtl/KLLists.h"
#include "rtl/KLPersistent.h"

namespace {
class TTag : public TCollectionItem {
    KL_DECLARE_CLASS(TTag, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    UnicodeString Text;
    // Copies Text from another TTag and hands every other source to the base class.
    void Assign(const TPersistent& Source) override {
        if (auto* T = dynamic_cast<const TTag*>(&Source))
            Text = T->Text;
        else
            TCollectionItem::Assign(Source);
    }
};

class TOtherItem : public TCollectionItem {
    KL_DECLARE_CLASS(TOtherItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
};

class TCountingCollection : public TCollection {
public:
    TCountingCollection() : TCollection(TTag::StaticClass()) {}
    int Updates = 0;

protected:
    // Ignores which item changed, so a change of one item and a change of the whole collection
    // count alike.
    void Update(TCollectionItem*) override { ++Updates; }
};

KL_IMPLEMENT_CLASS(TTag, TCollectionItem) {}
KL_IMPLEMENT_CLASS(TOtherItem, TCollectionItem) {}

// Joins the texts in index order, so one string comparison checks both the order and the number of
// items.
UnicodeString Texts(const TCollection& C) {
    UnicodeString R;
    for (int I = 0; I < C.Count(); ++I) R += C.ItemAs<TTag>(I)->Text;
    return R;
}

TCollectionItem* AddTag(TCollection& C, const char16_t* Text) {
    // The cast holds only for collections built with TTag as item class, since Add without an
    // argument creates the collection's own class.
    auto* T = static_cast<TTag*>(C.Add());
    T->Text = Text;
    return T;
}
}  // namespace

TEST(Collection, AddInsertMoveAndDelete) {
    TCollection C(TTag::StaticClass());
    AddTag(C, u"a");
    AddTag(C, u"b");
    auto* D = AddTag(C, u"d");
    // Index 2 is the place of "d", which moves up to 3 as "c" takes its place.
    static_cast<TTag*>(C.Insert(2))->Text = u"c";
    EXPECT_EQ(Texts(C), u"abcd");
    EXPECT_EQ(D->Index(), 3);
    D->SetIndex(0);
    EXPECT_EQ(Texts(C), u"dabc");
    D->SetIndex(99);  // clamped to the last place
    EXPECT_EQ(Texts(C), u"abcd");
    C.Delete(1);
    EXPECT_EQ(Texts(C), u"acd");
    delete C.Items(0);  // an item freed on its own leaves the collection
    EXPECT_EQ(Texts(C), u"cd");
    EXPECT_THROW(C.Items(2), EListError);
    EXPECT_THROW(C.Delete(-1), EListError);
    // With two items left, 5 lies beyond the end, and the insertion is refused rather than clamped
    // as SetIndex does.
    EXPECT_THROW(C.Insert(5), EListError);
    EXPECT_EQ(C.Items(0)->Collection(), &C);
}

TEST(Collection, ItemsMoveBetweenCollectionsAndOnlyFittingClassesGoIn) {
    TCollection A(TTag::StaticClass()), B(TTag::StaticClass());
    auto* X = AddTag(A, u"x");
    // The same object changes owner: it leaves A and enters B without being copied.
    X->SetCollection(&B);
    EXPECT_EQ(A.Count(), 0);
    EXPECT_EQ(B.Items(0), X);
    EXPECT_EQ(X->Collection(), &B);
    EXPECT_THROW(A.Add(TOtherItem::StaticClass()), EListError);
    // Extract hands ownership back to the caller, so Freed deletes the item and B no longer refers
    // to it.
    auto Freed = B.Extract(X);
    EXPECT_EQ(B.Count(), 0);
    EXPECT_EQ(Freed->Collection(), nullptr);

    // An item made for a collection but not added yet joins it when moved there.
    auto Made = std::make_unique<TTag>(&A);
    EXPECT_EQ(Made->Index(), -1);
    // Ownership is released before the move because A frees its items; keeping the unique_ptr
    // would free this one twice.
    Made.release()->SetCollection(&A);
    EXPECT_EQ(A.Count(), 1);
}

TEST(Collection, AssignCopiesItemsAndRefusesOtherSources) {
    TCollection A(TTag::StaticClass()), B(TTag::StaticClass());
    AddTag(A, u"p");
    AddTag(A, u"q");
    AddTag(B, u"old");
    B.Assign(A);
    EXPECT_EQ(Texts(B), u"pq");
    // Assign replaces the old content with new items, so both collections can free their own.
    EXPECT_NE(B.Items(0), A.Items(0));
    TTag Loose(nullptr);
    EXPECT_THROW(B.Assign(Loose), EConvertError);
}

TEST(Collection, UpdatesAreHeldUntilEndUpdate) {
    TCountingCollection C;
    AddTag(C, u"a");
    EXPECT_EQ(C.Updates, 1);
    // The add and the delete inside the bracket are reported by a single Update when EndUpdate
    // runs, taking the count from 1 to 2.
    C.BeginUpdate();
    AddTag(C, u"b");
    C.Delete(0);
    EXPECT_EQ(C.Updates, 1);
    C.EndUpdate();
    EXPECT_EQ(C.Updates, 2);
}

TEST(OwningList, DeleteExtractAndMoveWithoutLeaks) {
    TKLObjectList<TKLIntegerList> L;
    for (int I = 0; I < 3; ++I) {
        auto Item = std::make_unique<TKLIntegerList>();
        Item->Add(I);
        L.Add(std::move(Item));
    }
    // The lists hold 0, 1, 2. Move gives 1, 2, 0 and Exchange gives 2, 1, 0. Extract then takes 2
    // and Delete frees 1, which leaves only 0.
    L.Move(0, 2);
    L.Exchange(0, 1);
    EXPECT_EQ(L[0]->Items(0), 2);
    auto Taken = L.Extract(0);
    L.Delete(0);
    EXPECT_EQ(L.Count(), 1);
    EXPECT_EQ(L[0]->Items(0), 0);
    EXPECT_THROW(L.Items(1), EListError);
}

TEST(IntegerList, IndexOfSortAndBounds) {
    TKLIntegerList L;
    for (int V : {5, -1, 3}) L.Add(V);
    EXPECT_EQ(L.IndexOf(3), 2);
    EXPECT_FALSE(L.Contains(7));
    L.Sort();
    EXPECT_EQ(L.Items(0), -1);
    EXPECT_THROW(L.Items(3), EListError);
    // With three values, index 3 would append; 4 would leave a gap and is refused.
    EXPECT_THROW(L.Insert(4, 0), EListError);
}
