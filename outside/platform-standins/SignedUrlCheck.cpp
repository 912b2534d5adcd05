#include "SignedUrlCheck.h"

#include "RecordedRequest.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace tvc::test {

namespace {
constexpr int signedPrefixLength = 255;
}

qint64 SignedUrlCheck::msgpadMs() const
{
    if (msgpad.isEmpty()) {
        return -1;
    }
    for (const char c : msgpad) {
        if (c < '0' || c > '9') {
            return -1;
        }
    }
    bool ok = false;
    const qint64 ms = msgpad.toLongLong(&ok);
    return ok ? ms : -1;
}

QByteArray SignedUrlCheck::expectedMd(const QByteArray &unsignedUrl, const QByteArray &msgpad,
                                      const QByteArray &key)
{
    const QByteArray message = unsignedUrl.left(signedPrefixLength) + msgpad;
    const QByteArray digest =
        QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1).toBase64();
    QByteArray encoded;
    for (const char c : digest) {
        switch (c) {
        case '+': encoded += "%2B"; break;
        case '/': encoded += "%2F"; break;
        case '=': encoded += "%3D"; break;
        default: encoded += c;
        }
    }
    return encoded;
}

SignedUrlCheck SignedUrlCheck::verify(const QByteArray &signedUrl, const QByteArray &key)
{
    SignedUrlCheck check;
    const int mdAt = signedUrl.lastIndexOf("&md=");
    if (mdAt < 0) {
        check.reason = QStringLiteral("no \"md\" parameter");
        return check;
    }
    check.md = signedUrl.mid(mdAt + 4);
    if (check.md.contains('&') || check.md.contains('#')) {
        check.reason = QStringLiteral("\"md\" is not the last parameter");
        return check;
    }
    const QByteArray front = signedUrl.left(mdAt);
    const int padAt = front.lastIndexOf("msgpad=");
    if (padAt < 1 || (front[padAt - 1] != '?' && front[padAt - 1] != '&')) {
        check.reason = QStringLiteral("no \"msgpad\" parameter in front of \"md\"");
        return check;
    }
    check.msgpad = front.mid(padAt + 7);
    if (check.msgpad.contains('&')) {
        check.reason = QStringLiteral("\"md\" does not directly follow \"msgpad\"");
        return check;
    }
    check.unsignedUrl = front.left(padAt - 1);
    const char separator = front[padAt - 1];
    const char expectedSeparator = check.unsignedUrl.contains('?') ? '&' : '?';
    if (separator != expectedSeparator) {
        check.reason = QStringLiteral("\"msgpad\" follows '%1' where '%2' belongs")
                           .arg(QChar::fromLatin1(separator)).arg(QChar::fromLatin1(expectedSeparator));
        return check;
    }
    const QByteArray expected = expectedMd(check.unsignedUrl, check.msgpad, key);
    if (check.md != expected) {
        check.reason = QStringLiteral("\"md\" does not match: got %1, expected %2 for the text \"%3\"")
                           .arg(QString::fromLatin1(check.md), QString::fromLatin1(expected),
                                QString::fromLatin1(check.unsignedUrl.left(signedPrefixLength)
                                                    + check.msgpad));
        return check;
    }
    check.valid = true;
    return check;
}

SignedUrlCheck SignedUrlCheck::verify(const RecordedRequest &request, const QByteArray &key)
{
    return verify(request.url, key);
}

} // namespace tvc::test
