/*
 * Runs OnCreate when Created is called, and OnDestroy first thing in the destructor.
 */
#include "vcl/nonvisual/KLDataModule.h"

KL_IMPLEMENT_CLASS(TDataModule, TComponent) {}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

TDataModule::~TDataModule() {
    if (OnDestroy) OnDestroy(*this);
}

void TDataModule::Created() {
    if (OnCreate) OnCreate(*this);
}
