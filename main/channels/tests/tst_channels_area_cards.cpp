// The channel card: counts as shown, the presentation by status, data type and live state,
// the hover panel's switch rules against the real store, the avatar composed off the main
// thread, and the loading frames.

#include "ChannelAreaTestHelpers.h"
#include "ChannelCard.h"
#include "TVCAddingFrame.h"
#include "ComplexHeaderIcon.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace channel_test;
using namespace ChannelData;

namespace {

// Later items overwrite the record's own values, so a test that needs another second line, a count
// or an error text sets that key on the returned map before storing it.
QVariantMap cardRecord(const QString &platform, int dataType, int status, int userStatus)
{
    QVariantMap info = record(platform, dataType, status, userStatus);
    info[channel_data::g_displayLine1] = QStringLiteral("Someone");
    info[channel_data::g_displayLine2] = QStringLiteral("Just Chatting");
    return info;
}

// The tests never show the card, so isVisible() would be false for every child. isVisibleTo()
// tells whether the widget would appear if the card did. A name that matches no child also gives
// false, so a mistyped object name looks just like a hidden widget; the spelling here has to match
// the one in the card, odd or not.
bool shown(const ChannelCapsule &card, const char *name)
{
    auto *widget = card.findChild<QWidget *>(QLatin1String(name));
    return widget && widget->isVisibleTo(&card);
}

// Gives null when the panel has no button of that name, and the callers use the result unchecked.
QPushButton *panelButton(const ChannelCapsule &card, const char *name)
{
    return card.configPannel()->findChild<QPushButton *>(QLatin1String(name));
}

// Writes a 24 by 24 SVG filled with one colour, so a single pixel is enough to tell which frame is
// drawn. The file closes when it goes out of scope, so the content is complete before the caller
// loads it. QVERIFY returns only from this helper: after a failure the calling test still runs on.
void writeFrame(const QString &path, const QColor &colour)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">"
                              "<rect width=\"24\" height=\"24\" fill=\"%1\"/></svg>")
                   .arg(colour.name())
                   .toUtf8());
}

} // namespace

// Each test puts records in the one store that all tests share, sets the live state if it matters,
// then builds a card, gives it the channel's ID and has it read the store with updateUi(). Clicks
// go through the panel's real buttons, and the outcome is read back from both store and widget. As
// the store outlives each test, init() empties it and cleanup() ends the live state, for every
// data row as well.
class ChannelCardsTest : public QObject {
    Q_OBJECT

    void setLive(bool live)
    {
        // The state change is followed by settle() before isLiving() is compared, so a card built
        // after this call finds the new state in place. A failed check here marks the test as
        // failed but returns only to the caller, which goes on.
        store()->setBroadcastState(live ? StreamStarted : ReadyState);
        QVERIFY(settle());
        QCOMPARE(store()->isLiving(), live);
    }

private slots:
    void init()
    {
        store()->clearAll();
        QVERIFY(settle());
    }
    // Qt runs this after a failed test too, so a test that stops while live does not pass its live
    // state on to the next one.
    void cleanup() { setLive(false); }

