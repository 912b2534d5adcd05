#include "HttpFunctions.h"

#include "IMACManager.h"

#include <cstdint>

namespace tvc::http {

QUrl buildHmacUrl(const QUrl &url, const QByteArray &key)
{
    if (url.isEmpty() || key.isEmpty()) {
        return url;
    }
    // A zero-terminated text: bytes after an embedded zero are not part of the key.
    IMACManager *signer = getMacManager(key.constData());
    if (!signer) {
        return url;
    }
    const QByteArray text = url.toEncoded(QUrl::FullyEncoded);
    std::uint64_t size = 0;
    signer->signUrl(text.constData(), nullptr, &size);
    QByteArray buffer(int(size), '\0');
    if (size > 0) {
        signer->signUrl(text.constData(), buffer.data(), &size);
    }
    signer->release();
    return QUrl::fromEncoded(QByteArray(buffer.constData()), QUrl::TolerantMode);
}

} // namespace tvc::http
