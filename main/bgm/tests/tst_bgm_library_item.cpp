// The library's song row: which cut buttons show, how audition reports change it, and the added
// state's buttons.
#include "TVCBgmLibraryItem.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// The full cut is always there, with 3725 seconds, which is 1 h 2 min 5 s. With allCuts set, only
// the 30 second cut joins it; types 0 and 2 have no URL in either case.
TVCBgmItemData song(bool allCuts)
{
    TVCBgmItemData item;
    item.title = QStringLiteral("Song");
    item.producer = QStringLiteral("Band");
    item.duration_type = 3;
    item.SetUrl(QStringLiteral("http://h/full.mp3"), 3);
    item.SetDuration(3, 3725);
    if (allCuts) {
        item.SetUrl(QStringLiteral("http://h/30.mp3"), 1);
        item.SetDuration(1, 30);
    }
    return item;
}

} // namespace

class TestBgmLibraryItem : public QObject {
    Q_OBJECT

private slots:
    void onlyExistingCutsShow()
    {
        // The row is never shown, so isVisible would be false for every button. isVisibleTo asks
        // whether a button would appear if the row did.
        TVCBgmLibraryItem row(song(false));
        QVERIFY(row.DurationButton(3)->isVisibleTo(&row) && row.DurationButton(3)->isChecked());
        for (int type = 0; type < 3; ++type)
            QVERIFY(!row.DurationButton(type)->isVisibleTo(&row));
        // An hour or more shows hours.
        QCOMPARE(row.findChild<QLabel *>("itemDurationLabel")->text(), QStringLiteral("01:02:05"));
    }

    void auditionReports()
    {
        TVCBgmLibraryItem row(song(true));
        // Children are found by object name, and findChild returns null when none matches, so
        // renaming a widget in the row breaks these tests.
        auto *listen = row.findChild<QPushButton *>("listenBtn");
        auto *loading = row.findChild<QLabel *>("loadingBtn");
        // Another song's report changes nothing.
        row.onMediaStateChanged(QStringLiteral("http://other/x.mp3"), OBS_MEDIA_STATE_OPENING);
        QVERIFY(loading->isHidden() && !listen->isHidden());

        // The row starts on type 3, but a report counts when its URL belongs to one of the row's
        // cuts, not just the chosen one.
        row.onMediaStateChanged(QStringLiteral("http://h/30.mp3"), OBS_MEDIA_STATE_OPENING);
        QVERIFY(!loading->isHidden() && listen->isHidden());
        // The row follows the cut that sounds.
        QCOMPARE(row.GetDurationType(), 1);
        QVERIFY(row.DurationButton(1)->isChecked());
        QCOMPARE(row.findChild<QLabel *>("itemDurationLabel")->text(), QStringLiteral("00:30"));

        row.onMediaStateChanged(QStringLiteral("http://h/30.mp3"), OBS_MEDIA_STATE_PLAYING);
        QVERIFY(loading->isHidden() && !listen->isHidden());
        // The play property tells a sounding row from an idle one. It is set by the playing
        // report, survives a pause and is cleared at the end.
        QVERIFY(listen->property("play").toBool());
        QVERIFY(row.findChild<QLabel *>("nameLabel")->property("selected").toBool());
        // Paused changes nothing; ended resets.
        row.onMediaStateChanged(QStringLiteral("http://h/30.mp3"), OBS_MEDIA_STATE_PAUSED);
        QVERIFY(listen->property("play").toBool());
        row.onMediaStateChanged(QStringLiteral("http://h/30.mp3"), OBS_MEDIA_STATE_ENDED);
        QVERIFY(!listen->property("play").toBool());
        QVERIFY(!row.findChild<QLabel *>("nameLabel")->property("selected").toBool());
    }

    void addedStateAndMarks()
    {
        TVCBgmLibraryItem row(song(true));
        auto *add = row.findChild<QPushButton *>("addBtn");
        auto *check = row.findChild<QPushButton *>("checkBtn");
        QVERIFY(!add->isHidden() && check->isHidden());
        row.SetAdded(true);
        QVERIFY(add->isHidden() && !check->isHidden());
        // The row has two cuts without a URL, yet an empty URL must not count as a match.
        QVERIFY(row.HasUrl(QStringLiteral("http://h/30.mp3")) && !row.HasUrl(QString()));
        // Marking finds the button by URL and sets its selected property, which is separate from
        // the checked state that shows the current cut.
        row.MarkInPlayList(QStringLiteral("http://h/30.mp3"));
        QVERIFY(row.DurationButton(1)->property("selected").toBool());
        QVERIFY(!row.DurationButton(3)->property("selected").toBool());
        // The spy has to be connected before the click, since it records only what is emitted
        // afterwards.
        QSignalSpy changed(&row, &TVCBgmLibraryItem::DurationTypeChangeSignal);
        row.DurationButton(1)->click();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(row.GetDurationType(), 1);
    }
};

TVC_TEST_MAIN(TestBgmLibraryItem)
#include "tst_bgm_library_item.moc"
