// The background-music song record: its slots per duration type, its data-object form and
// playlist arrays; the library store's groups and picked songs; the audio-file and duration rules.
#include "TVCBgmDataManager.h"
#include "TVCBgmItemData.h"

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QtTest>

#include <obs.h>

namespace {

// Fills only the slot that belongs to the given type and leaves the other slots empty. Note the
// argument order: SetUrl takes the type last, SetDuration takes it first.
TVCBgmItemData song(const QString &title, int type, const QString &url, int seconds)
{
    TVCBgmItemData item;
    item.title = title;
    item.duration_type = type;
    item.SetUrl(url, type);
    item.SetDuration(type, seconds);
    return item;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The library store is one object for the whole
// process, so whatever one test leaves in it is seen by the tests after it.
class TestBgmData : public QObject {
    Q_OBJECT

private slots:
    void urlSlots()
    {
        TVCBgmItemData item;
        // A fresh record has type -1, which is not a cut of its own but reads the full slot, as
        // the checks below show.
        QCOMPARE(item.duration_type, -1);
        item.SetUrl("full.mp3", 3);
        item.SetUrl("cut15.mp3", 0);
        item.SetUrl("cut60.mp3", 2);
        item.SetDuration(3, 200);
        // Type 1 gets a duration but no URL, so the checks can tell that the two kinds of slot are
        // filled independently: GetUrl(1) stays empty while GetDuration(1) gives 30.
        item.SetDuration(1, 30);
        // -1, 3 and any other value share the full slot.
        QCOMPARE(item.GetUrl(-1), QStringLiteral("full.mp3"));
        QCOMPARE(item.GetUrl(3), QStringLiteral("full.mp3"));
        QCOMPARE(item.GetUrl(4), QStringLiteral("full.mp3"));
        QCOMPARE(item.GetUrl(0), QStringLiteral("cut15.mp3"));
        QCOMPARE(item.GetUrl(1), QString());
        QCOMPARE(item.GetDuration(-1), 200);
        QCOMPARE(item.GetDuration(1), 30);
        // The first type given for a URL stays in the map; empty URLs never enter it.
        item.SetUrl("full.mp3", 4);
        item.SetUrl(QString(), 1);
        QCOMPARE(item.UrlDurationTypes().value("full.mp3"), 3);
        // Three keys remain: full.mp3, cut15.mp3 and cut60.mp3. Setting full.mp3 again as type 4
        // adds no key, and the empty URL given for type 1 is dropped.
        QCOMPARE(item.UrlDurationTypes().size(), 3);
        QCOMPARE(item.GetUrl(4), QStringLiteral("full.mp3"));

        // A local file's fourth and fifth copies share the full slot yet are other entries.
        const TVCBgmItemData fourth = song("a", 3, "/m/a.mp3", 10);
        const TVCBgmItemData fifth = song("a", 4, "/m/a.mp3", 10);
        QVERIFY(!fourth.IsSameEntry(fifth));
        // Title and duration differ here (10 against 99 seconds) and the entry is still the same
        // one: URL and type decide.
        QVERIFY(fourth.IsSameEntry(song("other title", 3, "/m/a.mp3", 99)));
    }

    void dataObjectForm()
    {
        TVCBgmItemData item = song("Morning", 1, "http://h/m30.mp3", 30);
        item.producer = "Testers";
        item.group = "HOT";
        // The item's own type stays 1. This second, full slot is filled only to prove further down
        // that it is not written out.
        item.SetUrl("http://h/full.mp3", 3);
        item.SetDuration(3, 200);
        item.cover_path = "/c/cover.png";
        item.is_local_file = true;
        item.is_current = true;
        item.is_disable = true;
        item.has_cover = true;
        item.media_status = MediaStatusPlaying;

        // obs_data_create hands over a reference that this test owns, so it has to be released
        // once the last read is done.
        obs_data_t *data = obs_data_create();
        item.WriteTo(data);
        // The numbers travel as decimal text.
        QCOMPARE(QByteArray(obs_data_get_string(data, "duration_type")), QByteArray("1"));
        QCOMPARE(QByteArray(obs_data_get_string(data, "duration")), QByteArray("30"));
        QCOMPARE(QByteArray(obs_data_get_string(data, "music")), QByteArray("http://h/m30.mp3"));
        const TVCBgmItemData back = TVCBgmItemData::ReadFrom(data);
        QCOMPARE(back.title, item.title);
        QCOMPARE(back.producer, item.producer);
        QCOMPARE(back.duration_type, 1);
        // Without an argument, GetUrl and GetDuration read the slot of the item's own type, here
        // the 30 second cut.
        QCOMPARE(back.GetUrl(), item.GetUrl());
        QCOMPARE(back.GetDuration(), 30);
        QCOMPARE(back.cover_path, item.cover_path);
        QVERIFY(back.is_local_file && back.is_current && back.is_disable && back.has_cover);
        // Only the item's own slot travels; group and display states stay behind.
        QCOMPARE(back.GetUrl(3), QString());
        QCOMPARE(back.GetDuration(3), 0);
        QCOMPARE(back.group, QString());
        QCOMPARE(back.media_status, MediaStatusNormal);

        // A missing type reads as 0, into the 15 s slots.
        obs_data_erase(data, "duration_type");
        const TVCBgmItemData untyped = TVCBgmItemData::ReadFrom(data);
        QCOMPARE(untyped.duration_type, 0);
        // The stored type alone decides which slot receives the URL and duration. The song was
        // written from slot 1, but with its type erased it comes back in slot 0 and slot 1 is
        // empty.
        QCOMPARE(untyped.GetUrl(0), QStringLiteral("http://h/m30.mp3"));
        QCOMPARE(untyped.GetDuration(0), 30);
        QCOMPARE(untyped.GetUrl(1), QString());
        obs_data_release(data);

        // A null data object gives a default record with type -1, unlike an object that merely
        // lacks the type, which gives 0.
        QCOMPARE(TVCBgmItemData::ReadFrom(nullptr).duration_type, -1);
    }

    void playListArray()
    {
        obs_data_t *data = obs_data_create();
        QVERIFY(TVCBgmItemData::ReadList(data).isEmpty());
        // B and C share a URL but differ in type. Both must survive the round trip in their
        // places, so the array may not be keyed by URL.
        TVCBgmItemData::WriteList(data, {song("A", 0, "/a.mp3", 1), song("B", 0, "/b.mp3", 2),
                                         song("C", 1, "/b.mp3", 3)});
        const QVector<TVCBgmItemData> items = TVCBgmItemData::ReadList(data);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].title, QStringLiteral("A"));
        QCOMPARE(items[2].title, QStringLiteral("C"));
        QCOMPARE(items[2].GetUrl(), QStringLiteral("/b.mp3"));
        QCOMPARE(items[2].GetDuration(), 3);
        obs_data_release(data);
        QVERIFY(TVCBgmItemData::ReadList(nullptr).isEmpty());
    }

