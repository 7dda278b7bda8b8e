// KLDeflateBlocks.h — one raw deflate stream compressed in blocks on several threads. The input is cut
// into blocks of a fixed size; each block is compressed on its own with the 32 KiB before it as its
// dictionary and ends on a byte boundary (a sync flush), the last one ends the stream. The blocks'
// outputs laid end to end are one valid deflate stream, the same bytes whatever the number of workers,
// and the CRC-32 of the input is combined from the blocks' own. Input that fits one block is
// compressed on the calling thread and no thread is started.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct TKLDeflateBlockOptions {
    // Threads that compress blocks; 0 takes one per core, up to 8. With 1 every block is compressed on
    // the calling thread, to the same bytes (and so they are when no thread can be started); at most
    // 64. One block more than the threads is held in flight.
    int Workers = 0;
    // The input of one block. Smaller blocks share work out sooner and hold less in flight (a few MB at
    // most with the default), and cost a little compression.
    size_t BlockSize = size_t(256) << 10;
};

struct TKLDeflateBlock;

class TKLDeflateBlocks {
public:
    // Appends the compressed stream to Out as blocks complete, in order. Level: 1 fast .. 9 small.
    TKLDeflateBlocks(std::string& Out, int Level, const TKLDeflateBlockOptions& Options = {});
    ~TKLDeflateBlocks();
    TKLDeflateBlocks(const TKLDeflateBlocks&) = delete;
    TKLDeflateBlocks& operator=(const TKLDeflateBlocks&) = delete;

    // Adds input. Raises EKalamosError when a block cannot be compressed; the stream is then unusable.
    void Write(std::string_view Data);
    // Ends the stream (an empty input makes the empty stream's final block) and answers the CRC-32
    // of all the input. The errors are those of Write.
    uint32_t Finish();

    uint64_t Size() const { return FSize; }
    // The number of threads the blocks were shared among so far (0: all on the calling thread).
    int ThreadsUsed() const { return FThreadsUsed; }

    // One thread per core, at least one.
    static int CoreCount();

private:
    struct TPool;
    // Hands the pending block on: to the pool, or compressed here when there is no pool.
    void Dispatch(bool Last);
    // Appends a compressed block's output and adds its CRC; raises for a block that failed.
    void Lay(const TKLDeflateBlock& Block);

    std::string& FOut;
    int FLevel;
    TKLDeflateBlockOptions FOptions;
    std::string FPending;     // input of the block not yet handed on
    std::string FDictionary;  // the last 32 KiB before FPending
    uint64_t FSize = 0;
    uint32_t FCrc;
    bool FFinished = false;
    int FThreadsUsed = 0;
    std::unique_ptr<TPool> FPool;
};
