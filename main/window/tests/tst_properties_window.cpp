#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicProperties.h"
#include "WidgetInfo.h"
#include "user-dirs.h"

#include <obs.hpp>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

// Answers every question box with one button while it lives.
class Answer : public QObject {
public:
    explicit Answer(QDialogButtonBox::StandardButton button)
    {
        connect(&timer, &QTimer::timeout, this, [this, button]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            for (QDialogButtonBox *box : modal->findChildren<QDialogButtonBox *>())
                if (QPushButton *b = box->button(button)) {
                    asked++;
                    b->click();
                    return;
                }
        });
        timer.start(20);
    }
    int asked = 0;

private:
    QTimer timer;
};

} // namespace

class tst_properties_window : public QObject {
    Q_OBJECT

    TVCBasic *main = nullptr;

    QList<TVCBasicProperties *> windows() const { return main->findChildren<TVCBasicProperties *>(); }

    // A change the window will ask about when it closes.
    static void change(TVCBasicProperties *window)
    {
        for (const auto &record : window->propertiesView()->records)
            if (std::strcmp(obs_property_name(record->Property()), "width") == 0)
                qobject_cast<QSpinBox *>(record->ControlWidget())->setValue(222);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        QVERIFY(tvc::test::loadStockModule("image-source"));
        main = new TVCBasic;
    }

    void cleanupTestCase()
    {
        delete main;
        tvc::test::shutdownObs();
    }

    void oneWindowAtATimeAndARefusedCloseKeepsIt()
    {
        OBSSourceAutoRelease first = obs_source_create("color_source", "first", nullptr, nullptr);
        OBSSourceAutoRelease second = obs_source_create("color_source", "second", nullptr, nullptr);
        main->CreatePropertiesWindow(OBSSource(first.Get()), false, main, 0);
        QCOMPARE(windows().size(), 1);
        QPointer<TVCBasicProperties> open = windows().first();
        QVERIFY(open->isVisible());
        QVERIFY(open->testAttribute(Qt::WA_DeleteOnClose));
        // The window wears the dialog sheet while it is open, close button picture included.
        QTRY_VERIFY(open->styleSheet().contains(QLatin1String("dialog-close-normal.svg")));

        // The open window has a change and its question is cancelled: no second window.
        change(open);
        {
            Answer cancel(QDialogButtonBox::Cancel);
            main->CreatePropertiesWindow(OBSSource(second.Get()), false, main, 0);
            QCOMPARE(cancel.asked, 1);
        }
        QCOMPARE(windows().size(), 1);
        QCOMPARE(windows().first()->GetSource().Get(), first.Get());

        // Discarded: the first closes with its settings back, the second opens.
        {
            Answer discard(QDialogButtonBox::Discard);
            main->CreatePropertiesWindow(OBSSource(second.Get()), false, main, 0);
        }
        QTRY_VERIFY(open.isNull());
        QCOMPARE(windows().size(), 1);
        QCOMPARE(windows().first()->GetSource().Get(), second.Get());
        OBSDataAutoRelease settings = obs_source_get_settings(first);
        QVERIFY(!obs_data_has_user_value(settings, "width"));

        // A private-settings window stands beside the normal one.
        main->CreatePropertiesWindow(OBSSource(second.Get()), false, main, 1);
        QCOMPARE(windows().size(), 2);

        // Removing the source closes its windows.
        main->ClosePropertiesWindowForSource(second);
        QTRY_COMPARE(windows().size(), 0);
    }
};

TVC_TEST_MAIN_STUDIO(tst_properties_window)
#include "tst_properties_window.moc"