    void formatCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("english");
        // Empty text counts as zero, and the spaces around a number are dropped before it is
        // formatted.
        QTest::newRow("empty") << "" << "0" << "0";
        QTest::newRow("spaces") << "  12 " << "12" << "12";
        QTest::newRow("999") << "999" << "999" << "999";
        QTest::newRow("1000") << "1000" << "1,000" << "1,000";
        QTest::newRow("123456") << "123456" << "123,456" << "123,456";
        // From these rows on the number is shortened, while 123456 is still written out in full.
        // The unit names are the untranslated text keys. Digits are cut, not rounded: 12345678 is
        // 1234.5678 ten-thousands and gives 1,234, and 123456789 gives 123.4 millions where
        // rounding would give 123.5.
        QTest::newRow("1234567") << "1234567" << "123Channels.Wan" << "1.2Channels.Mill";
        // A zero decimal is left out: 1.0 million reads 1, not 1.0.
        QTest::newRow("1000000") << "1000000" << "100Channels.Wan" << "1Channels.Mill";
        QTest::newRow("12345678") << "12345678" << "1,234Channels.Wan" << "12.3Channels.Mill";
        QTest::newRow("100000000") << "100000000" << "1Channels.Yi" << "100Channels.Mill";
        QTest::newRow("123456789") << "123456789" << "1.2Channels.Yi" << "123.4Channels.Mill";
        // In the non-English form the decimal goes once the figure has two digits: 1.23 reads 1.2
        // in the row above, but 12.3 reads 12 here. The English form keeps it, as 12.3 in the next
        // row shows.
        QTest::newRow("ten digits") << "1234567890" << "12Channels.Yi" << "1.2Channels.Bill";
        QTest::newRow("eleven digits") << "12345678901" << "123Channels.Yi" << "12.3Channels.Bill";
    }
    void formatCount()
    {
        QFETCH(QString, text);
        QFETCH(QString, other);
        QFETCH(QString, english);
        QCOMPARE(ChannelCapsule::formatCount(text, false), other);
        QCOMPARE(ChannelCapsule::formatCount(text, true), english);
    }

    // What a card shows, by channel status, data type, switch and live state.
    void presentation_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("userStatus");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("category");
        QTest::addColumn<bool>("figures");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("statsTimer");
        // Some rules run through the rows. The error frame and the text frame are never shown
        // together. The switch follows userStatus except on an error card, where it is off
        // although the record says 1. The icon is active only when the channel is both live and
        // on, and the statistics timer also needs a platform channel, so a live RTMP card runs
        // none.
        QTest::newRow("platform valid on") << 1 << 7 << 1 << false << false << true << true << true << false << true << false << false;
        QTest::newRow("platform valid off") << 1 << 7 << 0 << false << false << true << true << true << false << false << false << false;
        // While live the state label keeps what it showed before; a new card has none.
        QTest::newRow("platform live on") << 1 << 7 << 1 << true << false << true << false << false << true << false << true << true;
        QTest::newRow("platform live off") << 1 << 7 << 0 << true << false << true << false << false << true << false << false << false;
        QTest::newRow("rtmp valid on") << 3 << 7 << 1 << false << false << true << true << false << false << true << false << false;
        QTest::newRow("rtmp live on") << 3 << 7 << 1 << true << false << true << false << false << false << false << true << false;
        QTest::newRow("empty channel") << 1 << 2 << 1 << false << true << false << false << false << false << false << false << false;
        QTest::newRow("invalid") << 3 << 4 << 1 << false << true << false << false << false << false << false << false << false;
        QTest::newRow("uninitialised platform") << 1 << 6 << 1 << false << false << true << false << true << false << true << false << false;
        QTest::newRow("uninitialised rtmp") << 3 << 6 << 1 << false << false << true << false << false << false << true << false << false;
    }
    void presentation()
    {
        QFETCH(int, dataType);
        QFETCH(int, status);
        QFETCH(int, userStatus);
        QFETCH(bool, live);
        QVariantMap info = cardRecord(QStringLiteral("Twitch"), dataType, status, userStatus);
        // These are set in every row, so a card that hides its figures or its error does so
        // because of its state and not for lack of data. 1234 is long enough to show the thousands
        // separator.
        info[channel_data::g_viewers] = QStringLiteral("1234");
        info[channel_data::g_likes] = QStringLiteral("5");
        info[channel_data::g_errorString] = QStringLiteral("broken");
        const QString uuid = storeRecord(info);
        // The live state changes before the card exists. A card updated earlier would already have
        // a state label to keep, and the live rows expect none.
        setLive(live);

        ChannelCapsule card;
        card.setChannelID(uuid);
        card.updateUi();
        // QTEST fetches the expected value itself from the column named in its second argument, so
        // these columns need no QFETCH.
        QTEST(shown(card, "ErrorFrame"), "error");
        QTEST(shown(card, "TextFrame"), "text");
        QTEST(shown(card, "StateActive"), "state");
        QTEST(shown(card, "CatogeryFrame"), "category");
        QTEST(shown(card, "ChannelInfo"), "figures");
        QTEST(card.isChecked(), "checked");
        QTEST(card.findChild<ComplexHeaderIcon *>(QStringLiteral("UserIcon"))->isActive(), "active");
        QTEST(card.isStatisticsRunning(), "statsTimer");
        if (shown(card, "ChannelInfo"))
            QCOMPARE(card.findChild<QLabel *>(QStringLiteral("ViewerNumberLabel"))->text(), QStringLiteral("1,234"));
        if (shown(card, "ErrorFrame"))
            QCOMPARE(card.findChild<QLabel *>(QStringLiteral("ErrorLabel"))->toolTip(), QStringLiteral("broken"));
    }

    void secondLine_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        // Three middle dots in a row separate the parts in the stored line. Exactly two parts are
        // rejoined with a single spaced dot, so shop···sale reads shop · sale; with three parts
        // the line stays as stored.
        const QString dots(3, QChar(0x00B7));
        // Only the YouTube privacy word becomes a text key; another line, such as a category,
        // passes through unchanged.
        QTest::newRow("youtube unlisted") << "YouTube" << "unlisted" << "youtube.privacy.unlisted";
        QTest::newRow("youtube other") << "YouTube" << "Gaming" << "Gaming";
        QTest::newRow("zorbi two parts") << "ZORBI" << (QStringLiteral("shop") + dots + QStringLiteral("sale"))
                                          << QStringLiteral("shop \u00B7 sale");
        QTest::newRow("zorbi three parts") << "ZORBI" << (QStringLiteral("a") + dots + "b" + dots + "c")
                                            << (QStringLiteral("a") + dots + "b" + dots + "c");
    }
    void secondLine()
    {
        QFETCH(QString, platform);
        QFETCH(QString, line);
        // This local variable hides the helper function shown() for the rest of the test.
        QFETCH(QString, shown);
        QVariantMap info = cardRecord(platform, PlatformChannel, Valid, 1);
        info[channel_data::g_displayLine2] = line;
        const QString uuid = storeRecord(info);
        ChannelCapsule card;
        card.resize(600, 60);
        card.setChannelID(uuid);
        card.updateUi();
        // The card is never on screen, so the frame and the label are given their widths by hand.
        card.findChild<QFrame *>(QStringLiteral("TextFrame"))->resize(500, 40);
        card.findChild<QLabel *>(QStringLiteral("CatogeryName"))->resize(500, 20);
        // The comparison is retried while events run, so the text may arrive after updateUi() has
        // returned.
        QTRY_COMPARE(card.findChild<QLabel *>(QStringLiteral("CatogeryName"))->text(), shown);
    }

    // Switching on: the seventh channel is refused and the switch goes back; five on, a sixth
    // goes on.
    void switchLimit_data()
    {
        QTest::addColumn<int>("alreadyOn");
        QTest::addColumn<bool>("accepted");
        // The limit is six channels on at once: five plus this one makes six and passes, six plus
        // this one would make seven.
        QTest::newRow("five on") << 5 << true;
        QTest::newRow("six on") << 6 << false;
    }
    void switchLimit()
    {
        QFETCH(int, alreadyOn);
        QFETCH(bool, accepted);
        for (int i = 0; i < alreadyOn; ++i)
            storeRecord(cardRecord(QStringLiteral("rtmp %1").arg(i), RtmpChannel, Valid, 1));
        const QString uuid = storeRecord(cardRecord(QStringLiteral("new one"), RtmpChannel, Valid, 0));
        ChannelCapsule card;
        card.setChannelID(uuid);
        card.updateUi();
        QPushButton *switchButton = panelButton(card, "EnableSwitch");
        QVERIFY(switchButton->isEnabled());

        // It has to exist before the click, since the alert can come up while click() is still
        // running.
        AlertAnswerer answerer(QDialogButtonBox::Ok);
        QSignalSpy toggled(switchButton, &QPushButton::toggled);
        switchButton->click();
        QVERIFY(settle());
        QCOMPARE(store()->getChannelUserStatus(uuid), accepted ? 1 : 0);
        QCOMPARE(switchButton->isChecked(), accepted);
        // One toggle is expected in both rows. In the refused one that is the click itself, so the
        // switch must go back without a second toggled signal.
        QCOMPARE(toggled.count(), 1);
        // This also checks the accepted row, where the alert must not have appeared.
        QCOMPARE(answerer.said(QStringLiteral("Channels.info.selectedLimited")), !accepted);
    }

    // While live: the only live channel's switch is locked; with two, one goes off after Yes
    // and stays on after Cancel. An expired channel that is on can go off but not on again.
    void switchWhileLive_data()
    {
        QTest::addColumn<int>("liveChannels");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("after");
        QTest::newRow("only one") << 1 << int(QDialogButtonBox::Yes) << false << 1;
        QTest::newRow("two, yes") << 2 << int(QDialogButtonBox::Yes) << true << 0;
        QTest::newRow("two, cancel") << 2 << int(QDialogButtonBox::Cancel) << true << 1;
    }
    void switchWhileLive()
    {
        QFETCH(int, liveChannels);
        QFETCH(int, answer);
        const QString uuid = storeRecord(cardRecord(QStringLiteral("first"), RtmpChannel, Valid, 1));
        // Starts at 1 because liveChannels includes the channel under test, stored just above.
        for (int i = 1; i < liveChannels; ++i)
            storeRecord(cardRecord(QStringLiteral("other %1").arg(i), RtmpChannel, Valid, 1));
        setLive(true);
        ChannelCapsule card;
        card.setChannelID(uuid);
        card.updateUi();
        QPushButton *switchButton = panelButton(card, "EnableSwitch");
        QTEST(switchButton->isEnabled(), "enabled");
        QVERIFY(panelButton(card, "ConfigBtn")->isHidden());
        // A click on a disabled button does nothing, so the locked row ends here and its answer
        // and after values are not used.
        if (!switchButton->isEnabled())
            return;
        AlertAnswerer answerer(static_cast<QDialogButtonBox::StandardButton>(answer));
        switchButton->click();
        QVERIFY(settle());
        QTEST(store()->getChannelUserStatus(uuid), "after");
        // Whatever the answer, the switch has to agree with the store; after Cancel it must be
        // back on although the click had turned it off.
        QCOMPARE(switchButton->isChecked(), store()->getChannelUserStatus(uuid) == 1);
        QVERIFY(answerer.said(QStringLiteral("Channels.DisableWarnig")));
    }

    // The config button leaves the row while live and comes back at its end afterwards.
    void configButtonDuringLive()
    {
        const QString uuid = storeRecord(cardRecord(QStringLiteral("Twitch"), PlatformChannel, Valid, 1));
        ChannelCapsule card;
        card.setChannelID(uuid);
        // Looked up once and used throughout: taking a widget out of a layout neither deletes it
        // nor changes its parent, so the pointer stays good while the button is off the row.
        QPushButton *config = panelButton(card, "ConfigBtn");
        QLayout *row = card.configPannel()->layout();
        setLive(true);
        card.updateUi();
        QVERIFY(config->isHidden());
        // indexOf() gives -1 for a widget that is not in the layout. Being hidden is not enough
        // here; the button must really have left the row.
        QCOMPARE(row->indexOf(config), -1);
        setLive(false);
        card.updateUi();
        QVERIFY(!config->isHidden());
        QCOMPARE(row->indexOf(config), row->count() - 1);
    }

    void expiredSwitch()
    {
        const QString uuid = storeRecord(cardRecord(QStringLiteral("Twitch"), PlatformChannel, Expired, 1));
        ChannelCapsule card;
        card.setChannelID(uuid);
        card.updateUi();
        QPushButton *switchButton = panelButton(card, "EnableSwitch");
        QVERIFY(switchButton->isEnabled());
        switchButton->click();
        QVERIFY(settle());
        QCOMPARE(store()->getChannelUserStatus(uuid), 0);
        // The same card is updated again so that it reads the new status: expired and on leaves
        // the switch usable, expired and off locks it.
        card.updateUi();
        QVERIFY(!switchButton->isEnabled());
    }

    // An exclusive channel switched on asks before the other exclusive one goes off.
    void exclusiveSwitch()
    {
        // Tova starts on and ZORBI off, so the click would leave both on. With Yes, one click has
        // to change both records: Tova goes to 0 and ZORBI to 1.
        const QString tova = storeRecord(cardRecord(QStringLiteral("Tova"), PlatformChannel, Valid, 1));
        const QString zorbi = storeRecord(cardRecord(QStringLiteral("ZORBI"), PlatformChannel, Valid, 0));
        ChannelCapsule card;
        card.setChannelID(zorbi);
        card.updateUi();
        AlertAnswerer answerer(QDialogButtonBox::Yes);
        panelButton(card, "EnableSwitch")->click();
        QVERIFY(settle());
        QVERIFY(answerer.said(QStringLiteral("Channels.TovaDisableWarning")));
        QCOMPARE(store()->getChannelUserStatus(tova), 0);
        QCOMPARE(store()->getChannelUserStatus(zorbi), 1);
    }

    void disconnectAsks()
    {
        const QString uuid = storeRecord(cardRecord(QStringLiteral("My server"), RtmpChannel, Valid, 1));
        ChannelCapsule card;
        card.setChannelID(uuid);
        QSignalSpy removal(store(), &TVCChannelDataAPI::sigTryRemoveChannel);
        {
            // The inner scope removes this answerer before the next one is made, so that only one
            // is there to answer each question.
            AlertAnswerer cancel(QDialogButtonBox::Cancel);
            card.configPannel()->askDeleteChannel();
        }
        QCOMPARE(removal.count(), 0);
        AlertAnswerer yes(QDialogButtonBox::Yes);
        card.configPannel()->askDeleteChannel();
        // Nothing lets events run between the call and this check, so the removal signal must be
        // sent before askDeleteChannel() returns. The count is a running total: still 0 after
        // Cancel, 1 after Yes.
        QCOMPARE(removal.count(), 1);
        QCOMPARE(removal.at(0).at(0).toString(), uuid);
        QVERIFY(yes.said(QStringLiteral("Channels.DisconnectWarning")));
    }

    // The avatar: the cached picture cut square and round, the badge at its lower right.
    void avatarComposition()
    {
        QTemporaryDir dir;
        // Wider than high on purpose for the check: a 60 by 40 picture has to be cropped to fill
        // the square 34 by 34 area.
        QPixmap picture(60, 40);
        picture.fill(Qt::red);
        const QString main = dir.filePath(QStringLiteral("main.png"));
        QVERIFY(picture.save(main));
        QPixmap badgePicture(18, 18);
        badgePicture.fill(Qt::blue);
        const QString badge = dir.filePath(QStringLiteral("badge.png"));
        QVERIFY(badgePicture.save(badge));

        ComplexHeaderIcon icon;
        icon.resize(46, 46);
        QSignalSpy finished(&icon, &ComplexHeaderIcon::paintingFinished);
        icon.setMainPixmap(main, QSize(34, 34), true);
        icon.setPlatformPixmap(badge, QSize(18, 18), true);
        // wait() counts only signals that arrive while it runs, so the composing must finish
        // through the event loop and not inside the setters.
        QVERIFY(finished.wait());
        // Both pictures are set before events run, and together they must give a single finished
        // signal.
        QCOMPARE(finished.count(), 1);
        const QImage image = icon.composedImage();
        QCOMPARE(image.size(), QSize(46, 46));
        // Taking the 34 pixel picture as centred in 46, it starts at 6 and its circle has centre
        // (23, 23) and radius 17. (15, 15) is about 11 from the centre, so red; (7, 7) is inside
        // the square but about 23 away, so clear.
        QCOMPARE(QColor(image.pixel(15, 15)), QColor(Qt::red));
        QCOMPARE(qAlpha(image.pixel(7, 7)), 0); // outside the circle
        // An 18 pixel badge in the lower right corner starts at 28, so it covers this point. The
        // picture's circle reaches here too, so blue also shows that the badge is drawn on top.
        QCOMPARE(QColor(image.pixel(36, 30)), QColor(Qt::blue));
    }

    void loadingFrames()
    {
        QTemporaryDir dir;
        // Only frame 1 is red, so the colour of one pixel tells whether the first frame is
        // showing.
        for (int i = 1; i <= 8; ++i)
            writeFrame(dir.filePath(QStringLiteral("f-%1.svg").arg(i)), i == 1 ? Qt::red : Qt::green);
        TVCAddingFrame frame;
        // The %1 is left unfilled here: the frame gets a pattern and puts the number in itself.
        frame.setSourceImagePath(dir.filePath(QStringLiteral("f-%1.svg")));
        QCOMPARE(frame.frameNumber(), 1);
        auto *pix = frame.findChild<QLabel *>(QStringLiteral("PixLabel"));
        QCOMPARE(QColor(pix->pixmap(Qt::ReturnByValue).toImage().pixel(5, 5)), QColor(Qt::red));
        // Eight steps from frame 1 go through 2 to 8 and wrap round to 1, so the numbering starts
        // at 1 and never reaches 0 or 9.
        for (int i = 0; i < 8; ++i)
            frame.nextFrame();
        QCOMPARE(frame.frameNumber(), 1);

        auto *text = frame.findChild<QLabel *>(QStringLiteral("TextLabel"));
        // Empty text hides the label and new text brings it back. isHidden() is used because the
        // frame itself is never shown.
        frame.setText(QString());
        QVERIFY(text->isHidden());
        frame.setText(QStringLiteral("Channels.Loading"));
        QVERIFY(!text->isHidden());

        frame.start(10);
        QTRY_VERIFY(frame.frameNumber() != 1);
        frame.stop();
        const int stopped = frame.frameNumber();
        // Taking 10 as milliseconds, a timer still running would move on about five frames in this
        // time. A wait near 80 would be a poor check, since eight steps lead back to the same
        // number.
        QTest::qWait(50);
        QCOMPARE(frame.frameNumber(), stopped);
    }
};

// Widgets and pixmaps need a full QApplication, not just a core one. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
TVC_TEST_MAIN_APP(QApplication, ChannelCardsTest)
#include "tst_channels_area_cards.moc"
