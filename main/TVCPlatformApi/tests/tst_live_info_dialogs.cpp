// The live-info dialogs that share one form layout (AfreecaTV, YouTube, the community channel),
// each against its platform's stand-in: opened with the channel's info, the title edited, OK
// saves it where the platform keeps it; the dialog's texts are not cut and its picture is left
// beside the test programs.
#include "AfreecaTVStandIn.h"
#include "AfreecaTVTestChannel.h"
#include "CirkloStandIn.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "TestWait.h"
#include "YoutubeStandIn.h"
#include "YoutubeTestChannel.h"

#include "TVCApp.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoAfreecaTV.h"
#include "TVCLiveInfoCirklo.h"
#include "TVCLiveInfoYoutube.h"
#include "TVCPlatformAfreecaTV.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformCirklo.h"
#include "TVCPlatformYoutube.h"
#include "TVCTranslator.h"
#include "channel-data.h"
#include "paths.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using tvc::test::AfreecaTVStandIn;
using tvc::test::CirkloStandIn;
using tvc::test::waitFor;
using tvc::test::YoutubeStandIn;

namespace {

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// The visible labels and buttons narrower than their text.
QStringList cutTexts(QWidget *dialog)
{
    // Call this only after the dialog is shown and laid out: an unshown dialog has no visible
    // children, so the list would come back empty and the check would pass without measuring
    // anything.
    QStringList cut;
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        // isVisible() is also false when a parent is hidden, so widgets on a hidden page or panel
        // are skipped.
        if (!widget->isVisible())
            continue;
        const auto *label = qobject_cast<QLabel *>(widget);
        const auto *button = qobject_cast<QAbstractButton *>(widget);
        // Word-wrapped labels are left out because they may be narrower than their hint and
        // continue on the next line.
        const bool hasText = (label && !label->text().isEmpty() && !label->wordWrap()) || (button && !button->text().isEmpty());
        // Width is held to the full size hint, height only to the minimum one. A label 80 wide and
        // 20 high with hints of 95 and 16 is listed as "name 80x20 < 95x16".
        if (hasText && (widget->width() < widget->sizeHint().width() || widget->height() < widget->minimumSizeHint().height()))
            cut << QStringLiteral("%1 %2x%3 < %4x%5")
                       .arg(widget->objectName())
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(widget->sizeHint().width())
                       .arg(widget->minimumSizeHint().height());
    }
    return cut;
}

// The field that holds the title, whichever kind of edit it is.
QString fieldText(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    // The cast is unchecked: a field that is not a QLineEdit has to be a QPlainTextEdit.
    return static_cast<QPlainTextEdit *>(field)->toPlainText();
}

void setFieldText(QWidget *field, const QString &text)
{
    // Replaces the whole text. For a line edit this emits textChanged but not textEdited, which
    // only typing does.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->setText(text);
    else
        static_cast<QPlainTextEdit *>(field)->setPlainText(text);
}

} // namespace

class tst_live_info_dialogs : public QObject {
    Q_OBJECT

    AfreecaTVStandIn m_afreeca;
    YoutubeStandIn m_youtube;
    CirkloStandIn m_cirklo;
    // Channel UUIDs by platform name, filled in initTestCase. The names must match the keys in
    // cases() and the "channel" column of the data rows.
    QMap<QString, QString> m_uuids;
    // A member because the application keeps only a pointer to an installed translator and does
    // not own it.
    TVCTranslator m_translator;

    // One platform's dialog: how it is built, where it shows the title, what the channel's info
    // reads before the edit, and where the saved title ends up.
    struct Case {
        // Returns a new dialog that the caller has to delete.
        std::function<TVCLiveInfoBase *(TVCPlatformBase *)> make;
        // Object name by which the title's edit is found in the dialog.
        const char *field;
        QString shown;
        // Whatever else has to be filled in before OK is expected to be enabled; does nothing
        // where the title is enough.
        std::function<void(QWidget *)> complete;
        std::function<QString(TVCPlatformBase *)> saved;
    };

    TVCPlatformBase *platform(const QString &name)
    {
        // An unknown name gives an empty UUID here.
        const QString uuid = m_uuids.value(name);
        return api()->getPlatformById(uuid, store()->getChannelInfo(uuid), false);
    }

