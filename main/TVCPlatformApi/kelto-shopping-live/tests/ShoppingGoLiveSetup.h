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
inline const QString kUploadedImage = QString::fromLatin1(KeltoShoppingStandIn::kUploadedImage);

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

// The stand-in's go-live answers, and products by number from the catalogue.
inline void serveGoLive(KeltoShoppingStandIn &shop)
{
    shop.serveGoLive();
    ProductCatalogue::instance().serve(shop.api());
}

} // namespace shopping_test
