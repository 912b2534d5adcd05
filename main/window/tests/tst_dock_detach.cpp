// Detaching and attaching the scenes and sources docks of a real main frame over libobs: the
// 20-pixel offset from the docked place, a floating dock left alone and the entries' texts.
#include "ItemsTestStage.h"
#include "TVCDock.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QAction>
#include <QtTest>

// Drives one studio main frame through detach and attach cycles and checks dock position,
// visibility and action texts after each step. Qt Test calls the private slots in declaration
// order: initTestCase loads the text table through the access class, starts the shared stage,
// shows the frame and makes sure both docks have a detach action, which the later slots
// dereference unchecked. The slots share that one stage, so the ones that detach a dock attach it
// again before they end.
class TVCAppTestAccess {
public:
    // The program's English texts from the source tree.
    static bool loadEnglish()
    {
        auto *app = static_cast<TVCApp *>(qApp);
        // An already loaded table is kept; otherwise the result of the load is returned as a bool,
        // so a null lookup stops initTestCase at its first check.
        if (!app->textLookup)
            app->textLookup = text_lookup_create(tvc::test::treePathUtf8(TVC_LOCALE_DIR "/en-US.ini"));
        return app->textLookup;
    }
};

class tst_dock_detach : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    TVCDock *scenes() const { return stage.main->form()->scenesDock; }
    TVCDock *sources() const { return stage.main->form()->sourcesDock; }
    QAction *detachEntry(TVCDock *dock) const
    {
        // The lookup goes by object name, the dock's own name plus a suffix, and yields null when
        // no such child exists.
        return stage.main->findChild<QAction *>(dock->objectName() + QStringLiteral("DetachAction"));
    }
    QString detach() const { return TVCApp::LocaleText("main.mainframe.tooltip.detach"); }
    QString reattach() const { return TVCApp::LocaleText("main.mainframe.tooltip.reattach"); }

private slots:
    void initTestCase()
    {
        QVERIFY(TVCAppTestAccess::loadEnglish());
        QVERIFY(stage.start(1280, 720));
        stage.frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
        // The title bars' detach entries, as the dock set-up of a started studio makes them.
        for (TVCDock *dock : {scenes(), sources()}) {
            if (!detachEntry(dock)) {
                // Parenting the action to the main window lets findChild reach it and ties its
                // lifetime to that window.
                auto *entry = new QAction(stage.main);
                entry->setObjectName(dock->objectName() + QStringLiteral("DetachAction"));
            }
        }
        connect(scenes(), &QDockWidget::topLevelChanged, stage.main, &TVCBasic::OnSceneDockTopLevelChanged);
        connect(sources(), &QDockWidget::topLevelChanged, stage.main, &TVCBasic::OnSourceDockTopLevelChanged);
    }
    void cleanupTestCase() { stage.stop(); }

    void detachedDockAtItsDockedPlaceMovesAside()
    {
        QVERIFY(!stage.main->GetSceneDockSeperated());
        // Must be read before detaching: a docked widget's pos() is relative to its parent, while
        // a floating one's is in screen coordinates.
        const QPoint docked = stage.main->mapToGlobal(scenes()->pos());
        stage.main->SetSceneDockSeperated(true);
        QVERIFY(stage.main->GetSceneDockSeperated());
        // With a docked place of (100, 200) on screen, the floating dock has to be at (120, 220).
        QCOMPARE(scenes()->pos(), docked + QPoint(20, 20));
        QVERIFY(scenes()->isStateChanging());
        QCOMPARE(detachEntry(scenes())->text(), reattach());

        // A floating dock stays where it is.
        scenes()->move(docked + QPoint(200, 150));
        // Polls because the window system may apply a move late; the policy call below needs the
        // settled position.
        QTRY_COMPARE(scenes()->pos(), docked + QPoint(200, 150));
        stage.main->SetDocksMovePolicy(scenes());
        QCOMPARE(scenes()->pos(), docked + QPoint(200, 150));

        stage.main->SetSceneDockSeperated(false);
        QVERIFY(!stage.main->GetSceneDockSeperated());
        QCOMPARE(detachEntry(scenes())->text(), detach());
    }

    void entryTogglesTheDockAndShowsAHiddenOne()
    {
        // Hidden first, so the visibility check below can only pass if the click shows the dock
        // again.
        sources()->hide();
        stage.main->OnSourceDockSeperatedBtnClicked();
        QVERIFY(stage.main->GetSourceDockSeperated());
        QVERIFY(sources()->isVisible());
        QCOMPARE(detachEntry(sources())->text(), reattach());

        stage.main->OnSourceDockSeperatedBtnClicked();
        QVERIFY(!stage.main->GetSourceDockSeperated());
        QCOMPARE(detachEntry(sources())->text(), detach());
    }

    // The View menu's three entries each name their dock and follow its state.
    void viewMenuEntriesNameTheirDocks()
    {
        stage.main->RestoreDocks();
        QStringList texts;
        for (const char *name : {"actionScenesAttachOrDetach", "actionSourcesAttachOrDetach", "actionMixerAttachOrDetach"}) {
            auto *entry = stage.main->findChild<QAction *>(QString::fromLatin1(name));
            QVERIFY2(entry, name);
            texts << entry->text();
        }
        // The order follows the name array above, and the parentheses keep the commas inside the
        // braces from splitting the macro's arguments.
        QCOMPARE(texts, (QStringList{QStringLiteral("Detach Scenes"), QStringLiteral("Detach Sources"),
                                     QStringLiteral("Detach Audio Mixer")}));
        // The docks' title bars name them too.
        QCOMPARE(sources()->windowTitle(), QStringLiteral("Sources"));
        auto *scenesEntry = stage.main->findChild<QAction *>(QStringLiteral("actionScenesAttachOrDetach"));
        scenesEntry->trigger();
        // Retries while events run, so the state may change after trigger() returns.
        QTRY_VERIFY(stage.main->GetSceneDockSeperated());
        QCOMPARE(scenesEntry->text(), QStringLiteral("Attach Scenes"));
        scenesEntry->trigger();
        QTRY_VERIFY(!stage.main->GetSceneDockSeperated());
        QCOMPARE(scenesEntry->text(), QStringLiteral("Detach Scenes"));
    }

    void missingEntryIsIgnored()
    {
        // Passing here simply means that the call returns with a null action.
        stage.main->UpdateDockActionText(nullptr, true);
        QAction entry;
        stage.main->UpdateDockActionText(&entry, false);
        QCOMPARE(entry.text(), detach());
    }
};

TVC_TEST_MAIN_STUDIO(tst_dock_detach)
#include "tst_dock_detach.moc"
