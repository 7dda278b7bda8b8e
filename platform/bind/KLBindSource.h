// KLBindSource.h — bind-source adapters: a list of items whose members are read as typed values.
//
// A TBindSourceAdapter has items (ItemCount), a current item (ItemIndex, -1 when there is none) and
// fields, one per member, each reading its member's TValue for the current item. TKLListBindSourceAdapter
// holds its items as rows of values under member names; applications and tests fill it. A
// TBaseObjectBindSource gives the adapter it works through as InternalAdapter.
#pragma once
#include <memory>
#include <vector>

#include "bind/KLValue.h"
#include "rtl/KLComponent.h"
#include "rtl/KLStringList.h"

class TBindSourceAdapter;

// One member of an adapter's items.
class TBindSourceAdapterField {
public:
    TBindSourceAdapterField(TBindSourceAdapter& Adapter, const UnicodeString& MemberName);
    virtual ~TBindSourceAdapterField() = default;

    TBindSourceAdapter& Adapter() const { return FAdapter; }
    const UnicodeString& MemberName() const { return FMemberName; }
    // The member's value for the adapter's current item; with no current item, EArgumentOutOfRangeException.
    virtual TValue GetTValue() const = 0;

private:
    TBindSourceAdapter& FAdapter;
    UnicodeString FMemberName;
};

class TBindSourceAdapter : public TComponent {
    KL_DECLARE_CLASS(TBindSourceAdapter, TComponent)
public:
    explicit TBindSourceAdapter(TComponent* AOwner = nullptr);
    ~TBindSourceAdapter() override;

    // Clears List and adds the member names in field order.
    void GetMemberNames(TStrings& List) const;
    virtual int ItemCount() const = 0;
    int ItemIndex() const { return FItemIndex; }
    // -1 (no current item) or a valid item index; anything else raises EArgumentOutOfRangeException.
    void SetItemIndex(int Value);
    // To the first item, or to no item when there are none.
    void First();

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    // The field at Index; a bad index raises EArgumentOutOfRangeException.
    TBindSourceAdapterField& Fields(int Index) const;
    // The field of that member name (ignoring case), or nullptr.
    TBindSourceAdapterField* FindField(const UnicodeString& MemberName) const;

protected:
    void AddField(std::unique_ptr<TBindSourceAdapterField> Field);
    void ClearFields();
    // Keeps ItemIndex valid after the items changed.
    void ItemsChanged();

private:
    std::vector<std::unique_ptr<TBindSourceAdapterField>> FFields;
    int FItemIndex = -1;
};

// An adapter over rows of values held in memory, one value per member.
class TKLListBindSourceAdapter : public TBindSourceAdapter {
    KL_DECLARE_CLASS(TKLListBindSourceAdapter, TBindSourceAdapter)
public:
    explicit TKLListBindSourceAdapter(TComponent* AOwner = nullptr);

    // Replaces the members (and drops the items).
    void SetMembers(const std::vector<UnicodeString>& MemberNames);
    // Adds an item; missing values are empty, too many raise EArgumentException. The first item added
    // becomes the current one. Objects in values are not owned.
    void AddItem(std::vector<TValue> Values);
    void ClearItems();
    int ItemCount() const override { return static_cast<int>(FItems.size()); }
    const TValue& Value(int Item, int Member) const;

private:
    std::vector<std::vector<TValue>> FItems;
};

// A bind source: what LiveBindings-style consumers read, through its internal adapter.
class TBaseObjectBindSource : public TComponent {
    KL_DECLARE_CLASS(TBaseObjectBindSource, TComponent)
public:
    explicit TBaseObjectBindSource(TComponent* AOwner = nullptr);
    // The adapter the bind source works through; nullptr when it has none.
    virtual TBindSourceAdapter* InternalAdapter() const = 0;
};

// A bind source over an adapter given to it; the adapter is not owned, and forgotten when freed.
class TAdapterBindSource : public TBaseObjectBindSource {
    KL_DECLARE_CLASS(TAdapterBindSource, TBaseObjectBindSource)
public:
    explicit TAdapterBindSource(TComponent* AOwner = nullptr);
    ~TAdapterBindSource() override;

    TBindSourceAdapter* Adapter() const { return FAdapter; }
    void SetAdapter(TBindSourceAdapter* Value);
    TBindSourceAdapter* InternalAdapter() const override { return FAdapter; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TBindSourceAdapter* FAdapter = nullptr;
};
