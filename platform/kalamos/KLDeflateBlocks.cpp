// KLDeflateBlocks.cpp — the blocks, the threads that compress them (KLOrderedWork), and the writer's side
// that hands blocks on, keeps at most a few in flight and lays their outputs down in order.
#include "KLDeflateBlocks.h"

#include <zlib.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "KLOrderedWork.h"
#include "rtl/KLExceptions.h"

namespace {
// What deflate may refer back to: the dictionary a block starts with.
constexpr size_t Window = size_t(32) << 10;
// Workers taken by default, however many cores there are: more do not keep up with one writer
// producing the input and only hold more blocks in memory.
constexpr int MaxDefaultWorkers = 8;
// Workers asked for explicitly are bounded too.
constexpr int MaxWorkers = 64;
// zlib counts in unsigned int: a block stays well inside it.
constexpr size_t MaxBlock = size_t(1) << 30;

}  // namespace

struct TKLDeflateBlock {
    std::string In, Dictionary, Out;
    bool Last = false;
    uint64_t InSize = 0;
    uint32_t Crc = 0;
    bool Failed = false;
};

namespace {

// Compresses one block; a failure is marked on the block, never raised (it may run on a worker).
void Compress(TKLDeflateBlock& B, int Level) noexcept {
    try {
        z_stream Z{};
        if (deflateInit2(&Z, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            B.Failed = true;
            return;
        }
        bool Ok = B.Dictionary.empty() ||
                  deflateSetDictionary(&Z, reinterpret_cast<const Bytef*>(B.Dictionary.data()),
                                       uInt(B.Dictionary.size())) == Z_OK;
        // Room for text compressed to an eighth, doubled while short: the bound deflate gives (more than
        // the input) would be memory touched for nothing in every block in flight.
        B.Out.resize(B.In.size() / 8 + 4096);
        Z.next_in = reinterpret_cast<Bytef*>(B.In.data());
        Z.avail_in = uInt(B.In.size());
        const int Flush = B.Last ? Z_FINISH : Z_SYNC_FLUSH;
        size_t Used = 0;
        while (Ok) {
            if (Used == B.Out.size()) B.Out.resize(B.Out.size() * 2);
            Z.next_out = reinterpret_cast<Bytef*>(B.Out.data() + Used);
            Z.avail_out = uInt(B.Out.size() - Used);
            const int R = deflate(&Z, Flush);
            Used = B.Out.size() - Z.avail_out;
            if (R == Z_STREAM_ERROR) Ok = false;
            // A sync flush is complete when deflate leaves room; the last block when the stream ends.
            if (B.Last ? R == Z_STREAM_END : Z.avail_out != 0) break;
        }
        deflateEnd(&Z);
        B.Out.resize(Used);
        B.InSize = B.In.size();
        B.Crc = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(B.In.data()), uInt(B.In.size())));
        B.In = std::string();
        B.Dictionary = std::string();
        B.Failed = !Ok;
    } catch (...) {  // out of memory
        B.Failed = true;
    }
}
}  // namespace

// Blocks in order of the stream, compressed by a few workers.
struct TKLDeflateBlocks::TPool : TKLOrderedWork<TKLDeflateBlock> {
    TPool(int Level, int Count)
        : TKLOrderedWork<TKLDeflateBlock>(Count, [Level](TKLDeflateBlock& B) { Compress(B, Level); }) {}
};

TKLDeflateBlocks::TKLDeflateBlocks(std::string& Out, int Level, const TKLDeflateBlockOptions& Options)
    : FOut(Out), FLevel(Level), FOptions(Options), FCrc(uint32_t(crc32(0L, Z_NULL, 0))) {
    FOptions.BlockSize = std::clamp<size_t>(FOptions.BlockSize, 1, MaxBlock);
    FOptions.Workers = FOptions.Workers <= 0 ? std::min(CoreCount(), MaxDefaultWorkers)
                                             : std::min(FOptions.Workers, MaxWorkers);
}

TKLDeflateBlocks::~TKLDeflateBlocks() = default;

int TKLDeflateBlocks::CoreCount() {
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void TKLDeflateBlocks::Write(std::string_view Data) {
    if (FFinished) throw EKalamosError(u"The compressed stream is already finished");
    while (!Data.empty()) {
        // A full block is handed on only when more input comes: the last one must end the stream.
        if (FPending.size() == FOptions.BlockSize) Dispatch(false);
        const size_t Take = std::min(Data.size(), FOptions.BlockSize - FPending.size());
        FPending.append(Data.substr(0, Take));
        FSize += Take;
        Data.remove_prefix(Take);
    }
}

void TKLDeflateBlocks::Dispatch(bool Last) {
    auto B = std::make_unique<TKLDeflateBlock>();
    B->Last = Last;
    B->Dictionary = FDictionary;
    // The next block's dictionary: the window's end of what came before it.
    if (FPending.size() >= Window) {
        FDictionary.assign(FPending, FPending.size() - Window, Window);
    } else {
        FDictionary += FPending;
        if (FDictionary.size() > Window) FDictionary.erase(0, FDictionary.size() - Window);
    }
    B->In = std::move(FPending);
    FPending = std::string();
    if (!Last) FPending.reserve(FOptions.BlockSize);

    if (!FPool && !Last && FOptions.Workers > 1) {
        try {
            FPool = std::make_unique<TPool>(FLevel, FOptions.Workers);
            FThreadsUsed = FOptions.Workers;
        } catch (const std::system_error&) {
            FOptions.Workers = 1;  // no threads to be had: the same stream, made here
        }
    }
    // A stream of one block, or no workers to share with: compressed here.
    if (!FPool) {
        Compress(*B, FLevel);
        Lay(*B);
        return;
    }
    if (std::unique_ptr<TKLDeflateBlock> Oldest = FPool->Submit(std::move(B))) Lay(*Oldest);
    // At the end every block still in flight is laid down.
    if (Last)
        while (std::unique_ptr<TKLDeflateBlock> Next = FPool->TakeOldest()) Lay(*Next);
}

void TKLDeflateBlocks::Lay(const TKLDeflateBlock& B) {
    if (B.Failed) {
        FPool.reset();
        FFinished = true;
        throw EKalamosError(u"Cannot compress a block of data");
    }
    FOut += B.Out;
    FCrc = uint32_t(crc32_combine(FCrc, B.Crc, z_off_t(B.InSize)));
}

uint32_t TKLDeflateBlocks::Finish() {
    if (FFinished) throw EKalamosError(u"The compressed stream is already finished");
    Dispatch(true);
    FPool.reset();
    FFinished = true;
    return FCrc;
}
