// KLReportRootQuery.h — a document repeated once per record of its root data query.
//
// When a template's report settings hold a root data query, the part of the document between the
// markers "{$header}" and "{$footer}" (the whole document without markers) is repeated once per record,
// each copy processed with its record current; the header and footer parts are processed once, after
// the records, with the last record still current, and the header ends up first. The four document
// scripts run at the start, before and after each record, and at the end.
#pragma once

class TCustomKalamos;
class TKLReportRun;
class TKLReportGenerationSession;

// Finds and deletes the markers; First..Last is the repeated part afterwards (inclusive; empty when
// Last < First). Markers are whole paragraphs whose text begins with the marker, in any case; text
// after a marker in its item goes with it. The footer is searched from the bottom, below the header.
void GetRepeatedPart(TCustomKalamos& Kalamos, int& First, int& Last);

// The run of a root document whose settings hold a root data query; the proceed flag. A query
// without a processor, or whose processor fails, counts as one without records once the error
// handler lets the run go on.
[[nodiscard]] bool ProcessMainDataQuery(TKLReportRun Run, TCustomKalamos& Kalamos,
                                        TKLReportGenerationSession& Session);
