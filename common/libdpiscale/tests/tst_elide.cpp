/*
 * Checks that a label and a check box cut text too long for them to end in an ellipsis, while
 * their own text() still answers the whole string. The shown text is read through the Qt base
 * class and the full text through the derived class, so both can be compared on one widget.
 * Expected strings come from the widget's own font metrics, which keeps the checks independent of
 * the installed fonts. Cases that depend on scaling set a monitor dpi before they create widgets.
 */
#include "TestMonitor.h"
#include "TestEnvironment.h"

#include "TVCElideCheckBox.h"
#include "TVCElideLabel.h"

#include "Monitors.h"
#include "TestWindowWait.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

const QString kEllipsis = QString(QChar(0x2026));
const QString kLong = QStringLiteral("The scene collection holds sources that every scene shares");

// What the base class shows, whichever of the two widgets it is.
QString shownText(QWidget *widget)
{
    // text() is not virtual in Qt, so the static type of the pointer picks the base class version,
    // which holds the cut string. Whatever is not a QLabel must be a button, as the widgets of
    // makeWidget are.
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    return static_cast<QAbstractButton *>(widget)->text();
}

QString fullText(QWidget *widget)
{
    if (auto *label = qobject_cast<TVCElideLabel *>(widget))
        return label->text();
    return static_cast<TVCElideCheckBox *>(widget)->text();
}

void setFullText(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<TVCElideLabel *>(widget))
        label->setText(text);
    else
        static_cast<TVCElideCheckBox *>(widget)->setText(text);
}

QWidget *makeWidget(bool checkBox, QWidget *parent = nullptr)
{
    if (checkBox)
        return new TVCElideCheckBox(parent);
    return new TVCElideLabel(parent);
}

// Width left for the text: the whole label; the check box less the scaled indicator space and
// the icon width.
int available(QWidget *widget, double dpi)
{
    // Here dpi is a scale factor, not dots per inch: 144 dpi arrives as 1.5, and the reserved
    // space is qRound(10 * 1.5) = 15 pixels.
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        return widget->width() - qRound(10 * dpi) - box->iconSize().width();
    return widget->width();
}

} // namespace

class TestElide : public QObject {
    Q_OBJECT

private slots:
    // Runs after every data row, so the monitor list of one row does not carry over to the next.
    void cleanup() { tvc::platform::setTestMonitors({}); }

    void elidesToTheAvailableWidth_data()
    {
        QTest::addColumn<bool>("checkBox");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("elided");
        for (int dpi : {96, 144}) {
            for (bool checkBox : {false, true}) {
                const char *kind = checkBox ? "check box" : "label";
                QTest::addRow("%s %d: empty", kind, dpi) << checkBox << dpi << QString() << false;
                QTest::addRow("%s %d: fits", kind, dpi) << checkBox << dpi << QString("Mic") << false;
                QTest::addRow("%s %d: too long", kind, dpi) << checkBox << dpi << kLong << true;
            }
        }
    }

    void elidesToTheAvailableWidth()
    {
        QFETCH(bool, checkBox);
        QFETCH(int, dpi);
        QFETCH(QString, text);
        QFETCH(bool, elided);
        tvc::test::useMonitorDpi(dpi);
        std::unique_ptr<QWidget> widget(makeWidget(checkBox));
        // The width is set before the text: the widget is never shown here, so the cut has to come
        // from setText using the current width.
        widget->resize(160, 30);
        setFullText(widget.get(), text);

        const int width = available(widget.get(), dpi / 96.0);
        const QString shown = shownText(widget.get());
        QCOMPARE(fullText(widget.get()), text);
        QCOMPARE(shown, widget->fontMetrics().elidedText(text, Qt::ElideRight, width));
        QCOMPARE(shown.endsWith(kEllipsis), elided);
        // An empty text passes as not elided: it has no ellipsis and equals what is shown.
        QCOMPARE(shown == text, !elided);
        QVERIFY(widget->fontMetrics().horizontalAdvance(shown) <= width);
        QVERIFY(widget->toolTip().isEmpty()); // neither widget sets a tool tip
    }