    // Built anew on each call. One entry captures this, so a Case must not outlive the test
    // object. Looking up an unknown name gives a Case with empty functions, and calling one of
    // those throws.
    QMap<QString, Case> cases()
    {
        QMap<QString, Case> all;
        all.insert(QStringLiteral("afreecaTV"),
                   {[](TVCPlatformBase *p) { return new TVCLiveInfoAfreecaTV(p); }, "lineEditTitle",
                    QStringLiteral("Stand-in broadcast"), [](QWidget *) {},
                    [this](TVCPlatformBase *) { return m_afreeca.settings().title; }});
        all.insert(QStringLiteral("YouTube"),
                   {[](TVCPlatformBase *p) { return new TVCLiveInfoYoutube(p); }, "lineEditTitle",
                    QStringLiteral("Stand-in host is live"),
                    [](QWidget *dialog) {
                        // A click emits clicked as well as toggled, as a user's choice would;
                        // setChecked would emit only toggled.
                        dialog->findChild<QRadioButton *>(QStringLiteral("notKidsRadioButton"))->click();
                    },
                    [](TVCPlatformBase *p) { return static_cast<TVCPlatformYoutube *>(p)->getSelectData().title; }});
        all.insert(QStringLiteral("CIRKLO"),
                   {[](TVCPlatformBase *p) { return new TVCLiveInfoCirklo(p); }, "plainTextEdit",
                    QStringLiteral("Earlier words"), [](QWidget *) {},
                    [](TVCPlatformBase *p) { return QString::fromStdString(p->title); }});
        return all;
    }

private slots:
    void initTestCase()
    {
        const QString ini = tvc_get_talvo_subpath(QStringLiteral("services.ini"));
        const QString ingest = QStringLiteral("rtmp://127.0.0.1:1935/live");
        QVERIFY(m_afreeca.start(ingest) && m_afreeca.writeServiceSettings(ini));
        QVERIFY(m_youtube.start(ingest) && m_youtube.writeServiceSettings(ini));
        QVERIFY(m_cirklo.start(ingest) && m_cirklo.writeServiceSettings(ini));
        QVERIFY(tvc::test::preparePlatformStudio());
        // The program's texts and theme, so that the dialogs show what a user sees.
        QDir::setCurrent(tvc::test::treePath(TVC_PROGRAM_DIR));
        QVERIFY(static_cast<TVCApp *>(qApp)->InitTheme());
        QVERIFY(static_cast<TVCApp *>(qApp)->InitLocale());
        // Has to come before the first dialog is built; the "Next" comparison further down depends
        // on the translated texts.
        qApp->installTranslator(&m_translator);
        m_uuids.insert(QStringLiteral("afreecaTV"), tvc::test::addAfreecaTVChannel());
        m_uuids.insert(QStringLiteral("YouTube"), tvc::test::addYoutubeChannel({{channel_data::g_nickName, QStringLiteral("Stand-in host")}}));
        // The key "k-one" is repeated as the channel's sub-channel id below; the two must stay
        // equal.
        m_cirklo.setCommunities({{QStringLiteral("One"), QStringLiteral("k-one"), QString()}});
        // Tokens are issued before the channel record copies them.
        m_cirklo.issueTokens();
        QVariantMap cirklo = ChannelData::createDefaultChannelInfoMap(QStringLiteral("CIRKLO"), ChannelData::PlatformChannel);
        cirklo.insert(channel_data::g_subChannelId, QStringLiteral("k-one"));
        cirklo.insert(channel_data::g_refreshToken, m_cirklo.refreshToken());
        cirklo.insert(channel_data::g_accessToken, m_cirklo.accessToken());
        store()->addChannelInfo(cirklo, false);
        m_uuids.insert(QStringLiteral("CIRKLO"), cirklo.value(channel_data::g_channelUUID).toString());
        QVERIFY(tvc::test::storeSettled());
        api()->liveStatus = TVCPlatformApi::Normal;
    }

    // Runs after every data row, even a failed one. A failing QVERIFY returns from the test at
    // once, so resetting the shared API object at the end of a test would be missed.
    void cleanup()
    {
        api()->liveStatus = TVCPlatformApi::Normal;
        api()->stepCount = 0;
    }

