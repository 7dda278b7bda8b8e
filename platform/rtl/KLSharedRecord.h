// KLSharedRecord.h — an optional record shared between copies until one of them changes it.
//
// For members that most objects leave empty: the holder is one pointer, null while the record is
// absent. Copying the holder shares the record (a reference count, safe across threads); Edit makes
// the record, or a copy of it when others share it, so a change never shows in another holder.
#pragma once
#include <atomic>
#include <utility>

template <class T>
class TKLSharedRecord {
public:
    TKLSharedRecord() = default;
    TKLSharedRecord(const TKLSharedRecord& Other) noexcept : FBlock(Other.FBlock) { Retain(); }
    TKLSharedRecord(TKLSharedRecord&& Other) noexcept : FBlock(std::exchange(Other.FBlock, nullptr)) {}
    TKLSharedRecord& operator=(const TKLSharedRecord& Other) noexcept {
        TKLSharedRecord(Other).Swap(*this);
        return *this;
    }
    TKLSharedRecord& operator=(TKLSharedRecord&& Other) noexcept {
        TKLSharedRecord(std::move(Other)).Swap(*this);
        return *this;
    }
    ~TKLSharedRecord() { Release(); }

    // The record, or null while there is none.
    const T* Get() const { return FBlock ? &FBlock->Value : nullptr; }
    // The record to change, owned by this holder alone: made empty when absent, copied when shared.
    T& Edit() {
        if (!FBlock)
            FBlock = new TBlock{};
        else if (FBlock->Count.load(std::memory_order_acquire) > 1) {
            TBlock* Own = new TBlock{1, FBlock->Value};
            Release();
            FBlock = Own;
        }
        return FBlock->Value;
    }
    // A member of the record; the member's empty value while there is no record.
    template <class M>
    const M& Read(M T::*Member) const {
        static const M Absent{};
        return FBlock ? FBlock->Value.*Member : Absent;
    }
    // Sets a member. Setting the value it has already changes nothing (a shared record stays
    // shared), and an empty value where there is no record makes none.
    template <class M>
    void Write(M T::*Member, M Value) {
        if (FBlock ? FBlock->Value.*Member == Value : Value == M{}) return;
        Edit().*Member = std::move(Value);
    }
    // Drops this holder's record (the others keep theirs).
    void Reset() noexcept { TKLSharedRecord().Swap(*this); }
    void Swap(TKLSharedRecord& Other) noexcept { std::swap(FBlock, Other.FBlock); }

private:
    struct TBlock {
        std::atomic<int> Count{1};
        T Value;
    };
    void Retain() noexcept {
        if (FBlock) FBlock->Count.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() noexcept {
        if (FBlock && FBlock->Count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FBlock;
        FBlock = nullptr;
    }
    TBlock* FBlock = nullptr;
};
