/*
 * Fills in the shared record that describes a batch of requests; nothing here sends them. The
 * setters are const because they change the record behind m_impl and not the handle, so a change
 * made through one copy is seen by all its copies. Each returns the same handle, which allows
 * chaining. A handle that was moved from has no record and may only be assigned to or destroyed,
 * as the other methods dereference m_impl unchecked.
 */
#include "Requests.h"

#include "RequestImpl_p.h"
#include "RequestsImpl_p.h"

#include <QCoreApplication>
#include <QThread>

namespace tvc::http {

Requests::Requests() : m_impl(std::make_shared<RequestsImpl>()) {}
Requests::Requests(const Requests &other) = default;
Requests::Requests(Requests &&other) noexcept = default;
// Shares the given record instead of copying it; it must not be null, because the methods don't
// check.
Requests::Requests(const std::shared_ptr<RequestsImpl> &impl) : m_impl(impl) {}
Requests::~Requests() = default;
Requests &Requests::operator=(const Requests &other) = default;
Requests &Requests::operator=(Requests &&other) noexcept = default;

Requests &Requests::operator=(const std::shared_ptr<RequestsImpl> &impl)
{
    // Rebinds this handle only; copies made earlier keep the previous record.
    m_impl = impl;
    return *this;
}

const Requests &Requests::add(const Request &request) const
{
    m_impl->requests.append(request);
    return *this;
}

int Requests::count() const
{
    return m_impl->requests.size();
}

Request Requests::get(int index) const
{
    if (index < 0 || index >= m_impl->requests.size()) {
        // A negative or too large index yields a fresh request, so changes made to it never reach
        // the batch.
        return Request(Exclude::DefaultRequestHeaders);
    }
    return m_impl->requests.at(index);
}

const Requests &Requests::receiver(const QObject *receiver, const ReceiverValidator &validator) const
{
    m_impl->receivers.insert(receiver, tvc_object_guard(receiver));
    // Receivers add up over several calls, but the validator is replaced each time: calling
    // without one clears the one set before.
    m_impl->receiverValidator = validator ? std::optional<ReceiverValidator>(validator) : std::nullopt;
    return *this;
}

const Requests &Requests::receiver(const QSet<const QObject *> &receivers, const ReceiverValidator &validator) const
{
    addReceivers(m_impl->receivers, receivers);
    m_impl->receiverValidator = validator ? std::optional<ReceiverValidator>(validator) : std::nullopt;
    return *this;
}

QSet<const QObject *> Requests::receiver() const
{
    return receiverSet(m_impl->receivers);
}

const Requests &Requests::onReceiverThread(const QObject *receiver, const ReceiverValidator &validator) const
{
    this->receiver(receiver, validator);
    // A null receiver is still passed on above, but leaves the worker and the flag as they were.
    // The thread is read now, so moving the receiver to another thread later doesn't change the
    // worker.
    if (receiver) {
        worker(receiver->thread());
        m_impl->onReceiverThread = true;
    }
    return *this;
}

const Requests &Requests::worker(QThread *thread) const
{
    // Null is stored as "not set", which worker() reports as null again.
    m_impl->worker = thread ? std::optional<QThread *>(thread) : std::nullopt;
    return *this;
}

QThread *Requests::worker() const
{
    return m_impl->worker.value_or(nullptr);
}

const Requests &Requests::workInMainThread() const
{
    // Before the application object exists there is no main thread to ask for, and the worker
    // setting stays unchanged.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        worker(app->thread());
    }
    return *this;
}

const Requests &Requests::workInNewThread() const
{
    m_impl->newThread = true;
    return *this;
}

const Requests &Requests::workInGroup(const QString &group) const
{
    if (group.isEmpty()) {
        // An empty name removes an earlier group instead of naming one.
        m_impl->workGroup.reset();
    } else {
        m_impl->workGroup = group;
    }
    return *this;
}

const Requests &Requests::checkResult(const CheckResultFn &check) const
{
    m_impl->checkResult = check;
    return *this;
}

const Requests &Requests::before(const BatchBeforeFn &before) const
{
    m_impl->before = before;
    return *this;
}

const Requests &Requests::after(const RepliesFn &after) const
{
    m_impl->after = after;
    return *this;
}

const Requests &Requests::results(const RepliesFn &results) const
{
    m_impl->results = results;
    return *this;
}

const Requests &Requests::progress(const RepliesFn &progress) const
{
    m_impl->progress = progress;
    return *this;
}

void Requests::abort(bool allowAbortCheck) const
{
    for (const Request &request : m_impl->requests) {
        request.abort(allowAbortCheck);
    }
}

} // namespace tvc::http
