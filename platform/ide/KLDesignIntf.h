// KLDesignIntf.h — the design-time registry: what a design package tells the development environment
// about its classes (components on palette pages, actions in categories, component editors), and what
// the environment and its tools ask of it afterwards.
//
// Registrations are made while a package loads (LoadPackage runs its registration procedure) and belong
// to that package: unloading it removes them all. Registering a class that is already on a palette page
// (or already among the actions) raises Exception and keeps what was registered before; a package's
// procedure that raises leaves its earlier registrations in place until the package is unloaded.
//
// A palette entry shows the bitmap of the package's resources named after its class in capital letters
// (TFOO, and TFOO16 for the small one). A component editor is found for a class through inheritance:
// the editor registered last for the nearest class on the way up from it.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "rtl/KLComponent.h"

class TActionList;
class TBitmap;
class TContainedAction;

// ---- component editors ----------------------------------------------------------------------------

// What the form designer opens for a component: a list of commands (verbs) for its context menu.
class TComponentEditor : public TObject {
    KL_DECLARE_CLASS(TComponentEditor, TObject)
public:
    explicit TComponentEditor(TComponent& Component) : FComponent(Component) {}
    TComponent& Component() const { return FComponent; }
    virtual int GetVerbCount() const { return 0; }
    virtual UnicodeString GetVerb(int /*Index*/) const { return UnicodeString(); }
    virtual void ExecuteVerb(int /*Index*/) {}

private:
    TComponent& FComponent;
};

using TComponentEditorFactory = std::function<std::unique_ptr<TComponentEditor>(TComponent& Component)>;

// ---- property editors -----------------------------------------------------------------------------

// What the object inspector offers for a property, as bits.
enum TPropertyAttribute : unsigned {
    paValueList = 1,      // a drop-down list of values (GetValues)
    paSubProperties = 2,  //
    paDialog = 4,         // an ellipsis button
    paMultiSelect = 8,    // shown when several components are selected
    paSortList = 16,      // the value list is sorted
    paReadOnly = 32,      //
};
using TPropertyAttributes = unsigned;

// The editor of one published property of one component (the inspector makes one per row).
class TPropertyEditor : public TObject {
public:
    TPropertyEditor(TPersistent& Instance, const TKLPropInfo& Prop) : FInstance(Instance), FProp(Prop) {}
    TPersistent& Instance() const { return FInstance; }
    const TKLPropInfo& Prop() const { return FProp; }
    virtual TPropertyAttributes GetAttributes() { return 0; }
    // Hands every value of the drop-down list to Proc, in order; the base offers none.
    virtual void GetValues(const std::function<void(const UnicodeString& Value)>& /*Proc*/) {}
    virtual UnicodeString GetValue() const { return UnicodeString(); }
    virtual void SetValue(const UnicodeString& /*Value*/) {}

private:
    TPersistent& FInstance;
    const TKLPropInfo& FProp;
};

// A property editor of string properties: the value is the property's text.
class TStringProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    UnicodeString GetValue() const override;
    void SetValue(const UnicodeString& Value) override;
};

// ---- the registry ---------------------------------------------------------------------------------

// The resources of a package: the bytes stored under a name (a bitmap file), nullptr when none.
using TKLPackageResources = std::function<const std::vector<uint8_t>*(const UnicodeString& Name)>;

class TKLDesignRegistry {
public:
    TKLDesignRegistry() = default;
    TKLDesignRegistry(const TKLDesignRegistry&) = delete;
    TKLDesignRegistry& operator=(const TKLDesignRegistry&) = delete;

    // --- packages
    // Makes Name the package being loaded, runs Register and ends the load (also when Register raises,
    // which goes on to the caller). A package already loaded raises Exception.
    void LoadPackage(const UnicodeString& Name, TKLPackageResources Resources,
                     const std::function<void()>& Register);
    // Removes everything the package registered; nothing for a package not loaded.
    void UnloadPackage(const UnicodeString& Name);
    bool PackageLoaded(const UnicodeString& Name) const;

