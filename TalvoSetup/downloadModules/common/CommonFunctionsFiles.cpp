// The installer's file and JSON helpers, the product's icon and the per-user folders it names.
#include "CommonFunctions.h"

#include "json-search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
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
    return QStringLiteral("en");
}

void unpinFromStartMenu(const QString &path)
{
    writeLog(QStringLiteral("INFO"),
             QStringLiteral("unpin %1: desktops keep no pinned list the installer may edit").arg(path));
}

QString xorText(const QString &text, const char *key)
{
    const char mask = key ? key[0] : '\0';
    QByteArray bytes = text.toUtf8();
    for (char &byte : bytes)
        byte = char(byte ^ mask);
    return QString::fromUtf8(bytes);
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
    file.write(data);
    file.close();
    return true;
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
