#include "RequestImpl_p.h"

#include "HttpFunctions.h"

#include "live-objects.h"

#include <QThread>
#include <QUrlQuery>

#include <cstdio>
#include <cstdlib>

#include <atomic>

namespace tvc::http {

namespace {

std::atomic<std::uint64_t> g_nextRequestId{1};

constexpr int kDefaultTimeoutMs = 15000;

} // namespace

RequestImpl::RequestImpl() : id(g_nextRequestId.fetch_add(1))
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, int(QNetworkRequest::SameOriginRedirectPolicy));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, int(QNetworkRequest::Manual));
}

void RequestImpl::buildUrl()
{
    QUrl built = originalUrl;
    if (!urlParams.isEmpty()) {
        // Items already in the URL stay first; nothing is replaced.
        QUrlQuery query(built);
        for (auto it = urlParams.cbegin(); it != urlParams.cend(); ++it) {
            query.addQueryItem(it.key(), it.value());
        }
        built.setQuery(query);
    }
    if (hmacKey) {
        built = buildHmacUrl(built, *hmacKey);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        url = built;
    }
    request.setUrl(built);
}

QUrl RequestImpl::builtUrl() const
{
    std::lock_guard<std::mutex> guard(lock);
    return url;
}

void RequestImpl::addError(const QString &error)
{
    if (error.isEmpty()) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    if (!errors) {
        errors.emplace();
    }
    errors->append(error);
}

QStringList RequestImpl::errorList() const
{
    std::lock_guard<std::mutex> guard(lock);
    return errors.value_or(QStringList());
}

int RequestImpl::timeoutInterval() const
{
    if (timeout) {
        return *timeout;
    }
    return isDownload() ? -1 : kDefaultTimeoutMs;
}

QByteArray RequestImpl::methodText() const
{
    switch (method) {
    case Method::Head:
        return QByteArrayLiteral("Head");
    case Method::Get:
        return QByteArrayLiteral("Get");
    case Method::Post:
        return QByteArrayLiteral("Post");
    case Method::Put:
        return QByteArrayLiteral("Put");
    case Method::Delete:
        return QByteArrayLiteral("Delete");
    case Method::Custom:
        break;
    }
    return customMethod.value_or(QByteArray());
}

LogTextFn RequestImpl::logTextFunction() const
{
    return afterLogText ? afterLogText : beforeLogText;
}

void addReceivers(ReceiverGuards &guards, const QSet<const QObject *> &receivers)
{
    for (const QObject *receiver : receivers) {
        guards.insert(receiver, tvc_object_guard(receiver));
    }
}

QSet<const QObject *> receiverSet(const ReceiverGuards &guards)
{
    QSet<const QObject *> set;
    for (auto it = guards.keyBegin(); it != guards.keyEnd(); ++it) {
        set.insert(*it);
    }
    return set;
}

bool receiversPass(const ReceiverGuards &receivers, const std::optional<ReceiverValidator> &validator,
                   bool onOwnThread)
{
    const ReceiverValidator check = validator.value_or(ReceiverValidator());
    for (const tvc::ObjectGuard &receiver : receivers) {
        if (!tvc_object_is_null_or_valid(receiver, check)) {
            return false;
        }
        if (onOwnThread && receiver.object() && receiver.object()->thread() != QThread::currentThread()) {
            // A guard that passed here says nothing about an object another thread may delete.
            std::fprintf(stderr, "libnetclient fault: a receiver's guard is checked off its own thread\n");
            if (qEnvironmentVariableIntValue("TVC_FAULTS_FATAL") == 1) {
                std::abort();
            }
        }
    }
    return true;
}

} // namespace tvc::http
