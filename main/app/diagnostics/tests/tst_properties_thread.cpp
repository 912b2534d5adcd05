#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "TVCGetPropertiesThread.h"
#include "TestWait.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtTest>

#include <atomic>

using tvc::test::waitFor;

namespace {

// Lists built by the test type and lists destroyed so far.
std::atomic<int> g_built{0};
std::atomic<int> g_destroyed{0};
// When set, building a list stops the getter from inside its worker.
std::atomic<bool> g_stopWhileBuilding{false};

QMutex g_obsLogMutex;
QStringList g_obsLog;

void obsLog(int, const char *format, va_list args, void *)
{
    char buf[4096];
    vsnprintf(buf, sizeof(buf), format, args);
    QMutexLocker locker(&g_obsLogMutex);
    g_obsLog << QString::fromUtf8(buf);
}

const char *typeName(void *)
{
    return "Probe";
}
void *create(obs_data_t *, obs_source_t *source)
{
    return source;
}
void destroy(void *) {}

obs_properties_t *properties(void *)
{
    obs_properties_t *list = obs_properties_create();
    obs_properties_add_bool(list, "probe_flag", "Probe flag");
    // libobs calls the destroy callback only for a non-null parameter.
    obs_properties_set_param(list, &g_destroyed, [](void *counter) { ++*static_cast<std::atomic<int> *>(counter); });
    ++g_built;
    if (g_stopWhileBuilding)
        TVCGetPropertiesThread::Instance()->Stop();
    return list;
}

struct Received {
    QString signal;
    quint64 requestId = 0;
    bool onWorker = false;
    TVCPropertiesHandle properties;
};

// Records every result as it is emitted, on the emitting thread.
class Recorder {
public:
    Recorder()
    {
        TVCGetPropertiesThread *getter = TVCGetPropertiesThread::Instance();
        m_connections << QObject::connect(getter, &TVCGetPropertiesThread::OnProperties, getter,
                                          [this](PropertiesParam_t param) { record("OnProperties", param); },
                                          Qt::DirectConnection)
                      << QObject::connect(getter, &TVCGetPropertiesThread::OnPrivateProperties, getter,
                                          [this](PropertiesParam_t param) { record("OnPrivateProperties", param); },
                                          Qt::DirectConnection);
    }
    ~Recorder()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
    }
    QList<Received> received() const
    {
        QMutexLocker locker(&m_mutex);
        return m_received;
    }
    QList<quint64> ids() const
    {
        QList<quint64> list;
        for (const Received &r : received())
            list << r.requestId;
        return list;
    }

private:
    void record(const char *signal, const PropertiesParam_t &param)
    {
        QMutexLocker locker(&m_mutex);
        m_received.append({QString::fromLatin1(signal), param.requestId,
                           QThread::currentThread()->objectName() == QLatin1String("PropertiesGetterThread"),
                           param.properties});
    }
    mutable QMutex m_mutex;
    QList<Received> m_received;
    QList<QMetaObject::Connection> m_connections;
};

OBSSourceAutoRelease makeProbe(const char *name)
{
    return obs_source_create("tvc_test_probe", name, nullptr, nullptr);
}

} // namespace

