// Windows in the program's theme and texts, as its start styles them, over a real main window:
// the scene-transition dialog's buttons show their pictures (the dialog is photographed to
// TVC_SCREENSHOT_DIR when it names a folder).
#include "ItemsTestStage.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include "TVCSceneTransitionsView.h"
#include "TVCTranslator.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

#include <memory>

class tst_window_sheets : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;
    TVCTranslator translator;

private slots:
    void initTestCase()
    {
        // The program's folder: its texts, and the theme beside the test program as beside it.
        QDir::setCurrent(tvc::test::treePath(TVC_PROGRAM_DIR));
        QVERIFY(App()->InitLocale());
        qApp->installTranslator(&translator);
        QVERIFY(App()->InitTheme());
        QVERIFY(stage.start());
        stage.frame->show();
        stage.newScene("Scene");
    }

    void cleanupTestCase()
    {
        stage.stop();
        qApp->setStyleSheet(QString());
    }

    // Add, remove and properties are three pictures, not three blank buttons alike.
    void transitionButtonsShowTheirPictures()
    {
        auto dialog = std::make_unique<TVCSceneTransitionsView>(stage.main);
        dialog->show();
        QVERIFY(tvc::test::waitForWindowExposed(dialog.get()));
        QList<QImage> shown;
        for (const char *name : {"transitionAdd", "transitionRemove", "transitionProps"}) {
            auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(button && button->isVisible(), name);
            shown << button->grab().toImage();
        }
        const QString folder = qEnvironmentVariable("TVC_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            dialog->grab().save(QDir(folder).filePath(QStringLiteral("TVCSceneTransitionsView.png")));
        QCOMPARE(shown[0].size(), shown[1].size());
        QVERIFY(shown[0] != shown[1]);
        QVERIFY(shown[1] != shown[2]);
        QVERIFY(shown[0] != shown[2]);
    }
};

TVC_TEST_MAIN_STUDIO(tst_window_sheets)
#include "tst_window_sheets.moc"
