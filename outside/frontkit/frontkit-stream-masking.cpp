#include "frontkit-stream-masking.h"

#include "frontkit-masking.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <string>

namespace {

QMutex g_mutex;
QStringList g_secrets;

} // namespace

void tvc_masking_set_stream_secrets(const QString &server, const QString &key)
{
    QStringList secrets;
    const QUrl url(server.trimmed());
    for (const QString &secret : {key.trimmed(), url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded),
                                  url.userInfo(QUrl::FullyEncoded)}) {
        if (!secret.isEmpty() && !secrets.contains(secret))
            secrets.append(secret);
    }
    // The longest first, so that a secret inside another does not leave the rest readable.
    std::sort(secrets.begin(), secrets.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QMutexLocker lock(&g_mutex);
    g_secrets = secrets;
}

void tvc_masking_clear_stream_secrets()
{
    QMutexLocker lock(&g_mutex);
    g_secrets.clear();
}

QString tvc_masking_stream_info(const QString &text)
{
    QString masked = text;
    {
        QMutexLocker lock(&g_mutex);
        for (const QString &secret : g_secrets)
            masked.replace(secret, tvc_masking_person_info(secret));
    }
    static const QRegularExpression userInfo(QStringLiteral("://([^/@\\s]+)@"));
    QRegularExpressionMatchIterator it = userInfo.globalMatch(masked);
    QString result;
    int last = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += masked.mid(last, match.capturedStart(1) - last);
        result += tvc_masking_person_info(match.captured(1));
        last = match.capturedEnd(1);
    }
    result += masked.mid(last);
    return result;
}

std::string tvc_masking_stream_info(const char *text)
{
    return tvc_masking_stream_info(QString::fromUtf8(text ? text : "")).toStdString();
}
