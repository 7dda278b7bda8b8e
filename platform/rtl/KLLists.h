// KLLists.h — the rich-text library's owning object list and its list of integers.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/KLObject.h"

// An ordered list that owns its objects: deleting an entry, clearing or freeing the list frees them.
// Classes built on it add typed access (ItemAs<T>, or a typed list below).
class TKLList : public TObject {
    KL_DECLARE_CLASS(TKLList, TObject)
public:
    TKLList() = default;
    ~TKLList() override = default;
    TKLList(const TKLList&) = delete;
    TKLList& operator=(const TKLList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    // An out-of-range index raises EListError.
    TObject* Items(int Index) const;
    template <class T>
    T* ItemAs(int Index) const {
        return static_cast<T*>(Items(Index));
    }
    int Add(std::unique_ptr<TObject> Item);
    void Insert(int Index, std::unique_ptr<TObject> Item);
    void Delete(int Index);  // frees the entry
    void Clear();
    // Takes the entry out without freeing it.
    std::unique_ptr<TObject> Extract(int Index);
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    int IndexOf(const TObject* Item) const;
    // Stable sort; Compare answers < 0, 0 or > 0.
    void Sort(const std::function<int(const TObject*, const TObject*)>& Compare);

private:
    void CheckIndex(int Index) const;
    std::vector<std::unique_ptr<TObject>> FItems;
};

// A TKLList of T, with typed access.
template <class T>
class TKLObjectList : public TKLList {
public:
    T* Items(int Index) const { return ItemAs<T>(Index); }
    T* operator[](int Index) const { return Items(Index); }
    int Add(std::unique_ptr<T> Item) { return TKLList::Add(std::move(Item)); }
    void Insert(int Index, std::unique_ptr<T> Item) { TKLList::Insert(Index, std::move(Item)); }
};

// A list of integers (with Sort and IndexOf).
class TKLIntegerList : public TObject {
    KL_DECLARE_CLASS(TKLIntegerList, TObject)
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    int Items(int Index) const;  // EListError out of range
    void SetItem(int Index, int Value);
    int Add(int Value);
    void Insert(int Index, int Value);
    void Delete(int Index);
    void Clear() { FItems.clear(); }
    int IndexOf(int Value) const;
    bool Contains(int Value) const { return IndexOf(Value) >= 0; }
    void Sort();
    void Assign(const TKLIntegerList& Source) { FItems = Source.FItems; }

private:
    void CheckIndex(int Index) const;
    std::vector<int> FItems;
};
