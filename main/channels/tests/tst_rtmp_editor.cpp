// The custom RTMP editor: which addresses it takes, how the destination and the name follow what
// the user types or picks, the unique name, and saving in both modes.

#include "ChannelRtmpSync.h"
#include "ChannelScreenshots.h"
#include "ChannelTestHelpers.h"
#include "ChannelTestSession.h"
#include "ServicesStandIn.h"
#include "TVCComboBox.h"
#include "TVCRtmpChannelView.h"
#include "TVCVarnoData.h"
#include "TestEnvironment.h"
#include "application.h"
#include "paths.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

using namespace channel_test;
using namespace ChannelData;

namespace {

// Holds one editor window for the length of a test. It is opened with show() and not exec(), so
// the test keeps control, drives the fields itself and reads result() after a click on save.
// Without an argument it opens as for a new channel.
struct Editor {
    explicit Editor(const QVariantMap &info = createDefaultChannelInfoMap(QStringLiteral("Select"), RtmpChannel))
        : view(info)
    {
        view.show();
    }
    // Fields are found by object name, so renaming one in the editor's form gives null here and a
    // crash in the test that uses it, not a compile error.
    QLineEdit *edit(const char *name) { return view.findChild<QLineEdit *>(QString::fromLatin1(name)); }
    TVCComboBox *combo() { return view.findChild<TVCComboBox *>(QStringLiteral("PlatformCombbox")); }
    QPushButton *save() { return view.findChild<QPushButton *>(QStringLiteral("SaveBtn")); }
    // As the user types: textEdited and the modified mark follow.
    void type(const char *name, const QString &text)
    {
        QLineEdit *field = edit(name);
        // Selecting first makes the typed text replace what the field holds, as a second call for
        // the same field needs.
        field->selectAll();
        // Typing an empty string sends no key at all, so clearing a field takes a Delete on the
        // selection.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }
    // Gives an address and a stream key together, so that whether saving is possible then depends
    // on the address alone.
    void fill(const QString &url, const QString &key = QStringLiteral("key-1"))
    {
        type("RTMPUrlEdit", url);
        type("StreamKeyEdit", key);
    }
    TVCRtmpChannelView view;
};

// Builds a record as the store would hold it for a saved channel. Each call makes a new identifier
// unless one is passed, so several records can be stored side by side.
QVariantMap storedRtmp(const QString &name, const QString &uuid = createUUID())
{
    QVariantMap info = record(QStringLiteral("Custom RTMP"), RtmpChannel);
    info[channel_data::g_channelUUID] = uuid;
    info[channel_data::g_nickName] = name;
    info[channel_data::g_channelRtmpUrl] = QStringLiteral("rtmp://127.0.0.1/live");
    info[channel_data::g_streamKey] = QStringLiteral("stored-key");
    info[channel_data::g_password] = QStringLiteral("pw");
    // This mark is what sets a stored channel apart from a new one:
    // savedChannelReachesTheServices() sets it as well before it opens its editor for editing.
    info[channel_data::g_isUpdated] = true;
    return info;
}

// Stands in for the desktop's handler of help links.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The desktop services call this by its name, given as a string, so it has to stay a slot that
    // takes one QUrl.
    void open(const QUrl &url) { urls << url; }
};

// Runs the call on the store's thread and returns once it has finished. Calling it from the
// store's own thread would deadlock. A QVERIFY inside the call marks the test as failed but leaves
// only the lambda, so the test function goes on.
void onStore(const std::function<void()> &call)
{
    QMetaObject::invokeMethod(store(), call, Qt::BlockingQueuedConnection);
}

QJsonObject serverChannel(const tvc::test::ServicesStandIn &services)
{
    const QJsonObject channels = services.stateDocument(QStringLiteral("rtmp")).value("channels").toObject();
    return channels.isEmpty() ? QJsonObject() : channels.begin().value().toArray().first().toObject();
}

} // namespace

class RtmpEditorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The preset table is refreshed only after this data is set up, and the tests below read
        // their destinations from that table.
        TVCVarnoData::instance()->initVarnoData();
        store()->updatePresetRtmpTable();
        // Guards addressPicksDestination(): its CIRKLO row expects the user-input item, which
        // would also be the outcome if the preset were simply not loaded.
        QVERIFY(store()->getPresetRtmpNames().contains(QStringLiteral("CIRKLO")));
    }

    // Runs before every test function and every data row. Names left in the store by one row would
    // otherwise give the next one an unexpected suffix, and settle() lets the clearing finish
    // first.
    void init()
    {
        store()->clearAll();
        QVERIFY(settle());
    }

    void newChannelStartsEmpty()
    {
        Editor editor;
        QCOMPARE(editor.combo()->currentIndex(), 0);
        // The two items beyond the presets are the one a new channel starts on, at index 0, and
        // the user-input item, which the other tests reach as count() - 1.
        QCOMPARE(editor.combo()->count(), store()->getPresetRtmpNames().size() + 2);
        QVERIFY(editor.edit("RTMPUrlEdit")->isEnabled());
        QVERIFY(editor.edit("RTMPUrlEdit")->text().isEmpty());
        QVERIFY(!editor.save()->isEnabled());
        QCOMPARE(editor.edit("StreamKeyEdit")->echoMode(), QLineEdit::Password);
        // One click on the eye button turns the hidden key into plain text; the field itself stays
        // the same.
        editor.view.findChild<QPushButton *>(QStringLiteral("StreamKeyVisible"))->click();
        QCOMPARE(editor.edit("StreamKeyEdit")->echoMode(), QLineEdit::Normal);

        // The frame around a secret field draws its focused look while the field has the focus.
        QApplication::setActiveWindow(&editor.view);
        // A widget gets the keyboard focus only in the active window, so setFocus() before this
        // wait could leave the frames unchanged.
        QVERIFY(tvc::test::waitForWindowActive(&editor.view));
        QWidget *keyFrame = editor.edit("StreamKeyEdit")->parentWidget();
        QWidget *passwordFrame = editor.edit("UserPasswordEdit")->parentWidget();
        editor.edit("StreamKeyEdit")->setFocus();
        QTRY_VERIFY(keyFrame->property("isFocus").toBool());
        editor.edit("UserPasswordEdit")->setFocus();
        QTRY_VERIFY(passwordFrame->property("isFocus").toBool());
        // Moving the focus to the password must also take the look off the first frame, or both
        // would appear focused.
        QVERIFY(!keyFrame->property("isFocus").toBool());
    }

    void addressValidity_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        // One character after the two slashes is enough for an address, whereas the bare scheme
        // below, with nothing after them, is refused.
        QTest::newRow("rtmps with one letter") << "rtmps://a" << true;
        QTest::newRow("one slash") << "rtmp:/host/live" << false;
        QTest::newRow("web address") << "https://example.com/live" << false;
        QTest::newRow("bare scheme") << "rtmp://" << false;
        QTest::newRow("capitals") << "RTMP://Host/live" << true;
        QTest::newRow("surrounding blanks") << "  rtmp://host/live  " << true;
    }
    void addressValidity()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        Editor editor;
        editor.fill(url);
        // The editor's own verdict and the save button must agree, so an address that is refused
        // can't be saved by a click either.
        QCOMPARE(editor.view.isRtmpUrlValid(), valid);
        QCOMPARE(editor.save()->isEnabled(), valid);
        if (valid)
            QCOMPARE(editor.view.getChannelData().value(channel_data::g_channelRtmpUrl).toString(), url.trimmed());
    }

    void helpLinkOpensThroughTheDesktop()
    {
        QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        // The two languages get different addresses, so the comparison at the end shows which one
        // the button chose. It expects the English one, which ties the test to the language the
        // program runs in.
        settings.setValue("Services/StreamKeyHelperEnUrl", QStringLiteral("https://help.example/en/stream-key"));
        settings.setValue("Services/StreamKeyHelperKrUrl", QStringLiteral("https://help.example/ko/stream-key"));
        settings.sync();
        LinkCatcher catcher;
        // Takes over https links for the whole process, so the click lands in the catcher and no
        // browser opens.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        Editor editor;
        editor.view.findChild<QPushButton *>(QStringLiteral("OpenLink"))->click();
        // Unset before the comparison: a failing QCOMPARE leaves the function at once, and the
        // handler would then still point to the destroyed catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("https://help.example/en/stream-key"))}));
    }

    // A typed address picks its preset (any case) and names the channel after it, unless the
    // preset is one that must not be guessed.
    void addressPicksDestination_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("channelName");
        // The match ignores case, and the name comes from the preset, not from the typed text:
        // LIVE.TWITCH.TV gives "Twitch".
        QTest::newRow("preset in capitals") << "RTMP://LIVE.TWITCH.TV/APP" << "Twitch" << "Twitch" << "Twitch";
        // The combo shows the user-input item under its text key, while the name field and the
        // record both get "Custom RTMP". The two columns therefore differ although they describe
        // one destination.
        QTest::newRow("CIRKLO") << "rtmp://rtmp.cirklo.example/live" << "Channels.UserInput" << "Custom RTMP"
                                << "Custom RTMP";
        QTest::newRow("Tova") << "rtmp://rtmp.tova.example/live" << "Channels.UserInput" << "Custom RTMP"
                              << "Custom RTMP";
        QTest::newRow("unknown") << "rtmp://127.0.0.1/live" << "Channels.UserInput" << "Custom RTMP"
                                 << "Custom RTMP";
    }
    void addressPicksDestination()
    {
        QFETCH(QString, url);
        QFETCH(QString, destination);
        QFETCH(QString, name);
        QFETCH(QString, channelName);
        Editor editor;
        editor.fill(url);
        QCOMPARE(editor.combo()->currentText(), destination);
        QCOMPARE(editor.edit("NameEdit")->text(), name);
        // The record's channel name says which destination was chosen; the name the user sees is
        // kept apart, under the nickname key.
        QCOMPARE(editor.view.getChannelData().value(channel_data::g_channelName).toString(), channelName);
    }

    void typedNameSurvivesDestinationChanges()
    {
        Editor editor;
        // The name is typed before any destination is chosen, so each later change of the combo
        // has a chance to overwrite it.
        editor.type("NameEdit", QStringLiteral("My Stage"));
        editor.combo()->setCurrentText(QStringLiteral("YouTube"));
        QCOMPARE(editor.edit("RTMPUrlEdit")->text(), QStringLiteral("rtmp://a.rtmp.youtube.com/live2"));
        // A preset brings its own address and locks the field; only the user-input item opens it
        // again.
        QVERIFY(!editor.edit("RTMPUrlEdit")->isEnabled());
        QCOMPARE(editor.edit("NameEdit")->text(), QStringLiteral("My Stage"));
        // The preset's address was not typed: the user-input item clears it.
        editor.combo()->setCurrentIndex(editor.combo()->count() - 1);
        QVERIFY(editor.edit("RTMPUrlEdit")->isEnabled());
        QVERIFY(editor.edit("RTMPUrlEdit")->text().isEmpty());
        QCOMPARE(editor.edit("NameEdit")->text(), QStringLiteral("My Stage"));
    }

    // The name the address suggests is replaced by what the user types at its end, not joined;
    // the user's own name then takes further typing as usual.
    void typingReplacesTheSuggestedName()
    {
        Editor editor;
        editor.fill(QStringLiteral("rtmp://127.0.0.1/live"));
        QLineEdit *name = editor.edit("NameEdit");
        QCOMPARE(name->text(), QStringLiteral("Custom RTMP"));
        name->setFocus();
        // Puts the cursor at the end with nothing selected. Plain typing there would give "Custom
        // RTMPMy show", so the suggested name must be dropped by the editor itself.
        name->end(false);
        QTest::keyClicks(name, QStringLiteral("My show"));
        QCOMPARE(name->text(), QStringLiteral("My show"));
        // From the first typed character on, the name is the user's, so this key is appended: "My
        // show" becomes "My show!".
        QTest::keyClicks(name, QStringLiteral("!"));
        QCOMPARE(name->text(), QStringLiteral("My show!"));
        // A later address leaves the typed name alone.
        editor.type("RTMPUrlEdit", QStringLiteral("rtmp://127.0.0.2/live"));
        QCOMPARE(name->text(), QStringLiteral("My show!"));
        QCOMPARE(editor.view.getChannelData().value(channel_data::g_nickName).toString(), QStringLiteral("My show!"));
    }

    void lineBreaksLeaveTheName()
    {
        Editor editor;
        editor.fill(QStringLiteral("rtmp://127.0.0.1/live"));
        // setText() puts the text in without key events, so the breaks get into the field
        // unhindered. Once the info has been validated the three break characters are gone and the
        // words are joined without a blank.
        editor.edit("NameEdit")->setText(QStringLiteral("Line\r\nBreak\n"));
        QVERIFY(editor.view.isInfoValid());
        QCOMPARE(editor.edit("NameEdit")->text(), QStringLiteral("LineBreak"));
    }

    // A stored name gets the first free number suffix; in edit mode the channel's own name does
    // not count, and a suffix past the field's 20 characters leaves the name as it was.
    void uniqueName_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("free") << QStringList{"Other"} << "Stage" << "Stage";
        // Numbers are tried upwards from 1: with "Stage" stored the result is "Stage-1", and with
        // "Stage-1" stored as well, in the next row, it is "Stage-2".
        QTest::newRow("taken") << QStringList{"Stage"} << "Stage" << "Stage-1";
        QTest::newRow("taken with -1") << QStringList{"Stage", "Stage-1"} << "Stage" << "Stage-2";
        // Names are compared with their case, so "stage" does not block "Stage".
        QTest::newRow("case differs") << QStringList{"stage"} << "Stage" << "Stage";
        // The name already fills the 20 characters, and "-1" would make it 22. The save is still
        // accepted, with the name as typed, so stored names are not guaranteed to be unique.
        QTest::newRow("no room") << QStringList{"ABCDEFGHIJKLMNOPQRST"} << "ABCDEFGHIJKLMNOPQRST"
                                 << "ABCDEFGHIJKLMNOPQRST";
    }
    void uniqueName()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        for (const QString &name : stored)
            store()->addChannelInfo(storedRtmp(name), false);
        // The editor is opened only after the store has taken the records in, since its search for
        // a free name depends on them.
        QVERIFY(settle());
        Editor editor;
        editor.fill(QStringLiteral("rtmp://127.0.0.1/live"));
        editor.type("NameEdit", typed);
        // The click finishes the dialog before it returns, so the result and the final name can be
        // read right away. The suffix shows up in the data handed back.
        editor.save()->click();
        QCOMPARE(editor.view.result(), int(QDialog::Accepted));
        QCOMPARE(editor.view.getChannelData().value(channel_data::g_nickName).toString(), saved);
    }

    void editModeFixesDestination()
    {
        const QVariantMap info = storedRtmp(QStringLiteral("Stage"));
        store()->addChannelInfo(info, false);
        // With "Stage" and "Stage-1" both stored, counting the channel's own name as taken would
        // turn it into "Stage-2" on save, which the check further down would catch.
        store()->addChannelInfo(storedRtmp(QStringLiteral("Stage-1")), false);
        QVERIFY(settle());
        Editor editor(info);
        QCOMPARE(editor.view.findChild<QLabel *>(QStringLiteral("TitleLabel"))->text(),
                 QStringLiteral("Channels.RTMPEdit"));
        QVERIFY(!editor.combo()->isEnabled());
        // The stored channel name, "Custom RTMP", is no preset, so the combo stands on the
        // user-input item. Unlike for a new channel, the address stays locked there.
        QCOMPARE(editor.combo()->currentIndex(), editor.combo()->count() - 1);
        QVERIFY(!editor.edit("RTMPUrlEdit")->isEnabled());
        QCOMPARE(editor.edit("RTMPUrlEdit")->text(), QStringLiteral("rtmp://127.0.0.1/live"));
        QCOMPARE(editor.edit("StreamKeyEdit")->text(), QStringLiteral("stored-key"));
        // The stored record is complete, so saving is possible at once; whether anything changed
        // is decided only on the click.
        QVERIFY(editor.save()->isEnabled());

        // Nothing changed: the save rejects, so the caller stores nothing.
        editor.save()->click();
        QCOMPARE(editor.view.result(), int(QDialog::Rejected));
        QVERIFY(!editor.view.isModified());

        // Only the password: accepted, and the own stored name does not take a suffix.
        Editor second(info);
        // Changing a single field has to be enough for the dialog to count as modified.
        second.type("UserPasswordEdit", QStringLiteral("new-pw"));
        second.save()->click();
        QCOMPARE(second.view.result(), int(QDialog::Accepted));
        const QVariantMap edited = second.view.getChannelData();
        QCOMPARE(edited.value(channel_data::g_password).toString(), QStringLiteral("new-pw"));
        QCOMPARE(edited.value(channel_data::g_nickName).toString(), QStringLiteral("Stage"));
        // The identifier has to come through unchanged, as the store finds the record to update by
        // it.
        QCOMPARE(edited.value(channel_data::g_channelUUID), info.value(channel_data::g_channelUUID));
    }

    void presetRecordSelectsItsDestination()
    {
        // Both the channel name and the address are set to the preset's, so the record is
        // consistent whichever of them the editor goes by.
        QVariantMap info = storedRtmp(QStringLiteral("Yt"));
        info[channel_data::g_channelName] = QStringLiteral("YouTube");
        info[channel_data::g_channelRtmpUrl] = QStringLiteral("rtmp://a.rtmp.youtube.com/live2");
        Editor editor(info);
        QCOMPARE(editor.combo()->currentText(), QStringLiteral("YouTube"));
        QCOMPARE(editor.view.getChannelData().value(channel_data::g_channelName).toString(), QStringLiteral("YouTube"));
        // Filling the form and selecting the preset at opening must not count as an edit;
        // otherwise a save without changes would be accepted and stored.
        QVERIFY(!editor.view.isModified());
    }

    // What the editor hands back is what the RTMP sync sends: added with a preset destination,
    // then edited to a new stream key.
    void savedChannelReachesTheServices()
    {
        tvc::test::ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        tvc::test::startChannelSession(services.baseUrl(), QString::fromUtf8(services.sessionToken()), services.key(),
                                       QStringLiteral("/talvo_pc/api/rtmp"));
        Editor adding;
        // Neither address nor name is typed: both come from the preset, and the checks on the sent
        // channel below show that they reach the server.
        adding.combo()->setCurrentText(QStringLiteral("YouTube"));
        adding.type("StreamKeyEdit", QStringLiteral("yt-key"));
        adding.type("UserIDEdit", QStringLiteral("me"));
        adding.save()->click();
        QCOMPARE(adding.view.result(), int(QDialog::Accepted));
        QVariantMap info = adding.view.getChannelData();
        const QString uuid = uuidOf(info);
        // The editor's data alone is not the whole record; the test adds the display line and the
        // status itself before it stores the channel.
        info[channel_data::g_displayLine1] = info.value(channel_data::g_nickName);
        info[channel_data::g_channelStatus] = int(Valid);
        store()->addChannelInfo(info, false);
        onStore([uuid] { QVERIFY(addRTMP(uuid)); });
        // The sequence number comes with the server's answer, so its presence means that the add
        // went all the way and was written back to the store. The later update starts from this
        // record.
        QVERIFY(tvc::test::waitFor([uuid] { return !store()->getChannelInfo(uuid).value("rtmpSeq").isNull(); }));
        QJsonObject sent = serverChannel(services);
        QCOMPARE(sent.value("streamName").toString(), QStringLiteral("YouTube"));
        QCOMPARE(sent.value("rtmpUrl").toString(), QStringLiteral("rtmp://a.rtmp.youtube.com/live2"));
        QCOMPARE(sent.value("streamKey").toString(), QStringLiteral("yt-key"));
        QCOMPARE(sent.value("username").toString(), QStringLiteral("me"));
        // The service is sent in capitals, in contrast to the stream name, which keeps the
        // preset's spelling.
        QCOMPARE(sent.value("publishService").toString(), QStringLiteral("YOUTUBE"));
        // The record is changed only after the store has come to rest, so nothing left over from
        // the add can mix with the edit.
        QVERIFY(tvc::test::waitFor([] { return store()->isIdle(); }));

        store()->changeChannelInfo(uuid, [](QVariantMap &record) { record[channel_data::g_isUpdated] = true; });
        Editor editing(store()->getChannelInfo(uuid));
        QCOMPARE(editing.combo()->currentText(), QStringLiteral("YouTube"));
        editing.type("StreamKeyEdit", QStringLiteral("new-key"));
        editing.save()->click();
        QCOMPARE(editing.view.result(), int(QDialog::Accepted));
        // The backup must come before setChannelInfos() puts the edited data into the store; taken
        // afterwards it would already hold the new key. The update is sent last, from the edited
        // record.
        store()->backupChannelInfo(uuid);
        store()->setChannelInfos(editing.view.getChannelData(), false, false);
        onStore([uuid] { QVERIFY(updateRTMP(uuid)); });
        QVERIFY(tvc::test::waitFor(
            [&services] { return serverChannel(services).value("streamKey").toString() == QLatin1String("new-key"); }));
        QCOMPARE(serverChannel(services).value("streamName").toString(), QStringLiteral("YouTube"));
        // The session may end only when the store has no work left that could still need it.
        QVERIFY(tvc::test::waitFor([] { return store()->isIdle(); }));
        tvc::test::endChannelSession();
    }

    // In the program's theme, at the size it opens with, no field or label row is cut.
    void everyRowShowsWhole_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("adding") << false;
        QTest::newRow("editing") << true;
    }

    void everyRowShowsWhole()
    {
        QFETCH(bool, editing);
        QFile theme(tvc::test::treePath(TVC_APP_DATA "/themes/Dark.qss"));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        // The theme is set before the editor is made, so the window takes its opening size from
        // the themed fields. The inner block then destroys the editor before the style is reset.
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
        {
            Editor editor(editing ? storedRtmp(QStringLiteral("Local ingest"))
                                  : createDefaultChannelInfoMap(QStringLiteral("Select"), RtmpChannel));
            // Until the window is on screen its widgets have an empty visible region, and every
            // row would look cut.
            QVERIFY(tvc::test::waitForWindowExposed(&editor.view));
            for (const char *name : {"PlatformCombbox", "RTMPUrlEdit", "StreamKeyComplexEditor", "NameEdit", "UserIDEdit",
                                     "PasswordComplexEditor", "PlatformLabel", "StreamKeyLabel", "NameLabel",
                                     "UserIDLabel", "UserPasswordLabel", "SaveBtn", "CancelBtn"}) {
                auto *widget = editor.view.findChild<QWidget *>(QString::fromLatin1(name));
                QVERIFY2(widget, name);
                // The visible region leaves out what parents clip away: a field 30 high with only
                // 20 showing has bounds 20 high, which differ from its own rectangle. The check is
                // repeated for up to two seconds to let the layout settle.
                QTRY_VERIFY2_WITH_TIMEOUT(widget->visibleRegion().boundingRect() == widget->rect(), name, 2000);
            }
            // A secret field stays inside its frame's border.
            for (const char *name : {"StreamKeyEdit", "UserPasswordEdit"}) {
                QLineEdit *field = editor.edit(name);
                auto *frame = qobject_cast<QFrame *>(field->parentWidget());
                // The field's geometry is given in its parent's coordinates, the same as the
                // frame's contents rectangle, so the two compare directly. Going over that
                // rectangle would mean painting on the border.
                QVERIFY2(frame && frame->contentsRect().contains(field->geometry()), name);
            }
        }
        qApp->setStyleSheet(QString());
    }

    void screenshots()
    {
        Editor adding;
        // The address comes first and the name after it, so the picture shows the form filled in
        // with the user's own name in place of the suggested one.
        adding.fill(QStringLiteral("rtmp://127.0.0.1/live"));
        adding.type("NameEdit", QStringLiteral("Local ingest"));
        QVERIFY(saveScreenshot(&adding.view, QStringLiteral("rtmp-editor-add")));
        Editor editing(storedRtmp(QStringLiteral("Local ingest")));
        QVERIFY(saveScreenshot(&editing.view, QStringLiteral("rtmp-editor-edit")));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, RtmpEditorTest)
#include "tst_rtmp_editor.moc"
