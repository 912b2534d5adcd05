#pragma once
// A value handle describing a batch of requests sent together on one manager, with callbacks
// for the batch as a whole.

#include "HttpTypes.h"

#include <QSet>
#include <QString>

#include <memory>

class QThread;

namespace tvc::http {

struct LIBNETCLIENT_API Requests {
    Requests();
    Requests(const Requests &other);
    Requests(Requests &&other) noexcept;
    explicit Requests(const std::shared_ptr<RequestsImpl> &impl);
    ~Requests();

    Requests &operator=(const Requests &other);
    Requests &operator=(Requests &&other) noexcept;
    Requests &operator=(const std::shared_ptr<RequestsImpl> &impl);


    const Requests &add(const Request &request) const;
    int count() const;
    // The request at index, sharing its record; a new, unattached request when index is out of range.
    Request get(int index) const;

    const Requests &receiver(const QObject *receiver, const ReceiverValidator &validator = nullptr) const;
    const Requests &receiver(const QSet<const QObject *> &receivers,
                             const ReceiverValidator &validator = nullptr) const;
    QSet<const QObject *> receiver() const;

    // As Request::onReceiverThread.
    const Requests &onReceiverThread(const QObject *receiver, const ReceiverValidator &validator = nullptr) const;
    const Requests &worker(QThread *thread) const;
    QThread *worker() const;
    const Requests &workInMainThread() const;
    const Requests &workInNewThread() const;
    const Requests &workInGroup(const QString &group) const;

    const Requests &checkResult(const CheckResultFn &check) const;
    const Requests &before(const BatchBeforeFn &before) const;
    const Requests &after(const RepliesFn &after) const;
    const Requests &results(const RepliesFn &results) const;
    const Requests &progress(const RepliesFn &progress) const;

    // Request::abort for every request of the batch, in order.
    void abort(bool allowAbortCheck = true) const;

    std::shared_ptr<RequestsImpl> m_impl;
};

} // namespace tvc::http
