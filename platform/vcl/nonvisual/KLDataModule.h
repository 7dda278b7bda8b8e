// KLDataModule.h — data modules: a window-less owner of a program's non-visual components (its
// action lists, image lists, data sources), made once and shared by its forms.
#pragma once
#include <functional>

#include "rtl/KLComponent.h"

class TDataModule : public TComponent {
    KL_DECLARE_CLASS(TDataModule, TComponent)
public:
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;  // runs OnDestroy before the owned components are freed

    // A module is built in two steps, as forms are: construct (the components are made by the
    // derived class's constructor), then Created runs OnCreate. CreateDataModule does both.
    std::function<void(TDataModule&)> OnCreate;
    std::function<void(TDataModule&)> OnDestroy;
    void Created();
};

// Makes a data module of class T and runs its OnCreate; the owner (or the caller, without one)
// frees it.
template <class T, class... A>
T* CreateDataModule(TComponent* Owner, A&&... Args) {
    auto* Module = new T(Owner, std::forward<A>(Args)...);
    Module->Created();
    return Module;
}
