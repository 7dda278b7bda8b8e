// Actions, action lists, image lists and data modules, and the binder that shows actions as widget
// actions and runs their updates when the event loop goes idle.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include "graphics/KLBitmap.h"
#include "vcl/KLActionBinder.h"
#include "vcl/nonvisual/KLActions.h"
#include "vcl/nonvisual/KLDataModule.h"
#include "vcl/nonvisual/KLImageList.h"

namespace {
// An action that works on any target it is offered, as editor actions do.
class TTargetAction : public TAction {
public:
    using TAction::TAction;
    bool HandlesTarget(TObject* Target) override { return Target != nullptr; }
    void UpdateTarget(TObject*) override {
        ++Updates;
        if (Updated) Updated();
    }
    std::function<void()> Updated;
    void ExecuteTarget(TObject* Target) override { LastTarget = Target; }
    int Updates = 0;
    TObject* LastTarget = nullptr;
};

TEST(Actions, ExecuteRunsTheHandlerOnlyWhenEnabled) {
    TComponent Owner(nullptr);
    auto* A = new TAction(&Owner);
    int Runs = 0;
    A->OnExecute = [&](TBasicAction&) { ++Runs; };
    EXPECT_TRUE(A->Execute());
    A->SetEnabled(false);
    EXPECT_FALSE(A->Execute());
    EXPECT_EQ(Runs, 1);
    // OnUpdate runs before the enabled check, so it can enable the action.
    A->OnUpdate = [](TBasicAction& S) { static_cast<TCustomAction&>(S).SetEnabled(true); };
    EXPECT_TRUE(A->Execute());
    EXPECT_EQ(Runs, 2);
}

TEST(Actions, ListsHandleFirstAndGroupsCheckOne) {
    TComponent Owner(nullptr);
    auto* List = new TActionList(&Owner);
    auto* A = new TAction(&Owner);
    auto* B = new TAction(&Owner);
    A->SetActionList(List);
    B->SetActionList(List);
    A->GroupIndex = B->GroupIndex = 1;
    A->SetChecked(true);
    B->SetChecked(true);
    EXPECT_FALSE(A->Checked());
    EXPECT_EQ(B->Index(), 1);

    int ListHandled = 0;
    List->OnExecute = [&](TBasicAction& Action, bool& Handled) { ListHandled += Handled = &Action == A; };
    int Own = 0;
    A->OnExecute = B->OnExecute = [&](TBasicAction&) { ++Own; };
    EXPECT_TRUE(A->Execute());
    EXPECT_TRUE(B->Execute());
    EXPECT_EQ(ListHandled, 1);
    EXPECT_EQ(Own, 1);  // the list handled A

    delete A;  // leaves its list
    EXPECT_EQ(List->ActionCount(), 1);
    EXPECT_EQ(List->FindActionOfClass(TAction::StaticClass()), B);
}

TEST(Actions, ImageListsAndDataModules) {
    TComponent Owner(nullptr);
    auto* Images = new TImageList(&Owner);
    TBitmap Red(32, 32);
    for (int Y = 0; Y < 32; ++Y)
        for (int X = 0; X < 32; ++X) Red.SetPixel(X, Y, clRed);
    EXPECT_EQ(Images->Add(Red), 0);
    ASSERT_NE(Images->Image(0), nullptr);
    EXPECT_EQ(Images->Image(0)->Width(), 16);  // scaled to the list's size
    EXPECT_EQ(Images->Image(0)->GetPixel(8, 8), clRed);
    EXPECT_EQ(Images->Image(1), nullptr);

    auto* List = new TActionList(&Owner);
    List->SetImages(Images);
    delete Images;  // the list forgets it
    EXPECT_EQ(List->Images(), nullptr);

    struct TModule : TDataModule {
        explicit TModule(TComponent* O) : TDataModule(O) { Actions = new TActionList(this); }
        TActionList* Actions;
    };
    int Created = 0, Destroyed = 0;
    {
        std::unique_ptr<TModule> M(new TModule(nullptr));
        M->OnCreate = [&](TDataModule&) { ++Created; };
        M->OnDestroy = [&](TDataModule& D) { Destroyed += D.ComponentCount(); };
        M->Created();
    }
    EXPECT_EQ(Created, 1);
    EXPECT_EQ(Destroyed, 1);  // its components still exist when OnDestroy runs
}

TEST(ActionBinder, WidgetActionsFollowTheirActions) {
    QObject Parent;
    TKLActionBinder Binder(&Parent);
    TComponent Owner(nullptr);
    auto* List = new TActionList(&Owner);
    auto* Images = new TImageList(&Owner);
    Images->Add(TBitmap(16, 16));
    List->SetImages(Images);
    auto* A = new TTargetAction(&Owner);
    A->SetActionList(List);
    A->SetCaption(u"&Open");
    A->SetHint(u"Opens a template");
    A->SetImageIndex(0);
    QAction* W = Binder.Bind(*A);
    EXPECT_EQ(W->text(), QStringLiteral("&Open"));
    EXPECT_EQ(W->statusTip(), QStringLiteral("Opens a template"));
    EXPECT_FALSE(W->icon().isNull());

    A->SetEnabled(false);
    A->SetVisible(false);
    EXPECT_FALSE(W->isEnabled());
    EXPECT_FALSE(W->isVisible());

    // Triggering offers the target to an action without its own handler; a disabled one does nothing.
    TComponent Editor(nullptr);
    Binder.Target = [&]() -> TObject* { return &Editor; };
    W->trigger();
    EXPECT_EQ(A->LastTarget, nullptr);
    A->SetEnabled(true);
    W->trigger();
    EXPECT_EQ(A->LastTarget, &Editor);

    // Idle updates reach UpdateTarget once the loop has nothing else to do.
    // The loop ends at the first update; the timer only keeps a broken binder from hanging the test.
    QEventLoop Loop;
    A->Updated = [&Loop] { Loop.quit(); };
    QTimer::singleShot(5000, &Loop, &QEventLoop::quit);
    Loop.exec();
    A->Updated = nullptr;
    EXPECT_GT(A->Updates, 0);

    // A menu that opens shows the present state.
    QMenu Menu;
    Binder.WatchMenu(&Menu);
    int Before = A->Updates;
    emit Menu.aboutToShow();
    EXPECT_EQ(A->Updates, Before + 1);

    delete A;  // its widget action goes with it
    EXPECT_EQ(Binder.Count(), 0);
}
}  // namespace
