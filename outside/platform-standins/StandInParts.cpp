#include "StandInParts.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QJsonDocument>

#include <algorithm>

namespace tvc::test {

HttpTestResponse standInJson(const QJsonObject &object, int status)
{
    return HttpTestResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

HttpTestResponse standInSignInRedirect(const RecordedRequest &request, const QString &result)
{
    return HttpTestResponse::redirect(302, (request.queryValue(QStringLiteral("redirect_uri")) + result).toUtf8());
}

HttpTestResponse standInSignedInPage()
{
    return HttpTestResponse::ok("<!doctype html><html><body><p>signed in</p></body></html>", "text/html");
}

HttpTestResponse standInCookiePage(const QList<QByteArray> &cookies, const QString &next)
{
    // The cookies are set before the next page loads: the sign-in reads them there.
    HttpTestResponse page = HttpTestResponse::ok(
        "<!doctype html><html><head><script>location.replace('" + next.toUtf8()
            + "');</script></head><body><p>signing in</p></body></html>",
        "text/html");
    for (const QByteArray &cookie : cookies)
        page.addHeader("Set-Cookie", cookie + "; Path=/");
    return page;
}

QList<QByteArray> standInCookieItems(const QByteArray &text)
{
    QList<QByteArray> items;
    for (QByteArray item : QByteArray(text).replace('\n', ';').split(';'))
        if (!(item = item.trimmed()).isEmpty())
            items << item;
    std::sort(items.begin(), items.end());
    return items;
}

QList<RecordedRequest> standInRequestsTo(const HttpTestServer &server, const QByteArray &path,
                                         const QByteArray &method, const QByteArray &prefix)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : server.requests())
        if ((request.path == path || (!prefix.isEmpty() && request.path == prefix + path))
            && (method.isEmpty() || request.method == method))
            found << request;
    return found;
}

QStringList standInRequestLines(const HttpTestServer &server, const QByteArray &prefix)
{
    QStringList lines;
    for (const RecordedRequest &request : server.requests()) {
        const bool strip = !prefix.isEmpty() && request.path.startsWith(prefix + '/');
        lines << QString::fromLatin1(request.method + ' ' + (strip ? request.path.mid(prefix.size()) : request.path));
    }
    return lines;
}

QByteArray standInPng(int width, int height, int hue)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {
QMutex g_nameMutex;
QString g_nameMark;
} // namespace

QString standInName(const QString &name)
{
    QMutexLocker lock(&g_nameMutex);
    return name + g_nameMark;
}

void setStandInNameMark(const QString &mark)
{
    QMutexLocker lock(&g_nameMutex);
    g_nameMark = mark;
}

} // namespace tvc::test
