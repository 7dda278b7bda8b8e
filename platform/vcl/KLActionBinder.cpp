/*
 * Keeps a QAction in step with each bound action, in both directions. Changes in the action reach
 * the QAction through a change listener that calls Sync, and a click comes back through triggered
 * to Dispatch, which lets the action run itself before trying the target. FBound joins the two
 * sides. Update passes come from a zero-interval timer started as the event loop is about to
 * block, or directly from a menu about to open. A watcher component hears when an action is freed
 * and drops its entry.
 */
#include "vcl/KLActionBinder.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <algorithm>

#include "vcl/KLControls.h"
#include "vcl/KLQtText.h"
#include "vcl/nonvisual/KLImageList.h"

// A component that watches the bound actions, so that a freed action loses its widget action.
class TKLActionBinder::TWatcher : public TComponent {
public:
    explicit TWatcher(TKLActionBinder& Binder) : TComponent(nullptr), FBinder(Binder) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove) FBinder.Forget(AComponent);
    }

private:
    TKLActionBinder& FBinder;
};

TKLActionBinder::TKLActionBinder(QObject* Parent)
    : FParent(Parent), FWatcher(std::make_unique<TWatcher>(*this)), FIdle(std::make_unique<QTimer>()) {
    FIdle->setSingleShot(true);
    FIdle->setInterval(0);
    QObject::connect(FIdle.get(), &QTimer::timeout, FIdle.get(), [this] { UpdateActions(); });
    // The loop is about to wait: run the updates once it has nothing else to do.
    if (auto* D = QAbstractEventDispatcher::instance())
        FAboutToBlock = QObject::connect(D, &QAbstractEventDispatcher::aboutToBlock, FIdle.get(), [this] {
            // A pass already pending is not started again, so several wake-ups share one run, and
            // with nothing bound the timer stays off.
            if (!FIdle->isActive() && !FBound.empty()) FIdle->start();
        });
}

TKLActionBinder::~TKLActionBinder() {
    // Cut first, so that no idle signal can start the timer while the members go away. Bound
    // actions may outlive the binder, so each must then drop its listener and its link to the
    // watcher.
    QObject::disconnect(FAboutToBlock);
    for (auto& [Action, Widget] : FBound) {
        Action->RemoveChangeListener(this);
        Action->RemoveFreeNotification(FWatcher.get());
    }
}

QAction* TKLActionBinder::Find(const TCustomAction& Action) const {
    auto It = FBound.find(const_cast<TCustomAction*>(&Action));
    return It == FBound.end() ? nullptr : It->second;
}

QAction* TKLActionBinder::Bind(TCustomAction& Action) {
    if (QAction* Existing = Find(Action)) return Existing;
    auto* Widget = new QAction(FParent);
    // Entered before Sync runs, because Sync looks the widget up in FBound and returns without
    // doing anything when it is missing.
    FBound[&Action] = Widget;
    Action.FreeNotification(FWatcher.get());
    Action.AddChangeListener(this, [this](TCustomAction& A) { Sync(A); });
    QObject::connect(Widget, &QAction::triggered, Widget, [this, &Action] { Dispatch(Action); });
    Sync(Action);
    return Widget;
}

void TKLActionBinder::BindList(TActionList& List) {
    for (int I = 0; I < List.ActionCount(); ++I)
        if (auto* A = dynamic_cast<TCustomAction*>(List.Actions(I))) Bind(*A);
}

void TKLActionBinder::WatchMenu(QMenu* Menu) {
    if (Menu) QObject::connect(Menu, &QMenu::aboutToShow, Menu, [this] { UpdateActions(); });
}

void TKLActionBinder::Sync(TCustomAction& Action) {
    QAction* W = Find(Action);
    if (!W) return;
    W->setText(KLToQString(Action.Caption()));
    W->setToolTip(KLToQString(KLStripAccelerator(Action.Hint().empty() ? Action.Caption() : Action.Hint())));
    W->setStatusTip(KLToQString(Action.Hint()));
    W->setEnabled(Action.Enabled());
    // A grouped or self-checking action stays checkable even while unchecked; one with neither is
    // checkable only as long as it is checked.
    W->setCheckable(Action.AutoCheck || Action.Checked() || Action.GroupIndex != 0);
    W->setChecked(Action.Checked());
    W->setVisible(Action.Visible());
    TImageList* Images = Action.ActionList() ? Action.ActionList()->Images() : nullptr;
    const TBitmap* Image = Images ? Images->Image(Action.ImageIndex()) : nullptr;
    W->setIcon(Image ? QIcon(QPixmap::fromImage(KLBitmapToQImage(*Image))) : QIcon());
}

void TKLActionBinder::Dispatch(TCustomAction& Action) {
    // A checkable widget action has toggled itself already; the action decides.
    if (QAction* W = Find(Action)) W->setChecked(Action.Checked());
    // The target is tried only when Execute returns false, and then only if the action is enabled
    // and accepts the target.
    if (Action.Execute()) return;
    TObject* T = Target ? Target() : nullptr;
    if (Action.Enabled() && T && Action.HandlesTarget(T)) Action.ExecuteTarget(T);
}

void TKLActionBinder::UpdateActions() {
    TObject* T = Target ? Target() : nullptr;
    // An update may free actions or bind new ones: work on a copy.
    std::vector<TCustomAction*> Actions;
    for (auto& [A, W] : FBound) Actions.push_back(A);
    for (TCustomAction* A : Actions) {
        // An earlier update in this pass may have freed this action, and Forget has then removed
        // it from FBound; the pointer is only compared here, not followed.
        if (!FBound.count(A)) continue;
        if (A->Update()) continue;
        if (T && A->HandlesTarget(T)) A->UpdateTarget(T);
    }
}

void TKLActionBinder::Forget(TComponent* Action) {
    // Compared as components: the action is being freed and is no longer a TCustomAction.
    auto It = std::find_if(FBound.begin(), FBound.end(),
                           [Action](const auto& B) { return static_cast<TComponent*>(B.first) == Action; });
    if (It == FBound.end()) return;
    delete It->second;
    FBound.erase(It);
}
