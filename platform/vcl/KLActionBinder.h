// KLActionBinder.h — shows the program's actions in menus and tool bars: one widget action per action,
// kept in step with it, and the actions' updates run whenever the event loop goes idle.
#pragma once
#include <functional>
#include <map>
#include <memory>

#include <QMetaObject>

#include "vcl/nonvisual/KLActions.h"

class QAction;
class QMenu;
class QObject;
class QTimer;

class TKLActionBinder {
public:
    // Parent owns the widget actions (a main window, a menu bar).
    explicit TKLActionBinder(QObject* Parent);
    ~TKLActionBinder();
    TKLActionBinder(const TKLActionBinder&) = delete;
    TKLActionBinder& operator=(const TKLActionBinder&) = delete;

    // The widget action of Action, made on first call: text (with its accelerator), tool tip and status
    // tip from the hint, enabled, checkable and checked, visible, and the icon of ImageIndex in the
    // list's Images. Triggering it executes the action, else offers it the target.
    QAction* Bind(TCustomAction& Action);
    // Binds every action of List.
    void BindList(TActionList& List);
    // Runs the updates whenever Menu is about to open, so that it shows the actions' present state.
    void WatchMenu(QMenu* Menu);
    QAction* Find(const TCustomAction& Action) const;
    int Count() const { return static_cast<int>(FBound.size()); }

    // The object actions work on when they have no handler of their own (the focused editor).
    std::function<TObject*()> Target;
    // Runs every bound action's update now (also done when the event loop goes idle).
    void UpdateActions();
    // Executes Action as its widget action does: its own handler, else its target.
    void Dispatch(TCustomAction& Action);

private:
    class TWatcher;
    void Sync(TCustomAction& Action);
    void Forget(TComponent* Action);

    QObject* FParent;
    std::map<TCustomAction*, QAction*> FBound;
    std::unique_ptr<TWatcher> FWatcher;  // told when a bound action is freed
    std::unique_ptr<QTimer> FIdle;       // coalesces the idle updates
    QMetaObject::Connection FAboutToBlock;
};
