// The design-time registry on classes of the test's own: pages and categories in order, double
// registrations refused, component editors found through inheritance, new actions taking their
// defaults from a resource module, and a package's registrations gone with the package.
#include <gtest/gtest.h>

#include "graphics/KLBitmap.h"
#include "ide/KLDesignIntf.h"
#include "ide/KLKalamosDesign.h"
#include "vcl/nonvisual/KLActions.h"
#include "vcl/nonvisual/KLDataModule.h"
#include "vcl/nonvisual/KLImageList.h"

namespace {
// Exercises the design-time registry with a chain of three component classes, an extra editor, an
// action and a resource module. The chain from TBaseThing to TLeafThing lets the tests see how an
// editor lookup climbs from a class to its ancestors. The module supplies the preset that a newly
// created action copies. Every test has a registry of its own, so registrations in one cannot
// disturb another.
class TBaseThing : public TComponent {
    KL_DECLARE_CLASS(TBaseThing, TComponent)
public:
    using TComponent::TComponent;
};
class TMiddleThing : public TBaseThing {
    KL_DECLARE_CLASS(TMiddleThing, TBaseThing)
public:
    using TBaseThing::TBaseThing;
};
class TLeafThing : public TMiddleThing {
    KL_DECLARE_CLASS(TLeafThing, TMiddleThing)
public:
    using TMiddleThing::TMiddleThing;
};
// Adds nothing to its base; it exists so that its class can be told from TKLGeneralComponentEditor
// in lookups.
class TOtherEditor : public TComponentEditor {
    KL_DECLARE_CLASS(TOtherEditor, TComponentEditor)
public:
    using TComponentEditor::TComponentEditor;
};
class TThingAction : public TAction {
    KL_DECLARE_CLASS(TThingAction, TAction)
public:
    using TAction::TAction;
};
// A resource module holding a preset of TThingAction with an image.
class TThingModule : public TDataModule {
    KL_DECLARE_CLASS(TThingModule, TDataModule)
public:
    // Images, list and preset are all owned by the module and go with it. The preset is tied to
    // the list and the list to the images, so its picture can be reached from the action alone.
    explicit TThingModule(TComponent* AOwner) : TDataModule(AOwner) {
        auto* Images = new TImageList(this);
        TBitmap Blank(16, 16), Red(16, 16);
        Red.Canvas().Brush.Color = clRed;
        Red.Canvas().FillRect(TRect(0, 0, 16, 16));
        // The blank image comes first so that the preset's picture has index 1. A lookup that
        // wrongly took index 0 would then give a picture without red.
        Images->Add(Blank);
        Images->Add(Red);
        auto* List = new TActionList(this);
        List->SetImages(Images);
        auto* Preset = new TThingAction(this);
        Preset->Category = u"Things";
        Preset->SetCaption(u"Do the thing");
        Preset->SetHint(u"Does|Does the thing");
        Preset->SetImageIndex(1);
        Preset->SetActionList(List);
    }
};
}  // namespace

// These stand outside the unnamed namespace, whose names are still visible in the rest of the
// file.
KL_IMPLEMENT_CLASS(TBaseThing, TComponent) {}
KL_IMPLEMENT_CLASS(TMiddleThing, TBaseThing) {}
KL_IMPLEMENT_CLASS(TLeafThing, TMiddleThing) {}
KL_IMPLEMENT_CLASS(TOtherEditor, TComponentEditor) {}
KL_IMPLEMENT_CLASS(TThingAction, TAction) {}
KL_IMPLEMENT_CLASS(TThingModule, TDataModule) {}

