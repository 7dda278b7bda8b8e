/*
 * Registers the language message tables and keeps one start count per module, at the module's
 * position in QNALanguageModules.
 */
#include "QNALanguageModules.h"

#include <vector>

namespace {

std::vector<int>& StartCounts() {
    static std::vector<int> Counts(QNALanguageModules().size(), 0);
    return Counts;
}

}  // namespace

const TQNALanguageModule* QNAFindLanguageModule(std::u16string_view Name) {
    for (const TQNALanguageModule& Module : QNALanguageModules())
        if (Name == Module.Name) return &Module;
    return nullptr;
}

int QNAStartLanguageModules() {
    const auto Modules = QNALanguageModules();
    int Registered = 0;
    for (std::size_t I = 0; I < Modules.size(); ++I) {
        // The test sees the old count: 0 registers the table, while a second start finds 1, leaves
        // 2 and skips.
        if (StartCounts()[I]++ > 0) continue;
        try {
            QNA_RegisterLanguage(Modules[I].Name, Modules[I].Messages);
        } catch (...) {
            --StartCounts()[I];  // not started: a later start tries again
            throw;
        }
        ++Registered;
    }
    return Registered;
}

void QNAStopLanguageModules() {
    // A count stops at zero, so a surplus stop cannot make it negative.
    for (int& Count : StartCounts())
        if (Count > 0) --Count;
}
