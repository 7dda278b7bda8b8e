/*
 * Provides byte streams over growable memory, read-only data and files. The base class builds
 * whole-buffer transfers and copying on each stream's own Read and Write, turning a short transfer
 * into an exception where the plain calls return the number of bytes moved. The memory streams
 * keep their own position, which may lie past the end, while the file stream leaves its position
 * to the C library.
 */
#include "rtl/KLStreams.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

KL_IMPLEMENT_CLASS(TStream, TObject) {}
KL_IMPLEMENT_CLASS(TMemoryStream, TStream) {}
KL_IMPLEMENT_CLASS(TKLMemoryStream, TMemoryStream) {}
KL_IMPLEMENT_CLASS(TKLReadOnlyStream, TStream) {}
KL_IMPLEMENT_CLASS(TFileStream, TStream) {}

namespace {
// The new position for a seek in a stream of Size bytes; before the start is refused.
int64_t SeekTarget(int64_t Current, int64_t Size, int64_t Offset, TSeekOrigin Origin) {
    int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? Current : Size;
    // Compares before adding so that the sum cannot overflow. At size 10, offset -3 from the end
    // gives 7 and offset -11 is refused, while a target past the end is allowed.
    if ((Offset < 0 && Base < -Offset) || (Offset > 0 && Base > INT64_MAX - Offset))
        throw EStreamError(u"Invalid stream position");
    return Base + Offset;
}

// Bytes that can be read at Position of a stream of Size bytes, at most Count.
int64_t Available(int64_t Position, int64_t Size, int64_t Count) {
    // At size 10 and position 8, a request for 5 bytes gives 2; a position past the end gives 0
    // rather than a negative count.
    if (Count <= 0 || Position >= Size) return 0;
    return std::min(Count, Size - Position);
}
}  // namespace

// ---- TStream ----

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count)) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count)) throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    // Zero means the whole source from its start; a positive count copies from the source's
    // current position.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    uint8_t Chunk[65536];
    int64_t Left = Count;
    while (Left > 0) {
        int64_t N = std::min<int64_t>(Left, sizeof Chunk);
        // Throws if the source runs out, with the earlier chunks already written. 150000 bytes go
        // as 65536, 65536 and 18928.
        Source.ReadBuffer(Chunk, N);
        WriteBuffer(Chunk, N);
        Left -= N;
    }
    return Count;
}

TBytes TStream::ReadRest() {
    // The position may lie past the end, where the plain difference would be negative.
    int64_t Left = std::max<int64_t>(0, Size() - Position());
    TBytes Result(static_cast<size_t>(Left));
    ReadBuffer(Result.data(), Left);
    return Result;
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    int64_t N = Available(FPosition, Size(), Count);
    if (N > 0) std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    // Writing past the end fills the gap with zeros: size 4, position 6 and 2 bytes give size 8,
    // with bytes 4 and 5 zero.
    if (FPosition + Count > Size()) FData.resize(static_cast<size_t>(FPosition + Count));
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    FPosition = SeekTarget(FPosition, Size(), Offset, Origin);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) throw EStreamError(u"Invalid stream size");
    FData.resize(static_cast<size_t>(NewSize));
    FPosition = std::min(FPosition, NewSize);
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Source) {
    Source.SetPosition(0);
    // Assigned only once the read has succeeded, so a read error leaves the old contents in place.
    FData = Source.ReadRest();
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Dest) const {
    Dest.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::LoadFromFile(const UnicodeString& FileName) {
    TFileStream File(FileName, fmOpenRead);
    LoadFromStream(File);
}

void TMemoryStream::SaveToFile(const UnicodeString& FileName) const {
    TFileStream File(FileName, fmCreate);
    SaveToStream(File);
}

// ---- TKLReadOnlyStream ----

TKLReadOnlyStream::TKLReadOnlyStream(const void* Data, int64_t Size)
    : FData(static_cast<const uint8_t*>(Data)), FSize(Data ? std::max<int64_t>(Size, 0) : 0) {}

int64_t TKLReadOnlyStream::Read(void* Buffer, int64_t Count) {
    int64_t N = Available(FPosition, FSize, Count);
    // Reads straight from the bytes given to the constructor, which are not copied and must
    // outlive the stream.
    if (N > 0) std::memcpy(Buffer, FData + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

int64_t TKLReadOnlyStream::Write(const void*, int64_t) {
    throw EWriteError(u"The stream is read-only");
}

int64_t TKLReadOnlyStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    FPosition = SeekTarget(FPosition, FSize, Offset, Origin);
    return FPosition;
}

void TKLReadOnlyStream::SetSize(int64_t) {
    throw EWriteError(u"The stream is read-only");
}

// ---- TFileStream ----

TFileStream::TFileStream(const UnicodeString& FileName, uint16_t Mode) {
    // "w+b" creates the file or empties an existing one, while "rb" and "r+b" need it to exist.
    // Apart from fmCreate, the low two bits alone choose the access and the rest of Mode is
    // ignored.
    const char* How = Mode == fmCreate ? "w+b" : (Mode & 3) == fmOpenRead ? "rb" : "r+b";
    FFile = std::fopen(UnicodeToUTF8(FileName).c_str(), How);
    if (!FFile) throw EFOpenError(u"Cannot open file \"" + FileName + u"\"");
}

TFileStream::~TFileStream() {
    if (FFile) std::fclose(FFile);
}

void TFileStream::SwitchTo(TLastOp Op) {
    // C streams need a seek between reading and writing.
    if (FLastOp != Op && FLastOp != opNone) fseeko(FFile, 0, SEEK_CUR);
    FLastOp = Op;
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    SwitchTo(opRead);
    return static_cast<int64_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    SwitchTo(opWrite);
    return static_cast<int64_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    if (fseeko(FFile, Offset, Whence) != 0) throw EStreamError(u"Invalid stream position");
    FLastOp = opNone;
    return ftello(FFile);
}

int64_t TFileStream::Size() const {
    off_t Here = ftello(FFile);
    fseeko(FFile, 0, SEEK_END);
    off_t End = ftello(FFile);
    fseeko(FFile, Here, SEEK_SET);
    return End;
}

void TFileStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) throw EStreamError(u"Invalid stream size");
    // ftruncate works beneath the C library's buffer, so pending writes must reach the file first;
    // otherwise a later flush could put them back past the new end.
    std::fflush(FFile);
    FLastOp = opNone;
    if (ftruncate(fileno(FFile), NewSize) != 0) throw EWriteError(u"Stream write error");
    if (ftello(FFile) > NewSize) fseeko(FFile, NewSize, SEEK_SET);
}
