// Named shared memory and named robust mutexes, between threads and between processes.

#include "TestEnvironment.h"

#include "NamedMutex.h"
#include "SharedMemory.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using tvc::platform::NamedMutex;
using tvc::platform::SharedMemory;

namespace {

// Set only in the environment of a re-run of this binary. main looks at it first, so such a
// process does one child job and never reaches the tests.
const char *const kChildMode = "TVC_SHARED_MEMORY_CHILD";
constexpr int kPatienceMs = 30000;

// The other process: "write" fills an existing block with 0x5A; "hold" locks the mutex and waits
// to be killed.
int runChild(const QString &mode, const std::string &name)
{
    if (mode == QLatin1String("write")) {
        auto memory = SharedMemory::open(name);
        if (!memory)
            return 2;
        std::memset(memory->data(), 0x5A, memory->size());
        return 0;
    }
    if (mode == QLatin1String("hold")) {
        auto mutex = NamedMutex::createOrOpen(name);
        const bool held = mutex && mutex->lock(1000) == NamedMutex::LockResult::Acquired;
        // The parent reads this line to learn the outcome. The flush is needed because stdout is a
        // pipe here and would be buffered, and the sleep keeps the mutex held, with no unlock,
        // until the kill arrives.
        std::printf(held ? "held\n" : "failed\n");
        std::fflush(stdout);
        QThread::sleep(60);
        return 0;
    }
    return 9;
}

void startChild(QProcess &process, const QString &mode, const QString &name)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, mode);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {name});
}

// The wildcard spans the part between the user id and the name, so for user 1000 and "block-a" the
// filter is "tvc-1000-*-block-a".
QStringList shmFilesEndingWith(const QString &suffix)
{
    return QDir("/dev/shm").entryList({QString("tvc-%1-*-%2").arg(::geteuid()).arg(suffix)}, QDir::Files | QDir::System);
}

} // namespace

class TestSharedMemory : public QObject {
    Q_OBJECT
private slots:
    void createThenOpen();
    void otherProcessWrites();
    void sizeAndNameRules();
    void mutexLocksAcrossThreads();
    void deadHolderIsRecovered();
};

void TestSharedMemory::createThenOpen()
{
    bool created = false;
    auto first = SharedMemory::createOrOpen("block-a", 160, &created);
    QVERIFY(first);
    QVERIFY(created);
    QCOMPARE(first->size(), std::size_t(160));
    const auto *bytes = static_cast<const unsigned char *>(first->data());
    QVERIFY(std::all_of(bytes, bytes + 160, [](unsigned char b) { return b == 0; }));
    static_cast<char *>(first->data())[7] = 42;

    // created is still true from the first call, so the check below also shows that opening an
    // existing block sets it to false.
    auto second = SharedMemory::createOrOpen("block-a", 160, &created);
    QVERIFY(second);
    QVERIFY(!created);
    QCOMPARE(static_cast<char *>(second->data())[7], char(42));
    auto third = SharedMemory::open("block-a");
    QVERIFY(third);
    QCOMPARE(third->size(), std::size_t(160));

    // Only this user may open it.
    const QStringList files = shmFilesEndingWith("block-a");
    QCOMPARE(files.size(), 1);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName("/dev/shm/" + files.first()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));

    // The name lives while a holder does.
    first.reset();
    second.reset();
    QVERIFY(SharedMemory::exists("block-a"));
    third.reset();
    QVERIFY(!SharedMemory::exists("block-a"));
    QVERIFY(!SharedMemory::open("block-a", 0));
}

void TestSharedMemory::otherProcessWrites()
{
    // Held until the end of the test, since the child only opens the name and does not create it.
    // The slash could not stand unescaped in the name of a file under /dev/shm.
    auto memory = SharedMemory::createOrOpen("block-b/with slash", 4096);
    QVERIFY(memory);
    QProcess writer;
    startChild(writer, "write", "block-b/with slash");
    QVERIFY(writer.waitForFinished(kPatienceMs));
    QCOMPARE(writer.exitCode(), 0);
    const auto *bytes = static_cast<const unsigned char *>(memory->data());
    QVERIFY(std::all_of(bytes, bytes + 4096, [](unsigned char b) { return b == 0x5A; }));
}

