// KLCliErrors.h — how klreport lists the errors of a report run: one line per error with the code's
// name, its text and the place where it happened.
#pragma once
#include <string>

#include "rtl/KLUnicode.h"
#include "KLReportGeneratorErrors.h"

class TObject;

// "klrgeFieldUnknown", ...; "error <n>" for a number that is no code.
std::string KLCliErrorCodeName(int Code);
// "error klrgeFieldUnknown: Data field error: unknown field {Nme} (at: Nme)" — the code's type text and
// text from the error tables with the related text filled in, then the related text as the place when
// there is one. RelatedObject is what the run passed with the error (the failed calculator of an
// expression error; the exception record of an internal error).
std::string KLCliErrorLine(TKLReportGeneratorError Code, const UnicodeString& RelatedText,
                           const TObject* RelatedObject);
