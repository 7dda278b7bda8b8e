// KLDesignIntf.cpp — the design-time registry.
#include "ide/KLDesignIntf.h"

#include <algorithm>

#include "graphics/KLBitmap.h"
#include "rtl/KLStrings.h"
#include "vcl/nonvisual/KLActions.h"
#include "vcl/nonvisual/KLImageList.h"

KL_IMPLEMENT_CLASS(TComponentEditor, TObject) {}

// ---- property editors -----------------------------------------------------------------------------

UnicodeString TStringProperty::GetValue() const {
    // A property without a string reader shows as empty text.
    return Prop().GetString ? Prop().GetString(Instance()) : UnicodeString();
}

void TStringProperty::SetValue(const UnicodeString& Value) {
    // Without a string writer the new value is dropped silently.
    if (Prop().SetString) Prop().SetString(Instance(), Value);
}

// ---- packages -------------------------------------------------------------------------------------

namespace {
// The distinct values of Key among the entries, in the order of first use.
template <class E>
std::vector<UnicodeString> KeysOf(const std::vector<E>& Entries, UnicodeString E::*Key) {
    // Entries on Standard, Extra, Standard give Standard, Extra. The list is derived from the
    // entries each time, so a page or category disappears with its last entry.
    std::vector<UnicodeString> Result;
    for (const E& Entry : Entries)
        if (std::find(Result.begin(), Result.end(), Entry.*Key) == Result.end()) Result.push_back(Entry.*Key);
    return Result;
}

// The classes of the entries whose Key is Value, in the order registered.
template <class E>
std::vector<TClass> ClassesWith(const std::vector<E>& Entries, UnicodeString E::*Key,
                                const UnicodeString& Value) {
    std::vector<TClass> Result;
    for (const E& Entry : Entries)
        if (Entry.*Key == Value) Result.push_back(Entry.Class);
    return Result;
}

// Works on a copy and changes only a to z, so the result does not depend on the locale: TFooBar
// gives TFOOBAR, and an accented letter stays as it is.
UnicodeString UpperName(TClass Class) {
    UnicodeString Name = Class->Name;
    for (auto& C : Name)
        if (C >= u'a' && C <= u'z') C = char16_t(C - u'a' + u'A');
    return Name;
}
}  // namespace

void TKLDesignRegistry::LoadPackage(const UnicodeString& Name, TKLPackageResources Resources,
                                    const std::function<void()>& Register) {
    if (PackageLoaded(Name)) throw Exception(u"The package \"" + Name + u"\" is loaded already");
    // The package is recorded before its procedure runs. If that raises, the package counts as
    // loaded, and UnloadPackage can clear away what it had registered by then.
    FPackages.push_back({Name, std::move(Resources)});
    // Clears FLoading on the way out, by return or by exception. Otherwise later registrations
    // would be credited to this package and vanish with it.
    struct TLoading {
        UnicodeString& Slot;
        ~TLoading() { Slot.clear(); }
    } Loading{FLoading};
    // The registration methods stamp this name into their entries, which is how UnloadPackage
    // finds them. It must be set before Register runs.
    FLoading = Name;
    if (Register) Register();
}

void TKLDesignRegistry::UnloadPackage(const UnicodeString& Name) {
    // One generic test serves the three entry lists because their types all have a Package field;
    // packages are matched by Name instead.
    auto OfPackage = [&Name](const auto& E) { return E.Package == Name; };
    std::erase_if(FPalette, OfPackage);
    std::erase_if(FActions, OfPackage);
    std::erase_if(FEditors, OfPackage);
    std::erase_if(FPackages, [&Name](const TPackage& P) { return P.Name == Name; });
}

bool TKLDesignRegistry::PackageLoaded(const UnicodeString& Name) const {
    return std::any_of(FPackages.begin(), FPackages.end(),
                       [&Name](const TPackage& P) { return P.Name == Name; });
}

// ---- registration ---------------------------------------------------------------------------------

void TKLDesignRegistry::RegisterComponents(const UnicodeString& Page, std::initializer_list<TClass> Classes) {
    // Classes are checked and added one at a time. For {A, B} with B already on a page, A is added
    // before B raises, and A stays. A class listed twice raises at its second turn.
    for (TClass C : Classes) {
        // An empty answer from PageOf means "not registered", so this check relies on pages having
        // non-empty names.
        if (!PageOf(C).empty())
            throw Exception(u"The component class " + C->Name + u" is registered already");
        FPalette.push_back({Page, C, FLoading});
    }
}