    void checkBoxReservesScaledIndicatorAndIcon()
    {
        tvc::test::useMonitorDpi(144);
        TVCElideCheckBox box;
        box.setIconSize(QSize(20, 20)); // no icon is set: its width still counts
        box.resize(200, 30);
        box.setText(kLong);
        // 200 pixels less 15 for the indicator (10 at scale 1.5) and 20 for the icon leave 165 for
        // the text. The qualified call is needed because box.text() would answer the whole string.
        QCOMPARE(box.QAbstractButton::text(),
                 box.fontMetrics().elidedText(kLong, Qt::ElideRight, 200 - 15 - 20));
    }

    void resizeElidesFromTheFullText_data()
    {
        QTest::addColumn<bool>("checkBox");
        QTest::newRow("label") << false;
        QTest::newRow("check box") << true;
    }

    void resizeElidesFromTheFullText()
    {
        QFETCH(bool, checkBox);
        tvc::test::useMonitorDpi(144);
        std::unique_ptr<QWidget> widget(makeWidget(checkBox));
        widget->resize(80, 30);
        widget->show(); // a hidden widget gets its resize events only when shown
        QVERIFY(tvc::test::waitForWindowExposed(widget.get()));
        setFullText(widget.get(), kLong);
        const QString narrow = shownText(widget.get());
        QVERIFY(narrow.endsWith(kEllipsis));

        widget->resize(260, 30);
        const QString wide = shownText(widget.get());
        QVERIFY(wide.endsWith(kEllipsis));
        // Only a cut made from the full text can grow again; cutting the already shortened string
        // would leave it as short as before.
        QVERIFY(wide.length() > narrow.length());

        widget->resize(2000, 30);
        QCOMPARE(shownText(widget.get()), kLong);
        QCOMPARE(fullText(widget.get()), kLong);
    }

    void textGivenToTheConstructorSurvivesTheFirstResize()
    {
        QWidget parent;
        TVCElideLabel label(kLong, &parent);
        TVCElideCheckBox box(kLong, &parent);
        QCOMPARE(box.QAbstractButton::text(), kLong); // the first text, whole
        // Both children are still hidden, so their resize events arrive with parent.show(); that
        // first event must cut the constructor's text without losing it.
        label.resize(90, 30);
        box.resize(90, 30);
        parent.show();
        QVERIFY(tvc::test::waitForWindowExposed(&parent));
        QCOMPARE(label.text(), kLong);
        QCOMPARE(box.text(), kLong);
        QVERIFY(label.QLabel::text().endsWith(kEllipsis));
        QVERIFY(box.QAbstractButton::text().endsWith(kEllipsis));
    }

    void layoutsDecideTheWidth()
    {
        tvc::test::useMonitorDpi(144);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *label = new TVCElideLabel(&window);
        auto *box = new TVCElideCheckBox(&window);
        label->setText(kLong);
        box->setText(kLong);
        layout->addWidget(label);
        layout->addWidget(box);

        // Plain Qt widgets with the same text give the expected heights, so no pixel value is tied
        // to a style or font. The hint width of 0 lets the layout shrink both widgets below their
        // text; otherwise the long text would hold the window wider than 240.
        QLabel plainLabel(kLong);
        QCheckBox plainBox(kLong);
        QCOMPARE(label->sizeHint(), QSize(0, plainLabel.sizeHint().height()));
        QCOMPARE(label->minimumSizeHint(), QSize(0, plainLabel.minimumSizeHint().height()));
        QCOMPARE(box->sizeHint(), QSize(0, plainBox.sizeHint().height()));
        QCOMPARE(box->minimumSizeHint(), QSize(0, plainBox.minimumSizeHint().height()));

        window.resize(240, 40);
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        QVERIFY(label->width() + box->width() <= 240);
        QVERIFY(label->QLabel::text().endsWith(kEllipsis));
        QVERIFY(box->QAbstractButton::text().endsWith(kEllipsis));
    }
};

TVC_TEST_MAIN(TestElide)
#include "tst_elide.moc"
