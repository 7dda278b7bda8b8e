// KLStringList.h — lists of text lines with an object attached to each line.
//
// TStrings is the abstract list (a control's lines are one); it gives every operation built on the
// few primitives a concrete list supplies. TStringList stores lines, and adds sorting and the
// ownership of attached objects.
#pragma once
#include <functional>
#include <vector>

#include "rtl/KLPersistent.h"
#include "rtl/KLStreams.h"

class TStrings : public TPersistent {
    KL_DECLARE_CLASS(TStrings, TPersistent)
public:
    // ---- primitives; out-of-range indexes raise EListError ----
    virtual int Count() const = 0;
    virtual UnicodeString Get(int Index) const = 0;
    virtual void Put(int Index, const UnicodeString& S) = 0;
    virtual TObject* GetObject(int Index) const = 0;
    virtual void PutObject(int Index, TObject* AObject) = 0;
    virtual void InsertObject(int Index, const UnicodeString& S, TObject* AObject) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;

    // Strings[i], Objects[i]
    UnicodeString Strings(int Index) const { return Get(Index); }
    TObject* Objects(int Index) const { return GetObject(Index); }

    // Returns the index of the new line (a sorted list puts it in its place).
    virtual int Add(const UnicodeString& S) { return AddObject(S, nullptr); }
    virtual int AddObject(const UnicodeString& S, TObject* AObject);
    void Insert(int Index, const UnicodeString& S) { InsertObject(Index, S, nullptr); }
    void AddStrings(const TStrings& Source);  // lines and object references
    virtual void Move(int CurIndex, int NewIndex);
    virtual void Exchange(int Index1, int Index2);
    virtual int IndexOf(std::u16string_view S) const;
    int IndexOfObject(const TObject* AObject) const;

    // ---- name=value lines: the name is the text before the first separator ----
    char16_t NameValueSeparator = u'=';
    // The first line whose name is Name, ignoring case; lines without a separator have no name.
    virtual int IndexOfName(std::u16string_view Name) const;
    UnicodeString Names(int Index) const;           // empty when the line has no separator
    UnicodeString ValueFromIndex(int Index) const;  // empty when the line has no separator
    UnicodeString Values(std::u16string_view Name) const;
    // Sets the value of Name's line, adding the line when there is none; an empty value deletes it.
    void SetValue(std::u16string_view Name, const UnicodeString& Value);

    // ---- the whole text ----
    // The lines, each followed by CR LF.
    UnicodeString Text() const;
    // Replaces the lines with those of Value, split at CR LF, CR and LF; a final line break adds
    // no empty line.
    void SetText(std::u16string_view Value);

    // UTF-16LE with a byte-order mark (FF FE), each line followed by CR LF.
    void SaveToStream(TStream& Stream) const;
    void SaveToFile(const UnicodeString& FileName) const;
    // Reads UTF-16LE or UTF-16BE (by their byte-order marks) or UTF-8 (with or without its mark).
    void LoadFromStream(TStream& Stream);
    void LoadFromFile(const UnicodeString& FileName);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() {
        if (FUpdateCount > 0) --FUpdateCount;
    }
    int UpdateCount() const { return FUpdateCount; }

    // Copies the lines and the object references of another TStrings.
    void Assign(const TPersistent& Source) override;
    bool Equals(const TStrings& Other) const;
    // Streams the lines as the key "Strings", a list of strings.
    void DefineProperties(TFiler& Filer) override;

    // How two lines compare (case rules of the list); < 0, 0, > 0.
    virtual int CompareStrings(std::u16string_view S1, std::u16string_view S2) const;

protected:
    [[noreturn]] void IndexError(int Index) const;

private:
    int FUpdateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
    KL_DECLARE_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    explicit TStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
    ~TStringList() override;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int Count() const override { return static_cast<int>(FItems.size()); }
    UnicodeString Get(int Index) const override;
    void Put(int Index, const UnicodeString& S) override;  // EListError on a sorted list
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;  // an owned object replaced is freed
    void InsertObject(int Index, const UnicodeString& S, TObject* AObject) override;  // not on a sorted list
    void Delete(int Index) override;                                                  // frees an owned object
    void Clear() override;                                                            // frees owned objects
    int AddObject(const UnicodeString& S, TObject* AObject) override;
    void Exchange(int Index1, int Index2) override;
    void Move(int CurIndex, int NewIndex) override;  // not on a sorted list
    int IndexOf(std::u16string_view S) const override;
    int CompareStrings(std::u16string_view S1, std::u16string_view S2) const override;

    // Binary search of a sorted list: true when S is there; Index is its place, or where it would go.
    bool Find(std::u16string_view S, int& Index) const;
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    // Lines compare by the locale; false (the default) ignores case.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    TDuplicates Duplicates = dupIgnore;  // what Add does with a line a sorted list already has
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    std::function<void(TObject* Sender)> OnChange;

private:
    struct TItem {
        UnicodeString S;
        TObject* Object = nullptr;  // owned when FOwnsObjects
    };
    void Changed();
    void InsertItem(int Index, const UnicodeString& S, TObject* AObject);
    void CheckIndex(int Index) const;

    std::vector<TItem> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};

// The rich-text library's string list; it behaves as TStringList.
class TKLStringList : public TStringList {
    KL_DECLARE_CLASS(TKLStringList, TStringList)
public:
    using TStringList::TStringList;
};
