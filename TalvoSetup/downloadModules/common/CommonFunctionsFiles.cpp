// The installer's file and JSON helpers, the product's icon and the per-user folders it names.
#include "CommonFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QSvgRenderer>

static void initIconResources()
{
    // The installer's resources live in a static library: they are pulled in by name.
    Q_INIT_RESOURCE(TalvoSetup);
}

namespace {

bool parse(const QByteArray &data, QJsonObject &top)
{
    if (!CommonFunctions::isValidJson(data))
        return false;
    top = QJsonDocument::fromJson(data).object();
    return true;
}

bool valueIn(const QJsonObject &object, const QString &key, QVariant &out)
{
    for (const QString &name : object.keys()) {
        const QJsonValue value = object.value(name);
        if (value.isObject()) {
            if (valueIn(value.toObject(), key, out))
                return true;
        } else if (name == key) {
            out = value.toVariant();
            return true;
        }
    }
    return false;
}

bool arrayInArray(const QJsonArray &array, const QString &key, QVariantList &out);

bool arrayIn(const QJsonObject &object, const QString &key, QVariantList &out)
{
    for (const QString &name : object.keys()) {
        const QJsonValue value = object.value(name);
        if (value.isObject()) {
            if (arrayIn(value.toObject(), key, out))
                return true;
        } else if (value.isArray()) {
            if (name == key) {
                out = value.toArray().toVariantList();
                return true;
            }
            if (arrayInArray(value.toArray(), key, out))
                return true;
        }
    }
    return false;
}

bool arrayInArray(const QJsonArray &array, const QString &key, QVariantList &out)
{
    for (const QJsonValue &element : array) {
        if ((element.isObject() && arrayIn(element.toObject(), key, out))
            || (element.isArray() && arrayInArray(element.toArray(), key, out)))
            return true;
    }
    return false;
}

bool mapIn(const QJsonObject &object, const QString &key, QVariantMap &out)
{
    for (const QString &name : object.keys()) {
        const QJsonValue value = object.value(name);
        if (value.isObject() && name == key) {
            out = value.toObject().toVariantMap();
            return true;
        }
        if (mapIn(value.toObject(), key, out))
            return true;
    }
    return false;
}

} // namespace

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
    if (data.isEmpty())
        return false;
    QJsonParseError error;
    QJsonDocument::fromJson(data, &error);
    return error.error == QJsonParseError::NoError;
}

bool findValue(const QByteArray &data, const QString &key, QVariant &out)
{
    QJsonObject top;
    return parse(data, top) && valueIn(top, key, out);
}

bool findObject(const QByteArray &data, const QString &key, QJsonObject &out)
{
    QJsonObject top;
    if (!parse(data, top))
        return false;
    for (const QString &name : top.keys()) {
        if (name == key && top.value(name).isObject()) {
            out = top.value(name).toObject();
            return true;
        }
    }
    return false;
}

bool findArray(const QByteArray &data, const QString &key, QVariantList &out)
{
    QJsonObject top;
    return parse(data, top) && arrayIn(top, key, out);
}

bool findMap(const QByteArray &data, const QString &key, QVariantMap &out)
{
    QJsonObject top;
    return parse(data, top) && mapIn(top, key, out);
}

QByteArray variantMapToJson(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented);
}

} // namespace CommonFunctions
