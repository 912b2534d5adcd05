#pragma once
// What a shopping go-live in the whole studio needs besides the stand-in's own answers: the
// services' remote configuration where the studio reads it (the terms' and notes' pages come with
// it), and the service's categories, its two-step image upload and its product catalogue.

#include "KeltoShoppingTestChannel.h"
#include "ServicesStandIn.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

namespace shopping_test {

// The uploaded standby image's path on the image service.
inline const QString kUploadedImage = QStringLiteral("/uploads/standby.png");

// As the launcher leaves it; before the studio starts.
inline bool seedRemoteConfiguration(const tvc::test::ServicesStandIn &services, const QString &path)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(services.baseUrl() + "/talvo_pc/config/varno.json")));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    const bool fetched = reply->error() == QNetworkReply::NoError;
    delete reply;
    QFile file(path);
    return fetched && body.contains("KeltoShoppingLiveServiceTermsOfUse") && QDir().mkpath(QFileInfo(path).absolutePath())
           && file.open(QIODevice::WriteOnly) && file.write(body) == body.size();
}

// One category, "Food" ("c2"); the upload key of the seller "caster-9" and its upload, which
// answers kUploadedImage; products by number from the catalogue.
inline void serveGoLive(KeltoShoppingStandIn &shop)
{
    shop.script("GET", "/v1/categories", 200,
                QJsonDocument(QJsonArray{QJsonObject{{"id", "c2"}, {"displayName", "Food"}}}).toJson());
    shop.api().route("GET", "/v1/upload-key/caster-9",
                     HttpTestResponse::json(QJsonDocument(QJsonObject{
                         {"sessionKey", "sk-1"},
                         {"phinfInfo", QJsonObject{{"uploaderDomain", shop.uploader().urlString(QString())},
                                                   {"deliveryDomain", "https://img.example"}}}}).toJson()));
    ProductCatalogue::instance().serve(shop.api());
    shop.uploader().route("POST", "/sk-1/simpleUpload/0",
                          HttpTestResponse::ok("<item><url>" + kUploadedImage.toUtf8() + "</url></item>", "text/xml"));
}

} // namespace shopping_test
