// The YouTube live-info dialog offscreen, against the YouTube stand-in: the title and
// description limits, the program's line in the description, the OK rules, the schedule menu and
// the switch between the new broadcast and a scheduled one, latency and captions, failed loads.
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "YoutubeStandIn.h"
#include "YoutubeTestChannel.h"

#include "TVCApp.h"
#include "TVCComboBox.h"
#include "TVCLiveInfoYoutube.h"
#include "TVCStudioAPI.h"
#include "TVCThumbnailButton.h"
#include "paths.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using tvc::test::ModalAnswerer;
using tvc::test::waitFor;
using tvc::test::YoutubeStandIn;

namespace {

// The expected text is spelled out here instead of taken from the program, so rewording the line
// there fails programLine() until this copy follows.
const QString kSuffix = QStringLiteral("This stream is created with #TalvoCast");

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

// Looks the widget up by its object name and its type together. It gives null when either does not
// match, so renaming a widget in the dialog's form, or changing its class, means changing the
// callers here as well.
template<typename T> T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

class tst_youtube_live_info : public QObject {
    Q_OBJECT

    YoutubeStandIn m_youtube;
    // Handed to setUpYoutubeStudio() once; init() then uses it to look up the platform before each
    // test.
    QString m_uuid;
    // Borrowed, never deleted here, and fetched again before each test.
    TVCPlatformYoutube *m_platform = nullptr;
    // The dialog is created without a parent, so this pointer alone decides when it dies. Tests
    // that open a second dialog reset it first, because assigning a new one would build the second
    // while the first still exists.
    std::unique_ptr<TVCLiveInfoYoutube> m_dialog;

    // A shown dialog once its load has ended.
    TVCLiveInfoYoutube *openDialog()
    {
        m_dialog = std::make_unique<TVCLiveInfoYoutube>(m_platform, nullptr);
        m_dialog->show();
        // Waits for the loading flag to drop, since the form is filled by answers that arrive
        // through the event loop after show().
        waitFor([this]() { return !m_dialog->getIsLoading(); });
        // Delivers what the end of the load has queued before a test reads or edits the widgets.
        QCoreApplication::processEvents();
        return m_dialog.get();
    }

    // These helpers search the current dialog on each call and hold no widget pointers, so they
    // stay right after a test replaces the dialog. They need an open dialog.
    QLineEdit *title() { return child<QLineEdit>(m_dialog.get(), "lineEditTitle"); }
    QTextEdit *description() { return child<QTextEdit>(m_dialog.get(), "textEditDescribe"); }
    QPushButton *ok() { return child<QPushButton>(m_dialog.get(), "okButton"); }
    QRadioButton *radio(const char *name) { return child<QRadioButton>(m_dialog.get(), name); }
    TVCComboBox *combo(const char *name) { return child<TVCComboBox>(m_dialog.get(), name); }

    // Opens the schedule menu and waits for the list behind its loading entry.
    void openScheduleMenu()
    {
        // Calls the slot directly instead of clicking the button. The menu first holds a Loading
        // entry, and the wait ends when the front entry is of another type; the check for an empty
        // list comes first because front() needs an entry.
        m_dialog->scheduleButtonClicked();
        QVERIFY(waitFor([this]() {
            return !m_dialog->menuItems().empty() && m_dialog->menuItems().front().type != TVCScheComboxItemType::Loading;
        }));
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, which could do nothing without the
        // channel.
        QVERIFY(tvc::test::setUpYoutubeStudio(m_youtube, m_uuid));
    }

    // Runs before each test and before each data row, so a row never sees the failures or the
    // request log of the row before it.
    void init()
    {
        m_youtube.clearFailures();
        m_youtube.server().clear();
        api()->liveStatus = TVCPlatformApi::Normal;
        m_platform = tvc::test::youtubeFor(m_uuid);
    }

    void cleanup()
    {
        // Done here and not at the end of each test, because a failed check returns early from the
        // test and would leave the dialog open for the next one.
        m_dialog.reset();
        api()->liveStatus = TVCPlatformApi::Normal;
    }

