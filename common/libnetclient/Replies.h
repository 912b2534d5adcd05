#pragma once
// A value handle on the outcome of a batch: the replies of its requests in batch order.

#include "HttpTypes.h"

#include <QList>

#include <functional>
#include <memory>

namespace tvc::http {

struct LIBNETCLIENT_API Replies {
    Replies(const Replies &other);
    Replies(Replies &&other) noexcept;
    explicit Replies(const std::shared_ptr<RepliesImpl> &impl);
    ~Replies();

    Replies &operator=(const Replies &other);
    Replies &operator=(Replies &&other) noexcept;


    QList<std::shared_ptr<ReplyImpl>> replies() const;
    void replies(const std::function<void(Reply)> &fn) const;
    // The reply at index; an empty reply (no Qt reply, no status) when index is out of range.
    Reply reply(int index) const;
    Requests requests() const;
    QNetworkAccessManager *manager() const;
    int percent() const;

    // True when every reply has that status (also for an empty batch).
    bool isOk() const;
    bool isFailed() const;
    bool isTimeout() const;
    bool isAborted() const;
    bool isRenameFailed() const;
    // True when at least one reply has that status.
    bool isAnyOk() const;
    bool isAnyFailed() const;
    bool isAnyTimeout() const;
    bool isAnyAborted() const;
    bool isAnyRenameFailed() const;

    void abort(bool allowAbortCheck = true) const;

    std::shared_ptr<RepliesImpl> m_impl;
};

} // namespace tvc::http
