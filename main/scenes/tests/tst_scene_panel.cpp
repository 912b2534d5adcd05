// The scene registry, the scene panel's layout, rename and delete rules, the tiles' in-place
// rename and the drops of the panel's content, over real libobs scenes.
#include "TestEnvironment.h"

#include "ModalAnswerer.h"
#include "NameDialog.h"
#include "ObsTestVideo.h"
#include "TVCApp.h"
#include "TVCDpiHelper.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCSceneListView.h"
#include "TVCSceneDisplay.h"
#include "TVCScrollAreaContent.h"
#include "user-dirs.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QBoxLayout>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>

#include <obs.hpp>

#include <util/config-file.h>

namespace {

TVCSceneDataMgr *registry()
{
    return TVCSceneDataMgr::instance();
}

QStringList names(const QString &collection = QString())
{
    QStringList list;
    for (const auto &entry : registry()->getDataList(collection))
        list << entry.first;
    return list;
}

// Fresh tiles A B C … of the text view in the current collection.
void fill(const QStringList &list)
{
    registry()->deleteAllData();
    for (const QString &name : list)
        registry()->addData(name, new TVCSceneItemView(name, nullptr, 2));
}

void setCollection(const char *key)
{
    config_set_string(GetGlobalConfig(), "Basic", "SceneCollectionFile", key);
}

QList<TVCSceneItemView *> tiles()
{
    QList<TVCSceneItemView *> list;
    for (const auto &entry : registry()->getDataList())
        list << entry.second;
    return list;
}

// As a drag delivers it: the enter makes the content the drop target.
QList<bool> repeated(int count, bool value)
{
    QList<bool> list;
    for (int i = 0; i < count; ++i)
        list << value;
    return list;
}

void drop(TVCScrollAreaContent *content, QMimeData *mime, const QPoint &at)
{
    QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &enter);
    QDropEvent event(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &event);
}

} // namespace

class tst_scene_panel : public QObject {
    Q_OBJECT

