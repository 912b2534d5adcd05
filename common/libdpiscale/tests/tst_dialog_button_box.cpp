/*
 * Exercises a button box that tags its standard buttons with a "useFor" property, records clicks
 * as "uiStep" log records and can close the dialog view around it. Cases build a box, alone or
 * inside a view, click a button in code and then read back properties, captured records or signal
 * counts. The functions ending in _data feed rows to the test of the same name. Where a log is
 * inspected, the capture is created before the click it has to record.
 */
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "TVCDialogButtonBox.h"
#include "TVCDialogView.h"

#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

using Box = QDialogButtonBox;

// A dialog view holding one button box in its content, as the library's dialogs do.
struct Fixture {
    // Members initialise in declaration order, so the view must stay above the box, whose
    // initialiser already calls view.content().
    TVCDialogView view;
    TVCDialogButtonBox *box;

    // The box hangs one widget below the content, so the view is an ancestor and not its direct
    // parent. Qt parentage owns both new objects; the raw pointer is valid as long as the view.
    Fixture() : box(new TVCDialogButtonBox(new QWidget(view.content())))
    {
        box->setStandardButtons(Box::Ok | Box::Cancel);
    }
};

// Answers one style hint with a fixed 1 and passes the others on, so the icon checks don't depend
// on the platform's style.
class IconStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Copies out the "uiStep" records in their logged order, so records of other types can't disturb
// the counts.
std::vector<tracelog::testing::Record> steps(const tvc::test::LogCapture &log)
{
    std::vector<tracelog::testing::Record> result;
    for (const auto &record : log.records()) {
        if (record.type == "uiStep")
            result.push_back(record);
    }
    return result;
}

} // namespace