namespace {
TEST(DesignRegistry, PagesAndCategoriesKeepTheirOrderAndRefuseDoubles) {
    TKLDesignRegistry R;
    R.RegisterComponents(u"Two", {TMiddleThing::StaticClass()});
    R.RegisterComponents(u"One", {TLeafThing::StaticClass(), TBaseThing::StaticClass()});
    // Pages keep the order of registration, not the alphabetical one, and so do the classes on a
    // page.
    EXPECT_EQ(R.Pages(), (std::vector<UnicodeString>{u"Two", u"One"}));
    EXPECT_EQ(R.ComponentsOn(u"One"),
              (std::vector<TClass>{TLeafThing::StaticClass(), TBaseThing::StaticClass()}));
    EXPECT_EQ(R.PageOf(TLeafThing::StaticClass()), u"One");
    // TLeafThing is already on page "One". The refused call must also leave no empty page "Three"
    // behind, hence the count below.
    EXPECT_THROW(R.RegisterComponents(u"Three", {TLeafThing::StaticClass()}), Exception);
    EXPECT_EQ(R.Pages().size(), 2u);

    R.RegisterActions(u"Things", {TThingAction::StaticClass()}, TThingModule::StaticClass());
    EXPECT_EQ(R.ActionCategories(), std::vector<UnicodeString>{u"Things"});
    EXPECT_EQ(R.ResourceOf(TThingAction::StaticClass()), TThingModule::StaticClass());
    // The refusal concerns the action class, even under another category and without a resource
    // module.
    EXPECT_THROW(R.RegisterActions(u"More", {TThingAction::StaticClass()}, nullptr), Exception);
}

TEST(DesignRegistry, ComponentEditorsAreFoundThroughInheritance) {
    TKLDesignRegistry R;
    EXPECT_EQ(R.FindComponentEditor(TLeafThing::StaticClass()), nullptr);
    R.RegisterComponentEditor<TKLGeneralComponentEditor>(TBaseThing::StaticClass(),
                                                         TKLGeneralComponentEditor::StaticClass());
    // Nothing is registered for TLeafThing or TMiddleThing yet, so the lookup climbs two steps to
    // TBaseThing.
    EXPECT_EQ(R.FindComponentEditor(TLeafThing::StaticClass()), TKLGeneralComponentEditor::StaticClass());
    R.RegisterComponentEditor<TOtherEditor>(TMiddleThing::StaticClass(), TOtherEditor::StaticClass());
    EXPECT_EQ(R.FindComponentEditor(TLeafThing::StaticClass()), TOtherEditor::StaticClass());  // nearest
    // A lookup goes only towards the ancestors: the editor of TMiddleThing does not affect its
    // base, and TComponent, above the whole chain, has none.
    EXPECT_EQ(R.FindComponentEditor(TBaseThing::StaticClass()), TKLGeneralComponentEditor::StaticClass());
    EXPECT_EQ(R.FindComponentEditor(TComponent::StaticClass()), nullptr);
    // A second editor for the same class is accepted and replaces the first in lookups, unlike
    // components and actions, where a double registration throws.
    R.RegisterComponentEditor<TKLGeneralComponentEditor>(TMiddleThing::StaticClass(),
                                                         TKLGeneralComponentEditor::StaticClass());
    TLeafThing Leaf(nullptr);
    auto Editor = R.CreateComponentEditor(Leaf);  // the latest for the nearest class
    ASSERT_TRUE(Editor);
    EXPECT_EQ(Editor->ClassType(), TKLGeneralComponentEditor::StaticClass());
    // The verb names the component's actual class, although the editor was registered for its
    // ancestor.
    EXPECT_EQ(Editor->GetVerb(0), u"TLeafThing component");
}

TEST(DesignRegistry, ANewActionTakesItsDefaultsFromTheResourceModule) {
    TKLDesignRegistry R;
    R.RegisterActions(u"Things", {TThingAction::StaticClass()}, TThingModule::StaticClass());
    TComponent Form(nullptr);
    TActionList List(&Form);
    TImageList Images(&Form);
    TBitmap Blank(16, 16);
    // Three blanks put the copied picture at index 3, which cannot be confused with its index 1 in
    // the module.
    Images.Add(Blank);
    Images.Add(Blank);
    Images.Add(Blank);
    List.SetImages(&Images);
    // Creates the action for the form, puts it into the list and copies the preset's category,
    // texts and picture from the registered module.
    TContainedAction* A = R.CreateNewAction(TThingAction::StaticClass(), List, &Form);
    auto* Made = dynamic_cast<TThingAction*>(A);
    ASSERT_TRUE(Made);
    EXPECT_EQ(Made->Owner(), &Form);
    EXPECT_EQ(Made->ActionList(), &List);
    EXPECT_EQ(Made->Category, u"Things");
    EXPECT_EQ(Made->Caption(), u"Do the thing");
    EXPECT_EQ(Made->Hint(), u"Does|Does the thing");
    EXPECT_EQ(Made->ImageIndex(), 3);  // the picture copied into the list's images
    // The red pixel shows that the picture itself was copied and not just an index set.
    EXPECT_EQ(Images.Image(3)->GetPixel(8, 8), clRed);
    // TAction was never registered here, so it cannot be created through the registry.
    EXPECT_THROW(R.CreateNewAction(TAction::StaticClass(), List, &Form), Exception);
}

TEST(DesignRegistry, UnloadingAPackageRemovesItsRegistrationsAndBitmaps) {
    TKLDesignRegistry R;
    TBitmap Pic(24, 24);
    const std::vector<uint8_t> Bytes = Pic.SaveToBytes();
    // Answers only to the class name in capitals, and null for other names. It captures Bytes by
    // reference, so Bytes must outlive the registry's use of the function.
    auto Resources = [&Bytes](const UnicodeString& Name) -> const std::vector<uint8_t>* {
        return Name == u"TLEAFTHING" ? &Bytes : nullptr;
    };
    // What the callback registers while the package is loading is recorded as belonging to
    // "things", which is what lets unloading find it again.
    R.LoadPackage(u"things", Resources, [&R] {
        R.RegisterComponents(u"One", {TLeafThing::StaticClass()});
        R.RegisterActions(u"Things", {TThingAction::StaticClass()}, nullptr);
        R.RegisterComponentEditor<TOtherEditor>(TLeafThing::StaticClass(), TOtherEditor::StaticClass());
    });
    R.RegisterComponents(u"Own", {TBaseThing::StaticClass()});  // outside the package: stays
    auto Big = R.PaletteBitmap(TLeafThing::StaticClass(), false);
    ASSERT_TRUE(Big);
    EXPECT_EQ(Big->Width(), 24);
    // The resource function has no bitmap under another name, so asking for the other variant
    // gives nothing.
    EXPECT_FALSE(R.PaletteBitmap(TLeafThing::StaticClass(), true));
    // A package that is already loaded is refused by its name.
    EXPECT_THROW(R.LoadPackage(u"things", nullptr, nullptr), Exception);

    R.UnloadPackage(u"things");
    EXPECT_FALSE(R.PackageLoaded(u"things"));
    // Page "One" is gone along with its only component, while "Own" remains because it was
    // registered after the load had ended.
    EXPECT_EQ(R.Pages(), std::vector<UnicodeString>{u"Own"});
    EXPECT_TRUE(R.ActionCategories().empty());
    EXPECT_EQ(R.FindComponentEditor(TLeafThing::StaticClass()), nullptr);
}
}  // namespace
