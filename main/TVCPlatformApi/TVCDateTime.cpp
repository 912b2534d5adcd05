#include "TVCDateTime.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

constexpr int64_t kUtcPlus9 = 9 * 3600;

const QLocale &english()
{
    static const QLocale locale(QLocale::English);
    return locale;
}

// The wall-clock text as a UTC time; fractions of a second dropped first when asked.
int64_t parseAsUtc(QString text, const QString &format, bool dropFractions)
{
    if (dropFractions) {
        static const QRegularExpression fraction(QStringLiteral("\\.[0-9]+"));
        text.remove(fraction);
    }
    QDateTime time = QDateTime::fromString(text, format);
    time.setTimeSpec(Qt::UTC);
    return time.toSecsSinceEpoch();
}

QString formatLocal(int64_t seconds, const QString &format)
{
    if (seconds <= 0)
        return QString();
    return english().toString(QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime), format);
}

} // namespace

int64_t tvc_now_time_t()
{
    return QDateTime::currentSecsSinceEpoch();
}

int64_t tvc_parse_iso_time(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return parseAsUtc(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"), true) - kUtcPlus9;
}

int64_t tvc_parse_iso_time_utc(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return parseAsUtc(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"), true);
}

int64_t tvc_parse_time_minutes(const QString &text)
{
    return parseAsUtc(text, QStringLiteral("yyyy-MM-dd HH:mm"), false) - kUtcPlus9;
}

QString tvc_format_time_short(int64_t seconds)
{
    return formatLocal(seconds, QStringLiteral("MM/dd hh:mm AP"));
}

QString tvc_format_time_utc(int64_t seconds)
{
    if (seconds <= 0)
        return QString();
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    const int hours = time.offsetFromUtc() / 3600;
    const QString suffix = QStringLiteral(" UTC%1%2").arg(hours >= 0 ? QStringLiteral("+") : QString()).arg(hours);
    return english().toString(time, QStringLiteral("MM/dd/yyyy hh:mm AP")) + suffix;
}

QString tvc_format_time_minutes(int64_t seconds)
{
    return formatLocal(seconds, QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString tvc_format_iso_time_utc(int64_t seconds)
{
    if (seconds <= 0)
        return QString();
    return english().toString(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString tvc_format_msecs_korean(int64_t msecs)
{
    if (msecs <= 0)
        return QString();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(msecs / 1000, Qt::LocalTime);
    const QDateTime relabelled(local.date(), local.time(), Qt::UTC);
    static const QLocale korean(QLocale::Korean);
    return korean.toString(relabelled, QStringLiteral("yyyy-MM-dd HH:mm AP t"));
}
