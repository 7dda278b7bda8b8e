/*
 * Tells document formats by file name and does the tool's checked reading and writing of files.
 * Failures found here become an EKLCliError that names the file and, where errno gives one, the
 * system's reason. Both ways of writing share one path: a new file beside the target receives the
 * bytes, is flushed to disk and closed, and is then renamed over the target.
 */
#include "KLCliFormats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string LowerExtension(const std::string& FileName) {
    std::string Ext = std::filesystem::path(FileName).extension().string();
    for (char& C : Ext)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Ext;
}

// Empty when errno is 0, so errno has to be cleared ahead of the call in question; otherwise a
// reason left by an earlier call could be shown.
std::string SystemReason() {
    return errno ? std::string(": ") + std::strerror(errno) : std::string();
}

}  // namespace

// Only the last extension counts: Report.PDF is klcfPDF, while report.klf.bak and a name without
// an extension are klcfUnknown.
TKLCliFormat KLCliFormatOfFileName(const std::string& FileName) {
    const std::string Ext = LowerExtension(FileName);
    if (Ext == ".klf") return klcfKLF;
    if (Ext == ".txt" || Ext == ".text") return klcfText;
    if (Ext == ".md" || Ext == ".markdown") return klcfMarkdown;
    if (Ext == ".html" || Ext == ".htm") return klcfHTML;
    if (Ext == ".rtf") return klcfRTF;
    if (Ext == ".docx") return klcfDocX;
    if (Ext == ".pdf") return klcfPDF;
    if (Ext == ".png") return klcfPNG;
    return klcfUnknown;
}

const char* KLCliFormatName(TKLCliFormat Format) {
    switch (Format) {
        case klcfKLF:
            return "KLF";
        case klcfText:
            return "plain text";
        case klcfMarkdown:
            return "Markdown";
        case klcfHTML:
            return "HTML";
        case klcfRTF:
            return "RTF";
        case klcfDocX:
            return "DOCX";
        case klcfPDF:
            return "PDF";
        case klcfPNG:
            return "PNG";
        case klcfUnknown:
            break;
    }
    return "unknown";
}

void KLCliCheckReadable(const std::string& FileName) {
    std::error_code Ec;
    if (!std::filesystem::exists(FileName, Ec))
        throw EKLCliError("cannot read " + FileName + ": no such file");
    // Tested apart from the open, because opening a directory for reading can succeed and fail
    // only at the first read.
    if (std::filesystem::is_directory(FileName, Ec))
        throw EKLCliError("cannot read " + FileName + ": it is a directory");
    errno = 0;
    std::ifstream In(FileName, std::ios::binary);
    if (!In) throw EKLCliError("cannot read " + FileName + SystemReason());
}

void KLCliCheckRegularFile(const std::string& FileName) {
    std::error_code Ec;
    const std::filesystem::file_status Status = std::filesystem::status(FileName, Ec);
    if (!std::filesystem::exists(Status)) throw EKLCliError("cannot read " + FileName + ": no such file");
    if (!std::filesystem::is_regular_file(Status))
        throw EKLCliError("cannot read " + FileName + ": it is not a regular file");
}

std::string KLCliReadFile(const std::string& FileName) {
    KLCliCheckReadable(FileName);
    std::ifstream In(FileName, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    // Only In is tested: an empty file sets the failbit on Bytes, not the badbit on In, and so
    // gives an empty string.
    if (In.bad()) throw EKLCliError("cannot read " + FileName + SystemReason());
    return std::move(Bytes).str();
}

namespace {

// A new file beside FileName, for the bytes before they take its place; its name is returned in TempName.
int CreateTempBeside(const std::string& FileName, std::string& TempName) {
    const std::filesystem::path Target(FileName);
    // The name is built in the target's own directory, as rename cannot cross file systems. For
    // out/r.pdf, process 42 first tries out/.r.pdf.tmp42-0.
    const std::string Stem = (Target.parent_path() / ("." + Target.filename().string())).string();
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        TempName = Stem + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(Attempt);
        errno = 0;
        // O_EXCL makes the open fail if the name exists, so an existing file is not overwritten;
        // only that failure moves on to the next number.
        const int Fd = open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd >= 0 || errno != EEXIST) return Fd;
    }
    return -1;
}

bool WriteAll(int Fd, std::string_view Bytes) {
    for (size_t Done = 0; Done < Bytes.size();) {
        // write may take fewer bytes than asked, so the loop goes on from Done; a call interrupted
        // by a signal is repeated.
        const ssize_t N = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return false;
        Done += size_t(N);
    }
    return true;
}

}  // namespace

void KLCliWriteFile(const std::string& FileName, const std::string& Bytes) {
    KLCliWriteFile(FileName, [&Bytes](const std::function<void(std::string_view)>& Sink) { Sink(Bytes); });
}

void KLCliWriteFile(const std::string& FileName,
                    const std::function<void(const std::function<void(std::string_view)>&)>& Produce) {
    // Through a link, the file it names is replaced, and the link stays.
    std::error_code Ec;
    const std::filesystem::path Linked = std::filesystem::canonical(FileName, Ec);
    const std::string Target =
        std::filesystem::is_symlink(FileName, Ec) && !Linked.empty() ? Linked.string() : FileName;
    // Written whole beside the target and renamed into place: a failed write leaves the old file as it was.
    std::string TempName;
    const int Fd = CreateTempBeside(Target, TempName);
    if (Fd < 0) throw EKLCliError("cannot write " + FileName + SystemReason());
    struct stat Old = {};
    if (stat(Target.c_str(), &Old) == 0) fchmod(Fd, Old.st_mode & 07777);  // a replaced file keeps its mode
    bool Ok = true;
    int Reason = 0;
    try {
        // After a failed write the rest is still made, but not written.
        Produce([&](std::string_view Piece) {
            // Ok and Reason keep the first failure, because later calls may change errno.
            if (Ok && !WriteAll(Fd, Piece)) {
                Ok = false;
                Reason = errno;
            }
        });
    } catch (...) {
        close(Fd);
        unlink(TempName.c_str());
        throw;
    }
    // The bytes are forced to disk before the rename, so that a crash does not put the target's
    // name on a file whose data was still unwritten.
    if (Ok && fsync(Fd) != 0) {
        Ok = false;
        Reason = errno;
    }
    // The descriptor is closed whatever happened before, but a failure of close is recorded only
    // if it is the first one.
    if (close(Fd) != 0 && Ok) {
        Ok = false;
        Reason = errno;
    }
    if (Ok && rename(TempName.c_str(), Target.c_str()) == 0) return;
    // Ok still being true here means that rename was the step that failed.
    if (Ok) Reason = errno;
    unlink(TempName.c_str());
    // unlink may have changed errno, and SystemReason reads it.
    errno = Reason;
    throw EKLCliError("cannot write " + FileName + SystemReason());
}
