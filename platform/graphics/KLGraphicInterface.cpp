/*
 * Keeps one replaceable creator for the whole process, guarded by a mutex, and makes drawing
 * interfaces with it or, failing that, the Cairo one. Overrides must end in the reverse order of
 * their creation, since each puts back the creator it found.
 */
#include "graphics/KLGraphicInterface.h"

#include <mutex>

#include "graphics/KLCairoGraphicInterface.h"

namespace {

std::mutex& FactoryLock() {
    static std::mutex Lock;
    return Lock;
}

TKLGraphicInterfaceFactory::TCreator& CurrentCreator() {
    static TKLGraphicInterfaceFactory::TCreator Creator;
    return Creator;
}

}  // namespace

std::unique_ptr<TKLGraphicInterface> TKLGraphicInterfaceFactory::CreateDrawingGraphicInterface() const {
    TCreator Creator;
    {
        // The creator is copied under the lock but called after its release, so it may itself call
        // SetCreator without deadlock.
        std::lock_guard<std::mutex> Guard(FactoryLock());
        Creator = CurrentCreator();
    }
    if (Creator) {
        // A creator that returns null also falls through to the Cairo interface.
        if (auto Made = Creator()) return Made;
    }
    return std::make_unique<TKLCairoGraphicInterface>();
}

TKLGraphicInterfaceFactory::TCreator TKLGraphicInterfaceFactory::SetCreator(TCreator Creator) {
    std::lock_guard<std::mutex> Guard(FactoryLock());
    TCreator Previous = std::move(CurrentCreator());
    CurrentCreator() = std::move(Creator);
    return Previous;
}

TKLGraphicInterfaceFactory& KLGraphicInterfaceFactory() {
    static TKLGraphicInterfaceFactory Factory;
    return Factory;
}

TKLGraphicInterfaceFactoryOverride::TKLGraphicInterfaceFactoryOverride(
    TKLGraphicInterfaceFactory::TCreator Creator)
    : FPrevious(KLGraphicInterfaceFactory().SetCreator(std::move(Creator))) {}

TKLGraphicInterfaceFactoryOverride::~TKLGraphicInterfaceFactoryOverride() {
    KLGraphicInterfaceFactory().SetCreator(std::move(FPrevious));
}
