// The device dialog's window over a described camera: the studio's frameless dialog in the
// theme's look, whole and sized to its rows.

#include "DeviceDialogWindow.h"
#include "TestWindowWait.h"
#include "TestEnvironment.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

class tst_device_dialog_window : public QObject {
    Q_OBJECT

private slots:
    void inTheStudiosLook()
    {
        const nlohmann::json description = {
            {"title", "Pattern camera"},
            {"type", 0},
            {"controls",
             {{{"id", 1}, {"name", "Brightness"}, {"type", "integer"}, {"minimum", 0}, {"maximum", 255}, {"value", 128}},
              {{"id", 2}, {"name", "Auto exposure"}, {"type", "boolean"}, {"value", 1}},
              {{"id", 3},
               {"name", "Power line"},
               {"type", "menu"},
               {"value", 1},
               {"menu", {{{"value", 0}, {"name", "Off"}}, {{"value", 1}, {"name", "50 Hz"}}}}}}}};
        DeviceDialogWindow window(description);
        QCOMPARE(window.RowNames(), (QStringList{"Brightness", "Auto exposure", "Power line"}));
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Pattern camera"));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QTRY_VERIFY(window.styleSheet().contains(QStringLiteral("QSlider::groove")));
        QVERIFY(window.styleSheet().contains(QStringLiteral("TVCDialogView #titleBar")));
        auto *title = window.findChild<QLabel *>(QStringLiteral("titleLabel"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Pattern camera"));
        // The caption whole, the window no taller than its caption and rows.
        QTRY_VERIFY(window.getCaptionHeight() >= 40);
        QTRY_VERIFY(title->height() >= title->sizeHint().height());
        QTRY_VERIFY(window.height() <= window.getCaptionHeight() + window.content()->layout()->minimumSize().height() + 4);
        QVERIFY(window.width() >= 360);
        auto *buttons = window.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QPushButton *close = buttons->button(QDialogButtonBox::Close);
        QVERIFY(close->icon().isNull());
        QVERIFY(window.rect().contains(close->mapTo(&window, close->rect().bottomRight())));
        if (qEnvironmentVariableIsSet("TVC_SCREENSHOT_DIR"))
            window.grab().save(QDir(qEnvironmentVariable("TVC_SCREENSHOT_DIR")).filePath("camfx-device-dialog.png"));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!window.isVisible());
    }
};

TVC_TEST_MAIN(tst_device_dialog_window)
#include "tst_device_dialog_window.moc"
