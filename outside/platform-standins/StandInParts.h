#pragma once
// What the platform stand-ins share: JSON answers, the sign-in page, the recorded requests of one path, the
// request lines, and PNG pictures made on the spot.

#include "HttpTestServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace tvc::test {

HttpTestResponse standInJson(const QJsonObject &object, int status = 200);
// The server's requests to the path (or to prefix + path) and method (any when empty), in order.
QList<RecordedRequest> standInRequestsTo(const HttpTestServer &server, const QByteArray &path,
                                         const QByteArray &method = QByteArray(),
                                         const QByteArray &prefix = QByteArray());
// "GET /path" of every request so far, prefix + "/" taken off the paths that start with it.
QStringList standInRequestLines(const HttpTestServer &server, const QByteArray &prefix = QByteArray());
// A platform's sign-in page as a user passes it: the browser goes straight on to the request's
// "redirect_uri" with `result` ("#access_token=..." or "?code=...") after it.
HttpTestResponse standInSignInRedirect(const RecordedRequest &request, const QString &result);
// The page that redirect lands on.
HttpTestResponse standInSignedInPage();
// A sign-in page that leaves its cookies ("name=value" each) in the browser and goes on to `next`.
HttpTestResponse standInCookiePage(const QList<QByteArray> &cookies, const QString &next);
// The "name=value" items of a Cookie header (or a text of them split by ';' or new lines), sorted.
QList<QByteArray> standInCookieItems(const QByteArray &text);
// The account and channel names the stand-ins answer, with the process's mark after them: none
// in the tests, " (local)" under the run command, so a card says it is no real account.
QString standInName(const QString &name);
void setStandInNameMark(const QString &mark);
// A plain picture of the seed's hue.
QByteArray standInPng(int width, int height, int hue);

} // namespace tvc::test