// All classes of one call share the same Resource; actions with different preset modules need
// separate calls.
void TKLDesignRegistry::RegisterActions(const UnicodeString& Category, std::initializer_list<TClass> Classes,
                                        TClass Resource) {
    for (TClass C : Classes) {
        if (FindAction(C)) throw Exception(u"The action class " + C->Name + u" is registered already");
        FActions.push_back({Category, C, Resource, FLoading});
    }
}

// Duplicates are accepted here. FindEditorEntry takes the newest entry for a class, so a later
// package overrides an earlier one, and unloading it brings the earlier editor back.
void TKLDesignRegistry::RegisterComponentEditor(TClass ComponentClass, TClass EditorClass,
                                                TComponentEditorFactory Factory) {
    FEditors.push_back({ComponentClass, EditorClass, std::move(Factory), FLoading});
}

// ---- palette --------------------------------------------------------------------------------------

std::vector<UnicodeString> TKLDesignRegistry::Pages() const {
    return KeysOf(FPalette, &TPaletteEntry::Page);
}

std::vector<TClass> TKLDesignRegistry::ComponentsOn(const UnicodeString& Page) const {
    return ClassesWith(FPalette, &TPaletteEntry::Page, Page);
}

UnicodeString TKLDesignRegistry::PageOf(TClass Class) const {
    for (const auto& E : FPalette)
        if (E.Class == Class) return E.Page;
    return UnicodeString();
}

// Goes from the class to its palette entry, from there to the package by name, and then to that
// package's resources. A break anywhere along this chain gives nullptr.
std::unique_ptr<TBitmap> TKLDesignRegistry::PaletteBitmap(TClass Class, bool Small) const {
    auto Entry =
        std::find_if(FPalette.begin(), FPalette.end(), [Class](const auto& E) { return E.Class == Class; });
    if (Entry == FPalette.end()) return nullptr;
    auto Package = std::find_if(FPackages.begin(), FPackages.end(),
                                [&Entry](const TPackage& P) { return P.Name == Entry->Package; });
    if (Package == FPackages.end() || !Package->Resources) return nullptr;
    // For TFoo this asks for "TFOO", or for "TFOO16" when Small is set.
    const std::vector<uint8_t>* Bytes = Package->Resources(UpperName(Class) + (Small ? u"16" : u""));
    if (!Bytes) return nullptr;
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->LoadFromBytes(*Bytes);
    return Bitmap;
}

// ---- actions --------------------------------------------------------------------------------------

const TKLDesignRegistry::TActionEntry* TKLDesignRegistry::FindAction(TClass ActionClass) const {
    // The pointer goes into the vector itself, so it is valid only until the next action
    // registration or unload.
    for (const auto& E : FActions)
        if (E.Class == ActionClass) return &E;
    return nullptr;
}

std::vector<UnicodeString> TKLDesignRegistry::ActionCategories() const {
    return KeysOf(FActions, &TActionEntry::Category);
}

std::vector<TClass> TKLDesignRegistry::ActionsIn(const UnicodeString& Category) const {
    return ClassesWith(FActions, &TActionEntry::Category, Category);
}

UnicodeString TKLDesignRegistry::CategoryOf(TClass ActionClass) const {
    const TActionEntry* E = FindAction(ActionClass);
    return E ? E->Category : UnicodeString();
}

// nullptr can mean an unregistered class as well as one registered without a resource module;
// CategoryOf or FindAction can help tell them apart.
TClass TKLDesignRegistry::ResourceOf(TClass ActionClass) const {
    const TActionEntry* E = FindAction(ActionClass);
    return E ? E->Resource : nullptr;
}