    void metaTypes()
    {
        TVCBgmItemData::RegisterMetaTypes();
        // QMetaType::type looks a type up by its registered name and returns UnknownType for a
        // name nobody registered. Queued signals that carry these types depend on that
        // registration.
        for (const char *name : {"TVCBgmItemData", "QVector<TVCBgmItemData>", "MediaStatus", "RowStatus", "DropIndicator"})
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
        const QVariant list = QVariant::fromValue(QVector<TVCBgmItemData>{song("A", 0, "/a.mp3", 1)});
        // The conversion lets generic code walk the playlist through QSequentialIterable without
        // knowing the element type.
        QVERIFY(list.canConvert<QVariantList>());
        QCOMPARE(list.value<QSequentialIterable>().size(), 1);
    }

    void library()
    {
        TVCBgmDataManager *store = TVCBgmDataManager::Instance();
        QCOMPARE(store, TVCBgmDataManager::Instance());
        // This holds only while no earlier test has added a group to the shared store.
        QCOMPARE(store->GetFirstLibraryGroupName(), QString());
        // The songs are given as b, then a, yet firstKey returns a below: the map is ordered by
        // key, not by insertion.
        TVCBgmDataManager::Songs calm{{"b", song("b", 3, "http://h/b", 1)}, {"a", song("a", 3, "http://h/a", 1)}};
        store->AddLibraryGroup("calm", calm);
        store->AddLibraryGroup("rock", {});
        // HOT is added last but has to become the first group, ahead of calm and rock.
        store->InsertLibraryGroupFront("HOT", calm);
        QCOMPARE(store->GetFirstLibraryGroupName(), QStringLiteral("HOT"));
        QCOMPARE(store->GetLibraryGroups().size(), 3);
        QCOMPARE(store->GetLibraryGroup("calm").firstKey(), QStringLiteral("a"));
        // An empty or unknown group name gives an empty map, so callers need no check for
        // existence first.
        QVERIFY(store->GetLibraryGroup(QString()).isEmpty());
        QVERIFY(store->GetLibraryGroup("none").isEmpty());
        store->GetLibraryGroups().clear();

        // Picked songs: the last first, one per title and cut whatever the URL.
        store->InsertCachePlayList(song("x", 3, "http://h/x", 1));
        store->InsertCachePlayList(song("y", 3, "http://h/y", 1));
        store->InsertCachePlayList(song("x", 3, "http://other/x", 1));
        store->InsertCachePlayList(song("x", 0, "http://h/x15", 1));
        QCOMPARE(store->GetCachePlayListCount(), 3);
        QCOMPARE(store->GetCachePlayList().first().duration_type, 0);
        QCOMPARE(store->GetCachePlayList().last().GetUrl(), QStringLiteral("http://h/x"));
        // Removal goes by title and type, so an empty URL still finds x of type 3. Asking for z,
        // which was never picked, changes nothing, and y and the 15 second cut of x remain.
        store->RemoveCachePlayList(song("x", 3, "", 0));
        store->RemoveCachePlayList(song("z", 3, "", 0));
        QCOMPARE(store->GetCachePlayListCount(), 2);
        QVERIFY(!store->IsInCachePlayList(song("x", 3, "", 0)));
        store->ClearCachePlayList();
        QCOMPARE(store->GetCachePlayListCount(), 0);
    }

