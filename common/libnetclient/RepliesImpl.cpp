#include "RepliesImpl_p.h"

#include "ReplyImpl_p.h"

#include <QNetworkAccessManager>

namespace tvc::http {

RepliesImpl::RepliesImpl(const std::shared_ptr<QNetworkAccessManager> &manager, const Requests &requests)
    : manager(manager), requests(requests)
{
}

} // namespace tvc::http