class TestDialogButtonBox : public QObject {
    Q_OBJECT

private slots:
    void marks_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("name");
        const QMetaObject &meta = QDialogButtonBox::staticMetaObject;
        const QMetaEnum names = meta.enumerator(meta.indexOfEnumerator("StandardButtons"));
        // Each standard button is one bit, from Ok at 1 << 10 (0x400) to RestoreDefaults at 1 <<
        // 27 (0x8000000), which gives 18 rows. The enum's own key serves as row name and as
        // expected mark.
        for (int bit = 10; bit <= 27; ++bit) {
            const int value = 1 << bit;
            QTest::newRow(names.valueToKey(value)) << value << QString(names.valueToKey(value));
        }
    }

    void marks()
    {
        QFETCH(int, button);
        QFETCH(QString, name);
        TVCDialogButtonBox box;
        // Ok joins each row, so outside the Ok row the box holds two buttons and each mark has to
        // land on the right one.
        box.setStandardButtons(Box::StandardButtons(button) | Box::Ok);
        QCOMPARE(box.button(Box::StandardButton(button))->property("useFor").toString(), name);
    }

    void marksOnlyThroughTheBox()
    {
        TVCDialogButtonBox box;
        box.setStandardButtons(Box::Ok | Box::Cancel);
        QPushButton *custom = box.addButton("Rehearsal", Box::ActionRole);
        // isValid() tells a property that was never set from one holding an empty string.
        QVERIFY(!custom->property("useFor").isValid());

        // The base operation knows nothing of the marks; the static one adds them.
        QDialogButtonBox *base = &box;
        // setStandardButtons isn't virtual in Qt, so a call through the base pointer bypasses the
        // box's own version. It also replaces Ok and Cancel with new, unmarked buttons.
        base->setStandardButtons(Box::Yes | Box::No);
        QVERIFY(!box.button(Box::Yes)->property("useFor").isValid());
        TVCDialogButtonBox::updateStandardButtonsStyle(base);
        QCOMPARE(box.button(Box::Yes)->property("useFor").toString(), QString("Yes"));
        QCOMPARE(box.button(Box::No)->property("useFor").toString(), QString("No"));

        IconStyle iconStyle; // the desktop gives dialog buttons icons, as most Linux themes do
        QDialogButtonBox plain;
        // The style has to be set before the buttons, since Qt asks for the icon hint when it
        // creates a standard button. setStyle takes no ownership, so iconStyle is declared ahead
        // of both boxes that use it.
        plain.setStyle(&iconStyle);
        plain.setStandardButtons(Box::Apply);
        // Proves that an icon was there first; otherwise the null check after the update would
        // pass without showing anything.
        QVERIFY(!plain.button(Box::Apply)->icon().isNull());
        TVCDialogButtonBox::updateStandardButtonsStyle(&plain);
        QCOMPARE(plain.button(Box::Apply)->property("useFor").toString(), QString("Apply"));
        // Marked buttons are drawn by the theme alone, without the desktop's button icons.
        QVERIFY(plain.button(Box::Apply)->icon().isNull());
        TVCDialogButtonBox themed;
        themed.setStyle(&iconStyle);
        themed.setStandardButtons(Box::Ok);
        QVERIFY(themed.button(Box::Ok)->icon().isNull());
        TVCDialogButtonBox::updateStandardButtonsStyle(nullptr);
    }

    void clicksAreSteps_data()
    {
        QTest::addColumn<QString>("useFor");
        QTest::addColumn<QString>("controls");
        QTest::newRow("standard button") << QString() << "TVCDialogView's Ok Button";
        // An unmarked custom button is named by its text in quotes, a marked one by its mark
        // without quotes. Text and mark are both Rehearsal, so the quotes alone tell which source
        // was used.
        QTest::newRow("custom button") << QString() << "TVCDialogView's \"Rehearsal\" Button";
        QTest::newRow("marked custom button") << "Rehearsal" << "TVCDialogView's Rehearsal Button";
    }

    void clicksAreSteps()
    {
        QFETCH(QString, useFor);
        QFETCH(QString, controls);
        Fixture f;
        QAbstractButton *button = f.box->button(Box::Ok);
        if (QString(QTest::currentDataTag()) != "standard button") {
            button = f.box->addButton("Rehearsal", Box::ActionRole);
            // An empty value leaves the property unset, which is the unmarked case.
            if (!useFor.isEmpty())
                button->setProperty("useFor", useFor);
        }
        tvc::test::LogCapture log;
        button->click();

        const auto recorded = steps(log);
        QCOMPARE(recorded.size(), size_t(1));
        QCOMPARE(QString::fromStdString(recorded[0].controls), controls);
        QCOMPARE(QString::fromStdString(recorded[0].action), QString("Click"));
        QCOMPARE(QString::fromStdString(recorded[0].module), QString("libdpiscale"));
        QCOMPARE(QString::fromStdString(recorded[0].file), QString("dialog-button-box"));
        QVERIFY(!recorded[0].kr);
    }

    // The step names the view as the button's owner; with no view around the box, a click records
    // no step at all.
    void clickOutsideViewLogsNothing()
    {
        TVCDialogButtonBox box;
        box.setStandardButtons(Box::Ok);
        tvc::test::LogCapture log;
        box.button(Box::Ok)->click();
        QVERIFY(steps(log).empty());
    }

    void autoClose()
    {
        Fixture f;
        QSignalSpy accepted(&f.view, &QDialog::accepted);
        QSignalSpy rejected(&f.view, &QDialog::rejected);
        f.view.show();

        // False before any true connects nothing, so Ok leaves the view open.
        f.box->setProperty("autoClose", false);
        f.box->button(Box::Ok)->click();
        QCOMPARE(accepted.count(), 0);

        // Set twice: still one pair of connections.
        f.box->setProperty("autoClose", true);
        f.box->setProperty("autoClose", true);
        f.box->button(Box::Ok)->click();
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!f.view.isVisible());
        QCOMPARE(f.view.result(), int(QDialog::Accepted));

        // Accepting hid the view, so it is shown again to make the visibility check after Cancel
        // meaningful.
        f.view.show();
        // Turning autoClose on can't be undone by setting false: Cancel still rejects the view
        // below.
        f.box->setProperty("autoClose", false); // the connections stay
        f.box->button(Box::Cancel)->click();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!f.view.isVisible());
    }

    // The parent is a plain QDialog, not a TVCDialogView, so autoClose finds nothing to connect
    // and Ok doesn't accept the dialog.
    void autoCloseWithoutView()
    {
        QDialog dialog;
        auto *box = new TVCDialogButtonBox(&dialog);
        box->setStandardButtons(Box::Ok);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        box->setProperty("autoClose", true);
        box->button(Box::Ok)->click();
        QCOMPARE(accepted.count(), 0);
    }
};

TVC_TEST_MAIN(TestDialogButtonBox)
#include "tst_dialog_button_box.moc"
