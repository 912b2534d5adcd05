// The beauty slider's recommended mark, the preset picture's loading and the preset item's
// pencil, name editor, clicks and elided name, as real widgets.
#include "FilterItemIcon.h"
#include "TVCBeautyFaceItemView.h"
#include "TVCBeautySlider.h"
#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Delivers the event directly and synchronously, so hover behaviour can be checked without moving
// the real pointer.
void sendEnter(QWidget *widget)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

} // namespace

class tst_beauty_widgets : public QObject {
    Q_OBJECT

private slots:
    void sliderMarksTheRecommendedValue_data()
    {
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("showMark");
        QTest::addColumn<QRect>("mark");
        // The slider is 200 by 20 and the value 50 lies halfway in 0 to 100, so the mark is
        // centred on x 100. Being 2 wide it starts at 99, and being 6 high it starts at (20 - 6) /
        // 2 = 7.
        QTest::newRow("pointer over it") << true << true << true << QRect(99, 7, 2, 6);
        QTest::newRow("pointer elsewhere") << false << true << true << QRect();
        QTest::newRow("disabled") << true << false << true << QRect();
        QTest::newRow("mark switched off") << true << true << false << QRect();
    }
    // The mark needs three things at once: the pointer over the slider, the slider enabled and the
    // mark switched on. Each of the other rows takes away one of them and expects an empty
    // rectangle.
    void sliderMarksTheRecommendedValue()
    {
        QFETCH(bool, hovered);
        QFETCH(bool, enabled);
        QFETCH(bool, showMark);
        QFETCH(QRect, mark);
        TVCBeautySlider slider;
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(0, 100);
        slider.resize(200, 20);
        slider.SetRecommendValue(50);
        slider.setEnabled(enabled);
        slider.setShowRecomendValue(showMark);
        QCOMPARE(slider.property("showRecomendValue").toBool(), showMark);
        // Sent after the slider has its size, range and state, so the rectangle is asked for with
        // everything it depends on in place.
        if (hovered)
            sendEnter(&slider);
        QCOMPARE(slider.recommendMarkRect(), mark);
        // Leaving takes the mark away again; painting with or without one works.
        slider.show();
        slider.repaint();
        sendLeave(&slider);
        QCOMPARE(slider.recommendMarkRect(), QRect());
    }

