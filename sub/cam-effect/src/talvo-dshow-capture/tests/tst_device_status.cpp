// The device status file: what the first listing writes, keys of others kept, broken files
// recovered, and the thread entries as the capture's threads register.

#include "TVCDShowCapture.h"
#include "TVCDeviceStatus.h"

#include "TestEnvironment.h"

#include <QtTest>

#include <nlohmann/json.hpp>

#include <sys/inotify.h>
#include <unistd.h>

#include <thread>

namespace {

// Changes the process-wide TVCDeviceStatus and reads back the JSON file it keeps. ReadStatus and
// WriteStatus play the part of another user of that file, and WriteCounter watches its folder to
// count the writes. The path and the device live on from one test to the next, because init clears
// only the threads; tests therefore set the path themselves and take their device back at the end.
QString StatusPath()
{
    return tvc::test::TestEnvironment::root() + QStringLiteral("/tmp/device-status.json");
}

nlohmann::json ReadStatus()
{
    QFile file(StatusPath());
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::json();
    // With exceptions off, broken text gives a discarded value, which fails the comparisons
    // instead of throwing out of the test.
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

void WriteStatus(const QByteArray &text)
{
    QFile file(StatusPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Counts the writes of one file while it lives: each puts a whole file under its name (linked
// into place the first time, renamed over it later).
class WriteCounter {
public:
    // Non-blocking, so that the read in Count fails once the queue is empty and ends the loop
    // instead of waiting.
    explicit WriteCounter(const QString &folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Opens in between keep the kernel from merging two writes into one event.
        inotify_add_watch(m_fd, folder.toLocal8Bit().constData(), IN_CREATE | IN_MOVED_TO | IN_OPEN);
    }
    ~WriteCounter() { close(m_fd); }
    // Takes the events queued since the last call and adds them to the running total, so the
    // result covers the counter's whole life.
    int Count(const QString &name)
    {
        // The bytes are read as inotify_event, so the buffer needs that type's alignment.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                auto *event = reinterpret_cast<inotify_event *>(p);
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len && name == QString::fromLocal8Bit(event->name))
                    ++m_count;
                // Events vary in length: len covers the name that follows the fixed part, with its
                // padding.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    int m_fd;
    int m_count = 0;
};

} // namespace

class tst_device_status : public QObject {
    Q_OBJECT

private slots:
    void init() { TVCDeviceStatus::Instance().ClearThreads(); }
    void firstListingWritesTwice();
    void foreignKeysKeptAndBrokenFilesRecovered_data();
    void foreignKeysKeptAndBrokenFilesRecovered();
    void threadEntries();
};

// Has to stay the first test: it relies on no path having been set yet, and QtTest runs the slots
// in the order of their declaration.
void tst_device_status::firstListingWritesTwice()
{
    TVCDeviceStatus &status = TVCDeviceStatus::Instance();
    // Before the path is known, changes stay in memory.
    status.SetDevice("Early", "/early");
    QVERIFY(!QFile::exists(StatusPath()));
    status.SetDevice("", "");

    QDir().mkpath(QFileInfo(StatusPath()).path());
    // The folder must exist before it can be watched, and the watch must stand before the listing,
    // or its writes go uncounted.
    WriteCounter writes(QFileInfo(StatusPath()).path());
    FirstInitDeviceList(StatusPath().toStdString());
    QCOMPARE(writes.Count(QStringLiteral("device-status.json")), 2);
    // The extra pair of braces around the thread entry makes threads an array holding one object.
    const nlohmann::json expected = {
        {"deviceName", ""},
        {"deviceId", ""},
        {"threads", {{{"id", TVCDeviceStatus::CurrentThreadId()}, {"type", 0}, {"invoking", false}, {"enumerating", false}}}}};
    QCOMPARE(ReadStatus(), expected);
    // Compact, keys in order.
    QFile file(StatusPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Parsed values compare equal whatever the spacing, so the raw text is checked, up to the
    // thread id that differs between runs.
    QVERIFY(file.readAll().startsWith(R"({"deviceId":"","deviceName":"","threads":[{"enumerating":false,"id":)"));
}

void tst_device_status::foreignKeysKeptAndBrokenFilesRecovered_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("crashKeyKept");
    QTest::newRow("foreign key") << QByteArray(R"({"crashThreadId":77,"threads":[{"id":1}]})") << true;
    QTest::newRow("not JSON") << QByteArray("{\"crashThreadId\":77,") << false;
    QTest::newRow("no object") << QByteArray("[1,2]") << false;
    // One member of the wrong type discards the whole file, the foreign key included, while null
    // in the next row counts as no list.
    QTest::newRow("threads not an array") << QByteArray(R"({"crashThreadId":77,"threads":5})") << false;
    QTest::newRow("threads null") << QByteArray(R"({"crashThreadId":77,"threads":null})") << true;
    QTest::newRow("empty file") << QByteArray() << false;
}

void tst_device_status::foreignKeysKeptAndBrokenFilesRecovered()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, crashKeyKept);
    TVCDeviceStatus &status = TVCDeviceStatus::Instance();
    status.SetPath(StatusPath().toStdString());
    // Written before SetDevice, which has to read the file again to keep the foreign key.
    WriteStatus(before);
    status.SetDevice("Cam \xC3\xA9", "/dev/v4l/by-id/cam");
    const nlohmann::json after = ReadStatus();
    QVERIFY(after.is_object());
    QCOMPARE(after.value("deviceName", std::string()), std::string("Cam \xC3\xA9"));
    QCOMPARE(after.value("deviceId", std::string()), std::string("/dev/v4l/by-id/cam"));
    // The list comes from memory, where init left no threads, so the entry with id 1 is gone.
    QCOMPARE(after["threads"], nlohmann::json::array());
    QCOMPARE(after.contains("crashThreadId"), crashKeyKept);
    QFile file(StatusPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Cam \xC3\xA9")); // UTF-8 as it is
    status.SetDevice("", "");
}

void tst_device_status::threadEntries()
{
    TVCDeviceStatus &status = TVCDeviceStatus::Instance();
    status.SetPath(StatusPath().toStdString());
    WriteStatus(QByteArray());
    status.AddThread(11, TVCDeviceStatus::VideoSample);
    status.AddThread(11, TVCDeviceStatus::AudioSample); // the first type stays
    status.AddThread(12, TVCDeviceStatus::AudioSample);
    // A real thread gives the entry an id of its own; after join both calls are done and the file
    // can be read.
    std::thread([&status] {
        status.SetEnumerating(true);
        status.AddThread(TVCDeviceStatus::CurrentThreadId(), TVCDeviceStatus::DShowLoop);
    }).join();
    const auto types = [] {
        QList<int> list;
        const nlohmann::json status = ReadStatus();
        // Needs a threads key in the file, as looking up a missing key in a const json is
        // undefined.
        for (const auto &thread : status["threads"])
            list << thread["type"].get<int>();
        return list;
    };
    // Entries stand in the order of registration: 11 once with its first type, then 12, then the
    // finished thread.
    QCOMPARE(types(), (QList<int>{3, 4, 0}));
    QCOMPARE(ReadStatus()["threads"][2]["enumerating"], true);
    status.RemoveThreadsOfType(TVCDeviceStatus::VideoSample);
    QCOMPARE(types(), (QList<int>{4, 0}));
    // The empty object is a marker: a write by the next call would bring the threads key back.
    WriteStatus("{}");
    status.RemoveThreadsOfType(TVCDeviceStatus::VideoSample); // nothing removed: no write
    QCOMPARE(ReadStatus(), nlohmann::json::object());
    status.ClearThreads();
    QCOMPARE(types(), QList<int>());
}

TVC_TEST_GUILESS_MAIN(tst_device_status)
#include "tst_device_status.moc"
