#pragma once
// Collects the parts of one HTTP request (URL, query items, headers, cookies, one body form) and
// starts it on a QNetworkAccessManager; the reply goes to TVCHttpHelper::connectFinished.

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <QVariantMap>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;

class TVCNetworkReplyBuilder {
public:
    TVCNetworkReplyBuilder();
    explicit TVCNetworkReplyBuilder(const QString &url);
    explicit TVCNetworkReplyBuilder(const QUrl &url);
    // Not virtual: builders are made and destroyed as their own type.
    ~TVCNetworkReplyBuilder() = default;

    TVCNetworkReplyBuilder &setUrl(const QString &url);
    TVCNetworkReplyBuilder &setUrl(const QUrl &url);
    TVCNetworkReplyBuilder &setHeaders(const QVariantMap &headers);
    TVCNetworkReplyBuilder &setRawHeader(const QString &name, const QVariant &value);
    TVCNetworkReplyBuilder &setRawHeaders(const QVariantMap &headers);
    TVCNetworkReplyBuilder &setStandardHeader(int header, const QVariant &value);
    TVCNetworkReplyBuilder &setStandardHeaders(const QMap<int, QVariant> &headers);
    TVCNetworkReplyBuilder &setContentType(const QString &contentType);
    // A text or byte array of "name=value" pairs joined by ";", or a ready QVariant list.
    TVCNetworkReplyBuilder &setCookie(const QVariant &cookie);
    // Cookies of every text or byte-array element; none at all removes the cookie header.
    TVCNetworkReplyBuilder &setCookie(const QList<QVariant> &cookies);
    TVCNetworkReplyBuilder &addQuery(const QString &key, const QVariant &value);
    TVCNetworkReplyBuilder &setQueries(const QVariantMap &queries);
    TVCNetworkReplyBuilder &setBody(const QByteArray &body);
    TVCNetworkReplyBuilder &addFormData(const QString &key, const QVariant &value);
    TVCNetworkReplyBuilder &setFormData(const QVariantMap &formData);
    TVCNetworkReplyBuilder &addJsonField(const QString &key, const QVariant &value);
    TVCNetworkReplyBuilder &setJsonObject(const QVariantMap &object);
    TVCNetworkReplyBuilder &setJsonObject(const QJsonObject &object);
    TVCNetworkReplyBuilder &appendJsonArray(const QVariant &value);
    TVCNetworkReplyBuilder &setJsonArray(const QList<QVariant> &array);
    TVCNetworkReplyBuilder &setJsonArray(const QJsonArray &array);

    virtual QUrl buildUrl(const QUrl &url);
    virtual QNetworkRequest &buildHeaders(QNetworkRequest &request);
    virtual QUrlQuery buildQuery(const QVariantMap &items);
    virtual QByteArray buildBody();
    virtual QNetworkRequest buildRequest();

    // A null manager means the process's shared one. The caller owns the reply.
    QNetworkReply *get(QNetworkAccessManager *manager = nullptr);
    QNetworkReply *post(QNetworkAccessManager *manager = nullptr);
    QNetworkReply *post(QHttpMultiPart *multiPart, QNetworkAccessManager *manager = nullptr);
    QNetworkReply *put(QNetworkAccessManager *manager = nullptr);
    QNetworkReply *patch(QNetworkAccessManager *manager = nullptr);
    QNetworkReply *deleteResource(QNetworkAccessManager *manager = nullptr);
    QNetworkReply *sendCustomRequest(const char *verb, const QByteArray &body,
                                     QNetworkAccessManager *manager = nullptr);

    // Created on first use, deleted when the application object goes.
    static QNetworkAccessManager *sharedManager();

protected:
    QUrl url;
    QVariantMap headers;
    QMap<int, QVariant> standardHeaders;
    QVariantMap rawHeaders;
    QVariantMap queries;
    QByteArray body;
    QVariantMap formData;
    QJsonObject jsonObject;
    QJsonArray jsonArray;
};