    void okSavesTheEditedTitle_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("shot");
        QTest::newRow("afreecaTV") << QStringLiteral("afreecaTV") << QStringLiteral("afreecatv");
        QTest::newRow("YouTube") << QStringLiteral("YouTube") << QStringLiteral("youtube");
        QTest::newRow("CIRKLO") << QStringLiteral("CIRKLO") << QStringLiteral("cirklo");
    }
    void okSavesTheEditedTitle()
    {
        QFETCH(QString, channel);
        QFETCH(QString, shot);
        const Case test = cases().value(channel);
        TVCPlatformBase *platform = this->platform(channel);
        QVERIFY(platform);
        // This title is read from the platform object itself, so the text expected in the dialog
        // is put there before the dialog is built.
        if (channel == QLatin1String("CIRKLO"))
            platform->setTitle(test.shown.toStdString());
        // Deletes the dialog on every way out, including the early return of a failed check.
        std::unique_ptr<TVCLiveInfoBase> dialog(test.make(platform));
        dialog->show();
        QVERIFY(waitFor([&]() { return !dialog->getIsLoading(); }, 20000));
        // Lets pending layout events run before sizes are measured and the picture is taken.
        QCoreApplication::processEvents();
        QWidget *field = dialog->findChild<QWidget *>(QLatin1String(test.field));
        QVERIFY(field);
        QCOMPARE(fieldText(field), test.shown);

        const QStringList cut = cutTexts(dialog.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QVERIFY(dialog->grab().save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/") + shot + QStringLiteral("-live-info-form.png")));

        const QString title = QStringLiteral("Edited for %1").arg(channel);
        setFieldText(field, title);
        test.complete(dialog.get());
        auto *ok = dialog->findChild<QAbstractButton *>(QStringLiteral("okButton"));
        QVERIFY(waitFor([ok]() { return ok->isEnabled(); }));
        // The spy has to exist before the click, since the dialog may accept while click() is
        // still running.
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        tvc::test::ModalAnswerer alerts;
        ok->click();
        // wait() counts only signals that arrive after it is called, so an acceptance already
        // recorded during click() must be checked first, or the test would wait out the 20 seconds
        // and fail.
        QVERIFY(!accepted.isEmpty() || accepted.wait(20000));
        QCOMPARE(test.saved(platform), title);
        QVERIFY2(alerts.texts.isEmpty(), qPrintable(alerts.texts.join('|')));
    }

    // The first of two steps of a go-live: Cancel stands before OK, which reads "Next"; the
    // title counts the step.
    void preparingFirstOfTwo_data() { okSavesTheEditedTitle_data(); }
    // Only opens and measures the dialog. The title is not compared, because okSavesTheEditedTitle
    // has already changed it.
    void preparingFirstOfTwo()
    {
        QFETCH(QString, channel);
        QFETCH(QString, shot);
        TVCPlatformBase *platform = this->platform(channel);
        QVERIFY(platform);
        // The status and step numbers are set before the dialog is built; step 1 of 2 is what the
        // title shows as "(1/2)".
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        api()->stepCount = 2;
        platform->stepNumber = 1;
        std::unique_ptr<TVCLiveInfoBase> dialog(cases().value(channel).make(platform));
        dialog->show();
        QVERIFY(waitFor([&]() { return !dialog->getIsLoading(); }, 20000));
        QCoreApplication::processEvents();
        auto *ok = dialog->findChild<QAbstractButton *>(QStringLiteral("okButton"));
        auto *cancel = dialog->findChild<QAbstractButton *>(QStringLiteral("cancelButton"));
        // x() is relative to the parent widget, so this comparison means something only while both
        // buttons share one parent.
        QVERIFY(cancel->x() < ok->x());
        QCOMPARE(ok->text(), QStringLiteral("Next"));
        QVERIFY2(dialog->windowTitle().endsWith(QLatin1String("(1/2)")), qPrintable(dialog->windowTitle()));
        const QStringList cut = cutTexts(dialog.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // The suffix differs from the other test's "-live-info-form.png", so both pictures of a
        // platform are kept.
        QVERIFY(dialog->grab().save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/") + shot + QStringLiteral("-live-info-step.png")));
    }
};

TVC_TEST_MAIN_STUDIO(tst_live_info_dialogs)

#include "tst_live_info_dialogs.moc"