TContainedAction* TKLDesignRegistry::CreateNewAction(TClass ActionClass, TActionList& List,
                                                     TComponent* Owner) const {
    const TActionEntry* Entry = FindAction(ActionClass);
    if (!Entry || !ActionClass->CreateWithOwner)
        throw Exception(u"The action class " + ActionClass->Name + u" is not registered");
    // Made without an owner, so the smart pointers free the action if a later step of the
    // preparation raises.
    std::unique_ptr<TObject> Made = ActionClass->CreateWithOwner(nullptr);
    auto* Action = dynamic_cast<TContainedAction*>(Made.get());
    if (!Action) throw Exception(u"The class " + ActionClass->Name + u" is not an action");
    // Ownership moves from Made to Owned only once the cast has succeeded; an object that is no
    // action is freed by Made when the exception leaves.
    Made.release();
    std::unique_ptr<TContainedAction> Owned(Action);
    Action->Category = Entry->Category;

    // The preset action of the resource module, made under a designing owner as the environment does,
    // so that the module keeps its design-time texts; the owner frees it.
    TComponent Designer(nullptr);
    Designer.SetDesigning(true);
    std::unique_ptr<TObject> Module;
    if (Entry->Resource && Entry->Resource->CreateWithOwner)
        Module = Entry->Resource->CreateWithOwner(&Designer);
    // The cast gives null when no module was made and also when the module is no component; in the
    // latter case Module keeps it and frees it.
    auto* Root = dynamic_cast<TComponent*>(Module.get());
    if (Root) (void)Module.release();  // Designer owns it
    if (Root) {
        for (int I = 0; I < Root->ComponentCount(); ++I) {
            auto* Preset = dynamic_cast<TCustomAction*>(Root->Components(I));
            auto* Target = dynamic_cast<TCustomAction*>(Action);
            // The class must match exactly, so a preset of a descendant class is passed over. The
            // break below makes the first match count.
            if (!Preset || !Target || Preset->ClassType() != ActionClass) continue;
            Target->Category = Preset->Category;
            Target->SetCaption(Preset->Caption());
            Target->SetHint(Preset->Hint());
            // Stays -1, no image, unless both lists have images and the preset's index leads to
            // one. The index cannot simply be copied: preset image 2 gets whatever index Add gives
            // it in List's images.
            int Image = -1;
            TImageList* From = Preset->ActionList() ? Preset->ActionList()->Images() : nullptr;
            if (From && List.Images() && From->Image(Preset->ImageIndex()))
                Image = List.Images()->Add(*From->Image(Preset->ImageIndex()));
            Target->SetImageIndex(Image);
            break;
        }
    }
    // Owner and List are linked last, so an exception while the preset is being copied leaves
    // neither of them holding a half-made action.
    if (Owner) Owner->InsertComponent(Owned.get());
    Action->SetActionList(&List);
    return Owned.release();
}

// ---- component editors ----------------------------------------------------------------------------

const TKLDesignRegistry::TEditorEntry* TKLDesignRegistry::FindEditorEntry(TClass Class) const {
    // The walk up the ancestors is the outer loop, so nearness beats recency: an editor registered
    // first for the class itself wins over one registered later for its parent. The inner loop
    // runs backwards to find the newest entry for the same class.
    for (TClass C = Class; C; C = C->Parent)
        for (auto E = FEditors.rbegin(); E != FEditors.rend(); ++E)
            if (E->ComponentClass == C) return &*E;
    return nullptr;
}

TClass TKLDesignRegistry::FindComponentEditor(TClass Class) const {
    const TEditorEntry* E = FindEditorEntry(Class);
    return E ? E->EditorClass : nullptr;
}

std::unique_ptr<TComponentEditor> TKLDesignRegistry::CreateComponentEditor(TComponent& Component) const {
    // Uses the component's run-time class, not the type of the reference. An entry registered with
    // an empty factory gives nullptr here although FindComponentEditor still names its class.
    const TEditorEntry* E = FindEditorEntry(Component.ClassType());
    return E && E->Factory ? E->Factory(Component) : nullptr;
}

// ---- the environment's registry -------------------------------------------------------------------

TKLDesignRegistry& DesignRegistry() {
    // Built on first use, so code that registers during static initialisation elsewhere already
    // finds a constructed registry.
    static TKLDesignRegistry Registry;
    return Registry;
}

// The entries get the package that DesignRegistry() itself is loading; a load running on another
// TKLDesignRegistry object does not count for them.
void RegisterComponents(const UnicodeString& Page, std::initializer_list<TClass> Classes) {
    DesignRegistry().RegisterComponents(Page, Classes);
}

void RegisterActions(const UnicodeString& Category, std::initializer_list<TClass> Classes, TClass Resource) {
    DesignRegistry().RegisterActions(Category, Classes, Resource);
}