class TestPropertiesThread : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        base_set_log_handler(obsLog, nullptr);
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        struct obs_source_info probe = {};
        probe.id = "tvc_test_probe";
        probe.type = OBS_SOURCE_TYPE_INPUT;
        probe.get_name = typeName;
        probe.create = create;
        probe.destroy = destroy;
        probe.get_properties = properties;
        obs_register_source(&probe);
    }
    void cleanupTestCase()
    {
        tvc::test::shutdownObs();
        base_set_log_handler(nullptr, nullptr);
    }

    void resultsTaggedOnTheWorker()
    {
        Recorder recorder;
        OBSSourceAutoRelease source = makeProbe("probe");
        TVCGetPropertiesThread *getter = TVCGetPropertiesThread::Instance();
        getter->GetPropertiesBySource(OBSSource(source), 11);
        getter->GetPropertiesBySourceId(nullptr, 12); // dropped
        getter->GetPropertiesBySourceId("tvc_test_probe", 13);
        getter->GetPrivatePropertiesBySource(OBSSource(source), 14);
        QVERIFY(waitFor([&] { return recorder.received().size() == 3; }));

        const QList<Received> results = recorder.received();
        QCOMPARE(recorder.ids(), (QList<quint64>{11, 13, 14}));
        QCOMPARE(results[0].signal, QStringLiteral("OnProperties"));
        QCOMPARE(results[1].signal, QStringLiteral("OnProperties"));
        QCOMPARE(results[2].signal, QStringLiteral("OnPrivateProperties"));
        for (const Received &result : results) {
            QVERIFY(result.onWorker);
            QVERIFY(obs_properties_get(result.properties.get(), "probe_flag"));
        }
        {
            QMutexLocker locker(&g_obsLogMutex);
            QCOMPARE(g_obsLog.count(QStringLiteral("Thread is started. [PropertiesGetterThread : 5]")), 1);
        }

        // The requester that accepts a list owns it; nobody else can take it again.
        const int destroyedBefore = g_destroyed;
        obs_properties_t *taken = results[0].properties.take();
        QVERIFY(taken);
        QVERIFY(!results[0].properties.take());
        QVERIFY(!results[0].properties.get());
        obs_properties_destroy(taken);
        QCOMPARE(g_destroyed.load(), destroyedBefore + 1);
    }

    // A list that no requester accepts is destroyed with the last copy of its result.
    void unacceptedListIsDestroyed()
    {
        OBSSourceAutoRelease source = makeProbe("unclaimed");
        const int built = g_built;
        const int destroyed = g_destroyed;
        {
            Recorder recorder;
            TVCGetPropertiesThread::Instance()->GetPropertiesBySource(OBSSource(source), 21);
            QVERIFY(waitFor([&] { return recorder.received().size() == 1; }));
        }
        QCOMPARE(g_built.load(), built + 1);
        QCOMPARE(g_destroyed.load(), destroyed + 1);

        // Nobody connected at all: nothing leaks either.
        TVCGetPropertiesThread::Instance()->GetPropertiesBySourceId("tvc_test_probe", 22);
        QVERIFY(waitFor([&] { return g_destroyed == destroyed + 2; }));
        QCOMPARE(g_built.load(), built + 2);
    }

    // Must run last: the getter stays stopped.
    void stopDropsQueuedRequests()
    {
        Recorder recorder;
        OBSSourceAutoRelease stopper = makeProbe("stopper");
        OBSSourceAutoRelease queued = makeProbe("queued");
        OBSWeakSourceAutoRelease stopperWeak = obs_source_get_weak_source(stopper);
        OBSWeakSourceAutoRelease queuedWeak = obs_source_get_weak_source(queued);
        const int built = g_built;
        const int destroyed = g_destroyed;

        // The first request stops the getter while its list is built; the rest were queued behind it.
        g_stopWhileBuilding = true;
        TVCGetPropertiesThread *getter = TVCGetPropertiesThread::Instance();
        getter->GetPropertiesBySource(OBSSource(stopper), 31);
        getter->GetPropertiesBySource(OBSSource(queued), 32);
        getter->GetPropertiesBySourceId("tvc_test_probe", 33);
        getter->GetPrivatePropertiesBySource(OBSSource(queued), 34);
        QVERIFY(waitFor([&] { return g_built == built + 1; }));
        getter->Stop();
        g_stopWhileBuilding = false;

        // The list built meanwhile was destroyed, and nothing was emitted or built after it.
        QCOMPARE(g_built.load(), built + 1);
        QCOMPARE(g_destroyed.load(), destroyed + 1);
        QVERIFY(recorder.received().isEmpty());

        // Requests after Stop are dropped at once, with their source references.
        getter->GetPropertiesBySource(OBSSource(queued), 35);
        stopper = nullptr;
        queued = nullptr;
        QVERIFY(obs_weak_source_expired(stopperWeak));
        QVERIFY(obs_weak_source_expired(queuedWeak));
        QVERIFY(recorder.received().isEmpty());
        QCOMPARE(g_built.load(), built + 1);
    }
};

TVC_TEST_GUILESS_MAIN(TestPropertiesThread)
#include "tst_properties_thread.moc"
