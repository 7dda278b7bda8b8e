// KLCliWarnings.h — what klreport tells the user about a template before it is used: field codes
// that a word processor split over differently formatted text (the generator cannot see them as
// codes), and report content that the chosen output format cannot hold.
#pragma once
#include <string>
#include <vector>

class TCustomKLData;

// One line per field code that opens in text of one formatting and closes in text of another,
// naming the code's text: `the field code "{Na|me}" spans differently formatted text; ...`.
std::vector<std::string> KLCliSplitCodeWarnings(const TCustomKLData& Data);

// A line when the document holds report tables and FileName names a format that keeps their text but
// not their rules, queries and settings (HTML, RTF, DOCX, text); empty otherwise.
std::string KLCliReportContentWarning(const TCustomKLData& Data, const std::string& FileName);
