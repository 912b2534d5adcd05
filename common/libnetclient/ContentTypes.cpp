/*
 * Translates between content types and file suffixes through two separate fixed tables, ignoring
 * case.
 */
#include "HttpFunctions.h"

#include <QHash>

namespace tvc::http {

QString contentType2Suffix(const QString &contentType)
{
    // Built once on the first call and only read afterwards, so concurrent calls need no lock.
    static const QHash<QString, QString> suffixes = {
        {QStringLiteral("image/png"), QStringLiteral(".png")},
        {QStringLiteral("image/gif"), QStringLiteral(".gif")},
        {QStringLiteral("image/jpeg"), QStringLiteral(".jpeg")},
        {QStringLiteral("image/bmp"), QStringLiteral(".bmp")},
        {QStringLiteral("image/webp"), QStringLiteral(".webp")},
        {QStringLiteral("image/tiff"), QStringLiteral(".tiff")},
        {QStringLiteral("text/html"), QStringLiteral(".html")},
        {QStringLiteral("application/zip"), QStringLiteral(".zip")},
        {QStringLiteral("application/json"), QStringLiteral(".json")},
    };
    // An unlisted type gives an empty string, which a caller can append to a file name without a
    // check.
    return suffixes.value(contentType.toLower());
}

QString suffix2ContentType(const QString &suffix)
{
    // Keys include the leading dot. The tables are not exact inverses: ".jpg" gives "image/jpeg",
    // which translates back to ".jpeg".
    static const QHash<QString, QString> types = {
        {QStringLiteral(".png"), QStringLiteral("image/png")},
        {QStringLiteral(".gif"), QStringLiteral("image/gif")},
        {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral(".bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral(".webp"), QStringLiteral("image/webp")},
        {QStringLiteral(".tiff"), QStringLiteral("image/tiff")},
    };
    return types.value(suffix.toLower());
}

} // namespace tvc::http
