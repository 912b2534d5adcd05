// The channel common functions: typed reads, new records, platform names and their order, the
// cache folder, and the store's avatar image cache.

#include "ChannelTestHelpers.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace channel_test;
using namespace ChannelData;

// The first four cases call plain helper functions and compare what they return. The last three
// work on the disk: they write real image files or folders and read them back through the store.
// Case names ending in _data supply the rows for the case of the same name, so a new platform name
// or data type needs only another row.
class ChannelCommonTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before the first case, so all cases run under the same application name.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("TalvoCast")); }

    void typedReads()
    {
        // A status is kept here both as the enum itself and as a plain number, because the reads
        // below must cope with either.
        const QVariantMap info{{"text", QStringLiteral("abc")},
                               {"number", 5},
                               {"numberText", QStringLiteral("12")},
                               {"status", QVariant::fromValue(Expired)},
                               {"statusNumber", 7}};
        // Missing keys give the default; values of another type are converted, and a failed
        // conversion gives the type's zero value, not the default.
        QCOMPARE(getInfo(info, "missing", QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(getInfo(info, "missing", 9), 9);
        // The enum overload follows the same rule as the text and number ones: a missing key hands
        // back exactly what was passed in.
        QCOMPARE(getInfo(info, "missing", UnInitialized), UnInitialized);
        QCOMPARE(getInfo(info, "numberText", 9), 12);
        // "abc" is no number, so the result is 0 and not the 9 passed in. A caller can't use the
        // default to recognise a bad value.
        QCOMPARE(getInfo(info, "text", 9), 0);
        QCOMPARE(getInfo(info, "number", QStringLiteral("d")), QStringLiteral("5"));
        QCOMPARE(getInfo(info, "status", UnInitialized), Expired);
        // The default is UnInitialized, so Valid can only have come from the stored 7.
        QCOMPARE(getInfo(info, "statusNumber", UnInitialized), Valid);
        QCOMPARE(getInfo(info, "text", UnInitialized), Error);
    }

    void defaultRecords_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QString>("channelName");
        QTest::addColumn<int>("displayOrder");
        // A platform in the known list gets its position there, 0 for Twitch, and a name outside
        // it gets -1. With data type 3 the channel name becomes "CUSTOM", and the name passed in
        // survives only as the nick name.
        QTest::newRow("listed platform") << "Twitch" << 1 << "Twitch" << 0;
        QTest::newRow("unlisted platform") << "Elsewhere" << 1 << "Elsewhere" << -1;
        QTest::newRow("rtmp") << "My server" << 3 << "CUSTOM" << -1;
    }
    void defaultRecords()
    {
        QFETCH(QString, platform);
        QFETCH(int, dataType);
        QFETCH(QString, channelName);
        QFETCH(int, displayOrder);
        const QVariantMap info = createDefaultChannelInfoMap(platform, dataType);
        QCOMPARE(info.value(channel_data::g_channelName).toString(), channelName);
        QCOMPARE(info.value(channel_data::g_nickName).toString(), platform);
        QCOMPARE(info.value(channel_data::g_displayOrder).toInt(), displayOrder);
        // A new record starts neither checked nor switched on, whatever its platform or type.
        QCOMPARE(info.value(channel_data::g_channelStatus).toInt(), int(UnInitialized));
        QCOMPARE(info.value(channel_data::g_channelUserStatus).toInt(), int(Disabled));
        // Only the opening brace is compared, the form in which QUuid writes its text by default.
        QVERIFY(info.value(channel_data::g_channelUUID).toString().startsWith('{'));
    }

    void platformNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("canonical");
        // Spaces and case don't count: "you tube" finds "YouTube".
        QTest::newRow("spaces and case") << "you tube" << false << "YouTube";
        QTest::newRow("shopping live") << "keltoshoppinglive" << false << "Kelto Shopping LIVE";
        // The same unknown name gives two results: with keep it comes back as it was, without it
        // the answer falls back to "Custom RTMP".
        QTest::newRow("outside, kept") << "Elsewhere" << true << "Elsewhere";
        QTest::newRow("outside, not kept") << "Elsewhere" << false << "Custom RTMP";
    }
    void platformNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, keep);
        QFETCH(QString, canonical);
        QCOMPARE(guessPlatformName(name, keep), canonical);
    }

    void translationsAndOrder()
    {
        // A text naming two platforms still gives one key: twitch wins over youtube here, and
        // zorbi over twitch below.
        QCOMPARE(translatePlatformName(QStringLiteral("youtube and twitch")), QStringLiteral("Channels.twitch"));
        QCOMPARE(translatePlatformName(QStringLiteral("Twitch ZORBI")), QStringLiteral("Channels.zorbi"));
        // A name that matches nothing comes back unchanged and gets no "Channels." prefix.
        QCOMPARE(translatePlatformName(QStringLiteral("Elsewhere")), QStringLiteral("Elsewhere"));
        // Two unlisted names are equal in order, so neither is less. Sorting with this function
        // needs that, as std::sort requires a strict order.
        QVERIFY(!isPlatformOrderLessThan(QStringLiteral("A"), QStringLiteral("B")));
        QVERIFY(isPlatformOrderLessThan(QStringLiteral("A"), QStringLiteral("Twitch")));
        QVERIFY(isPlatformOrderLessThan(QStringLiteral("Twitch"), QStringLiteral("Custom RTMP")));
        QVERIFY(isSimplifiedEqual(QStringLiteral("Kelto TV!"), QStringLiteral("keltotv")));
        // The third parts decide, 1 against 10, so the extra fourth part 283 has no effect.
        QVERIFY(isVersionLessThan(QStringLiteral("3.0.1.283"), QStringLiteral("3.0.10")));
    }

    void cacheFolder()
    {
        const QString dir = getChannelCacheDir();
        QCOMPARE(dir, tvc::test::TestEnvironment::userFolder() + QStringLiteral("/Cache"));
        // The second call must not add the folder to the search paths again; the list below has to
        // hold it exactly once.
        getChannelCacheDir();
        QCOMPARE(QDir::searchPaths(QStringLiteral("Cache")), QStringList{dir});
        QCOMPARE(getChannelCacheFilePath(), dir + QStringLiteral("/channel_cache.dat"));
        QVERIFY(QDir(getTmpCacheDir()).exists());
    }

    // An avatar is loaded once and its file deleted; later sizes come from the cache, scaled
    // from the image at its loaded size.
    void avatarCache()
    {
        const QString path = getTmpCacheDir() + QStringLiteral("/avatar.png");
        // The image is twice as wide as high, so the sizes below show whether the proportions are
        // kept.
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        TVCChannelDataAPI *channels = store();
        // Fitted into 100 by 100, the 200 by 100 image becomes 100 by 50.
        QCOMPARE(channels->getUserImage(path, QSize(100, 100)).size(), QSize(100, 50));
        QVERIFY(!QFile::exists(path));
        // The file is gone by now, so this image can only come from memory.
        QCOMPARE(channels->getUserImage(path, QSize(50, 50)).size(), QSize(50, 25));
        QCOMPARE(channels->getCachedImage(path, QSize(200, 100)).size(), QSize(200, 100));
        channels->removeImageCache(path);
        // With both the file and the cache entry gone, a null image is the only possible answer.
        QVERIFY(channels->getCachedImage(path, QSize(50, 50)).isNull());
        QVERIFY(channels->getUserImage(getTmpCacheDir() + QStringLiteral("/none.png"), QSize(9, 9)).isNull());
    }

    // A record may name any file as its avatar: the store shows it, but deletes only files of its
    // own folders; a link there goes, its target stays.
    void avatarOutsideTheChannelFoldersIsKept()
    {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(QDir::home().mkpath(QStringLiteral("Pictures")));
        const QString outside = QDir::home().filePath(QStringLiteral("Pictures/mine.png"));
        QVERIFY(image.save(outside));
        const QString link = getTmpCacheDir() + QStringLiteral("/linked.png");
        QVERIFY(QFile::link(outside, link));
        // As text this path begins with the cache folder, but its "../" steps lead out to the
        // picture. Comparing only the beginning of the path would take the picture for one of the
        // store's own files.
        const QString climbing = getTmpCacheDir() + QStringLiteral("/../") +
                                 QDir(QDir::tempPath()).relativeFilePath(outside);

        TVCChannelDataAPI *channels = store();
        QVariantMap record = createDefaultChannelInfoMap(QStringLiteral("Twitch"), PlatformChannel);
        record.insert(channel_data::g_channelUUID, QStringLiteral("outside-avatar"));
        record.insert(channel_data::g_userIconCachePath, outside);
        channels->addChannelInfo(record);
        QVERIFY(!channels->getCachedImage(outside, QSize(20, 20)).isNull());
        // Removing the record is one of the moments when an avatar file could be deleted with it;
        // the last check of this case would then fail.
        channels->removeChannelInfo(QStringLiteral("outside-avatar"));
        QVERIFY(!channels->isChannelInfoExists(QStringLiteral("outside-avatar")));
        // Both spellings name one file. The second turn could not load it if the first had deleted
        // it.
        for (const QString &path : {outside, climbing}) {
            QVERIFY(!channels->getUserImage(path, QSize(10, 10)).isNull());
            channels->removeImageCache(path);
        }
        QVERIFY(!channels->getUserImage(link, QSize(10, 10)).isNull());
        // isSymLink looks at the link itself, while the check after it looks at the picture the
        // link pointed to.
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(outside).isFile());
    }
};

// The test class has Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
TVC_TEST_MAIN(ChannelCommonTest)
#include "tst_channel_common.moc"
