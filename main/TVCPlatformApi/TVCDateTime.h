#pragma once
// Schedule times of the platforms and the live-info dialogs: Unix seconds from and to their
// texts. Seconds are 64-bit throughout; every conversion uses the zone's offset at the date
// itself, not the offset in force now.

#include <QString>

#include <cstdint>

// Now, as Unix seconds.
int64_t tvc_now_time_t();

// "yyyy-MM-dd'T'HH:mm:ss" read as UTC+9; fractions of a second are dropped; 0 for an empty text.
int64_t tvc_parse_iso_time(const QString &text);
// "yyyy-MM-dd'T'HH:mm:ss'Z'" read as UTC; fractions dropped; 0 for an empty text.
int64_t tvc_parse_iso_time_utc(const QString &text);
// "yyyy-MM-dd HH:mm" read as UTC+9.
int64_t tvc_parse_time_minutes(const QString &text);

// The formatters give an empty text for 0 or less. Local time, English day periods.
QString tvc_format_time_short(int64_t seconds);   // "MM/dd hh:mm AP"
QString tvc_format_time_utc(int64_t seconds);     // "MM/dd/yyyy hh:mm AP UTC+h", whole hours
QString tvc_format_time_minutes(int64_t seconds); // "yyyy-MM-dd HH:mm"
QString tvc_format_iso_time_utc(int64_t seconds); // "yyyy-MM-dd'T'HH:mm:ss'Z'" in UTC
// "yyyy-MM-dd HH:mm AP t" of local time in Korean, the zone field reading "UTC".
QString tvc_format_msecs_korean(int64_t msecs);