    // --- what packages register (outside LoadPackage the entries belong to no package)
    void RegisterComponents(const UnicodeString& Page, std::initializer_list<TClass> Classes);
    // Resource is the class of a module holding a preset action of each class (nullptr: none).
    void RegisterActions(const UnicodeString& Category, std::initializer_list<TClass> Classes,
                         TClass Resource);
    void RegisterComponentEditor(TClass ComponentClass, TClass EditorClass, TComponentEditorFactory Factory);
    template <class E>
    void RegisterComponentEditor(TClass ComponentClass, TClass EditorClass) {
        RegisterComponentEditor(
            ComponentClass, EditorClass,
            [](TComponent& C) -> std::unique_ptr<TComponentEditor> { return std::make_unique<E>(C); });
    }

    // --- palette
    // The pages in the order they were first used.
    std::vector<UnicodeString> Pages() const;
    // The classes on Page, in the order registered.
    std::vector<TClass> ComponentsOn(const UnicodeString& Page) const;
    // The page of Class itself (not of an ancestor); empty when it is on none.
    UnicodeString PageOf(TClass Class) const;
    // The palette picture of Class from its package's resources (Small: the 16 x 16 one); nullptr when
    // the class is on no page or its package has no such bitmap.
    std::unique_ptr<TBitmap> PaletteBitmap(TClass Class, bool Small) const;

    // --- actions
    std::vector<UnicodeString> ActionCategories() const;
    std::vector<TClass> ActionsIn(const UnicodeString& Category) const;
    UnicodeString CategoryOf(TClass ActionClass) const;
    TClass ResourceOf(TClass ActionClass) const;  // nullptr when none
    // The action list editor's "new action": an action of ActionClass owned by Owner (by the caller when
    // Owner is nullptr) and put in List,
    // with the category, caption, hint and image index of the first action of that class in a resource
    // module made for the purpose (the image copied into List's images when both lists have images,
    // under its new index). Without a resource module (or no such action in it) the action gets its
    // registered category only. Raises Exception for a class that is not registered as an action.
    TContainedAction* CreateNewAction(TClass ActionClass, TActionList& List, TComponent* Owner) const;

    // --- component editors
    // The editor class for Class: the latest registration for the nearest of Class and its ancestors;
    // nullptr when none.
    TClass FindComponentEditor(TClass Class) const;
    // The editor for Component, nullptr when none is registered for its class or an ancestor.
    std::unique_ptr<TComponentEditor> CreateComponentEditor(TComponent& Component) const;

private:
    struct TPaletteEntry {
        UnicodeString Page;
        TClass Class;
        UnicodeString Package;
    };
    struct TActionEntry {
        UnicodeString Category;
        TClass Class;
        TClass Resource;
        UnicodeString Package;
    };
    struct TEditorEntry {
        TClass ComponentClass;
        TClass EditorClass;
        TComponentEditorFactory Factory;
        UnicodeString Package;
    };
    struct TPackage {
        UnicodeString Name;
        TKLPackageResources Resources;
    };
    std::vector<TPaletteEntry> FPalette;
    std::vector<TActionEntry> FActions;
    std::vector<TEditorEntry> FEditors;
    std::vector<TPackage> FPackages;
    UnicodeString FLoading;  // the package whose registration runs now

    const TActionEntry* FindAction(TClass ActionClass) const;
    const TEditorEntry* FindEditorEntry(TClass Class) const;
};

// The registry of the running development environment.
TKLDesignRegistry& DesignRegistry();

// The registration calls a package's procedure makes, on DesignRegistry().
void RegisterComponents(const UnicodeString& Page, std::initializer_list<TClass> Classes);
void RegisterActions(const UnicodeString& Category, std::initializer_list<TClass> Classes, TClass Resource);
template <class E>
void RegisterComponentEditor(TClass ComponentClass) {
    DesignRegistry().RegisterComponentEditor<E>(ComponentClass, E::StaticClass());
}
