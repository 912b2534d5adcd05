// The channel cache file: round trip with the store's enumeration variants, reload, one write
// for a burst of changes, a whole file after a saving child is killed, no secret in its bytes,
// and the secrets' round trip through gnome-keyring in a private D-Bus session.

#include "ChannelSecretStore.h"
#include "ChannelTestHelpers.h"
#include "SecretServiceSession.h"
#include "TestEnvironment.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <sys/stat.h>

using namespace channel_test;
using namespace ChannelData;

namespace {

// One value for each entry of ChannelSecretStore::secretKeys(), matched by position. Every value
// contains SECRET, which the saving child searches for in the file, so a new value has to contain
// it too.
const QStringList kSecretValues{"tok-SECRET-1", "ref-SECRET-2", "cook-SECRET-3",
                                "code-SECRET-4", "key-SECRET-5", "pass-SECRET-6"};

// Fills every secret field of a copy of the record. The list above needs at least as many values
// as there are secret keys, since at(i) may not go past its end.
QVariantMap withSecrets(QVariantMap info)
{
    const QStringList &keys = ChannelSecretStore::secretKeys();
    for (int i = 0; i < keys.size(); ++i)
        info[keys.at(i)] = kSecretValues.at(i);
    return info;
}

// Each record carries 2000 characters of filler, so 200 records make a save of at least 400,000
// characters, long enough for a kill to land in the middle of it. The map is keyed by UUID, so its
// size equals count only while every record gets a UUID of its own.
TVCChannelDataAPI::ChannelsMap bigMap(int count)
{
    TVCChannelDataAPI::ChannelsMap map;
    for (int i = 0; i < count; ++i) {
        QVariantMap info = record(QStringLiteral("Custom RTMP"), RtmpChannel);
        info[channel_data::g_otherInfo] = QString(2000, QLatin1Char('x'));
        map.insert(uuidOf(info), info);
    }
    return map;
}

// Tells whether a file was replaced since the last look, as a replacing write brings a new inode.
// The result is 0 when the file can't be read by stat, so two looks at a missing file compare
// equal; check that it exists first.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Changes the one field inside the stored record through the store's callback, so the other fields
// keep what they hold at that moment.
bool setStreamKey(const QString &uuid, const QString &key)
{
    return store()->changeChannelInfo(uuid, [&key](QVariantMap &info) { info[channel_data::g_streamKey] = key; });
}

// Asks the secret store directly, past the channel store's memory, so the answer shows what really
// reached the keyring. found tells a missing entry from an empty key.
QString storedStreamKey(const QString &uuid, bool *found)
{
    return ChannelSecretStore::lookup(uuid, found).value(channel_data::g_streamKey).toString();
}

// A save that waits for a keyring that answers only after seconds, on the store's thread: the main
// thread reads, changes and removes records meanwhile within a short bound, and a second save that
// starts meanwhile writes the newer secrets after it; the removed channel's secrets go all the same.
int runSlowKeyring(pid_t keyring)
{
    // Runs in the child process. The return value becomes its exit code, and each check has its
    // own number, so the parent's failure message tells which step failed: 2 is the preparation,
    // 10 to 14 the time while the keyring is stopped, 16 to 18 the final state.
    TVCChannelDataAPI *channels = store();
    QVariantMap kept = withSecrets(record(QStringLiteral("Custom RTMP"), RtmpChannel));
    kept[channel_data::g_channelUUID] = QStringLiteral("{kept}");
    QVariantMap gone = withSecrets(record(QStringLiteral("Twitch"), PlatformChannel));
    gone[channel_data::g_channelUUID] = QStringLiteral("{gone}");
    channels->addChannelInfo(kept, false);
    channels->addChannelInfo(gone, false);
    channels->initialized = true;
    // This first save is a direct call and runs to its end here, so the keyring holds both
    // channels' old secrets before it is stopped.
    channels->saveData();
    bool found = false;
    // Index 4 is "key-SECRET-5", so this relies on the stream key being the fifth of secretKeys().
    if (storedStreamKey(QStringLiteral("{gone}"), &found) != kSecretValues.at(4) || !found)
        return 2;
    // Kept for the check further down: as long as the inode is the same, no later save has
    // replaced the file.
    const ino_t savedFile = inodeOf(getChannelCacheFilePath());

    // Both channels' secrets change, so the save writes both; the keyring answers after 8 s.
    setStreamKey(QStringLiteral("{kept}"), QStringLiteral("key-SLOW-2"));
    setStreamKey(QStringLiteral("{gone}"), QStringLiteral("key-GONE-2"));
    ::kill(keyring, SIGSTOP);
    // The wake-up needs a thread of its own, because the main thread has to go on with its timed
    // calls while the keyring is stopped.
    std::thread slowness([keyring]() {
        std::this_thread::sleep_for(std::chrono::seconds(8));
        ::kill(keyring, SIGCONT);
    });
    // Queued, so that the save runs on the store's thread and the main thread stays free. A direct
    // call would block here for the whole 8 seconds.
    QMetaObject::invokeMethod(channels, "saveData", Qt::QueuedConnection);
    // The store's thread reaches its keyring call meanwhile.
    QTest::qWait(500);

    int code = 0;
    // Runs a step and notes its number if it took over 2 seconds; the first failure is kept. After
    // the half second above, a step that waited for the keyring would take about 7.5 seconds, well
    // over the limit. The number is stored, not returned at once, because leaving the function
    // with a thread not yet joined would end the program.
    const auto within = [&code](int failure, const std::function<void()> &step) {
        QElapsedTimer timer;
        timer.start();
        step();
        if (timer.elapsed() > 2000 && code == 0)
            code = failure;
    };
    within(10, [channels]() { channels->getAllChannelInfo(); });
    within(11, [channels]() { channels->getChannelInfo(QStringLiteral("{kept}")); });
    // The first save is already under way with "key-SLOW-2", so this newer key can only reach the
    // keyring through the second save.
    within(12, []() { setStreamKey(QStringLiteral("{kept}"), QStringLiteral("key-SLOW-3")); });
    within(13, [channels]() { channels->removeChannelInfo(QStringLiteral("{gone}"), false, false); });
    // The second save may have to wait for the first, so it gets its own thread and leaves the
    // main one free for the check below.
    std::thread second([channels]() { channels->saveData(); });
    // The first save was still waiting for the keyring all along.
    if (code == 0 && inodeOf(getChannelCacheFilePath()) != savedFile)
        code = 14;

    // Both threads are joined before any return. Once the second save is done, the keyring and the
    // file hold their final state.
    second.join();
    slowness.join();
    if (code != 0)
        return code;
    // Finding "key-SLOW-2" here would mean that the older save wrote last or that the second one
    // missed the change.
    if (storedStreamKey(QStringLiteral("{kept}"), &found) != QLatin1String("key-SLOW-3") || !found)
        return 16;
    // The first save had new secrets for this channel in hand when it was removed; they must not
    // come back once the keyring answers.
    storedStreamKey(QStringLiteral("{gone}"), &found);
    if (found)
        return 17;
    // The file must agree with the keyring: it holds the kept channel and no trace of the removed
    // one.
    TVCChannelDataAPI::ChannelsMap read;
    if (!channels->readChannelCache(read, getChannelCacheFilePath()) || read.keys() != QStringList{"{kept}"})
        return 18;
    return 0;
}

// Child modes: the test program run again as a saving loop or as one side of the secret round trip.
int runChild(const QString &mode, const QString &argument)
{
    // The exit code is the result: 0 for success, 1 for an unknown mode, and a separate number for
    // each failed check. The parent test sees only this number, so keep the numbers distinct
    // within a mode.
    TVCChannelDataAPI *channels = store();
    if (mode == QLatin1String("--save-loop")) {
        // This mode never returns; the parent kills it. The map is built once, so every save
        // writes the same 200 records and any whole file is a correct one.
        const TVCChannelDataAPI::ChannelsMap map = bigMap(200);
        for (;;) {
            channels->writeChannelCache(map, argument);
            std::printf("saved\n");
            // Output to a pipe is buffered, so without the flush the parent would not see the line
            // when the save is done and could not time its kill.
            std::fflush(stdout);
        }
    }
    if (mode == QLatin1String("--secrets-save")) {
        QVariantMap platform = withSecrets(record(QStringLiteral("Twitch"), PlatformChannel));
        // Fixed ids in place of the generated ones, so that the reload child, a separate process,
        // can ask for the same channels.
        platform[channel_data::g_channelUUID] = QStringLiteral("{platform}");
        QVariantMap rtmp = withSecrets(record(QStringLiteral("Custom RTMP"), RtmpChannel));
        rtmp[channel_data::g_channelUUID] = QStringLiteral("{rtmp}");
        channels->addChannelInfo(platform, false);
        channels->addChannelInfo(rtmp, false);
        channels->initialized = true;
        channels->saveData();
        QFile file(getChannelCacheFilePath());
        // An unavailable keyring fails the run as well; otherwise the round trip would be tested
        // with secrets that lived only in memory.
        if (!file.open(QIODevice::ReadOnly) || !ChannelSecretStore::isAvailable())
            return 2;
        const QByteArray bytes = file.readAll();
        // Looks for the text both as plain bytes and as UTF-16, where a zero byte stands between
        // the letters. Six letters and five zeros give the length 11, which must be passed because
        // the text would otherwise end at its first zero.
        return bytes.contains("SECRET") || bytes.contains(QByteArray("S\0E\0C\0R\0E\0T", 11)) ? 3 : 0;
    }
    if (mode == QLatin1String("--secrets-reload")) {
        // This process has never held the secrets, so whatever it finds after the reload was read
        // from the keyring.
        channels->reloadData();
        const QVariantMap platform = channels->getChannelInfo(QStringLiteral("{platform}"));
        const QVariantMap rtmp = channels->getChannelInfo(QStringLiteral("{rtmp}"));
        const QStringList &keys = ChannelSecretStore::secretKeys();
        for (int i = 0; i < keys.size(); ++i) {
            if (platform.value(keys.at(i)).toString() != kSecretValues.at(i)
                || rtmp.value(keys.at(i)).toString() != kSecretValues.at(i))
                return 4;
        }
        // With its secrets back, the platform channel stays valid; the reload test shows the same
        // kind of channel expiring without them.
        if (channels->getChannelStatus(QStringLiteral("{platform}")) != Valid)
            return 5;
        // The secrets go with the channel.
        channels->removeChannelInfo(QStringLiteral("{platform}"), false, false);
        // Starts as true, so the check below passes only if lookup() itself reports the entry as
        // missing.
        bool found = true;
        ChannelSecretStore::lookup(QStringLiteral("{platform}"), &found);
        if (found)
            return 6;
        // Removing one channel must not touch the other's secrets. This also proves that they
        // still exist before clearAll() has to delete them.
        ChannelSecretStore::lookup(QStringLiteral("{rtmp}"), &found);
        if (!found)
            return 7;
        channels->clearAll();
        ChannelSecretStore::lookup(QStringLiteral("{rtmp}"), &found);
        return found ? 8 : 0;
    }
    // The argument is the keyring's process id, which the child needs to stop and wake it.
    if (mode == QLatin1String("--secrets-slow"))
        return runSlowKeyring(static_cast<pid_t>(argument.toLongLong()));
    return 1;
}

} // namespace

