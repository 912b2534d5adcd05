#pragma once
// Builds libobs property lists on a worker thread, so that windows that need a source's
// properties do not block the main thread; results come back tagged with the requester's id.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include <obs.hpp>

#include <atomic>
#include <memory>

// A property list shared by the copies of one result: the requester that accepts it takes it
// and owns it from then on; when nobody takes it, the last copy destroys it.
class TVCPropertiesHandle {
public:
    TVCPropertiesHandle() = default;
    explicit TVCPropertiesHandle(obs_properties_t *properties);

    // The list while nobody has taken it, else null.
    obs_properties_t *get() const;
    // Hands the list over to the caller, once: later calls, on any copy, give null.
    obs_properties_t *take() const;

private:
    struct Owner;
    std::shared_ptr<Owner> m_owner;
};

struct PropertiesParam_t {
    TVCPropertiesHandle properties;
    quint64 requestId = 0;
};
Q_DECLARE_METATYPE(PropertiesParam_t)

class TVCGetPropertiesThread : public QObject {
    Q_OBJECT

public:
    static TVCGetPropertiesThread *Instance();
    ~TVCGetPropertiesThread() override;

    void GetPropertiesBySource(OBSSource source, quint64 requestId);
    // A null id is dropped.
    void GetPropertiesBySourceId(const char *id, quint64 requestId);
    void GetPrivatePropertiesBySource(OBSSource source, quint64 requestId);

    // Ends the worker and waits for it; requests still queued, or made later, are dropped.
    void Stop();

signals:
    // Emitted on the worker thread.
    void OnProperties(PropertiesParam_t param);
    void OnPrivateProperties(PropertiesParam_t param);

private slots:
    void _GetPropertiesBySource(OBSSource source, qulonglong requstId);
    void _GetPropertiesBySourceId(QString id, qulonglong requstId);
    void _GetprivatePropertiesBySource(OBSSource source, qulonglong requstId);

private:
    TVCGetPropertiesThread();
    template<typename Fn> void queue(Fn fn);
    // Emits the list unless Stop came while it was built.
    void deliver(obs_properties_t *properties, qulonglong requestId, bool privateProperties);

    QThread m_thread;
    std::atomic<bool> m_stop{false};
};
