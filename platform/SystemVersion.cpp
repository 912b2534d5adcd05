/*
 * Reads the kernel's version numbers from uname and the distribution's name from os-release.
 * systemVersion first looks for an override, kept in a function-local optional behind a mutex, and
 * otherwise parses the release text. The name is read separately and does not depend on the
 * override.
 */
#include "SystemVersion.h"

#include <QFile>

#include <climits>
#include <mutex>
#include <optional>

#include <sys/utsname.h>

namespace tvc::platform {

namespace {

std::mutex &overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The caller must hold overrideMutex for as long as it uses the returned reference.
std::optional<SystemVersion> &versionOverride()
{
    static std::optional<SystemVersion> value;
    return value;
}

// A shell-style value of os-release: unquoted, or in single or double quotes with backslash
// escapes.
QString unquote(const QString &raw)
{
    const QString value = raw.trimmed();
    if (value.isEmpty() || (value.front() != QLatin1Char('"') && value.front() != QLatin1Char('\'')))
        return value;
    // A backslash escapes the next character in double quotes alone; in single quotes it is
    // ordinary text. What follows the closing quote is dropped, and without a closing quote the
    // rest of the line is taken.
    const QChar quote = value.front();
    QString result;
    for (int i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == quote)
            break;
        if (c == QLatin1Char('\\') && quote == QLatin1Char('"') && i + 1 < value.size())
            result += value.at(++i);
        else
            result += c;
    }
    return result;
}

QString prettyNameFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // The first match decides, even when its value is empty; systemPrettyName then moves on to
        // its next path.
        if (line.startsWith(QLatin1String("PRETTY_NAME=")))
            return unquote(line.mid(int(qstrlen("PRETTY_NAME="))));
    }
    return QString();
}

} // namespace

// *version is written on success alone, and version may be null. "5.15-rc3" gives 5, 15, 0 and
// revision 3.
bool parseKernelRelease(const QString &release, SystemVersion *version)
{
    SystemVersion result;
    int numbers[3] = {0, 0, 0};
    int count = 0;
    int i = 0;
    const int size = release.size();
    auto isDigit = [&](int at) {
        return at < size && release.at(at) >= QLatin1Char('0') && release.at(at) <= QLatin1Char('9');
    };
    auto readNumber = [&](int &at) {
        qint64 value = 0;
        while (isDigit(at)) {
            // Clamping after each digit keeps the next product well within 64 bits: "99999999999"
            // ends as 2147483647.
            value = qMin<qint64>(value * 10 + (release.at(at).unicode() - '0'), INT_MAX);
            ++at;
        }
        return int(value);
    };

    // The dotted part: up to three numbers.
    while (count < 3 && isDigit(i)) {
        numbers[count++] = readNumber(i);
        if (count < 3 && i < size && release.at(i) == QLatin1Char('.') && isDigit(i + 1))
            ++i;
        else
            break;
    }
    if (count == 0)
        return false;
    // The first number of what follows is the revision ("-28-amd64" gives 28).
    while (i < size && !isDigit(i))
        ++i;
    result.major = numbers[0];
    result.minor = numbers[1];
    result.build = numbers[2];
    result.revision = isDigit(i) ? readNumber(i) : 0;
    if (version)
        *version = result;
    return true;
}

SystemVersion systemVersion()
{
    {
        // The override is copied into the return value before the lock is released; uname runs
        // without the lock.
        const std::lock_guard<std::mutex> lock(overrideMutex());
        if (versionOverride())
            return *versionOverride();
    }
    SystemVersion version;
    utsname name{};
    // If uname or the parsing fails, version keeps its zeros.
    if (uname(&name) == 0)
        parseKernelRelease(QString::fromUtf8(name.release), &version);
    return version;
}

QString systemPrettyName()
{
    const QString paths[] = {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")};
    for (const QString &path : paths) {
        const QString name = prettyNameFrom(path);
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("Linux");
}

void setSystemVersionOverride(int major, int minor, int build, int revision, bool workstation)
{
    const std::lock_guard<std::mutex> lock(overrideMutex());
    // The values are positional and must follow the member order of SystemVersion; the literal
    // true is its windows flag.
    versionOverride() = SystemVersion{major, minor, build, revision, true, workstation};
}

void clearSystemVersionOverride()
{
    const std::lock_guard<std::mutex> lock(overrideMutex());
    versionOverride().reset();
}

} // namespace tvc::platform
