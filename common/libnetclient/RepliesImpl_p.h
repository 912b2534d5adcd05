#pragma once
// The record of one running or finished batch.

#include "Requests.h"

#include <QList>

#include <memory>

class QNetworkAccessManager;

namespace tvc::http {

struct ReplyImpl;

struct RepliesImpl {
    RepliesImpl(const std::shared_ptr<QNetworkAccessManager> &manager, const Requests &requests);

    std::shared_ptr<QNetworkAccessManager> manager;
    Requests requests;
    QList<std::shared_ptr<ReplyImpl>> replies;
    int percent = 0;
};

} // namespace tvc::http
