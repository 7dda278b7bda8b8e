// KLTemplateFiles.h — files a document names beside itself (the pictures of an HTML or Markdown
// template), read only from the document's own folder: never from the network, never from a path
// that leads outside the folder (by "..", an absolute name or a link).
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "rtl/KLUnicode.h"

// Answers the bytes of the file a document names (a relative name, as written in the document), or
// nothing when it may not or cannot be read.
using TKLDocumentFileReader = std::function<std::optional<std::string>(const UnicodeString& Name)>;

// Bytes of files of at most this size are read; larger ones are left out.
constexpr size_t KL_DOCUMENT_FILE_MAX_BYTES = 64u << 20;

// A reader of files inside Folder. Names with a scheme ("http:", "file:"), absolute names and names
// that resolve outside the folder are refused; "%20" style escapes of a link are decoded.
TKLDocumentFileReader KLFolderFileReader(const std::string& Folder);
