/*
 * Keeps the process-wide settings behind an atomic pointer, so readers take the lock only until a
 * first record exists. Installing copies the given settings into a new record under the lock, then
 * switches the pointer to it.
 */
#include "rtl/FormatSettings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {
// Every record ever installed stays alive, so references handed out never dangle; replacements
// are rare (start-up, tests), so the list stays small.
struct TSettingsStore {
    std::mutex Lock;
    std::vector<std::unique_ptr<TFormatSettings>> Records;
    std::atomic<const TFormatSettings*> Current{nullptr};
};

TSettingsStore& Store() {
    static TSettingsStore Instance;
    return Instance;
}

void Install(const TFormatSettings& Settings) {
    TSettingsStore& S = Store();
    std::lock_guard<std::mutex> Guard(S.Lock);
    S.Records.push_back(std::make_unique<TFormatSettings>(Settings));
    // Release pairs with the acquire load in FormatSettings: a thread that sees the new pointer
    // also sees the filled record.
    S.Current.store(S.Records.back().get(), std::memory_order_release);
}
}  // namespace

const TFormatSettings& FormatSettings() {
    TSettingsStore& S = Store();
    const TFormatSettings* Current = S.Current.load(std::memory_order_acquire);
    if (Current) return *Current;
    {
        std::lock_guard<std::mutex> Guard(S.Lock);
        // Checked again under the lock, as another thread may have installed a record since the
        // load above.
        if (!S.Current.load(std::memory_order_relaxed)) {
            S.Records.push_back(std::make_unique<TFormatSettings>());
            S.Current.store(S.Records.back().get(), std::memory_order_release);
        }
    }
    return *S.Current.load(std::memory_order_acquire);
}

void SetFormatSettings(const TFormatSettings& Settings) {
    Install(Settings);
}

void ResetFormatSettings() {
    Install(TFormatSettings::Create());
}
