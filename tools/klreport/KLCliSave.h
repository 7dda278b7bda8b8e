// KLCliSave.h — writing a document in the format its file name gives, and the text of a document
// for standard output.
#pragma once
#include <string>

#include "KLCliFormats.h"

class TCustomKalamos;

// Raises EKLCliError when the extension of FileName names no format that can be written.
void KLCliCheckWritableFormat(const std::string& FileName);
// Writes the document to FileName as KLF, plain text, HTML (pictures as files beside the
// page), RTF, DOCX, PDF (the printed pages) or PNG (one picture per page: page.png gives page-1.png,
// page-2.png, ...), by the name's extension. Raises EKLCliError for a format that cannot be written, a
// document that cannot be printed or a file that cannot be written.
void KLCliSaveDocument(const TCustomKalamos& Control, const std::string& FileName);
// The document as plain text with LF line ends, ending with a line end (for a terminal or a pipe).
std::string KLCliDocumentText(const TCustomKalamos& Control);
// The file of page PageNo (from 1) of a PNG output: NAME.png gives NAME-PageNo.png beside it.
std::string KLCliPageImageName(const std::string& FileName, int PageNo);
