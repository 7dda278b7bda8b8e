// KLPersistent.h — assignable objects and owning collections of items.
#pragma once
#include <memory>
#include <vector>

#include "rtl/KLExceptions.h"
#include "rtl/KLObject.h"

class TFiler;

// An object that can be copied from another (Assign) and streamed (published properties, plus the
// keys DefineProperties adds).
class TPersistent : public TObject {
    KL_DECLARE_CLASS(TPersistent, TObject)
public:
    // Copies Source into this object. The base asks Source to assign itself (AssignTo); when
    // neither side knows the other, EConvertError "Cannot assign a X to a Y" is raised.
    virtual void Assign(const TPersistent& Source);
    // The object that owns this one for naming and streaming; nullptr at the top.
    virtual TPersistent* GetOwner() const { return nullptr; }
    virtual UnicodeString GetNamePath() const { return ClassName(); }
    // Adds keys of its own to a stream (TFiler::DefineProperty); the base defines none.
    virtual void DefineProperties(TFiler& Filer) { (void)Filer; }

protected:
    virtual void AssignTo(TPersistent& Dest) const;
    [[noreturn]] void AssignError(const TPersistent* Source) const;
};

class TCollection;

// An item of a TCollection. The collection owns it; deleting an item removes it from its collection.
class TCollectionItem : public TPersistent {
    KL_DECLARE_CLASS(TCollectionItem, TPersistent)
public:
    // Records the collection the item is made for; it belongs to the collection once TCollection::Add
    // or AddItem has inserted it (Add makes and inserts in one step).
    explicit TCollectionItem(TCollection* Collection) : FCollection(Collection) {}
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollection* Collection() const { return FCollection; }
    // Moves the item to the end of Value. With nullptr the item leaves its collection and the
    // returned pointer owns it. A free item (made for no collection, or made for one and not yet
    // added) is taken over by Value: its holder gives up ownership (release a unique_ptr first).
    std::unique_ptr<TCollectionItem> SetCollection(TCollection* Value);
    int Index() const;
    void SetIndex(int Value);  // moves the item inside its collection
    int ID() const { return FID; }
    virtual UnicodeString GetDisplayName() const { return ClassName(); }
    TPersistent* GetOwner() const override;
    UnicodeString GetNamePath() const override;

protected:
    // Tells the collection that the item (or, with AllItems, every item) changed.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection;
    int FID = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// An ordered, owning collection of items of one item class (or its descendants).
class TCollection : public TPersistent {
    KL_DECLARE_CLASS(TCollection, TPersistent)
public:
    explicit TCollection(TClass ItemClass);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    TClass ItemClass() const { return FItemClass; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // An out-of-range index raises EListError.
    TCollectionItem* Items(int Index) const;
    template <class T>
    T* ItemAs(int Index) const {
        return dynamic_cast<T*>(Items(Index));
    }

    // Adds a new item of the item class at the end.
    TCollectionItem* Add();
    // Adds a new item of Class, which must be the item class or inherit from it (else EListError).
    TCollectionItem* Add(TClass Class);
    TCollectionItem* Insert(int Index);
    // Takes an item made for this collection; the item must inherit from the item class.
    TCollectionItem* AddItem(std::unique_ptr<TCollectionItem> Item, int Index = -1);
    void Delete(int Index);
    void Clear();
    // Removes an item without freeing it; the caller receives its ownership.
    std::unique_ptr<TCollectionItem> Extract(TCollectionItem* Item);
    TCollectionItem* FindItemID(int ID) const;

    // Copies Source's items: clears, then adds an item of each source item's class (when it fits
    // the item class) and assigns it.
    void Assign(const TPersistent& Source) override;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    UnicodeString GetNamePath() const override;

protected:
    // Called after a change of Item (nullptr: of the whole collection), outside BeginUpdate/EndUpdate.
    virtual void Update(TCollectionItem* Item) { (void)Item; }
    virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) { (void)Item, (void)Action; }
    void Changed();

private:
    friend class TCollectionItem;
    void MoveItem(int From, int To);
    std::unique_ptr<TCollectionItem> Detach(TCollectionItem* Item, TCollectionNotification Action);

    TClass FItemClass;
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
};

// A collection with an owner, for naming and for the items' GetOwner chain.
class TOwnedCollection : public TCollection {
    KL_DECLARE_CLASS(TOwnedCollection, TCollection)
public:
    TOwnedCollection(TPersistent* Owner, TClass ItemClass) : TCollection(ItemClass), FOwner(Owner) {}
    TPersistent* GetOwner() const override { return FOwner; }

private:
    TPersistent* FOwner;
};
