// The broadcast share card: which address it shows and shares, the encoded share links, and the
// one copy it allows.

#include "ChannelScreenshots.h"
#include "ChannelTestHelpers.h"
#include "TVCShareSourceItem.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QPushButton>

using namespace channel_test;

class ShareCardTest : public QObject {
    Q_OBJECT

private slots:
    void sharesTheTemporaryAddress()
    {
        // The record carries two different addresses, so each check below also shows that the
        // temporary one wins over g_shareUrl.
        QVariantMap info = record(QStringLiteral("YouTube"), ChannelData::PlatformChannel);
        info[channel_data::g_displayLine1] = QStringLiteral("Léa Stage");
        info[channel_data::g_shareUrl] = QStringLiteral("https://example.com/old");
        info[channel_data::g_shareUrlTemp] = QStringLiteral("https://example.com/live?v=1");
        TVCShareSourceItem card;
        card.show();
        card.setChannelData(info);
        // The buttons keep their link in a property, so the test can read it without clicking and
        // opening a browser.
        auto link = [&](const char *name) {
            return card.findChild<QPushButton *>(QString::fromLatin1(name))->property(channel_data::SHARE_URL_KEY).toString();
        };
        QCOMPARE(link("GotoBtn"), QStringLiteral("https://example.com/live?v=1"));
        // The address is fully percent-encoded (":" to %3A, "/" to %2F, "?" to %3F, "=" to %3D),
        // so its own query stays inside the u parameter.
        QCOMPARE(link("OpenUrlFaceBook"),
                 QStringLiteral("https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fexample.com%2Flive%3Fv%3D1"));
        // The name is encoded as UTF-8, "é" becoming %C3%A9 and its space %20, while the fixed
        // words after it keep plain spaces.
        QCOMPARE(link("OpenUrlTwitter"),
                 QStringLiteral("https://twitter.com/intent/tweet?text=L%C3%A9a%20Stage Broadcast Share "
                                "&url=https%3A%2F%2Fexample.com%2Flive%3Fv%3D1"));

        // The spy must exist before the click, or it would miss a signal emitted during it.
        QSignalSpy copied(&card, &TVCShareSourceItem::UrlCopied);
        auto *copy = card.findChild<QPushButton *>(QStringLiteral("CopyBtn"));
        copy->click();
        QCOMPARE(copied.count(), 1);
        // The clipboard gets the plain address, not the encoded form.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://example.com/live?v=1"));
        // The disabled button is what limits the card to one copy.
        QVERIFY(!copy->isEnabled());
        QVERIFY(card.findChild<CheckedFrame *>(QStringLiteral("UrlComplexFrame"))->isChecked());
        QVERIFY(saveScreenshot(&card, QStringLiteral("share-card")));
    }
};

TVC_TEST_MAIN(ShareCardTest)
#include "tst_share_card.moc"