void TestSharedMemory::sizeAndNameRules()
{
    QVERIFY(!SharedMemory::createOrOpen("block-c", 0));
    auto small = SharedMemory::createOrOpen("block-c", 100);
    QVERIFY(small);
    // An existing block too small for the caller is refused; a smaller request maps it whole.
    QVERIFY(!SharedMemory::createOrOpen("block-c", 200));
    auto whole = SharedMemory::createOrOpen("block-c", 10);
    QVERIFY(whole);
    QCOMPARE(whole->size(), std::size_t(100));
    // Names that differ only where the system would not allow them stay apart.
    auto a = SharedMemory::createOrOpen("x/y", 8);
    // "x%2Fy" is what percent-encoding makes of "x/y". If the percent sign itself were left as it
    // is by such a scheme, both names would meet in one block and b would read the 1 written
    // through a.
    auto b = SharedMemory::createOrOpen("x%2Fy", 8);
    QVERIFY(a && b);
    static_cast<char *>(a->data())[0] = 1;
    QCOMPARE(static_cast<char *>(b->data())[0], char(0));
    // 400 characters exceed the 255 bytes Linux allows for one file name, so this name cannot be
    // used as it is.
    QVERIFY(SharedMemory::createOrOpen(std::string(400, 'n'), 8));
}

void TestSharedMemory::mutexLocksAcrossThreads()
{
    bool created = false;
    auto mutex = NamedMutex::createOrOpen("mutex-a", &created);
    QVERIFY(mutex);
    QVERIFY(created);
    QVERIFY(NamedMutex::exists("mutex-a"));
    auto other = NamedMutex::open("mutex-a");
    QVERIFY(other);
    QVERIFY(!NamedMutex::open("mutex-none"));

    // Two handles, one mutex: this thread holds it twice after the next lock, and the unlock
    // through other takes it back to one level, which stays held while the second thread tries.
    QCOMPARE(mutex->lock(), NamedMutex::LockResult::Acquired);
    // Recursive for its holder.
    QCOMPARE(other->lock(0), NamedMutex::LockResult::Acquired);
    QVERIFY(other->unlock());
    // Both start at the opposite of the expected result, so a thread that never ran its body would
    // fail the checks.
    NamedMutex::LockResult fromThread = NamedMutex::LockResult::Acquired;
    bool unlockedByOther = true;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        unlockedByOther = other->unlock();
        fromThread = other->lock(50);
    }));
    thread->start();
    QVERIFY(thread->wait(kPatienceMs));
    QVERIFY(!unlockedByOther);
    QCOMPARE(fromThread, NamedMutex::LockResult::TimedOut);
    QVERIFY(mutex->unlock());
    QVERIFY(!mutex->unlock());
    mutex.reset();
    other.reset();
    QVERIFY(!NamedMutex::exists("mutex-a"));
}

void TestSharedMemory::deadHolderIsRecovered()
{
    auto mutex = NamedMutex::createOrOpen("mutex-b");
    QVERIFY(mutex);
    QProcess holder;
    startChild(holder, "hold", "mutex-b");
    QVERIFY(holder.waitForReadyRead(kPatienceMs));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    // The timeout shows that the child really holds the mutex. It has to come before the kill,
    // while the holder is still alive.
    QCOMPARE(mutex->lock(50), NamedMutex::LockResult::TimedOut);
    holder.kill();
    QVERIFY(holder.waitForFinished(kPatienceMs));
    // Recovered leaves the caller holding the mutex, just as Acquired does, so it needs an unlock.
    // The death is reported once: the next lock is a plain Acquired.
    QCOMPARE(mutex->lock(kPatienceMs), NamedMutex::LockResult::Recovered);
    QVERIFY(mutex->unlock());
    QCOMPARE(mutex->lock(0), NamedMutex::LockResult::Acquired);
    QVERIFY(mutex->unlock());
}

int main(int argc, char *argv[])
{
    // Read before the setup below, so a child keeps the XDG_RUNTIME_DIR it inherits through
    // startChild and works in the same runtime folder as its parent.
    const QString mode = qEnvironmentVariable(kChildMode);
    if (!mode.isEmpty())
        return runChild(mode, argc > 1 ? std::string(argv[1]) : std::string());

    tvc::test::TestEnvironment environment;
    // A private runtime folder keeps the names of other test programs apart.
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    QCoreApplication app(argc, argv);
    TestSharedMemory tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_shared_memory.moc"