// All tests share the one store and the one cache file, so each starts from the state init()
// leaves. The tests that need a crash, a fresh memory or a keyring start this same program again
// as a child and judge it by its exit code or by the file it leaves.
class ChannelCacheTest : public QObject {
    Q_OBJECT

    QString path() const { return getChannelCacheFilePath(); }

private slots:
    // The file goes last, so a test starts without one even if clearing the store wrote it. The
    // burst test depends on this, as it takes the file's appearance for the first write.
    void init()
    {
        store()->initialized = false;
        store()->clearAll();
        QFile::remove(path());
    }

    void roundTripWithEnumVariants()
    {
        QVariantMap info = record(QStringLiteral("YouTube"), PlatformChannel);
        // fromValue() keeps the enumeration's own type in the variant, where record() put plain
        // integers. The file has to bring back that type and not just the number.
        info[channel_data::g_channelUserStatus] = QVariant::fromValue(Enabled);
        info[channel_data::g_channelStatus] = QVariant::fromValue(Expired);
        info[channel_data::g_data_type] = QVariant::fromValue(PlatformChannel);
        info[QStringLiteral("live")] = QVariant::fromValue(StreamStarted);
        info[QStringLiteral("record")] = QVariant::fromValue(RecordStopping);
        const TVCChannelDataAPI::ChannelsMap written{{uuidOf(info), info}};
        QVERIFY(store()->writeChannelCache(written, path()));

        TVCChannelDataAPI::ChannelsMap read;
        QVERIFY(store()->readChannelCache(read, path()));
        QCOMPARE(read, written);
        const QVariantMap back = read.first();
        QCOMPARE(back.value(channel_data::g_channelUserStatus).value<ChannelUserStatus>(), Enabled);
        // Comparing the type's name catches a variant that came back as a plain integer with the
        // right value.
        QCOMPARE(QMetaType::typeName(back.value(QStringLiteral("live")).userType()), "LiveState");

        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Qt writes a custom type into a stream under its name and needs that name to rebuild the
        // value, so it must appear in the file.
        QVERIFY(bytes.contains("ChannelUserStatus"));
        // Only the owner reads the file and enters its folder.
        const auto kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                          | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Qt also reports the current user's own flags, so the mask leaves just owner, group and
        // others. What remains must be 0600 for the file and 0700 for its folder.
        QCOMPARE(QFileInfo(path()).permissions() & kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QFileInfo(QFileInfo(path()).absolutePath()).permissions() & kept,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The stored status is not simply taken over: an RTMP channel stored as Expired loads as
    // Valid, while a platform channel stored as Valid loads as Expired because its tokens are not
    // there.
    void reload_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("storedStatus");
        QTest::addColumn<int>("loadedStatus");
        QTest::newRow("rtmp expired comes back valid") << int(RtmpChannel) << int(Expired) << int(Valid);
        QTest::newRow("rtmp error comes back valid") << int(RtmpChannel) << int(Error) << int(Valid);
        // No Secret Service in this process: a platform channel without its tokens signs in again.
        QTest::newRow("platform without secrets") << int(PlatformChannel) << int(Valid) << int(Expired);
    }
    void reload()
    {
        QFETCH(int, dataType);
        QFETCH(int, storedStatus);
        QFETCH(int, loadedStatus);
        QVariantMap info = record(QStringLiteral("Twitch"), dataType, storedStatus, Enabled);
        // The temporary address must be dropped on loading while the lasting one next to it
        // survives, so both are set.
        info[channel_data::g_shareUrlTemp] = QStringLiteral("https://temp.example/");
        info[channel_data::g_shareUrl] = QStringLiteral("https://share.example/");
        // The file is written directly and the record never enters the store, so what
        // getChannelInfo() finds below can only come from the reload.
        QVERIFY(store()->writeChannelCache({{uuidOf(info), info}}, path()));
        store()->reloadData();
        const QVariantMap loaded = store()->getChannelInfo(uuidOf(info));
        QCOMPARE(loaded.value(channel_data::g_channelStatus).toInt(), loadedStatus);
        QCOMPARE(loaded.value(channel_data::g_channelUserStatus).toInt(), int(Enabled));
        QVERIFY(!loaded.contains(channel_data::g_shareUrlTemp));
        QCOMPARE(loaded.value(channel_data::g_shareUrl).toString(), QStringLiteral("https://share.example/"));
    }

    // A reload that yields no channels must leave the store's present ones alone. Both ways are
    // tried in turn: a well-formed file with an empty map, then bytes that are no cache at all.
    void corruptOrEmptyFileKeepsStore()
    {
        const QVariantMap kept = record(QStringLiteral("Custom RTMP"), RtmpChannel);
        store()->addChannelInfo(kept, false);
        QVERIFY(store()->writeChannelCache({}, path()));
        store()->reloadData();
        QCOMPARE(store()->channelCount(), 1);
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length is given because the data begins with zero bytes: four bytes and seven
        // letters make 11. Without it the array would end at the first zero and the file would be
        // empty.
        file.write(QByteArray("\x00\x00\x00\x05garbage", 11));
        file.close();
        store()->reloadData();
        QCOMPARE(store()->channelCount(), 1);
        QVERIFY(store()->isChannelInfoExists(uuidOf(kept)));
    }

    void noSecretInTheFile()
    {
        const QVariantMap info = withSecrets(record(QStringLiteral("Twitch"), PlatformChannel));
        store()->addChannelInfo(info, false);
        store()->initialized = true;
        store()->saveData();
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.contains(uuidOf(info).toLatin1()) || bytes.contains("T\0w\0i\0t\0c\0h"));
        for (const QString &secret : kSecretValues) {
            // The file's strings are UTF-16 with the high byte first. The secrets are plain ASCII,
            // so each letter becomes a zero byte and the letter; "tok" turns into 0 t 0 o 0 k.
            QByteArray utf16;
            for (QChar c : secret)
                utf16.append('\0').append(char(c.unicode()));
            QVERIFY2(!bytes.contains(utf16), qPrintable(secret));
            QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
        }
        // Without a Secret Service they stay in memory until the program ends.
        QCOMPARE(store()->getChannelInfo(uuidOf(info)).value(channel_data::g_accessToken).toString(),
                 kSecretValues.first());
    }

