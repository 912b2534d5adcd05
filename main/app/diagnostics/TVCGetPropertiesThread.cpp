/*
 * Builds source property lists on one worker thread and reports them by signal. A request becomes
 * a closure posted to this object, which lives on the thread it owns, so the private slots run
 * there one after another and deliver() emits the list with the requester's id. The queue mutex
 * and m_stop tie requests to Stop: a request is either posted before the flag is set or dropped.
 */
#include "TVCGetPropertiesThread.h"

#include <QCoreApplication>

#include <mutex>

namespace {

constexpr char kThreadName[] = "PropertiesGetterThread";

// Orders requests against Stop: once Stop has passed it, nothing more is queued.
std::mutex g_queueMutex;

} // namespace

struct TVCPropertiesHandle::Owner {
    explicit Owner(obs_properties_t *list) : properties(list) {}
    // After take() the pointer is null, so a list that was handed over is not destroyed here
    // again.
    ~Owner() { obs_properties_destroy(properties.exchange(nullptr)); }
    std::atomic<obs_properties_t *> properties;
};

TVCPropertiesHandle::TVCPropertiesHandle(obs_properties_t *properties)
    : m_owner(properties ? std::make_shared<Owner>(properties) : nullptr)
{
}

obs_properties_t *TVCPropertiesHandle::get() const
{
    return m_owner ? m_owner->properties.load() : nullptr;
}

obs_properties_t *TVCPropertiesHandle::take() const
{
    // The atomic exchange lets one caller win: if two receivers on different threads take at once,
    // one gets the list and the other null.
    return m_owner ? m_owner->properties.exchange(nullptr) : nullptr;
}

TVCGetPropertiesThread::TVCGetPropertiesThread()
{
    // The signals leave the worker thread, and a queued connection can only carry a registered
    // type.
    qRegisterMetaType<PropertiesParam_t>("PropertiesParam_t");
    m_thread.setObjectName(QString::fromLatin1(kThreadName));
    moveToThread(&m_thread);
    // A direct connection runs the lambda on the thread that emits started, the new one, so
    // currentThread() names the worker.
    connect(
        &m_thread, &QThread::started, this,
        [] {
            QThread::currentThread()->setObjectName(QString::fromLatin1(kThreadName));
            blog(LOG_INFO, "Thread is started. [%s : %u]", kThreadName, 5u);
        },
        Qt::DirectConnection);
    m_thread.start(QThread::InheritPriority);
}

TVCGetPropertiesThread::~TVCGetPropertiesThread()
{
    Stop();
}

TVCGetPropertiesThread *TVCGetPropertiesThread::Instance()
{
    static TVCGetPropertiesThread instance;
    return &instance;
}

template<typename Fn> void TVCGetPropertiesThread::queue(Fn fn)
{
    // The check and the post share one lock; otherwise a request could be posted after Stop had
    // already cleared the queue.
    std::lock_guard<std::mutex> lock(g_queueMutex);
    if (m_stop)
        return; // the worker is gone: the request and its source reference end here
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void TVCGetPropertiesThread::GetPropertiesBySource(OBSSource source, quint64 requestId)
{
    queue([this, source, requestId] { _GetPropertiesBySource(source, requestId); });
}

void TVCGetPropertiesThread::GetPropertiesBySourceId(const char *id, quint64 requestId)
{
    if (!id)
        return;
    // The id is copied because the caller's pointer need not outlive this call, while the worker
    // reads it later.
    const QString sourceId = QString::fromUtf8(id);
    queue([this, sourceId, requestId] { _GetPropertiesBySourceId(sourceId, requestId); });
}

void TVCGetPropertiesThread::GetPrivatePropertiesBySource(OBSSource source, quint64 requestId)
{
    queue([this, source, requestId] { _GetprivatePropertiesBySource(source, requestId); });
}

void TVCGetPropertiesThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        m_stop.exchange(true);
    }
    // The event loop ends after the request in progress; wait() below covers that one.
    m_thread.quit();
    // A property callback on the worker itself may stop it; it cannot wait for itself.
    if (QThread::currentThread() == &m_thread)
        return;
    m_thread.wait();
    // Requests that never ran release their source references now, while libobs still runs.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void TVCGetPropertiesThread::deliver(obs_properties_t *properties, qulonglong requestId, bool privateProperties)
{
    // Stop may come while the list is being built; nobody will receive it then, so it is destroyed
    // here.
    if (m_stop) {
        obs_properties_destroy(properties);
        return;
    }
    PropertiesParam_t param;
    param.properties = TVCPropertiesHandle(properties);
    param.requestId = requestId;
    if (privateProperties)
        emit OnPrivateProperties(param);
    else
        emit OnProperties(param);
}

void TVCGetPropertiesThread::_GetPropertiesBySource(OBSSource source, qulonglong requstId)
{
    if (m_stop)
        return;
    deliver(obs_source_properties(source), requstId, false);
}

void TVCGetPropertiesThread::_GetPropertiesBySourceId(QString id, qulonglong requstId)
{
    if (m_stop)
        return;
    deliver(obs_get_source_properties(id.toUtf8().constData()), requstId, false);
}

void TVCGetPropertiesThread::_GetprivatePropertiesBySource(OBSSource source, qulonglong requstId)
{
    if (m_stop)
        return;
    // Stock libobs keeps no separate private list: the source's own list stands in for it.
    deliver(obs_source_properties(source), requstId, true);
}
