#pragma once
// Checks the gateway signature ("msgpad" and "md" appended to a URL) independently of the signer
// under test: HMAC-SHA1 over the first 255 bytes of the unsigned URL text followed by the msgpad.

#include <QByteArray>
#include <QString>

namespace tvc::test {

class RecordedRequest;

class SignedUrlCheck {
public:
    bool valid = false;
    QString reason;         // why the check failed; empty when valid
    QByteArray msgpad;      // the "msgpad" value as sent
    QByteArray md;          // the "md" value as sent (percent-encoded)
    QByteArray unsignedUrl; // the URL text in front of the two parameters

    // msgpad read as milliseconds since 1970; -1 when it is not a plain decimal number.
    qint64 msgpadMs() const;

    // `signedUrl` is the full URL text, e.g. "http://127.0.0.1:5000/p?a=1&msgpad=...&md=...".
    static SignedUrlCheck verify(const QByteArray &signedUrl, const QByteArray &key);
    // Checks the URL the request addressed ("http://" + Host + target).
    static SignedUrlCheck verify(const RecordedRequest &request, const QByteArray &key);
    // The "md" value a correct signer gives: Base64 of the HMAC with "+", "/", "=" as %2B, %2F, %3D.
    static QByteArray expectedMd(const QByteArray &unsignedUrl, const QByteArray &msgpad,
                                 const QByteArray &key);
};

} // namespace tvc::test