    // The form shows the new broadcast; a title of 101 characters keeps 100 with one alert,
    // "<" and ">" go with theirs, and a title with both gives both, the length first.
    void titleLimits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Lists the text keys in the order in which the alerts must appear; an empty list means
        // that no alert may come.
        QTest::addColumn<QStringList>("alerts");
        const QString hundred(100, QLatin1Char('t'));
        QTest::newRow("101 characters") << hundred + "x" << hundred << QStringList{"LiveInfo.Title.Length.Check.arg"};
        // Four brackets go, yet only one alert is expected: the alert is for the title, not for
        // each character.
        QTest::newRow("special characters") << "a<b>c<<" << "abc" << QStringList{"LiveInfo.Youtube.Title.Contain.Special.Text"};
        // 99 letters and three brackets make 102 characters. Cutting to 100 leaves the letters and
        // one "<", and removing that gives 99. Were the brackets removed first, the title would
        // already be short enough and the length alert would not come.
        QTest::newRow("both") << QString(99, QLatin1Char('t')) + "<>>" << QString(99, QLatin1Char('t'))
                              << QStringList{"LiveInfo.Title.Length.Check.arg", "LiveInfo.Youtube.Title.Contain.Special.Text"};
        QTest::newRow("plain") << "A fine title" << "A fine title" << QStringList();
    }
    void titleLimits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QStringList, alerts);
        openDialog();
        // The untouched form carries the default title. It is compared by its text key, as the
        // alerts are.
        QCOMPARE(title()->text(), QStringLiteral("LiveInfo.live.title.suffix"));
        // Has to exist before the text is set, because it answers the modal alerts and collects
        // their texts.
        ModalAnswerer answerer;
        title()->setText(typed);
        QVERIFY(waitFor([&]() { return title()->text() == kept; }));
        // Gives a surplus alert time to appear, so that the count below also catches one too many.
        tvc::test::spin(200);
        // Comes before the loop because a mismatch returns here, which keeps at(i) within the
        // collected texts.
        QCOMPARE(answerer.texts.size(), alerts.size());
        for (int i = 0; i < alerts.size(); ++i)
            QVERIFY2(answerer.texts.at(i).contains(alerts.at(i)), qPrintable(answerer.texts.join('|')));
    }

    // A description of 5001 characters keeps 5000 and tells so.
    void descriptionLimit()
    {
        openDialog();
        ModalAnswerer answerer;
        // One character over the limit, the smallest input that must be cut.
        description()->setPlainText(QString(5001, QLatin1Char('d')));
        QVERIFY(waitFor([&]() { return answerer.texts.size() == 1; }));
        QCOMPARE(description()->toPlainText().size(), 5000);
        QVERIFY(answerer.said(QStringLiteral("LiveInfo.Youtube.Description.Length.Check.arg")));
    }

    // Neither kids button, or no categories, keeps OK off.
    void okRules()
    {
        openDialog();
        QVERIFY(!radio("kidsRadioButton")->isChecked() && !radio("notKidsRadioButton")->isChecked());
        // No kids choice is made for the user, so a fresh form cannot be confirmed even though its
        // title is filled in.
        QVERIFY(!ok()->isEnabled());
        radio("notKidsRadioButton")->click();
        QVERIFY(ok()->isEnabled());
        // A title of spaces only counts as empty. The kids choice is already made, so the title
        // alone turns OK off here and on again below.
        title()->setText(QStringLiteral("   "));
        QVERIFY(waitFor([this]() { return !ok()->isEnabled(); }));
        title()->setText(QStringLiteral("Back"));
        QVERIFY(waitFor([this]() { return ok()->isEnabled(); }));
        m_dialog.reset();

        // Without categories.
        m_platform->categories.clear();
        // The only category on offer has its flag set to false and does not reach the combo box,
        // which leaves the list as empty as if none had been sent.
        m_youtube.setCategories({{"2", "Cars", false}});
        ModalAnswerer answerer;
        openDialog();
        // Makes the kids choice so that the missing category is the only thing left to keep OK
        // off.
        radio("kidsRadioButton")->click();
        QVERIFY(combo("comboBoxCategory")->count() == 0);
        QVERIFY(!ok()->isEnabled());
        m_youtube.setCategories({{"1", "Film", true}, {"20", "Gaming", true}, {"22", "People & Blogs", true}});
        m_platform->categories.clear();
    }

    // While preparing, the description shows the program's line and OK saves it; outside a
    // go-live the line is never added.
    void programLine_data()
    {
        QTest::addColumn<bool>("preparing");
        QTest::newRow("preparing") << true;
        QTest::newRow("not preparing") << false;
    }
    void programLine()
    {
        QFETCH(bool, preparing);
        m_platform->newLiveTemplate.description = QStringLiteral("My words");
        // The dialog shows the platform's selected data, so changing the template alone is not
        // enough; it also has to be selected before the dialog opens.
        m_platform->setSelectData(m_platform->newLiveTemplate);
        // Set before the dialog is built, because the description field already shows the
        // program's line once the load has ended.
        api()->liveStatus = preparing ? TVCPlatformApi::PrepareLive : TVCPlatformApi::Normal;
        openDialog();
        QCOMPARE(description()->toPlainText(), preparing ? QStringLiteral("My words\n") + kSuffix : QStringLiteral("My words"));
        // Replaces the whole text, the program's line included. The saved description must have
        // the line again, which shows that saving adds it and does not rely on what the field
        // held.
        description()->setPlainText(QStringLiteral("Typed over"));
        radio("notKidsRadioButton")->click();
        // Connected before the click, because finished() can already be emitted while click()
        // runs.
        QSignalSpy finished(m_dialog.get(), &QDialog::finished);
        ModalAnswerer answerer;
        ok()->click();
        // Outside a go-live the save answers before the click returns.
        QVERIFY(!finished.isEmpty() || finished.wait(20000));
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        const TVCYoutubeBroadcastData &saved = m_platform->getSelectData();
        QCOMPARE(saved.description, preparing ? QStringLiteral("Typed over\n") + kSuffix : QStringLiteral("Typed over"));
        if (preparing) {
            QVERIFY(!saved.id.isEmpty());
            QCOMPARE(m_youtube.video(saved.id)["snippet"].toObject()["description"].toString(), saved.description);
        }
    }

    // The schedule menu never lists the current entry; with nothing scheduled and the new
    // broadcast current only the Empty entry shows.
    void scheduleMenu()
    {
        for (const QString &id : m_youtube.broadcastIds())
            m_youtube.removeBroadcast(id);
        openDialog();
        openScheduleMenu();
        QCOMPARE(int(m_dialog->menuItems().size()), 1);
        QCOMPARE(m_dialog->menuItems().front().type, int(TVCScheComboxItemType::Empty));
        QCOMPARE(m_dialog->menuItems().front().detail, QStringLiteral("LiveInfo.Youtube.no.scheduled"));
        // Closes the menu so that the next opening loads the list again, with the two broadcasts
        // added below.
        child<TVCScheduleCombox>(m_dialog.get(), "sPushButton")->hideScheduleMenu();

        const QString first = m_youtube.addScheduled({QStringLiteral("First"), QDateTime::currentDateTime().addSecs(3600)});
        const QString second = m_youtube.addScheduled({QStringLiteral("Second"), QDateTime::currentDateTime().addSecs(7200)});
        openScheduleMenu();
        // Only the two scheduled ones: the new broadcast is current and so is not listed itself.
        QCOMPARE(int(m_dialog->menuItems().size()), 2);
        m_dialog->scheduleItemClick(first);
        QCOMPARE(title()->text(), QStringLiteral("First"));
        child<TVCScheduleCombox>(m_dialog.get(), "sPushButton")->hideScheduleMenu();
        openScheduleMenu();
        QStringList shown;
        for (const TVCScheComboxItemData &item : m_dialog->menuItems())
            shown << QString::number(item.type) + QLatin1Char(':') + item.id;
        // Each entry is written as type and id. With First current, the menu offers the new
        // broadcast, type 0 with an empty id, and then Second with type 4; First itself is
        // missing.
        QCOMPARE(shown, (QStringList{QStringLiteral("0:"), QStringLiteral("4:") + second}));
        // Choosing the current one changes nothing.
        title()->setText(QStringLiteral("Edited"));
        // If this click loaded the broadcast again, the edited title would go back to First.
        m_dialog->scheduleItemClick(first);
        QCOMPARE(title()->text(), QStringLiteral("Edited"));
    }

    // New, then a scheduled broadcast, then new again: everything typed for the new one is back.
    void switchingKeepsTheNewBroadcast()
    {
        const QString scheduled = m_youtube.addScheduled({QStringLiteral("Upcoming"), QDateTime::currentDateTime().addSecs(3600)});
        openDialog();
        title()->setText(QStringLiteral("Typed title"));
        description()->setPlainText(QStringLiteral("Typed description"));
        // This choice and the kids choice below differ from what the scheduled broadcast shows,
        // index 0 and not for kids. A value that failed to switch, in either direction, is
        // therefore noticed.
        combo("comboBoxPublic")->setCurrentIndex(2);
        combo("comboBoxCategory")->setCurrentIndex(1);
        radio("radioButton_normal")->click();
        radio("kidsRadioButton")->click();
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // Kept in a variable so that its cache key can be compared after the round trip.
        const QPixmap picture = QPixmap::fromImage(image);
        child<TVCSelectImageButton>(m_dialog.get(), "thumbnailButton")->setPixmap(picture);
        QCoreApplication::processEvents();
        openScheduleMenu();
        m_dialog->scheduleItemClick(scheduled);
        QCOMPARE(title()->text(), QStringLiteral("Upcoming"));
        QCOMPARE(combo("comboBoxPublic")->currentIndex(), 0);
        QVERIFY(radio("notKidsRadioButton")->isChecked());
        child<TVCScheduleCombox>(m_dialog.get(), "sPushButton")->hideScheduleMenu();
        openScheduleMenu();
        // With a scheduled broadcast current, the first entry is the way back to the new one.
        QCOMPARE(m_dialog->menuItems().front().type, int(TVCScheComboxItemType::Normal));
        // An empty id stands for the new broadcast.
        m_dialog->scheduleItemClick(QString());
        QCOMPARE(title()->text(), QStringLiteral("Typed title"));
        QCOMPARE(description()->toPlainText(), QStringLiteral("Typed description"));
        QCOMPARE(combo("comboBoxPublic")->currentIndex(), 2);
        QCOMPARE(combo("comboBoxCategory")->currentIndex(), 1);
        QVERIFY(radio("radioButton_normal")->isChecked());
        QVERIFY(radio("kidsRadioButton")->isChecked());
        // Equal cache keys mean the same shared pixmap data, so this is stricter than comparing
        // the look: a picture scaled or converted on the way would fail.
        QCOMPARE(child<TVCSelectImageButton>(m_dialog.get(), "thumbnailButton")->getPixmap().cacheKey(), picture.cacheKey());
    }

    // Captions on forbid ultra-low; its tip shows only while it is chosen; while live the latency
    // and the schedule are fixed.
    void latencyAndCaptions()
    {
        YoutubeStandIn::Scheduled captioned(QStringLiteral("Captioned"), QDateTime::currentDateTime().addSecs(3600));
        captioned.captions = QStringLiteral("closedCaptionsHttpPost");
        const QString id = m_youtube.addScheduled(captioned);
        openDialog();
        // The form starts on the new broadcast, which has no captions, so ultra-low can be chosen
        // at first.
        QVERIFY(radio("radioButton_ultraLow")->isEnabled());
        QVERIFY(!child<QLabel>(m_dialog.get(), "ultraLowTipLabel")->isVisible());
        radio("radioButton_ultraLow")->click();
        // isVisible() is true only when the parents are visible too, so this check depends on
        // openDialog() having shown the dialog.
        QVERIFY(child<QLabel>(m_dialog.get(), "ultraLowTipLabel")->isVisible());
        QCOMPARE(m_dialog->getUILatency(), 2);
        openScheduleMenu();
        m_dialog->scheduleItemClick(id);
        // Ultra-low was chosen a moment ago. Going to the captioned broadcast has to disable the
        // button and also move the choice to normal, which hides the tip.
        QVERIFY(!radio("radioButton_ultraLow")->isEnabled());
        QVERIFY(radio("radioButton_normal")->isChecked());
        QVERIFY(!child<QLabel>(m_dialog.get(), "ultraLowTipLabel")->isVisible());
        m_dialog.reset();

        // Set before the second dialog is opened, so the fixed state is checked on a form that
        // loads during a live.
        api()->liveStatus = TVCPlatformApi::Living;
        openDialog();
        QVERIFY(!child<QWidget>(m_dialog.get(), "latencyRadioWidget")->isEnabled());
        QVERIFY(!child<QWidget>(m_dialog.get(), "sPushButton")->isEnabled());
    }

    // A failed load shows one alert and closes the dialog, but keeps it open while the live
    // prepares; an unset service closes it with the setting's name, from inside exec() too.
    void failedLoads_data()
    {
        QTest::addColumn<bool>("preparing");
        QTest::addColumn<bool>("closes");
        QTest::newRow("outside the go-live") << false << true;
        QTest::newRow("preparing") << true << false;
    }
    void failedLoads()
    {
        QFETCH(bool, preparing);
        QFETCH(bool, closes);
        // An empty list makes the dialog ask for the categories, and only that request meets the
        // failure planted below.
        m_platform->categories.clear();
        m_youtube.setFailure("GET", "/youtube/v3/videoCategories", YoutubeStandIn::Failure::ServerError);
        api()->liveStatus = preparing ? TVCPlatformApi::PrepareLive : TVCPlatformApi::Normal;
        ModalAnswerer answerer;
        // Built by hand and not through openDialog(), because the spy must be connected before
        // show() starts a load that may close the dialog.
        m_dialog = std::make_unique<TVCLiveInfoYoutube>(m_platform, nullptr);
        QSignalSpy finished(m_dialog.get(), &QDialog::finished);
        m_dialog->show();
        QVERIFY(waitFor([&]() { return !answerer.texts.isEmpty(); }));
        // Leaves time for a second alert or a late close, so the two counts below cover those as
        // well.
        tvc::test::spin(300);
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(answerer.said(QStringLiteral("Live.Check.LiveInfo.Refresh.Failed")));
        QCOMPARE(finished.count(), closes ? 1 : 0);
        // The loading state must end after a failure too, whether the dialog stays open or not.
        QVERIFY(!m_dialog->getIsLoading());
        m_youtube.clearFailures();
    }

    void notConfigured()
    {
        tvc::test::setServiceSetting(QStringLiteral("YoutubeClientKey"), QString());
        // Only the alerts are answered: the dialog itself runs modally and must end on its own.
        QStringList alerts;
        // exec() blocks this function, so the alert has to be answered by a timer that fires
        // inside the dialog's own event loop.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&alerts]() {
            QWidget *modal = QApplication::activeModalWidget();
            // The dialog under test is modal as well. Checking the class name keeps the timer from
            // closing it, so that its end can only come from itself.
            if (!modal || qstrcmp(modal->metaObject()->className(), "TVCAlertView") != 0)
                return;
            QString text;
            for (QLabel *label : modal->findChildren<QLabel *>())
                text += label->text();
            alerts << text;
            modal->close();
        });
        answer.start(20);
        int result = -1;
        {
            TVCLiveInfoYoutube dialog(m_platform, nullptr);
            // A way out if the dialog does not end by itself: after 20 seconds it is accepted, and
            // the check for Rejected fails instead of the run hanging. With the dialog as context
            // object, the timer is dropped once the dialog is gone.
            QTimer::singleShot(20000, &dialog, &QDialog::accept);
            result = dialog.exec();
        }
        // Puts the settings back before the checks, because a failed check returns at once and the
        // later tests would run without a key.
        m_youtube.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini")));
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(alerts.size(), 1);
        QVERIFY2(alerts.first().contains(QStringLiteral("LiveInfo.Youtube.NotConfigured")), qPrintable(alerts.join('|')));
        // The missing setting has to be noticed before anything is sent. init() emptied the
        // request log, so the count covers this dialog only.
        QCOMPARE(m_youtube.server().requestCount(), 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below,
// after the class.
TVC_TEST_MAIN_STUDIO(tst_youtube_live_info)

#include "tst_youtube_live_info.moc"
