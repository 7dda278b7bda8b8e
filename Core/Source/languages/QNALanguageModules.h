// QNALanguageModules.h — the language modules: one message table per language, started in a fixed
// order, each attaching its table to its language once.
//
// The tables are written at build time from the data files in languages/data (make_language_tables.py
// checks them); this module lists them in start-up order and counts how often each was started, so
// that only the first start registers a table and a second start registers nothing.
#pragma once
#include <span>

#include "KLReportLocalize.h"

struct TQNALanguageModule {
    const char* Module;     // "Qnalutf8_cat"
    const char16_t* Name;   // the exact name of its language in the actions library: "Catalan"
    PQNAMessages Messages;  // constant, lives as long as the process
};

// Every module that has a table, in start-up order.
std::span<const TQNALanguageModule> QNALanguageModules();
// The module registered under exactly this name; nil when there is none.
const TQNALanguageModule* QNAFindLanguageModule(std::u16string_view Name);

// Starts every module in order: a module started for the first time registers its table
// (QNA_RegisterLanguage, which raises when the actions library does not know the language; the modules
// before it stay started). Returns how many tables were registered.
int QNAStartLanguageModules();
// Counts every module's start back; tables are never detached.
void QNAStopLanguageModules();
