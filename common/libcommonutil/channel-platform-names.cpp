/*
 * Matches loosely written platform names against the lists in channel_data, and derives from a
 * name its translation, its sort position and its picture. Picture lookup hands a pattern to
 * findFileInDir, while isSimplifiedEqual compares the results of simplifiedString. Nothing here
 * changes the shared lists.
 */
#include "channel-platform-names.h"

#include "channel-data.h"
#include "channel-files.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QRegularExpression>

namespace ChannelData {

QString getPlatformImageFromName(const QString &platformName, const QString &prefix, const QString &suffix)
{
    // The result is used as a regular expression, so special characters in any of the three parts
    // keep their pattern meaning.
    QString pattern = prefix + platformName + suffix;
    // Spaces go from the prefix and suffix too, since they are already joined.
    pattern.remove(QLatin1Char(' '));
    return findFileInDir(QStringLiteral(":/images"), pattern);
}

QStringList getDefaultPlatforms()
{
    return channel_data::gDefaultPlatform;
}

QString translatePlatformName(const QString &platformName)
{
    static const QList<QPair<QString, const char *>> table{
        {QStringLiteral("ZORBI"), "Channels.zorbi"},
        {QStringLiteral("KELTO TV"), "Channels.kelto_tv"},
        {QStringLiteral("RIPLA"), "Channels.ripla"},
        {QStringLiteral("CIRKLO"), "Channels.cirklo"},
        {QStringLiteral("Twitch"), "Channels.twitch"},
        {QStringLiteral("YouTube"), "Channels.youtube"},
        {QStringLiteral("Facebook"), "Channels.facebook"},
        {QStringLiteral("pondo space"), "Channels.pondo_space"},
        {QStringLiteral("afreecaTV"), "Channels.afreeca_tv"},
        {QStringLiteral("Tova"), "Channels.tova"},
        {QStringLiteral("Kelto Shopping LIVE"), "Channels.kelto_shopping_live"},
    };
    // The first entry contained in the name wins, so a longer name such as "YouTube 2" gets the
    // plain "YouTube" translation.
    for (const auto &entry : table) {
        if (platformName.contains(entry.first, Qt::CaseInsensitive))
            return QCoreApplication::translate("", entry.second);
    }
    return platformName;
}

QString guessPlatformName(const QString &name, bool keepName)
{
    // Both "you tube" and "YouTube" become "YOUTUBE".
    auto simple = [](QString text) { return text.remove(QLatin1Char(' ')).toUpper(); };
    const QString wanted = simple(name);
    for (const QString &platform : channel_data::g_allPlatforms) {
        if (simple(platform) == wanted)
            return platform;
    }
    return keepName ? name : QStringLiteral("Custom RTMP");
}

bool isPlatformOrderLessThan(const QString &a, const QString &b)
{
    // indexOf gives -1 for an unlisted name, which therefore sorts before the listed ones.
    return channel_data::gDefaultPlatform.indexOf(a) < channel_data::gDefaultPlatform.indexOf(b);
}

bool isSimplifiedEqual(const QString &a, const QString &b)
{
    return simplifiedString(a) == simplifiedString(b);
}

QString simplifiedString(const QString &text)
{
    // Underscores count as word characters and stay: "My_Tube 1!" becomes "my_tube1".
    static const QRegularExpression nonWord(QStringLiteral("\\W+"));
    return text.toLower().remove(nonWord);
}

} // namespace ChannelData
