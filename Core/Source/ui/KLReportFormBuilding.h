// KLReportFormBuilding.h — making the controls of a dialog in code, as a form resource would: a
// control put on its parent at a place, and a control with its caption label above it.
#pragma once
#include <type_traits>

#include "vcl/KLForms.h"

// A new T owned by the form of Parent (by Parent when it is on none), placed on Parent.
template <class T>
T* KLMakeControl(TWinControl* Parent, int Left, int Top, int Width, int Height) {
    TComponent* Owner = Parent->ParentForm() ? static_cast<TComponent*>(Parent->ParentForm()) : Parent;
    auto* C = new T(Owner);
    C->SetParent(Parent);
    C->SetBounds(Left, Top, Width, Height);
    return C;
}

// A new T below its label (Label, whose accelerator focuses it when T is a windowed control), with
// Anchors; the label stands 18 pixels above.
template <class T>
T* KLMakeLabelled(TWinControl* Parent, TLabel*& Label, int Left, int Top, int Width, int Height,
                  TAnchors Anchors = akTopLeft) {
    Label = KLMakeControl<TLabel>(Parent, Left, Top - 18, Width, 16);
    T* C = KLMakeControl<T>(Parent, Left, Top, Width, Height);
    C->SetAnchors(Anchors);
    if constexpr (std::is_base_of_v<TWinControl, T>) Label->SetFocusControl(C);
    return C;
}
