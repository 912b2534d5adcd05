/*
 * Converts a sticker record to the JSON object kept in the store and back, and registers the Giphy
 * records with Qt's meta type system so that they can travel through queued signals and calls.
 */
#include "GiphyData.h"

#include <QVector>

QJsonObject GiphyData::ToJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("rating"), rating},
                       {QStringLiteral("previewUrl"), previewUrl},
                       {QStringLiteral("originalUrl"), originalUrl},
                       {QStringLiteral("preview_width"), previewSize.width()},
                       {QStringLiteral("preview_height"), previewSize.height()},
                       {QStringLiteral("original_width"), originalSize.width()},
                       {QStringLiteral("original_height"), originalSize.height()}};
}

// Reads the keys ToJson writes, so a key changed in one must change in the other. A missing key or
// one of another type gives an empty string or 0: a size without its keys becomes 0x0, while a
// default QSize, saved as -1 and -1, comes back as -1x-1.
GiphyData GiphyData::FromJson(const QJsonObject &object)
{
    GiphyData data;
    data.id = object.value(QStringLiteral("id")).toString();
    data.type = object.value(QStringLiteral("type")).toString();
    data.title = object.value(QStringLiteral("title")).toString();
    data.rating = object.value(QStringLiteral("rating")).toString();
    data.previewUrl = object.value(QStringLiteral("previewUrl")).toString();
    data.originalUrl = object.value(QStringLiteral("originalUrl")).toString();
    data.previewSize = QSize(object.value(QStringLiteral("preview_width")).toInt(),
                             object.value(QStringLiteral("preview_height")).toInt());
    data.originalSize = QSize(object.value(QStringLiteral("original_width")).toInt(),
                              object.value(QStringLiteral("original_height")).toInt());
    return data;
}

void tvc_register_giphy_types()
{
    // The initializer of a static local runs once, even with several threads calling, so repeated
    // calls cost nothing.
    static const bool registered = [] {
        qRegisterMetaType<GiphyData>("GiphyData");
        qRegisterMetaType<QVector<GiphyData>>("QVector<GiphyData>");
        qRegisterMetaType<RequestTaskData>("RequestTaskData");
        qRegisterMetaType<ResponData>("ResponData");
        qRegisterMetaType<RequestErrorInfo>("RequestErrorInfo");
        return true;
    }();
    (void)registered;
}
