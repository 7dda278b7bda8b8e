// KLStreams.h — byte streams: the abstract stream, memory streams, file streams, a read-only view.
//
// Positions and sizes are 64-bit. Read and Write move what they can and return the count moved;
// ReadBuffer and WriteBuffer move all or raise EReadError / EWriteError.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "rtl/KLExceptions.h"
#include "rtl/KLObject.h"
#include "rtl/KLUnicode.h"

using TBytes = std::vector<uint8_t>;

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
    KL_DECLARE_CLASS(TStream, TObject)
public:
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    // Moves the position and returns it. A position before the start raises EStreamError.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual int64_t Size() const = 0;
    virtual void SetSize(int64_t NewSize) = 0;

    int64_t Position() const { return const_cast<TStream*>(this)->Seek(0, soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, soBeginning); }

    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    // Copies Count bytes from Source's position; Count 0 copies the whole of Source from its start.
    // Returns the count copied.
    int64_t CopyFrom(TStream& Source, int64_t Count);
    // The bytes from the position to the end.
    TBytes ReadRest();
};

// A stream over a growing byte vector.
class TMemoryStream : public TStream {
    KL_DECLARE_CLASS(TMemoryStream, TStream)
public:
    TMemoryStream() = default;
    explicit TMemoryStream(TBytes Initial) : FData(std::move(Initial)) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t NewSize) override;

    const uint8_t* Memory() const { return FData.data(); }
    const TBytes& Bytes() const { return FData; }
    void Clear();
    void LoadFromStream(TStream& Source);  // replaces the content with the whole of Source
    void SaveToStream(TStream& Dest) const;
    void LoadFromFile(const UnicodeString& FileName);
    void SaveToFile(const UnicodeString& FileName) const;

private:
    TBytes FData;
    int64_t FPosition = 0;
};

// The rich-text library's own memory stream; it behaves as TMemoryStream.
class TKLMemoryStream : public TMemoryStream {
    KL_DECLARE_CLASS(TKLMemoryStream, TMemoryStream)
public:
    using TMemoryStream::TMemoryStream;
};

// A read-only stream over bytes it does not own (a field's content, a fuzz input). Writing raises
// EWriteError.
class TKLReadOnlyStream : public TStream {
    KL_DECLARE_CLASS(TKLReadOnlyStream, TStream)
public:
    TKLReadOnlyStream(const void* Data, int64_t Size);
    explicit TKLReadOnlyStream(const TBytes& Data) : TKLReadOnlyStream(Data.data(), Data.size()) {}
    explicit TKLReadOnlyStream(TBytes&&) = delete;  // would outlive the bytes

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() const override { return FSize; }
    void SetSize(int64_t NewSize) override;

private:
    const uint8_t* FData;
    int64_t FSize;
    int64_t FPosition = 0;
};

// File open modes.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmCreate = 0xFF00,  // create or truncate, read and write
};

// A stream over a file; a file that cannot be opened raises EFOpenError.
class TFileStream : public TStream {
    KL_DECLARE_CLASS(TFileStream, TStream)
public:
    TFileStream(const UnicodeString& FileName, uint16_t Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() const override;
    void SetSize(int64_t NewSize) override;

private:
    enum TLastOp { opNone, opRead, opWrite };
    void SwitchTo(TLastOp Op);
    std::FILE* FFile = nullptr;
    TLastOp FLastOp = opNone;
};
