// Scene collections on real files under real libobs: file naming, listing order, new, duplicate,
// rename, switch and import with their frontend events, and files dropped onto the window.
#include "ModalAnswerer.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestWait.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCStudioAPI.h"
#include "NameDialog.h"
#include "frontkit-callbacks.h"
#include "user-dirs.h"

#include <obs.hpp>
#include <util/config-file.h>

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

// The test program's own rename, linkat and fsync come before libc's for the libraries it loads: a
// rename or link onto a path ending in failRenameTo fails as on a broken disk (a new file's
// QSaveFile links its unnamed temporary file in place), and every fsync'ed path is noted.
namespace inject {
// Ending of the target path that has to fail; empty lets everything through. It has no lock, so it
// is set right before one operation and cleared right after.
QByteArray failRenameTo;
// Guards the list below, since fsync may be called from a thread other than the test's.
std::mutex syncedMutex;
// Paths in the order of the fsync calls. It grows through the whole run until a test clears it.
QStringList synced;
} // namespace inject

// Default visibility lets the loader bind the libraries' calls to this function; hidden, it would
// be passed over for libc's. The noexcept matches libc's own declaration.
extern "C" __attribute__((visibility("default"))) int rename(const char *from, const char *to) noexcept
{
    using Rename = int (*)(const char *, const char *);
    // RTLD_NEXT searches behind this program and so finds libc's function. An ordinary lookup by
    // name could return this very function and recurse without end.
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    // With "Copy.json" set, a move onto ".../scenes/Copy.json" fails and one onto
    // ".../scenes/Other.json" goes through. The failure leaves the disk untouched.
    if (!inject::failRenameTo.isEmpty() && QByteArray(to).endsWith(inject::failRenameTo)) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

// Covers the other way a finished file gets its name. Just the text of the target path is
// compared, so the folder descriptors do not matter for the match.
extern "C" __attribute__((visibility("default"))) int linkat(int fromFolder, const char *from, int toFolder,
                                                             const char *to, int flags) noexcept
{
    using Linkat = int (*)(int, const char *, int, const char *, int);
    static const auto real = reinterpret_cast<Linkat>(dlsym(RTLD_NEXT, "linkat"));
    if (!inject::failRenameTo.isEmpty() && QByteArray(to).endsWith(inject::failRenameTo)) {
        errno = EIO;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    char path[4096];
    // The kernel's link for the descriptor gives the path, even for a file without a name in its
    // folder. readlink adds no terminating zero, so the returned length is used below.
    const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), path,
                                      sizeof path - 1);
    // When the link cannot be read the path goes unnoted, but the sync itself still takes place.
    if (length > 0) {
        // The lock ends with this block, before the real fsync, so a slow disk does not hold up
        // other threads.
        std::lock_guard<std::mutex> lock(inject::syncedMutex);
        inject::synced << QString::fromLocal8Bit(path, int(length));
    }
    return real(fd);
}


namespace {

// A missing file or broken JSON gives an empty object, so a later comparison of a value fails
// plainly instead of the read stopping the test.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failure here marks the test as failed but returns from this helper alone; the calling test
    // runs on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The data reaches the file when the QFile closes at the end of the function, so callers can
    // read it back at once.
    file.write(data);
}

// The smallest collection the tests treat as valid. The import test's broken file has a name and
// sources but lacks current_scene and scene_order, and it is refused.
QByteArray collectionJson(const char *name)
{
    return QJsonDocument(QJsonObject{{"name", name},
                                     {"current_scene", "Scene"},
                                     {"sources", QJsonArray{}},
                                     {"scene_order", QJsonArray{}}})
        .toJson();
}

} // namespace

// The tests share one window, one configuration and one event list. Those that use the window
// start with freshFolder and setCurrent, and call RefreshSceneCollections after changing files by
// hand, because the menu is built from the folder at that point.
class tst_scene_collections : public QObject {
    Q_OBJECT

