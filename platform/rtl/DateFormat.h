// DateFormat.h — date-time values to text and back.
#pragma once
#include "rtl/DateUtils.h"
#include "rtl/FormatSettings.h"

// Formats with the date-time pattern language:
//   c  short date, then long time unless the time is exact midnight
//   d dd ddd dddd ddddd dddddd   day, two-digit day, short and long day name, short and long date
//   m mm mmm mmmm   month, two-digit month, short and long month name; right after h/hh
//                   (or before s/ss) m and mm are minutes
//   yy yyyy   two- and four-digit year (y or yyy count as yy and yyyy)
//   h hh n nn s ss z zzz   hour, minute, second, millisecond
//   t tt      short and long time
//   am/pm a/p ampm   12-hour clock with the marker (ampm uses the settings' AM/PM texts)
//   /  :      the settings' date and time separators
//   '...' "..."   literal text; every other character is copied.
// An empty pattern is "c". A value outside the valid range throws EConvertError.
UnicodeString FormatDateTime(const UnicodeString& Format, TDateTime Value,
                             const TFormatSettings& Settings = FormatSettings());

UnicodeString DateToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());
UnicodeString TimeToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());
UnicodeString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings = FormatSettings());

// Reads a date in the order of the short date format (month, day and year as numbers or month
// names, separated by the date separator, "-", "." or blanks). A two-digit year is placed in the
// century window of the settings; a missing year is the current year.
bool TryStrToDate(const UnicodeString& Text, TDateTime& Value,
                  const TFormatSettings& Settings = FormatSettings());
// Reads a time: hours, optional minutes, seconds and milliseconds (".zzz"), and an optional AM/PM
// marker (the settings' texts, or "AM"/"PM", "A"/"P" in any case).
bool TryStrToTime(const UnicodeString& Text, TDateTime& Value,
                  const TFormatSettings& Settings = FormatSettings());
// A date, optionally followed by a time; or a time alone.
bool TryStrToDateTime(const UnicodeString& Text, TDateTime& Value,
                      const TFormatSettings& Settings = FormatSettings());
// The same, throwing EConvertError.
TDateTime StrToDate(const UnicodeString& Text, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToTime(const UnicodeString& Text, const TFormatSettings& Settings = FormatSettings());
TDateTime StrToDateTime(const UnicodeString& Text, const TFormatSettings& Settings = FormatSettings());

// ISO 8601: "YYYY-MM-DD", optionally "T" (or a blank) and "hh:mm", ":ss", ".fff"; basic forms
// without separators are accepted. A zone suffix ("Z", "+hh:mm") is accepted and ignored: values
// are local wall-clock times.
bool TryISO8601ToDate(const UnicodeString& Text, TDateTime& Value);
TDateTime ISO8601ToDate(const UnicodeString& Text);
// "YYYY-MM-DDThh:mm:ss.zzz".
UnicodeString DateToISO8601(TDateTime Value);