    void burstOfChangesWritesOnce()
    {
        store()->connectUIsignals();
        const QVariantMap info = record(QStringLiteral("Custom RTMP"), RtmpChannel);
        store()->addChannelInfo(info, false);
        store()->initialized = true;
        // Three changes in a row, each of which would be reason enough to save.
        for (int status : {int(Error), int(LoginError), int(Valid)})
            store()->setChannelStatus(uuidOf(info), static_cast<ChannelStatus>(status));
        QVERIFY(settle());
        // Everything queued has run, yet there is no file: the write is put off until the burst is
        // over, not done with the first change.
        QVERIFY(!QFile::exists(path()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path()), 10000);
        const ino_t first = inodeOf(path());
        // Each write replaces the file: a second one would bring a new inode.
        QTest::qWait(2000);
        // Two more seconds and a settled queue give a second write time to show itself; an
        // unchanged inode means that none came.
        QVERIFY(settle());
        QCOMPARE(inodeOf(path()), first);
    }

    // SIGKILL gives the child no chance to tidy up, so the file is whole only if a save never
    // exposes a half-written one under its final name.
    void killedWhileSavingLeavesWholeFile()
    {
        const QString target = QFileInfo(path()).absolutePath() + QStringLiteral("/killed.dat");
        for (int round = 0; round < 20; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop"), target});
            QVERIFY(child.waitForStarted());
            // Kill it at a different moment of its writing in each round.
            int saves = 0;
            // Waits for 1 to 4 finished saves, depending on the round: round 6 waits for 1 + 6 % 4
            // = 3. At least one is needed, or there might be no file to read.
            while (saves < 1 + round % 4) {
                QVERIFY(child.waitForReadyRead(20000));
                saves += child.readAll().count('\n');
            }
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            // The child must be gone before the file is read, so that it cannot replace it
            // meanwhile.
            QVERIFY(child.waitForFinished(20000));
            TVCChannelDataAPI::ChannelsMap read;
            QVERIFY(store()->readChannelCache(read, target));
            QCOMPARE(read.size(), 200);
        }
    }