    TVCBasic *main = nullptr;
    // Stock events as "N", extension events as "xN".
    QStringList events;

    // Ends with a slash, so callers append the file name directly.
    static QString scenes() { return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/basic/scenes/"); }

    // Sets the two keys and nothing else: no collection is loaded, and the window keeps the scenes
    // it had.
    static void setCurrent(const char *name, const char *file)
    {
        config_set_string(App()->GlobalConfig(), "Basic", "SceneCollection", name);
        config_set_string(App()->GlobalConfig(), "Basic", "SceneCollectionFile", file);
    }
    static QString current(const char *key)
    {
        return QString::fromUtf8(config_get_string(App()->GlobalConfig(), "Basic", key));
    }

    // A menu entry counts as a collection when it has a submenu that carries a "name" property.
    // The menu's other entries are skipped.
    QStringList menuNames() const
    {
        QStringList names;
        for (QAction *action : main->form()->sceneCollectionMenu->actions())
            if (action->menu() && action->menu()->property("name").isValid())
                names << action->text();
        return names;
    }
    // The collection events, in order.
    QStringList collectionEvents() const { return events.filter(QRegularExpression("^x?1[78]$")); }
    // In a collection's submenu, index 0 applies it, 1 renames it and 2 deletes it. The result is
    // null for an unknown collection or an index past the end.
    QAction *row(const QString &collection, int index) const
    {
        for (QAction *action : main->form()->sceneCollectionMenu->actions())
            if (action->menu() && action->text() == collection)
                return action->menu()->actions().value(index);
        return nullptr;
    }

    // Empties the scenes folder and writes the named files in this order, each older than the next.
    void freshFolder(const QStringList &names)
    {
        // A save still queued from the last step writes first.
        QCoreApplication::processEvents();
        // Removes the folder itself with whatever earlier tests left in it, so it has to be made
        // again before the files are written.
        QDir(scenes()).removeRecursively();
        QDir().mkpath(scenes());
        for (const QString &name : names) {
            writeFile(scenes() + name + QStringLiteral(".json"), collectionJson(name.toUtf8().constData()));
            QTest::qWait(5);
        }
    }

    // Has to be called before the action that opens the dialog, because a modal dialog blocks its
    // caller. The timer then ticks inside the dialog's own event loop, fills in the text and
    // accepts.
    static void answerNameDialog(const QString &text)
    {
        // Nothing owns the timer; it deletes itself after its first name dialog. If none appears
        // it goes on ticking and would answer the next one.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, text]() {
            auto *dialog = qobject_cast<NameDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->findChild<QLineEdit *>()->setText(text);
            dialog->accept();
            timer->deleteLater();
        });
        timer->start(20);
    }

