#pragma once
// The request builder for the maker's API gateway: signs the URL, query included, at every send;
// mode 1 with the gateway key and the gateway's default headers, mode 2 with the service key,
// any other mode unsigned.

#include "TVCNetworkReplyBuilder.h"

class TVCHmacNetworkReplyBuilder : public TVCNetworkReplyBuilder {
public:
    TVCHmacNetworkReplyBuilder() = default; // mode 0 (unsigned) until setMode
    TVCHmacNetworkReplyBuilder(const QString &url, int mode);
    TVCHmacNetworkReplyBuilder(const QUrl &url, int mode);

    TVCHmacNetworkReplyBuilder &setMode(int mode);

    // A signing mode whose key is not configured gives an empty URL (the request fails at once,
    // nothing is sent) and logs why.
    QUrl buildUrl(const QUrl &url) override;

private:
    int mode = 0;
};
