// KLCliFormats.h — the document formats klreport knows, told by file name, and the tool's own error.
#pragma once
#include <stdexcept>
#include <functional>
#include <string>
#include <string_view>

enum TKLCliFormat {
    klcfUnknown,  // the name says nothing: decided by the content when reading
    klcfKLF,
    klcfText,
    klcfMarkdown,
    klcfHTML,
    klcfRTF,
    klcfDocX,
    klcfPDF,  // written only: the printed pages
    klcfPNG   // written only: one picture per page, NAME-1.png, NAME-2.png, ...
};

// A failure the user is told about in one line (UTF-8); the command ends with exit status 2.
class EKLCliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The format by the file's extension, ignoring case (.klf, .txt, .text, .md, .markdown, .html, .htm,
// .rtf, .docx, .pdf, .png).
TKLCliFormat KLCliFormatOfFileName(const std::string& FileName);
// "KLF", "plain text", ...: for messages.
const char* KLCliFormatName(TKLCliFormat Format);

// Raises EKLCliError when FileName is missing, a directory, or cannot be opened for reading.
void KLCliCheckReadable(const std::string& FileName);
// Raises EKLCliError when FileName is missing or not a regular file (a directory, a pipe, a device); the
// file is not opened.
void KLCliCheckRegularFile(const std::string& FileName);
// The whole file; raises EKLCliError when it cannot be read.
std::string KLCliReadFile(const std::string& FileName);
// Writes the bytes to a new file beside FileName and renames it into place, so that the file is either
// the old one or the whole new one; raises EKLCliError when it cannot be written.
void KLCliWriteFile(const std::string& FileName, const std::string& Bytes);
// The same for bytes made as they are written: Produce hands them to its sink piece by piece. What
// Produce raises leaves the old file as it was and goes on to the caller.
void KLCliWriteFile(const std::string& FileName,
                    const std::function<void(const std::function<void(std::string_view)>&)>& Produce);