    QTemporaryDir m_program;
    QString m_previousFolder;

private slots:
    void initTestCase()
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        // The program's data folder with its English texts.
        const QString data = m_program.path() + "/data/talvo-studio/";
        QVERIFY(QDir().mkpath(data + "locale"));
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_LOCALE_DIR "/en-US.ini"), data + "locale/en-US.ini"));
        QFile list(data + "locale.ini");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[en-US]\nName=English\nLID=1033\n");
        list.close();
        m_previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_program.path()));
        QVERIFY(App()->InitLocale());
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(64, 64), OBS_VIDEO_SUCCESS);
    }

    void cleanupTestCase()
    {
        registry()->deleteAllData();
        tvc::test::shutdownObs();
        QDir::setCurrent(m_previousFolder);
    }

    void init() { setCollection("Panel"); }
    void cleanup() { registry()->deleteAllData(); }

    // A panel going before the registry leaves no entry behind.
    void tilesOfAGonePanelLeaveTheRegistry()
    {
        {
            TVCSceneListView panel;
            panel.AddSceneItem("A", nullptr, true);
            QCOMPARE(registry()->getSceneCount(), 1);
        }
        QCOMPARE(registry()->getSceneCount(), 0);
    }

    void moveData_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        QTest::newRow("onto itself") << 2 << 2 << "ABCDE";
        QTest::newRow("negative") << -1 << 0 << "ABCDE";
        QTest::newRow("to the count") << 0 << 5 << "ABCDE";
        QTest::newRow("first to last") << 0 << 4 << "BCDEA";
        QTest::newRow("last to second") << 4 << 1 << "AEBCD";
    }

    void moveData()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        fill({"A", "B", "C", "D", "E"});
        registry()->moveData(from, to);
        QCOMPARE(names().join(QString()), order);
    }

    void moveGridItem_data()
    {
        QTest::addColumn<QPoint>("source");
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QString>("order");
        // (column, row) in a grid of two columns.
        QTest::newRow("A onto D") << QPoint(0, 0) << QPoint(1, 1) << "BCADE";
        QTest::newRow("E onto B") << QPoint(0, 2) << QPoint(1, 0) << "AEBCD";
        QTest::newRow("A onto its successor") << QPoint(0, 0) << QPoint(1, 0) << "ABCDE";
        QTest::newRow("A behind E") << QPoint(0, 0) << QPoint(1, 2) << "BCDEA";
        QTest::newRow("onto itself") << QPoint(1, 1) << QPoint(1, 1) << "ABCDE";
        QTest::newRow("source out of range") << QPoint(1, 2) << QPoint(0, 0) << "ABCDE";
    }

    void moveGridItem()
    {
        QFETCH(QPoint, source);
        QFETCH(QPoint, target);
        QFETCH(QString, order);
        fill({"A", "B", "C", "D", "E"});
        registry()->moveGridItem(source.y(), source.x(), target.y(), target.x(), 2);
        QCOMPARE(names().join(QString()), order);
    }

    void deleteGivesTheNeighbour()
    {
        fill({"A", "B", "C"});
        QCOMPARE(registry()->deleteData("B")->GetName(), QString("C"));
        QCOMPARE(registry()->deleteData("C")->GetName(), QString("A"));
        QCOMPARE(registry()->deleteData("nobody"), nullptr);
        QCOMPARE(registry()->deleteData("A"), nullptr);
        QCOMPARE(registry()->getSceneCount(), 0);
    }

    void addReplacesInPlaceAndCollectionsAreKeys()
    {
        fill({"A", "B", "C"});
        auto *replacement = new TVCSceneItemView("B", nullptr, 2);
        TVCSceneItemView *previous = registry()->findData("B");
        registry()->addData("B", replacement);
        delete previous;
        QCOMPARE(names(), (QStringList{"A", "B", "C"}));
        QCOMPARE(registry()->findData("B"), replacement);

        // The current collection is read from the configuration on every call.
        setCollection("Other");
        QCOMPARE(registry()->getSceneCount(), 0);
        QCOMPARE(registry()->getDataList(), TVCSceneDataMgr::SceneList());
        QCOMPARE(names("Panel"), (QStringList{"A", "B", "C"}));
        registry()->renameCollection("Nothing", "Panel");
        QCOMPARE(names("Panel").size(), 3);
        registry()->renameCollection("Panel", "Other");
        QCOMPARE(names(), (QStringList{"A", "B", "C"}));
        QCOMPARE(registry()->getSceneCount("Panel"), 0);
        QCOMPARE(registry()->getFirstSceneName(), QString("A"));
        registry()->renameData("A", "Z");
        QCOMPARE(names().first(), QString("Z"));
    }

    void columnsByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("360") << 360 << 2;
        QTest::newRow("500") << 500 << 3;
        QTest::newRow("140") << 140 << 1;
    }

    void columnsByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        registry()->deleteAllData();
        TVCSceneListView panel;
        for (const char *name : {"A", "B", "C", "D"})
            panel.AddSceneItem(name, nullptr, true);
        panel.content()->setFixedWidth(width);
        panel.RefreshLayout(false);
        const QList<TVCSceneItemView *> list = tiles();
        int firstRow = 0;
        for (TVCSceneItemView *tile : list)
            firstRow += tile->geometry().top() == 0 ? 1 : 0;
        QCOMPARE(firstRow, columns);
        const int margin = TVCDpiHelper::calculate(panel.content(), 19);
        QCOMPARE(list.at(1)->geometry().left(),
                 columns > 1 ? margin + TVCDpiHelper::calculate(panel.content(), 127) : margin);
        registry()->deleteAllData();
    }

    // Each add answers the name prompt with the next text; warnings are closed.
    void addSceneRefusesAndRetries()
    {
        registry()->deleteAllData();
        OBSSceneAutoRelease taken = obs_scene_create("Scene 2");
        TVCSceneListView panel;
        QStringList answers{"   ", "Scene 2", " New   scene "};
        QStringList proposals;
        int warnings = 0;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *prompt = qobject_cast<NameDialog *>(modal)) {
                auto *edit = prompt->findChild<QLineEdit *>();
                proposals << (edit->text().isEmpty() ? edit->placeholderText() : edit->text());
                edit->setText(answers.takeFirst());
                prompt->accept();
            } else if (auto *box = qobject_cast<QDialog *>(modal)) {
                ++warnings;
                box->reject();
            }
        });
        // Without a main window nobody keeps the new scene: its creation is what is seen.
        QStringList created;
        OBSSignal createdSignal(
            obs_get_signal_handler(), "source_create",
            [](void *param, calldata_t *data) {
                auto *source = static_cast<obs_source_t *>(calldata_ptr(data, "source"));
                if (obs_scene_from_source(source))
                    static_cast<QStringList *>(param)->append(QString::fromUtf8(obs_source_get_name(source)));
            },
            &created);
        answer.start(10);
        panel.OnAddSceneButtonClicked();
        answer.stop();
        QCOMPARE(proposals.size(), 3);
        QCOMPARE(proposals.first(), QString("Scene 3"));
        QCOMPARE(warnings, 2);
        QCOMPARE(created, QStringList{"New scene"});
        obs_source_remove(obs_scene_get_source(taken));
    }

    void liveRenderingOfTheFirstTenTiles()
    {
        registry()->deleteAllData();
        TVCSceneListView panel;
        panel.content()->setFixedWidth(360);
        for (int i = 0; i < 12; ++i)
            panel.AddSceneItem(QString::number(i), nullptr, true);
        const auto rendering = [] {
            QList<bool> flags;
            for (TVCSceneItemView *tile : tiles())
                flags << tile->display()->GetRenderFlag();
            return flags;
        };
        panel.RefreshLayout(false);
        QCOMPARE(rendering().mid(0, 10), repeated(10, true));
        QCOMPARE(rendering().mid(10), (QList<bool>{false, false}));
        panel.SetSceneDisplayMethod(1);
        QCOMPARE(rendering(), repeated(12, true));
        QVERIFY(panel.isRefreshTimerActive());
        panel.SetSceneDisplayMethod(2);
        QCOMPARE(rendering(), repeated(12, false));
        QVERIFY(!panel.isRefreshTimerActive());
    }

    void displayMethodChanges()
    {
        registry()->deleteAllData();
        TVCSceneListView panel;
        // With no scenes only the value is stored.
        panel.SetSceneDisplayMethod(2);
        QCOMPARE(panel.GetSceneDisplayMethod(), 2);
        panel.SetSceneDisplayMethod(7);
        QCOMPARE(panel.GetSceneDisplayMethod(), 2);
        panel.AddSceneItem("A", nullptr, true);
        QCOMPARE(tiles().first()->GetDisplayMethod(), 2);
        panel.SetSceneDisplayMethod(0);
        QCOMPARE(tiles().first()->GetDisplayMethod(), 0);
        QVERIFY(!panel.isRefreshTimerActive());
        registry()->deleteAllData();
    }

    void deletingTheCurrentSceneSelectsANeighbour()
    {
        registry()->deleteAllData();
        TVCSceneListView panel;
        for (const char *name : {"A", "B", "C"})
            panel.AddSceneItem(name, nullptr, true);
        panel.SetCurrentItem(QString("B"));
        panel.DeleteSceneItem("B");
        QCOMPARE(panel.GetCurrentItem()->GetName(), QString("C"));
        panel.DeleteSceneItem("C");
        QCOMPARE(panel.GetCurrentItem()->GetName(), QString("A"));
        registry()->deleteAllData();
    }

    void renameRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<QString>("name");
        QTest::newRow("unchanged") << "Stage" << false << "Stage";
        QTest::newRow("padded own name: taken") << "  Stage  " << false << "Stage";
        QTest::newRow("another scene's name") << "Backstage" << false << "Stage";
        QTest::newRow("blanks only") << "   " << false << "Stage";
        QTest::newRow("free, simplified") << " Front   row " << true << "Front row";
    }

    void renameRules()
    {
        QFETCH(QString, text);
        QFETCH(bool, renamed);
        QFETCH(QString, name);
        registry()->deleteAllData();
        OBSSceneAutoRelease stage = obs_scene_create("Stage");
        OBSSceneAutoRelease other = obs_scene_create("Backstage");
        obs_source_t *source = obs_scene_get_source(stage);
        TVCSceneListView panel;
        panel.AddSceneItem("Stage", source, true);
        TVCSceneItemView *tile = registry()->findData("Stage");
        QSignalSpy finished(&panel, &TVCSceneListView::SceneRenameFinished);
        tvc::test::ModalAnswerer answerer;
        QCOMPARE(panel.ApplySceneName(tile, source, text), renamed);
        QCOMPARE(QString(obs_source_get_name(source)), name);
        QCOMPARE(tile->GetName(), name);
        QCOMPARE(names(), QStringList{name});
        QCOMPARE(finished.count(), renamed ? 1 : 0);
        registry()->deleteAllData();
        obs_source_remove(source);
        obs_source_remove(obs_scene_get_source(other));
    }

    void longNamesElide()
    {
        const QString name = QString("A very long scene name ").repeated(6).trimmed();
        TVCSceneItemView tile(name, nullptr, 2);
        auto *label = tile.findChild<QLabel *>("label");
        tile.resize(200, 40);
        tile.show();
        QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
        QCOMPARE(label->toolTip(), name);
        tile.resize(3000, 40);
        QTRY_COMPARE(label->text(), name);
    }

    void inPlaceRenameSendsOnce()
    {
        TVCSceneItemView tile("Scene", nullptr, 2);
        QSignalSpy finishing(&tile, &TVCSceneItemView::FinishingEditName);
        // The editor is made with the first rename, in the label's place.
        QVERIFY(!tile.findChild<QLineEdit *>());
        tile.OnRenameOperation();
        QVERIFY(tile.IsEditing());
        auto *edit = tile.findChild<QLineEdit *>("lineEdit");
        QVERIFY(edit && edit->isVisibleTo(&tile));
        auto *box = static_cast<QBoxLayout *>(edit->parentWidget()->layout());
        QCOMPARE(box->indexOf(edit), box->indexOf(tile.findChild<QLabel *>("label")) + 1);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &escape);
        QVERIFY(!tile.IsEditing());
        QCOMPARE(finishing.count(), 0);

        tile.OnRenameOperation();
        edit->setText("Renamed");
        QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(edit, &out);
        QCOMPARE(finishing.count(), 1);
        QCOMPARE(finishing.at(0).at(0).toString(), QString("Renamed"));
    }

    void gridDrops_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QString>("order");
        QTest::newRow("A onto C") << QPoint(30, 165) << "BACDE";
        QTest::newRow("A behind E") << QPoint(160, 320) << "BCDEA";
        QTest::newRow("A onto B") << QPoint(160, 10) << "ABCDE";
    }

    void gridDrops()
    {
        QFETCH(QPoint, target);
        QFETCH(QString, order);
        fill({"A", "B", "C", "D", "E"});
        TVCScrollAreaContent content;
        content.resize(300, 600);
        QSignalSpy finished(&content, &TVCScrollAreaContent::DragFinished);
        std::unique_ptr<QMimeData> mime(TVCScrollAreaContent::createMimeData(112, 155, QPoint(30, 10), 1));
        drop(&content, mime.get(), target);
        QCOMPARE(names().join(QString()), order);
        QCOMPARE(finished.count(), 1);
    }

    void textDrops_data()
    {
        QTest::addColumn<int>("pressY");
        QTest::addColumn<int>("dropY");
        QTest::addColumn<QString>("order");
        QTest::newRow("A on the lower half of C") << 10 << 110 << "BCAD";
        QTest::newRow("D on the upper half of B") << 130 << 45 << "ADBC";
        QTest::newRow("D on its own row") << 130 << 125 << "ABCD";
    }

    void textDrops()
    {
        QFETCH(int, pressY);
        QFETCH(int, dropY);
        QFETCH(QString, order);
        fill({"A", "B", "C", "D"});
        TVCScrollAreaContent content;
        content.resize(300, 600);
        std::unique_ptr<QMimeData> mime(TVCScrollAreaContent::createMimeData(300, 40, QPoint(20, pressY), 2));
        drop(&content, mime.get(), QPoint(20, dropY));
        QCOMPARE(names().join(QString()), order);
    }

    void dragNearTheTopScrollsUp()
    {
        fill({"A", "B", "C"});
        QWidget viewport;
        viewport.resize(300, 300);
        auto *content = new TVCScrollAreaContent(&viewport);
        content->setGeometry(0, 0, 300, 600);
        viewport.show();
        QVERIFY(tvc::test::waitForWindowExposed(&viewport));
        QSignalSpy moving(content, &TVCScrollAreaContent::DragMoving);
        std::unique_ptr<QMimeData> mime(TVCScrollAreaContent::createMimeData(112, 160, QPoint(30, 10), 0));
        QDragEnterEvent enter(QPoint(30, 10), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content, &enter);
        QDragMoveEvent move(QPoint(30, 10), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(content, &move);
        QVERIFY(moving.wait(5000));
        QCOMPARE(moving.first(), (QList<QVariant>{0, -20}));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(content, &leave);
    }

    void otherDragsRefused()
    {
        fill({"A", "B"});
        TVCScrollAreaContent content;
        content.resize(300, 600);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile("/tmp/picture.png")});
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&content, &enter);
        QVERIFY(!enter.isAccepted());
        QSignalSpy finished(&content, &TVCScrollAreaContent::DragFinished);
        drop(&content, &files, QPoint(10, 10));
        QCOMPARE(finished.count(), 0);
        QCOMPARE(names(), (QStringList{"A", "B"}));
        registry()->deleteAllData();
    }
};

TVC_TEST_MAIN_STUDIO(tst_scene_panel)
#include "tst_scene_panel.moc"
