// KLCliLoad.h — reading a document file into a control, in the format its name or content gives.
#pragma once
#include <string>

#include "KLCliFormats.h"

class TCustomKalamos;

// Replaces the control's document with the file's. Every format of KLCliFormats.h is read; a name
// that says nothing is decided by the content (KLF by its signature, else Markdown). Raises EKLCliError for a
// file that cannot be read, a malformed document, or a format that cannot be read; the control then
// holds what it held before or an empty document. Answers the format read.
TKLCliFormat KLCliLoadDocument(TCustomKalamos& Control, const std::string& FileName);