    // A keyring that answers slowly holds up neither the main thread's readers, changes and
    // removals nor the order of saves (the child's checks, runSlowKeyring).
    void slowKeyringBlocksNoReader()
    {
        tvc::test::SecretServiceSession keyring;
        QVERIFY2(keyring.start(), qPrintable(keyring.error()));
        QProcess child;
        child.setProcessEnvironment(keyring.environment());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--secrets-slow"), QString::number(keyring.keyringProcessId())});
        QVERIFY(child.waitForStarted());
        // Kept in a variable because QVERIFY leaves the test at once on failure, which would skip
        // waking the keyring below.
        const bool finished = child.waitForFinished(120000);
        // However the child ended, the keyring runs again, so that it can be ended.
        ::kill(static_cast<pid_t>(keyring.keyringProcessId()), SIGCONT);
        QVERIFY(finished);
        // Checked first, since an exit code means nothing after a crash. In the next line a code
        // other than 0 names the failed step: 12, for example, is a key change that took over 2
        // seconds.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // Both children reach the keyring of a private D-Bus session, unlocked with a test password.
    void secretsThroughTheKeyring()
    {
        tvc::test::SecretServiceSession keyring;
        QVERIFY2(keyring.start(), qPrintable(keyring.error()));
        // The order matters: the second child reads what the first one saved and then deletes it.
        // Both get the same environment, so they reach the same keyring.
        for (const char *mode : {"--secrets-save", "--secrets-reload"}) {
            QProcess child;
            child.setProcessEnvironment(keyring.environment());
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForFinished(120000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QVERIFY2(child.exitCode() == 0, mode);
        }
    }
};

// Written out by hand because the child modes have to branch off before the test environment is
// set up.
int main(int argc, char *argv[])
{
    const QByteArray mode = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--save-loop" || mode.startsWith("--secrets-")) {
        // A child runs in the environment its parent passed on and creates none of its own, so it
        // works on the parent's paths and keyring.
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[1]), argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    }
    // Set up before the application object and the store exist, so that neither sees the user's
    // real settings.
    tvc::test::TestEnvironment environment;
    QApplication app(argc, argv);
    ChannelCacheTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_channel_cache.moc"