    void catalogueFile()
    {
        // The capture has to exist before the load, or the failure message would be logged unseen.
        tvc::test::LogCapture log;
        const QString path = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/music/music.json");
        // A file left by an earlier run would let the first load succeed, so it is removed to
        // force the failure.
        QFile::remove(path);
        QByteArray out;
        QVERIFY(!TVCBgmDataManager::Instance()->LoadMusicJson(out));
        QVERIFY(log.messages("main/bgm").contains(QStringLiteral("Load music.json Failed")));
        QVERIFY(tvc::test::writeFile(path, "{\"data\":[]}"));
        QVERIFY(TVCBgmDataManager::Instance()->LoadMusicJson(out));
        // The loader returns the file's bytes unchanged.
        QCOMPARE(out, QByteArray("{\"data\":[]}"));
    }

    void audioFormats_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("supported");
        QTest::newRow("mp3") << "/m/a.mp3" << true;
        QTest::newRow("upper case") << "/m/A.MP3" << true;
        QTest::newRow("aac") << "a.aac" << true;
        QTest::newRow("ogg") << "a.ogg" << true;
        QTest::newRow("wav") << "a.wav" << true;
        // Only the end of the path counts, so a name that ends in wav passes even without a dot.
        QTest::newRow("no dot") << "/m/xwav" << true;
        QTest::newRow("flac") << "/m/a.flac" << false;
        QTest::newRow("empty") << "" << false;
    }

    void audioFormats()
    {
        QFETCH(QString, path);
        QFETCH(bool, supported);
        QCOMPARE(TVCBgmDataManager::IsSupportAudioFormat(path), supported);
    }

    void droppedUrls()
    {
        // One supported file is enough. The flac fails, the second URL keeps its percent sign as
        // part of a local name, and the third decodes to /m/d.wav.
        QVERIFY(TVCBgmDataManager::HasSupportAudioFile(
            {QUrl::fromLocalFile("/m/a.flac"), QUrl::fromLocalFile("/m/b%20c.mp3"), QUrl("file:///m/d%2Ewav")}));
        QVERIFY(!TVCBgmDataManager::HasSupportAudioFile({QUrl::fromLocalFile("/m/a.flac")}));
        QVERIFY(!TVCBgmDataManager::HasSupportAudioFile({}));
        // The fully decoded path counts.
        QVERIFY(TVCBgmDataManager::HasSupportAudioFile({QUrl("file:///m/e.mp%33")}));
    }

    void durations_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00:00";
        QTest::newRow("59") << 59 << "00:59";
        QTest::newRow("3599") << 3599 << "59:59";
        // From 3600 seconds on, the text gains an hours field. The last value with a text is
        // 86399, and a full day gives an empty one.
        QTest::newRow("3600") << 3600 << "01:00:00";
        QTest::newRow("86399") << 86399 << "23:59:59";
        QTest::newRow("86400") << 86400 << "";
    }

    void durations()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(TVCBgmDataManager::FormatDuration(seconds), text);
    }
};

// The test class is declared in this source file, so the moc output has to be included here as
// well, or its meta-object would be undefined at link time.
TVC_TEST_GUILESS_MAIN(TestBgmData)
#include "tst_bgm_data.moc"
