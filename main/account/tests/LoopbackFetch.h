#pragma once
// The body of a GET on loopback, as a request of the program would receive it; the calling
// thread's events run meanwhile.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

inline QByteArray fetchBody(const QUrl &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return reply->readAll();
}
