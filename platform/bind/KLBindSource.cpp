/*
 * Keeps rows of typed values with one current row, and lets consumers read that row through field
 * objects. The adapter base owns the fields and the current index. The list adapter owns the rows
 * and makes one field per member, which looks its value up when asked, so moving the index changes
 * what the fields return. Members must be set before items are added, since a row is sized to the
 * field count. A bind source only points to an adapter and relies on free notifications to drop
 * that pointer in time.
 */
#include "bind/KLBindSource.h"

#include <utility>

#include "rtl/KLExceptions.h"
#include "rtl/KLStrings.h"

TBindSourceAdapterField::TBindSourceAdapterField(TBindSourceAdapter& Adapter, const UnicodeString& MemberName)
    : FAdapter(Adapter), FMemberName(MemberName) {}

// ---------------------------------------------------------------------------------------------------------
// TBindSourceAdapter

KL_IMPLEMENT_CLASS(TBindSourceAdapter, TComponent) {}

TBindSourceAdapter::TBindSourceAdapter(TComponent* AOwner) : TComponent(AOwner) {}

TBindSourceAdapter::~TBindSourceAdapter() = default;

void TBindSourceAdapter::GetMemberNames(TStrings& List) const {
    List.BeginUpdate();
    List.Clear();
    for (const auto& Field : FFields) List.Add(Field->MemberName());
    List.EndUpdate();
}

void TBindSourceAdapter::SetItemIndex(int Value) {
    if (Value < -1 || Value >= ItemCount())
        throw EArgumentOutOfRangeException(u"Item index " + KLIntToStrW(Value) + u" is out of range");
    FItemIndex = Value;
}

void TBindSourceAdapter::First() {
    FItemIndex = ItemCount() > 0 ? 0 : -1;
}

TBindSourceAdapterField& TBindSourceAdapter::Fields(int Index) const {
    if (Index < 0 || Index >= FieldCount())
        throw EArgumentOutOfRangeException(u"Field index " + KLIntToStrW(Index) + u" is out of range");
    return *FFields[Index];
}

// Searches in field order, so of two names that differ only in case the earlier field is found.
TBindSourceAdapterField* TBindSourceAdapter::FindField(const UnicodeString& MemberName) const {
    for (const auto& Field : FFields)
        if (AnsiSameText(Field->MemberName(), MemberName)) return Field.get();
    return nullptr;
}

void TBindSourceAdapter::AddField(std::unique_ptr<TBindSourceAdapterField> Field) {
    FFields.push_back(std::move(Field));
}

void TBindSourceAdapter::ClearFields() {
    FFields.clear();
}

// Must run after the item count changes. An index past the end moves to the last item: index 4
// with 3 items left becomes 2, and with none left -1. An index of -1 becomes 0 as soon as there
// are items.
void TBindSourceAdapter::ItemsChanged() {
    const int Count = ItemCount();
    if (FItemIndex >= Count) FItemIndex = Count - 1;
    if (FItemIndex < 0 && Count > 0) FItemIndex = 0;
}

// ---------------------------------------------------------------------------------------------------------
// TKLListBindSourceAdapter

namespace {
class TKLListAdapterField : public TBindSourceAdapterField {
public:
    // FList is the same object the base class refers to, kept under its own type because Value
    // belongs to the list adapter.
    TKLListAdapterField(TKLListBindSourceAdapter& Adapter, const UnicodeString& Name, int Member)
        : TBindSourceAdapterField(Adapter, Name), FList(Adapter), FMember(Member) {}
    TValue GetTValue() const override { return FList.Value(FList.ItemIndex(), FMember); }

private:
    TKLListBindSourceAdapter& FList;
    int FMember;
};
}  // namespace

KL_IMPLEMENT_CLASS(TKLListBindSourceAdapter, TBindSourceAdapter) {}

TKLListBindSourceAdapter::TKLListBindSourceAdapter(TComponent* AOwner) : TBindSourceAdapter(AOwner) {}

void TKLListBindSourceAdapter::SetMembers(const std::vector<UnicodeString>& MemberNames) {
    // Items go before the fields, so no row is left whose length differs from the field count.
    ClearItems();
    ClearFields();
    for (size_t I = 0; I < MemberNames.size(); ++I)
        AddField(std::make_unique<TKLListAdapterField>(*this, MemberNames[I], static_cast<int>(I)));
}

void TKLListBindSourceAdapter::AddItem(std::vector<TValue> Values) {
    if (static_cast<int>(Values.size()) > FieldCount())
        throw EArgumentException(u"An item was given more values than the adapter has members");
    // Makes the row exactly FieldCount long, which Value relies on when it checks Member against
    // the field count alone. With 3 members, 2 values leave the third a default TValue.
    Values.resize(FieldCount());
    FItems.push_back(std::move(Values));
    ItemsChanged();
}

void TKLListBindSourceAdapter::ClearItems() {
    FItems.clear();
    ItemsChanged();
}

const TValue& TKLListBindSourceAdapter::Value(int Item, int Member) const {
    if (Item < 0 || Item >= ItemCount())
        throw EArgumentOutOfRangeException(u"Item index " + KLIntToStrW(Item) + u" is out of range");
    if (Member < 0 || Member >= FieldCount())
        throw EArgumentOutOfRangeException(u"Field index " + KLIntToStrW(Member) + u" is out of range");
    return FItems[Item][Member];
}

// ---------------------------------------------------------------------------------------------------------
// Bind sources

KL_IMPLEMENT_CLASS(TBaseObjectBindSource, TComponent) {}

TBaseObjectBindSource::TBaseObjectBindSource(TComponent* AOwner) : TComponent(AOwner) {}

KL_IMPLEMENT_CLASS(TAdapterBindSource, TBaseObjectBindSource) {}

TAdapterBindSource::TAdapterBindSource(TComponent* AOwner) : TBaseObjectBindSource(AOwner) {}

TAdapterBindSource::~TAdapterBindSource() {
    // Withdraws the free notification, so the adapter is not left to notify a destroyed object.
    SetAdapter(nullptr);
}

void TAdapterBindSource::SetAdapter(TBindSourceAdapter* Value) {
    if (Value == FAdapter) return;
    if (FAdapter) FAdapter->RemoveFreeNotification(this);
    FAdapter = Value;
    if (FAdapter) FAdapter->FreeNotification(this);
}

void TAdapterBindSource::Notification(TComponent* AComponent, TOperation Operation) {
    TBaseObjectBindSource::Notification(AComponent, Operation);
    // Without this the pointer would outlive the adapter, and the next SetAdapter would call into
    // a freed object.
    if (Operation == opRemove && AComponent == FAdapter) FAdapter = nullptr;
}
