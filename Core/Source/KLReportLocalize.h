// KLReportLocalize.h — the numbered texts of the user interface: message ids, the table every
// language fills, the registration of a language's table with the actions library, the fetchers,
// and the re-localisation of a generator's texts and of the error-text tables.
//
// The module keeps no state: the languages, a panel's current language and the table attached to each
// language belong to the actions library (kalamosactions/KLALanguages.h). Texts are fetched when they
// are shown, from the table of the current language of the panel given; a nil panel means the main
// panel. A fetcher never reads outside a table: an id out of range gives the empty text, and a
// language without a table (or a library whose languages are not registered yet) gives English (US).
#pragma once
#include <array>

#include "kalamos/KLStyle.h"  // TKLUnits
#include "rtl/KLUnicode.h"
#include "KLReportErrors.h"
#include "KLReportMessageIds.h"  // generated: TQNMessageID, QNMessageCount, QNMessageIdNames

class TKLAControlPanel;
class TCustomKLReportGenerator;

// One language's table: a constant UTF-16 text for every id, none null, entry qnm_Empty empty. A table
// is never copied, changed or freed once registered.
using TQNAMessages = std::array<const char16_t*, QNMessageCount>;
using PQNAMessages = const TQNAMessages*;

// Attaches Messages to the actions library's language of exactly this name. Raises Exception
// ("Cannot register Quillon language "Name": ...") when the actions library knows no such language.
void QNA_RegisterLanguage(const UnicodeString& Name, PQNAMessages Messages);
// The table for a panel: its language's, else English (US)'s. Never nil.
PQNAMessages QNA_GetMessages(const TKLAControlPanel* ControlPanel);

// Text Id in the language of ControlPanel.
UnicodeString QNA_GetS(TQNMessageID Id, const TKLAControlPanel* ControlPanel);
// The same text; the form the dialogs use for the captions of their controls.
UnicodeString QNA_GetSAsIs(TQNMessageID Id, const TKLAControlPanel* ControlPanel);
// The same text as document text (for documents, the generator's texts and the error tables).
UnicodeString QNA_GetUS(TQNMessageID Id, const TKLAControlPanel* ControlPanel);
// " " + text + " ": captions of group boxes.
UnicodeString QNA_GetSHAsIs(TQNMessageID Id, const TKLAControlPanel* ControlPanel);
UnicodeString QNA_GetUSH(TQNMessageID Id, const TKLAControlPanel* ControlPanel);
// " " + S + the language's comma + " " + the short name of Units + " ": captions of group boxes
// whose lengths are shown in Units ("Sizes" becomes " Sizes, cm ").
UnicodeString QNA_GetSHUnits2(const UnicodeString& S, TKLUnits Units, const TKLAControlPanel* ControlPanel);
UnicodeString QNA_GetSHUnits2AsIs(const UnicodeString& S, TKLUnits Units,
                                  const TKLAControlPanel* ControlPanel);
// The same for text Id.
UnicodeString QNA_GetSHUnits(TQNMessageID Id, TKLUnits Units, const TKLAControlPanel* ControlPanel);
UnicodeString QNA_GetSHUnitsAsIs(TQNMessageID Id, TKLUnits Units, const TKLAControlPanel* ControlPanel);
// The table's own entry, not copied; the empty text for an id out of range.
const char16_t* QNA_GetPC(TQNMessageID Id, const TKLAControlPanel* ControlPanel);

// Puts the texts of the panel's language into the generator's Texts: its eight error texts, TrueText and
// FalseText (the native-format word and the aggregate-failure text keep theirs). False, changing
// nothing, for a nil generator or while a run of the generator is going.
bool QNA_LocalizeReportGenerator(TCustomKLReportGenerator* Generator, const TKLAControlPanel* ControlPanel);
// Puts the texts of the panel's language into four error-text tables: type texts 0-8, all generator
// error texts, parser texts 1-13, evaluator texts 0-5 (type text 9 and parser text 0 keep theirs). A nil
// table means the library's global one. The tables are written under the error-text lock, so a run in
// another thread reads either the old or the new texts, never a text being written.
void QNA_LocalizeErrorMessages(const TKLAControlPanel* ControlPanel,
                               PKLReportGeneratorErrorTypeStr ErrorTypes = nullptr,
                               PKLReportGeneratorErrorStr GeneratorErrors = nullptr,
                               PKLReportParserErrorStr ParserErrors = nullptr,
                               PKLReportExprEvalErrorStr EvalErrors = nullptr);

// Library start-up registers the table of every language module (QNALanguageModules.h); shut-down only
// counts back.
void InitializeKLReportLocalize();
void FinalizeKLReportLocalize();
