#pragma once
// The Giphy records: one sticker, one request of the panel, its parsed answer and its failure.

#include <QJsonObject>
#include <QMetaType>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>

struct GiphyData {
    QString id;
    QString type;
    QString title;
    QString rating;
    QSize previewSize;
    QSize originalSize;
    QString previewUrl;
    QString originalUrl;

    // The sticker object of the store file.
    QJsonObject ToJson() const;
    static GiphyData FromJson(const QJsonObject &object);
};
Q_DECLARE_METATYPE(GiphyData)

struct RequestTaskData {
    QString keyword;
    QString url;
    // The list that asked; carried back only.
    QPointer<QObject> target;
};
Q_DECLARE_METATYPE(RequestTaskData)

struct ResponData {
    RequestTaskData taskData;
    QVector<GiphyData> data;
    int status = 0;
    QString msg;
    QString responseId;
    int totalCount = 0;
    int count = 0;
    int offset = 0;
};
Q_DECLARE_METATYPE(ResponData)

struct RequestErrorInfo {
    int errorType = 0; // 0 time-out, 1 failed reply
    int networkError = 0;
    QString errorMessage;
};
Q_DECLARE_METATYPE(RequestErrorInfo)

// Registers the records above as the meta types of their names, once.
void tvc_register_giphy_types();
