#include "KLCliFormats.h"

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

std::string SystemReason() {
    return errno ? std::string(": ") + std::strerror(errno) : std::string();
}

}  // namespace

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
    if (std::filesystem::is_directory(FileName, Ec))
        throw EKLCliError("cannot read " + FileName + ": it is a directory");
    errno = 0;
    std::ifstream In(FileName, std::ios::binary);
    if (!In) throw EKLCliError("cannot read " + FileName + SystemReason());
}

std::string KLCliReadFile(const std::string& FileName) {
    KLCliCheckReadable(FileName);
    std::ifstream In(FileName, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    if (In.bad()) throw EKLCliError("cannot read " + FileName + SystemReason());
    return std::move(Bytes).str();
}

void KLCliWriteFile(const std::string& FileName, const std::string& Bytes) {
    errno = 0;
    std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
    if (!Out) throw EKLCliError("cannot write " + FileName + SystemReason());
    Out.write(Bytes.data(), std::streamsize(Bytes.size()));
    Out.close();
    if (!Out) throw EKLCliError("cannot write " + FileName + SystemReason());
}
