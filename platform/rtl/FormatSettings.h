// FormatSettings.h — the locale record every formatter and parser reads.
//
// The process-wide default has fixed English (United States) values; nothing is taken from the
// environment. Formatting functions take a settings record, or use the default.
#pragma once
#include <array>

#include "rtl/KLUnicode.h"

struct TFormatSettings {
    WideChar DecimalSeparator = u'.';
    WideChar ThousandSeparator = u',';
    WideChar DateSeparator = u'/';
    WideChar TimeSeparator = u':';
    UnicodeString ShortDateFormat = u"M/d/yyyy";
    UnicodeString LongDateFormat = u"dddd, mmmm d, yyyy";
    UnicodeString ShortTimeFormat = u"h:nn AMPM";
    UnicodeString LongTimeFormat = u"h:nn:ss AMPM";
    UnicodeString TimeAMString = u"AM";
    UnicodeString TimePMString = u"PM";
    // Index 0 is January.
    std::array<UnicodeString, 12> ShortMonthNames{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    std::array<UnicodeString, 12> LongMonthNames{u"January",   u"February", u"March",    u"April",
                                                 u"May",       u"June",     u"July",     u"August",
                                                 u"September", u"October",  u"November", u"December"};
    // Index 0 is Sunday.
    std::array<UnicodeString, 7> ShortDayNames{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    std::array<UnicodeString, 7> LongDayNames{u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                              u"Thursday", u"Friday", u"Saturday"};
    // Two-digit years are read within this many years of the current year: with 50, a two-digit
    // year lands in the century that puts it at most 50 years before or after now.
    int TwoDigitYearCenturyWindow = 50;

    // The fixed English (United States) settings.
    static TFormatSettings Create() { return TFormatSettings(); }
};

// The process-wide default. The reference stays valid after a later SetFormatSettings (each
// replacement is a new record; old ones are kept), so a run may read it from its thread while the
// application installs new settings; a run that needs one consistent view copies it at its start.
const TFormatSettings& FormatSettings();
// Replaces the process-wide default (applications, and tests that need other separators).
void SetFormatSettings(const TFormatSettings& Settings);
// Puts the fixed English (United States) defaults back.
void ResetFormatSettings();
