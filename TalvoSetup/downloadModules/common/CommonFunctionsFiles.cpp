// The installer's file and JSON helpers, the product's icon and the per-user folders it names.
#include "CommonFunctions.h"

#include "json-search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QLocale>
#include <QPainter>
#include <QSvgRenderer>

static void initIconResources()
{
    // The installer's resources live in a static library: they are pulled in by name.
    Q_INIT_RESOURCE(TalvoSetup);
}

namespace CommonFunctions {

QString getColorFilterPath()
{
    return QDir::cleanPath(getUserPath(QStringLiteral("TalvoCast/color_filter/")));
}

QString getDefaultLanguage()
{
    return getDefaultLanguage(QLocale::system());
}

QString getDefaultLanguage(const QLocale &locale)
{
    // The C locale (LANG unset or "C") names no language.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QStringLiteral("en");
    const QString language = locale.name().section(QLatin1Char('_'), 0, 0);
    return language.isEmpty() ? QStringLiteral("en") : language;
}

void unpinFromStartMenu(const QString &path)
{
    writeLog(QStringLiteral("INFO"),
             QStringLiteral("unpin %1: desktops keep no pinned list the installer may edit").arg(path));
}

QByteArray xorText(const QByteArray &data, const QByteArray &key)
{
    if (key.isEmpty())
        return data;
    QByteArray bytes = data;
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

bool writeProductIcon(const QString &path)
{
    initIconResources();
    QSvgRenderer logo(QStringLiteral(":/Images/Resources/skin/logo.svg"));
    if (!logo.isValid())
        return false;
    QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    logo.render(&painter);
    painter.end();
    return icon.save(path, "PNG");
}

bool readFile(QByteArray &data, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    data = file.readAll();
    return true;
}

bool writeFile(const QByteArray &data, const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return false;
    // A short write or one the disk refuses on flushing (a full disk) is a failure.
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool isValidJson(const QByteArray &data)
{
    return tvc_is_valid_json(data);
}

bool findValue(const QByteArray &data, const QString &key, QVariant &out)
{
    return tvc_json_bytes_find_value(data, key, out);
}

bool findObject(const QByteArray &data, const QString &key, QJsonObject &out)
{
    return tvc_json_bytes_find_object(data, key, out);
}

bool findArray(const QByteArray &data, const QString &key, QVariantList &out)
{
    return tvc_json_bytes_find_first_list(data, key, out);
}

bool findMap(const QByteArray &data, const QString &key, QVariantMap &out)
{
    return tvc_json_bytes_find_map(data, key, out);
}

QByteArray variantMapToJson(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented);
}

} // namespace CommonFunctions