    // Follows one icon through a series of paths, so each check relies on the picture the step
    // before it left behind.
    void iconKeepsOrEmptiesItsPicture()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.png"));
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(good));
        // This file exists but cannot be decoded, which sets it apart from the missing file below.
        // It is closed before use so that its bytes are on the disk.
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();

        FilterItemIcon icon;
        // As the theme draws it: the button's own border and background leave the picture seen.
        icon.setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        icon.resize(40, 40);
        icon.SetPixmapPath(good);
        QCOMPARE(icon.pixmap().size(), QSize(8, 8));
        // A missing file and an empty path leave the picture; an unreadable one empties it.
        icon.SetPixmapPath(dir.filePath(QStringLiteral("missing.png")));
        QVERIFY(!icon.pixmap().isNull());
        icon.SetPixmapPath(QString());
        QVERIFY(!icon.pixmap().isNull());
        // Disabled, the veil is painted over the picture.
        icon.setEnabled(false);
        // The same picture is grabbed disabled and enabled, and the middle pixel of the 40 by 40
        // icon is compared. Less red in the first grab shows that something darker lies over it.
        const QImage veiled = icon.grab().toImage();
        icon.setEnabled(true);
        const QImage plain = icon.grab().toImage();
        QVERIFY(veiled.pixelColor(20, 20).red() < plain.pixelColor(20, 20).red());
        icon.SetPixmapPath(broken);
        QVERIFY(icon.pixmap().isNull());
    }

    void pencilOnlyForCustomPresets_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::newRow("custom") << true;
        QTest::newRow("built-in") << false;
    }
    // The pencil starts hidden for both kinds of preset. Hovering reveals it for a custom one
    // alone, and leaving hides it again in either case.
    void pencilOnlyForCustomPresets()
    {
        QFETCH(bool, custom);
        TVCBeautyFaceItemView item(QStringLiteral("Natural"), 0, custom, QStringLiteral("Natural"));
        item.resize(72, 100);
        item.show();
        auto *pencil = item.findChild<QPushButton *>(QStringLiteral("modifyBtn"));
        QVERIFY(pencil && pencil->isHidden());
        sendEnter(&item);
        QCOMPARE(!pencil->isHidden(), custom);
        sendLeave(&item);
        QVERIFY(pencil->isHidden());
    }

    void nameEditorCommitsOrCancels_data()
    {
        // An empty "emitted" column means that no signal is expected. The key column is an int, so
        // the key constants are cast to match its type.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("emitted");
        // Outer blanks go and inner runs shrink to one: "  My   look " becomes "My look".
        QTest::newRow("blanks simplified on Return") << "  My   look " << int(Qt::Key_Return) << "My look";
        QTest::newRow("Tab commits too") << "Other" << int(Qt::Key_Tab) << "Other";
        QTest::newRow("Escape cancels") << "Other" << int(Qt::Key_Escape) << QString();
        QTest::newRow("unchanged name") << "Mine" << int(Qt::Key_Return) << QString();
    }
    // Opens the editor through the pencil's slot, types a name and ends with the row's key.
    // Whatever the key, the editor must close and the label return; what differs is whether a
    // signal went out.
    void nameEditorCommitsOrCancels()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, emitted);
        TVCBeautyFaceItemView item(QStringLiteral("Mine"), 0, true, QStringLiteral("Natural"));
        item.resize(72, 100);
        item.show();
        // The key press is sent to a child of a real window, so the window has to be on the screen
        // first.
        QVERIFY(tvc::test::waitForWindowExposed(&item));
        QSignalSpy edited(&item, &TVCBeautyFaceItemView::FaceItemIdEdited);
        auto *label = item.findChild<QLabel *>(QStringLiteral("filterId"));
        auto *editor = item.findChild<QLineEdit *>(QStringLiteral("nameLineEdit"));
        // The pencil belongs to the hovered state, and the last check of this case depends on the
        // item still counting as hovered after editing.
        sendEnter(&item);
        item.on_modifyBtn_clicked();
        QVERIFY(item.IsEditing() && label->isHidden() && !editor->isHidden());
        QCOMPARE(editor->text(), QStringLiteral("Mine"));
        QCOMPARE(editor->maxLength(), 20);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key(key));
        QVERIFY(!item.IsEditing());
        QVERIFY(!label->isHidden() && editor->isHidden());
        if (emitted.isEmpty()) {
            QCOMPARE(edited.count(), 0);
        } else {
            QCOMPARE(edited.count(), 1);
            QCOMPARE(edited.first().at(0).toString(), emitted);
            // The second argument is the item itself, so a receiver knows which entry asked for
            // the new name.
            QCOMPARE(edited.first().at(1).value<TVCBeautyFaceItemView *>(), &item);
        }
        // The item never renames itself.
        QCOMPARE(item.GetFilterId(), QStringLiteral("Mine"));
        // The pointer is still over it: the pencil is back.
        QVERIFY(!item.findChild<QPushButton *>(QStringLiteral("modifyBtn"))->isHidden());
    }

    // Clicks the same spot twice, once before and once after the item is checked. The count
    // staying at 1 shows that a chosen preset does not announce itself again.
    void clickOnlyOnAnUncheckedItem()
    {
        TVCBeautyFaceItemView item(QStringLiteral("Natural"), 0, false, QStringLiteral("Natural"));
        item.resize(72, 100);
        item.show();
        QSignalSpy clicked(&item, &TVCBeautyFaceItemView::FaceItemClicked);
        QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(36, 30));
        QCOMPARE(clicked.count(), 1);
        item.SetChecked(true);
        QVERIFY(item.property("checked").toBool());
        // The checked state is passed on to the name label as a property of its own.
        QCOMPARE(item.findChild<QLabel *>(QStringLiteral("filterId"))->property("clicked").toBool(), true);
        QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(36, 30));
        QCOMPARE(clicked.count(), 1);
    }

    void longNameIsElidedWithWholeToolTip()
    {
        const QString name = QStringLiteral("A very long preset name");
        TVCBeautyFaceItemView item(name, 0, true, QStringLiteral("Natural"));
        item.resize(60, 100);
        item.show();
        QVERIFY(tvc::test::waitForWindowExposed(&item));
        auto *label = item.findChild<QLabel *>(QStringLiteral("filterId"));
        // The label's text is cut once its laid-out width is known, so the check retries until the
        // text ends in the ellipsis character U+2026. The tool tip keeps the uncut name.
        QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
        QCOMPARE(label->toolTip(), name);
        // Room enough: the whole name.
        item.SetFilterId(QStringLiteral("Ab"));
        QTRY_COMPARE(label->text(), QStringLiteral("Ab"));
    }
};


// Supplies the program's main function, which runs the private slots above in their order of
// declaration.
TVC_TEST_MAIN(tst_beauty_widgets)
#include "tst_beauty_widgets.moc"