private slots:
    void initTestCase()
    {
        // The folders and the configuration come before libobs, and the modules before the window
        // and the sources that the tests create.
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        QVERIFY(tvc::test::loadStockModule("image-source"));
        QVERIFY(tvc::test::loadStockModule("text-freetype2"));
        main = new TVCBasic;
        static_cast<TVCStudioAPI *>(main->api())->setMainWindow(main);
        // Many tests read back files that the window has saved, so nothing may hold its saving
        // back.
        main->disableSaving = 0;
        // The callback captures nothing so that it fits a plain function pointer, and the test
        // object travels as its data. Every event is noted here; collectionEvents picks out those
        // the tests compare.
        main->api()->obs_frontend_add_event_callback(
            [](obs_frontend_event event, void *data) {
                static_cast<tst_scene_collections *>(data)->events << QString::number(int(event));
            },
            this);
        // The "x" keeps the two number ranges apart: 18 and x18 are different events in one common
        // order.
        main->api()->tvc_frontend_add_event_callback(
            [](tvc_frontend_event event, const QList<QVariant> &, void *data) {
                static_cast<tst_scene_collections *>(data)->events << QStringLiteral("x%1").arg(int(event));
            },
            this);
    }

    void cleanupTestCase()
    {
        // The window goes while libobs is still running. This object is still alive too, so events
        // sent during the deletion have a list to go to.
        delete main;
        tvc::test::shutdownObs();
    }

    void fileNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("free") << QStringList{} << "Test" << "Test";
        // Test.json exists, so a 2 is appended directly to the name.
        QTest::newRow("taken") << QStringList{"Test"} << "Test" << "Test2";
        // Punctuation is dropped, and a name of which nothing remains gets this fixed file name.
        QTest::newRow("punctuation") << QStringList{} << "!!!" << "characters_only";
        // Blanks turn into underscores and the brackets are dropped.
        QTest::newRow("blanks") << QStringList{} << "My Scene (2)" << "My_Scene_2";
        // The number is appended to the whole name and not counted up: My_Scene_2 becomes
        // My_Scene_22 and not My_Scene_3.
        QTest::newRow("blanks taken") << QStringList{"My_Scene_2"} << "My Scene (2)" << "My_Scene_22";
    }
    void fileNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, file);
        freshFolder(existing);
        std::string n = name.toStdString();
        std::string f;
        // The result is a bare name, without folder or extension, written into the second
        // argument.
        QVERIFY(TVCBasic::PickSceneCollectionFile(n, f));
        QCOMPARE(QString::fromStdString(f), file);
        std::string empty;
        // An empty name is refused, unlike "!!!", which has characters but none that can be kept.
        QVERIFY(!TVCBasic::PickSceneCollectionFile(empty, f));
    }

    void listsOldestFirst()
    {
        // Written in an order that is not alphabetical. Sorting by name would give Alpha, Mike,
        // Zulu and fail below.
        freshFolder({"Zulu", "Alpha", "Mike"});
        // A file without a name is listed under its file name.
        writeFile(scenes() + "Nameless.json", R"({"sources":[]})");
        QStringList names;
        TVCBasic::EnumSceneCollections([&](const char *name, const char *) {
            names << QString::fromUtf8(name);
            return true;
        });
        // Nameless was written last, so it also comes last.
        QCOMPARE(names, (QStringList{"Zulu", "Alpha", "Mike", "Nameless"}));
    }

    void newDuplicateSwitch()
    {
        freshFolder({});
        setCurrent("Home", "Home");
        main->CreateDefaultScene(false);
        // Writes Home.json, without which the refresh would find an empty folder.
        main->SaveProjectImmediately();
        main->RefreshSceneCollections();
        QCOMPARE(menuNames(), QStringList{"Home"});
        // Home is the lone collection, so its delete entry is disabled. It becomes enabled further
        // down, once Test exists.
        QVERIFY(!row("Home", 2)->isEnabled());

        events.clear();
        // True makes a new collection and switches to it. False, used below, copies the collection
        // whose name and file are the last two arguments.
        QVERIFY(main->AddSceneCollection(true, "Test", QString(), QString()));
        QCOMPARE(collectionEvents(), (QStringList{"18", "17"}));
        QCOMPARE(current("SceneCollectionFile"), QString("Test"));
        QVERIFY(QFile::exists(scenes() + "Test.json"));
        QCOMPARE(menuNames(), (QStringList{"Home", "Test"}));
        QVERIFY(row("Test", 0)->property("file_name").toString().endsWith("/Test.json"));
        // The new file is the newest and so stands last in the menu; its check mark shows that it
        // is current.
        QVERIFY(main->form()->sceneCollectionMenu->actions().last()->isChecked());
        QVERIFY(row("Home", 2)->isEnabled());
        // A taken name is refused without a word.
        events.clear();
        QVERIFY(!main->AddSceneCollection(true, "Test", QString(), QString()));
        QVERIFY(collectionEvents().isEmpty());

        // A copy of a collection that is not current leaves the current one alone.
        QVERIFY(main->AddSceneCollection(false, "Copy", "Home", "Home"));
        // Home was copied while Test was current, and Test has to stay current.
        QCOMPARE(current("SceneCollectionFile"), QString("Test"));
        QCOMPARE(readJson(scenes() + "Copy.json").value("name").toString(), QString("Copy"));

        // "Apply" on the current collection only announces the switch.
        events.clear();
        // Emitting the signal runs what is connected to the entry, as a click would, without
        // opening the menu.
        emit row("Test", 0)->triggered(false);
        QCOMPARE(collectionEvents(), QStringList{"x18"});

        // The frontend API selects through the entry's "Apply".
        events.clear();
        main->api()->obs_frontend_set_current_scene_collection("Home");
        QCOMPARE(current("SceneCollection"), QString("Home"));
        QCOMPARE(current("SceneCollectionFile"), QString("Home"));
        // A real switch sends the extension event first and then the stock one. Applying the
        // current collection above gave x18 alone.
        QCOMPARE(collectionEvents(), (QStringList{"x18", "17"}));
    }

    void switchToAnEmptyFileKeepsTheOldOne()
    {
        freshFolder({});
        setCurrent("Home", "Home");
        main->CreateDefaultScene(false);
        // A marker to search for: after the switch its name must be in Home.json and not in
        // Empty.json.
        OBSSceneAutoRelease extra = obs_scene_create("Kept scene");
        main->SaveProjectImmediately();
        main->RefreshSceneCollections();
        // A collection without sources: the load makes the default scene and saves it, into
        // that collection's file, not over the one just left.
        writeFile(scenes() + "Empty.json", R"({"name":"Empty","current_scene":"","sources":[]})");
        main->RefreshSceneCollections();
        emit row("Empty", 0)->triggered(false);
        // Lets a save queued by the switch write its file before the files are read.
        QCoreApplication::processEvents();
        QCOMPARE(current("SceneCollectionFile"), QString("Empty"));
        // The whole file is turned back into text, so the name is found wherever in the JSON it
        // stands.
        QVERIFY(QString::fromUtf8(QJsonDocument(readJson(scenes() + "Home.json")).toJson()).contains("Kept scene"));
        QVERIFY(!QString::fromUtf8(QJsonDocument(readJson(scenes() + "Empty.json")).toJson()).contains("Kept scene"));
        // The file was written with no sources, so a filled list proves that the default scene was
        // saved into it.
        QVERIFY(!readJson(scenes() + "Empty.json").value("sources").toArray().isEmpty());
    }

    void switchClosesTheWindowsDialogs()
    {
        freshFolder({"Home", "Other"});
        setCurrent("Home", "Home");
        main->RefreshSceneCollections();
        // A view that sits deeper than the window's direct children. A dialog on it is found only
        // if the whole widget tree is searched, not just the first level.
        auto *deep = main->findChild<QAbstractItemView *>();
        QVERIFY(deep && deep->parentWidget() != main);
        QPointer<QDialog> own = new QDialog(main);
        QPointer<QDialog> nested = new QDialog(deep);
        // Has no parent and so does not belong to the window; the switch must leave it open.
        QDialog outside;
        for (QDialog *dialog : {own.data(), nested.data(), &outside})
            dialog->show();
        emit row("Other", 0)->triggered(false);
        QCoreApplication::processEvents();
        QCOMPARE(current("SceneCollectionFile"), QString("Other"));
        QVERIFY(!own->isVisible());
        QVERIFY(!nested->isVisible());
        QVERIFY(outside.isVisible());
        // The switch has to close the dialogs, not delete them. The guarded pointers are null if
        // they are gone already, and deleting null does nothing.
        delete own;
        delete nested;
    }

    // A switch keeps the entries (in the folder's order, which the saved file may change) and
    // moves the check mark; the next switch goes through the same entries.
    void switchMovesTheCheckMark()
    {
        freshFolder({"Home", "Other"});
        setCurrent("Home", "Home");
        main->RefreshSceneCollections();
        // Also gives false for a name that has no entry, so a lost entry shows up where a check
        // mark is expected.
        const auto checked = [this](const QString &name) {
            for (QAction *action : main->form()->sceneCollectionMenu->actions())
                if (action->menu() && action->text() == name)
                    return action->isChecked();
            return false;
        };
        QVERIFY(checked("Home") && !checked("Other"));
        // Reads the names from the folder again, so the menu is compared with the files as they
        // are after the switch's own save.
        const auto listed = [] {
            QStringList names;
            TVCBasic::EnumSceneCollections([&](const char *name, const char *) {
                names << QString::fromUtf8(name);
                return true;
            });
            return names;
        };
        // Turns null if the menu is rebuilt and its entries deleted, which is how the test tells
        // kept entries from new ones with the same text.
        QPointer<QAction> other = row("Other", 0);

        emit other->triggered(false);
        // Deletions put off with deleteLater would otherwise wait for an event loop that this test
        // does not enter. Carried out here, they cannot hide a rebuilt menu from the next checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(current("SceneCollectionFile"), QString("Other"));
        QVERIFY(other);
        QVERIFY(!checked("Home") && checked("Other"));
        QCOMPARE(menuNames(), listed());

        emit row("Home", 0)->triggered(false);
        QCOMPARE(current("SceneCollectionFile"), QString("Home"));
        QVERIFY(checked("Home") && !checked("Other"));
        QCOMPARE(menuNames(), listed());
        QCOMPARE(menuNames().size(), 2);
        // The same entry has outlived both switches.
        QVERIFY(other);
    }

    void failedDuplicateChangesNothing()
    {
        // The menu is built while Other.json still exists, so the program goes on knowing a
        // collection whose file is gone.
        freshFolder({"Home", "Other"});
        setCurrent("Home", "Home");
        main->RefreshSceneCollections();
        // The file to copy went behind the program's back: the copy cannot be made.
        QFile::remove(scenes() + "Other.json");
        events.clear();
        QVERIFY(!main->AddSceneCollection(false, "Copy", "Other", "Other"));
        QVERIFY(collectionEvents().isEmpty());
        QCOMPARE(current("SceneCollectionFile"), QString("Home"));
        // No half-made file may be left under the new name.
        QVERIFY(!QFile::exists(scenes() + "Copy.json"));
    }

    void renameMovesTheFileFirst()
    {
        freshFolder({"Home", "Other"});
        setCurrent("Home", "Home");
        main->RefreshSceneCollections();

        // The file went behind the program's back: the move fails and the keys stay, so the
        // next save writes the collection under its old name.
        QVERIFY(QFile::rename(scenes() + "Home.json", scenes() + "Home.keep"));
        events.clear();
        answerNameDialog("Evening");
        emit row("Home", 1)->triggered(false);
        QCOMPARE(current("SceneCollection"), QString("Home"));
        QCOMPARE(current("SceneCollectionFile"), QString("Home"));
        QVERIFY(!QFile::exists(scenes() + "Evening.json"));
        QVERIFY(collectionEvents().isEmpty());
        // The menu still lists Home although its file is away at this moment: a failed rename
        // leaves the entries as they were.
        QCOMPARE(menuNames(), (QStringList{"Home", "Other"}));
        QVERIFY(QFile::rename(scenes() + "Home.keep", scenes() + "Home.json"));

        answerNameDialog("Evening Show");
        emit row("Home", 1)->triggered(false);
        QCOMPARE(current("SceneCollection"), QString("Evening Show"));
        QCOMPARE(current("SceneCollectionFile"), QString("Evening_Show"));
        QVERIFY(!QFile::exists(scenes() + "Home.json"));
        // The rename changes the name inside the file as well as the file's own name, here with
        // the blank turned into an underscore.
        QCOMPARE(readJson(scenes() + "Evening_Show.json").value("name").toString(), QString("Evening Show"));
        // The list was last cleared before the failed attempt, which sent nothing, so these two
        // events belong to the successful rename.
        QCOMPARE(collectionEvents(), (QStringList{"18", "17"}));
        // The renamed file is written anew, so it is the newest.
        QCOMPARE(menuNames(), (QStringList{"Other", "Evening Show"}));
    }

    // Copy, rename and import write through the one safe save: the new file and then its folder
    // are synced; a rename that fails on the disk leaves the old files whole and announces nothing.
    void collectionFilesGoThroughTheSafeSave_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("fault");
        // Three operations, each once undisturbed and once with the injected failure, make six
        // rows.
        for (const char *operation : {"copy", "rename", "import"}) {
            QTest::addRow("%s", operation) << QString(operation) << false;
            QTest::addRow("%s, failed rename", operation) << QString(operation) << true;
        }
    }
    void collectionFilesGoThroughTheSafeSave()
    {
        QFETCH(QString, operation);
        QFETCH(bool, fault);
        freshFolder({"Home", "Other"});
        setCurrent("Home", "Home");
        main->RefreshSceneCollections();
        const QString outside = tvc::test::TestEnvironment::userFolder() + "/outside/";
        writeFile(outside + "Scenes.json", collectionJson("Anything"));
        const QByteArray otherBefore = tvc::test::readFile(scenes() + "Other.json");
        // An import is named after the file, "Scenes", and not after the name "Anything" stored in
        // it.
        const QString target = operation == "copy" ? "Copy" : operation == "rename" ? "Evening" : "Scenes";
        events.clear();
        {
            std::lock_guard<std::mutex> lock(inject::syncedMutex);
            inject::synced.clear();
        }
        // Set after the files are prepared and cleared straight after the operation, so the
        // failure strikes just the step under test. For a copy the ending is "Copy.json".
        inject::failRenameTo = fault ? (target + ".json").toUtf8() : QByteArray();
        if (operation == "copy") {
            QCOMPARE(main->AddSceneCollection(false, target, "Other", "Other"), !fault);
        } else if (operation == "rename") {
            answerNameDialog(target);
            // Renames Other while Home is current, so the current keys must stay at Home when it
            // fails.
            emit row("Other", 1)->triggered(false);
        } else {
            main->ImportSceneCollection(outside + "Scenes.json");
        }
        inject::failRenameTo.clear();
        QStringList synced;
        {
            std::lock_guard<std::mutex> lock(inject::syncedMutex);
            // Works on a copy from here on, so the lock is not held during the checks.
            synced = inject::synced;
        }

        const QString targetPath = scenes() + target + ".json";
        if (fault) {
            QVERIFY(!QFile::exists(targetPath));
            // Compared byte by byte: the failed operation must not even have rewritten the file it
            // started from.
            QCOMPARE(tvc::test::readFile(scenes() + "Other.json"), otherBefore);
            QVERIFY2(collectionEvents().isEmpty(), qPrintable(collectionEvents().join(',')));
            QCOMPARE(current("SceneCollectionFile"), QString("Home"));
            return;
        }
        QCOMPARE(readJson(targetPath).value("name").toString(), target);
        // A rename takes the old file away; a copy and an import leave Other.json alone.
        QCOMPARE(QFile::exists(scenes() + "Other.json"), operation != "rename");
        // The noted paths come from the kernel with links resolved and no slash at the end, so the
        // folder is brought into the same form.
        const QString folder = QDir(scenes()).canonicalPath();
        const int folderSync = synced.lastIndexOf(folder);
        // Greater than 0 and not just found: something has to be synced before the folder. For
        // {folder/new file, folder} the index is 1; a missing folder gives -1 and fails as well.
        QVERIFY2(folderSync > 0, qPrintable(synced.join(',')));
        // The new file is synced under its temporary name, unnamed or beside the target.
        const auto fileSynced = [&](const QString &path) { return path.startsWith(folder + "/"); };
        // Looks just at the entries before the folder's last sync. A file synced after it would
        // not count, since its folder entry could reach the disk before its content.
        QVERIFY2(std::any_of(synced.begin(), synced.begin() + folderSync, fileSynced), qPrintable(synced.join(',')));
    }

    // A file written anew under the same path lists its new name: the menu's names are read
    // again whenever a file changes.
    void rewrittenFileListsItsNewName()
    {
        freshFolder({"Home", "Other"});
        setCurrent("Home", "Home");
        main->RefreshSceneCollections();
        QCOMPARE(menuNames(), (QStringList{"Home", "Other"}));
        // Same path, new content. A name remembered by path alone would still be "Other" after the
        // refresh.
        writeFile(scenes() + "Other.json", collectionJson("Other Evening"));
        main->RefreshSceneCollections();
        QCOMPARE(menuNames(), (QStringList{"Home", "Other Evening"}));
    }

    void removeSwitchesAway()
    {
        freshFolder({"Home", "Other"});
        setCurrent("Home", "Home");
        main->RefreshSceneCollections();
        tvc::test::ModalAnswerer answerer;
        // Presses Ok in the question about deleting. Like the name dialog's timer, it has to exist
        // before the entry is triggered.
        answerer.answer = QDialogButtonBox::Ok;
        events.clear();
        QVERIFY(row("Home", 2)->isEnabled());
        emit row("Home", 2)->triggered(false);
        QVERIFY(!QFile::exists(scenes() + "Home.json"));
        // With the current collection deleted, the window moves on to the one that is left.
        QCOMPARE(current("SceneCollectionFile"), QString("Other"));
        QCOMPARE(menuNames(), QStringList{"Other"});
        // The last collection cannot be deleted.
        QVERIFY(!row("Other", 2)->isEnabled());
        QCOMPARE(collectionEvents(), (QStringList{"18", "17"}));
    }

    void import()
    {
        freshFolder({"Home"});
        setCurrent("Home", "Home");
        main->RefreshSceneCollections();
        const QString outside = tvc::test::TestEnvironment::userFolder() + "/outside/";
        writeFile(outside + "Scenes.json", collectionJson("Anything"));
        // Valid JSON that nevertheless does not count as a collection, which tests more than a
        // file that cannot be parsed.
        writeFile(outside + "Broken.json", R"({"name":"Broken","sources":[]})");
        // No extension: the import is expected to take the file all the same and list it as Bare.
        writeFile(outside + "Bare", collectionJson("Bare"));

        QVERIFY(main->CheckSceneCollection(outside + "Scenes.json"));
        QVERIFY(!main->CheckSceneCollection(outside + "Broken.json"));
        QVERIFY(!main->CheckSceneCollection(outside + "missing.json"));

        events.clear();
        // The same file three times gives Scenes, Scenes (2) and Scenes (3); a taken name is
        // numbered, not overwritten.
        main->ImportSceneCollection(outside + "Scenes.json");
        main->ImportSceneCollection(outside + "Scenes.json");
        main->ImportSceneCollection(outside + "Scenes.json");
        main->ImportSceneCollection(outside + "Broken.json");
        main->ImportSceneCollection(outside + "Bare");
        QCOMPARE(menuNames(), (QStringList{"Home", "Scenes", "Scenes (2)", "Scenes (3)", "Bare"}));
        // An import keeps blanks and brackets in the file name. PickSceneCollectionFile would have
        // made Scenes_2 of it.
        QVERIFY(QFile::exists(scenes() + "Scenes (2).json"));
        QCOMPARE(readJson(scenes() + "Scenes (3).json").value("name").toString(), QString("Scenes (3)"));
        // Five imports give four events because the broken file sends none. There is no 17 among
        // them, as Home stays current.
        QCOMPARE(collectionEvents(), (QStringList{"18", "18", "18", "18"}));
        QCOMPARE(current("SceneCollectionFile"), QString("Home"));
    }

    void drops()
    {
        freshFolder({});
        setCurrent("Home", "Home");
        main->CreateDefaultScene(false);
        // As the start-up does: the window takes drops.
        main->setAcceptDrops(true);
        const QString folder = tvc::test::TestEnvironment::userFolder() + "/drops/";
        QDir().mkpath(folder + "a");
        QDir().mkpath(folder + "b");
        // A folder whose name looks like a picture; the extension alone must not make it a source.
        QDir().mkpath(folder + "folder.png");
        // The upper-case extension checks that letter case does not matter when the kind of file
        // is chosen.
        QImage(4, 4, QImage::Format_RGB32).save(folder + "a/photo.PNG", "PNG");
        // The same file name from another folder, so the second source needs a name of its own and
        // gets "(2)".
        QFile::copy(folder + "a/photo.PNG", folder + "b/photo.PNG");
        writeFile(folder + "notes.txt", "hello");
        writeFile(folder + "page.html", "<p>x</p>");
        writeFile(folder + "thing.xyz", "x");

        // Hands the event straight to the window, with no mouse involved. The event does not own
        // the mime data, so it is deleted here.
        auto drop = [this](QMimeData *mime) {
            QDropEvent event(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            main->dropEvent(&event);
            delete mime;
        };
        auto *files = new QMimeData;
        // Seven paths are dropped and three sources are expected. The page, the unknown extension,
        // the folder and the missing file add nothing, and they do not stop the others.
        files->setUrls({QUrl::fromLocalFile(folder + "a/photo.PNG"), QUrl::fromLocalFile(folder + "b/photo.PNG"),
                        QUrl::fromLocalFile(folder + "notes.txt"), QUrl::fromLocalFile(folder + "page.html"),
                        QUrl::fromLocalFile(folder + "thing.xyz"), QUrl::fromLocalFile(folder + "folder.png"),
                        QUrl::fromLocalFile(folder + "gone.png")});
        drop(files);
        auto *text = new QMimeData;
        text->setText("Hello there");
        drop(text);

        QStringList items;
        OBSSourceAutoRelease scene = main->GetCurrentScene();
        // The items come in the order in which they were added, so the comparison below checks the
        // order of the drop as well.
        obs_scene_enum_items(
            obs_scene_from_source(scene),
            [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                // A borrowed pointer, valid as long as the item is; it must not be released here.
                obs_source_t *source = obs_sceneitem_get_source(item);
                static_cast<QStringList *>(param)->append(QStringLiteral("%1:%2").arg(
                    obs_source_get_name(source), obs_source_get_id(source)));
                return true;
            },
            &items);
        // Dropped text has no file name, so its source takes the type's display name. It is asked
        // from libobs because it depends on the language texts.
        const QString textName = QString::fromUtf8(obs_source_get_display_name("text_ft2_source_v2"));
        QCOMPARE(items, (QStringList{"photo.PNG:image_source", "photo.PNG (2):image_source",
                                     "notes.txt:text_ft2_source_v2", textName + ":text_ft2_source_v2"}));
        OBSSourceAutoRelease notes = obs_get_source_by_name("notes.txt");
        OBSDataAutoRelease settings = obs_source_get_settings(notes);
        // A text file stays linked by its path, while dropped text is stored in the settings
        // themselves, as the last check shows.
        QVERIFY(obs_data_get_bool(settings, "from_file"));
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "text_file")), folder + "notes.txt");
        OBSSourceAutoRelease raw = obs_get_source_by_name(textName.toUtf8().constData());
        OBSDataAutoRelease rawSettings = obs_source_get_settings(raw);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(rawSettings, "text")), QString("Hello there"));
        // Empties the window of the dropped sources. The references taken above last until the
        // test function ends.
        main->ClearSceneData();
    }
};

TVC_TEST_MAIN_STUDIO(tst_scene_collections)
#include "tst_scene_collections.moc"
