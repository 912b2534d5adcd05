// The shopping-live terms sheet's check boxes, and the terms and notes checks with what the
// shopping configuration keeps of the answers; here no browser is initialised, so the page
// areas stay empty and the sheets still work.
#include "ModalAnswerer.h"
#include "PlatformTestSetup.h"

#include "TVCApplication.h"
#include "TVCKeltoShoppingTermsDialogs.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCVarnoData.h"
#include "paths.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest>

#include <util/config-file.h>

using tvc::test::ModalAnswerer;

namespace {

// Each address is different, so a value stored under the wrong key fails the comparisons in
// termsCheck and noticeCheck.
const QString kTerms = QStringLiteral("https://shop.example/terms-1");
const QString kPolicy = QStringLiteral("https://shop.example/policy-1");
const QString kNotes = QStringLiteral("https://shop.example/notes-1");

config_t *shopping()
{
    return TVCApplication::Get()->ShoppingConfig();
}

// config_get_string gives null for a value that is neither set nor has a default. Null turns into
// an empty string here, so a missing value and an empty one look the same; has() tells them apart.
QString stored(const char *section, const char *key)
{
    const char *value = config_get_string(shopping(), section, key);
    return QString::fromUtf8(value ? value : "");
}

// True only for a value that was written, not for a default, so it separates "never answered" from
// "answered with false", which config_get_bool reads alike.
bool has(const char *section, const char *key)
{
    return config_has_user_value(shopping(), section, key);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share the shopping configuration
// and varno.json. termsCheck expects no agreement recorded yet, and missingTermsTellTheSeller
// overwrites the file the two checks before it read, so it has to stay last.
class tst_shopping_terms : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots; if a QVERIFY fails here, Qt Test runs none of them.
    void initTestCase()
    {
        QVERIFY(tvc::test::preparePlatformStudio());
        // The pages are filed under the platform's own version key, as in
        // {"KeltoShoppingOperationPolicy": {key: policy-1}}. Asking the class for the key keeps
        // the file in step with the build.
        const QString key = TVCPlatformKeltoShoppingLIVE::versionKey();
        const QJsonObject varno{{"KeltoShoppingLiveServiceTermsOfUse", QJsonObject{{key, kTerms}}},
                                {"KeltoShoppingOperationPolicy", QJsonObject{{key, kPolicy}}},
                                {"KeltoShoppingLiveServiceNotes", QJsonObject{{key, kNotes}}}};
        const QString path = tvc_get_talvo_subpath(QStringLiteral("user/varno.json"));
        // QFile::open creates the file but not its folders.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(varno).toJson());
        file.close();
    }

    // Agree-to-all and the two boxes follow each other; confirm needs all.
    void checkBoxes()
    {
        TVCKeltoShoppingUseTerm sheet;
        sheet.setURLs(kTerms, kPolicy);
        auto *all = sheet.findChild<QCheckBox *>(QStringLiteral("allSelectedCheckBox"));
        auto *terms = sheet.findChild<QCheckBox *>(QStringLiteral("termOfUserCheckBox"));
        auto *policy = sheet.findChild<QCheckBox *>(QStringLiteral("operationPolicyCheckBox"));
        auto *confirm = sheet.findChild<QPushButton *>(QStringLiteral("confirmButton"));
        // findChild gives null for a name it does not find; QVERIFY leaves the slot before such a
        // pointer is used.
        QVERIFY(all && terms && policy && confirm);
        QVERIFY(!confirm->isEnabled());
        // setChecked emits toggled but not clicked, so this passes only if the sheet follows the
        // state of the boxes and not just mouse clicks.
        all->setChecked(true);
        QVERIFY(terms->isChecked() && policy->isChecked() && confirm->isEnabled());
        all->setChecked(false);
        QVERIFY(!terms->isChecked() && !policy->isChecked() && !confirm->isEnabled());
        terms->setChecked(true);
        QVERIFY(!all->isChecked() && !confirm->isEnabled());
        policy->setChecked(true);
        QVERIFY(all->isChecked() && confirm->isEnabled());
        // Clearing one box must clear agree-to-all without that change running back and clearing
        // the other box: policy stays checked.
        terms->setChecked(false);
        QVERIFY(!all->isChecked() && policy->isChecked() && !confirm->isEnabled());
        // No browser here: the page areas stay empty.
        QVERIFY(sheet.findChild<QWidget *>(QStringLiteral("cefBackView"))->findChildren<QWidget *>().isEmpty());
    }

    // Cancel records the addresses and no agreement; the unforced check then stays silent and
    // false; a forced one asks again, and after agreeing stays silent while the addresses hold.
    void termsCheck()
    {
        TVCPlatformKeltoShoppingLIVE platform;
        {
            // Each block has an answerer of its own, so its names start empty and hold only the
            // sheets that appeared in that block.
            ModalAnswerer sheets;
            sheets.closeOnly = true;
            QVERIFY(!platform.checkKeltoShoppingTermOfAgree(false));
            QCOMPARE(sheets.names, QStringList{QStringLiteral("TVCKeltoShoppingUseTerm")});
        }
        QVERIFY(config_get_bool(shopping(), "UseTermMessageInfo", "UseTermShowInfo"));
        // Cancelling must leave the agreement unwritten. config_get_bool would give false for a
        // written false as well, hence has().
        QVERIFY(!has("UseTermMessageInfo", "UseTermClickConfirmInfo"));
        QCOMPARE(stored("UseTermMessageInfo", "UseTermURLInfo"), kTerms);
        QCOMPARE(stored("UseTermMessageInfo", "OperationPolicyURLInfo"), kPolicy);
        {
            ModalAnswerer sheets;
            QVERIFY(!platform.checkKeltoShoppingTermOfAgree(false));
            QVERIFY(sheets.names.isEmpty());
        }
        {
            // The agree-to-all box, then the confirm button.
            ModalAnswerer sheets;
            // The check does not return while its sheet is open, so the clicks have to come from a
            // timer that fires in the sheet's own event loop.
            QTimer agree;
            connect(&agree, &QTimer::timeout, this, [&agree]() {
                // Until the sheet is the active modal widget the cast gives null, and the next
                // tick, 5 ms later, tries again.
                auto *sheet = qobject_cast<TVCKeltoShoppingUseTerm *>(QApplication::activeModalWidget());
                if (!sheet)
                    return;
                // Stopped before the click, so that no further tick acts on a sheet that is
                // closing.
                agree.stop();
                // The box comes first because click() does nothing on a disabled button, and
                // confirm is enabled only when everything is checked.
                sheet->findChild<QCheckBox *>(QStringLiteral("allSelectedCheckBox"))->setChecked(true);
                sheet->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
            });
            agree.start(5);
            QVERIFY(platform.checkKeltoShoppingTermOfAgree(true));
        }
        QVERIFY(config_get_bool(shopping(), "UseTermMessageInfo", "UseTermClickConfirmInfo"));
        {
            ModalAnswerer sheets;
            // The agreement is recorded and the stored addresses still equal the configured ones,
            // so even the forced check has nothing to ask.
            QVERIFY(platform.checkKeltoShoppingTermOfAgree(true));
            QVERIFY(platform.checkKeltoShoppingTermOfAgree(false));
            QVERIFY(sheets.names.isEmpty());
        }
    }

    // The notes: once without force; with force only for a new address, recorded however closed.
    void noticeCheck()
    {
        TVCPlatformKeltoShoppingLIVE platform;
        {
            ModalAnswerer sheets;
            sheets.closeOnly = true;
            platform.checkKeltoShoppingNotice(false);
            QCOMPARE(sheets.names, QStringList{QStringLiteral("TVCKeltoShoppingNotice")});
        }
        // The sheet was closed and not confirmed, and the address is recorded all the same.
        QCOMPARE(stored("PrecautionMessageInfo", "PrecautionUrlInfo"), kNotes);
        // This answerer serves the rest of the slot, so its names add up: none after the next two
        // calls, exactly one at the end.
        ModalAnswerer sheets;
        platform.checkKeltoShoppingNotice(false);
        platform.checkKeltoShoppingNotice(true);
        QVERIFY(sheets.names.isEmpty());
        // Makes the recorded address notes-0 while the configuration still says notes-1, which
        // looks to the check like newly published notes without the file being rewritten.
        config_set_string(shopping(), "PrecautionMessageInfo", "PrecautionUrlInfo", "https://shop.example/notes-0");
        platform.checkKeltoShoppingNotice(true);
        QCOMPARE(sheets.names, QStringList{QStringLiteral("TVCKeltoShoppingNotice")});
    }

    // A configuration written later without terms pages is read: the go-live's check tells the
    // seller and stops, the refresh's stays quiet.
    void missingTermsTellTheSeller()
    {
        const QString key = TVCPlatformKeltoShoppingLIVE::versionKey();
        const QString path = tvc_get_talvo_subpath(QStringLiteral("user/varno.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The policy is still there and only the terms entry is gone: one missing page is enough
        // to fail the check.
        file.write(QJsonDocument(QJsonObject{{"KeltoShoppingOperationPolicy", QJsonObject{{key, kPolicy}}}}).toJson());
        file.close();
        TVCPlatformKeltoShoppingLIVE platform;
        ModalAnswerer alerts;
        // In a full run the agreement from termsCheck is still recorded, so this also shows that
        // an old agreement does not stand in for a missing page.
        QVERIFY(!platform.checkKeltoShoppingTermOfAgree(false));
        QVERIFY(alerts.names.isEmpty());
        QVERIFY(!platform.checkKeltoShoppingTermOfAgree(true));
        QCOMPARE(alerts.names.size(), 1);
        // Translations are looked up by context and key, so the context has to be the platform
        // class's for the text to match the alert's.
        const QString why = QCoreApplication::translate("TVCPlatformKeltoShoppingLIVE", "keltoshopping.use.term.missing");
        QVERIFY2(alerts.said(why), qPrintable(alerts.texts.join('|')));
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
TVC_TEST_MAIN_STUDIO(tst_shopping_terms)
#include "tst_shopping_terms.moc"
