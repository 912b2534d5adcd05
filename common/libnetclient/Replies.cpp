#include "Replies.h"

#include "RepliesImpl_p.h"
#include "Reply.h"
#include "ReplyImpl_p.h"
#include "Request.h"

#include <QNetworkAccessManager>

namespace tvc::http {

namespace {

bool every(const RepliesImpl &batch, ReplyStatus status)
{
    for (const std::shared_ptr<ReplyImpl> &reply : batch.replies) {
        if (!reply->hasStatus(status)) {
            return false;
        }
    }
    return true;
}

bool any(const RepliesImpl &batch, ReplyStatus status)
{
    for (const std::shared_ptr<ReplyImpl> &reply : batch.replies) {
        if (reply->hasStatus(status)) {
            return true;
        }
    }
    return false;
}

} // namespace

Replies::Replies(const Replies &other) = default;
Replies::Replies(Replies &&other) noexcept = default;
Replies::Replies(const std::shared_ptr<RepliesImpl> &impl) : m_impl(impl) {}
Replies::~Replies() = default;
Replies &Replies::operator=(const Replies &other) = default;
Replies &Replies::operator=(Replies &&other) noexcept = default;

QList<std::shared_ptr<ReplyImpl>> Replies::replies() const
{
    return m_impl->replies;
}

void Replies::replies(const std::function<void(Reply)> &fn) const
{
    if (!fn) {
        return;
    }
    const QList<std::shared_ptr<ReplyImpl>> list = m_impl->replies;
    for (const std::shared_ptr<ReplyImpl> &reply : list) {
        fn(Reply(reply));
    }
}

Reply Replies::reply(int index) const
{
    if (index < 0 || index >= m_impl->replies.size()) {
        // An empty reply: no manager, no Qt reply, no status, a request of its own.
        return Reply(std::make_shared<ReplyImpl>(nullptr, Request(Exclude::DefaultRequestHeaders), nullptr));
    }
    return Reply(m_impl->replies.at(index));
}

Requests Replies::requests() const
{
    return m_impl->requests;
}

QNetworkAccessManager *Replies::manager() const
{
    return m_impl->manager.get();
}

int Replies::percent() const
{
    return m_impl->percent;
}

bool Replies::isOk() const { return every(*m_impl, ReplyStatus::Ok); }
bool Replies::isFailed() const { return every(*m_impl, ReplyStatus::Failed); }
bool Replies::isTimeout() const { return every(*m_impl, ReplyStatus::Timeout); }
bool Replies::isAborted() const { return every(*m_impl, ReplyStatus::Aborted); }
bool Replies::isRenameFailed() const { return every(*m_impl, ReplyStatus::RenameFailed); }
bool Replies::isAnyOk() const { return any(*m_impl, ReplyStatus::Ok); }
bool Replies::isAnyFailed() const { return any(*m_impl, ReplyStatus::Failed); }
bool Replies::isAnyTimeout() const { return any(*m_impl, ReplyStatus::Timeout); }
bool Replies::isAnyAborted() const { return any(*m_impl, ReplyStatus::Aborted); }
bool Replies::isAnyRenameFailed() const { return any(*m_impl, ReplyStatus::RenameFailed); }

void Replies::abort(bool allowAbortCheck) const
{
    m_impl->requests.abort(allowAbortCheck);
}

} // namespace tvc::http
