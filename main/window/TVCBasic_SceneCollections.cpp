// The scene-collection files of the main window: naming, listing, the collection menu, new,
// duplicate, rename, remove, switch, and import.
#include "TVCBasic.h"

#include "CollectionFileReader.h"
#include "CollectionMenuEntry.h"
#include "FileBirthTime.h"
#include "NameDialog.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCMessageBox.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneListView.h"
#include "TVCFrontendApi.h"
#include "file-helpers.h"
#include "frontkit-callbacks.h"
#include "global-config.h"
#include "tracelog.h"
#include "user-dirs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <util/platform.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

const char *kMenuModule = "main/main-menu";
const char *kCollectionModule = "main/scene-collection";
const char *kSeparator = "------------------------------------------------";
// The slash at the end is needed: file names are appended straight to the folder, and
// PickSceneCollectionFile cuts the folder off again by its length.
const char *kScenesFolder = "TalvoCast/basic/scenes/";

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

QString userScenesFolder()
{
    return tvc_get_user_path(QString::fromLatin1(kScenesFolder));
}

// Writes the collection of from, renamed, to to through the one safe save; a file libobs cannot
// read is copied as it is. False, with to untouched, when the file cannot be read or written.
bool saveCollectionCopy(const QString &from, const QString &to, const char *name, QString &error)
{
    OBSDataAutoRelease data = obs_data_create_from_json_file(from.toUtf8().constData());
    // A plain copy keeps the "name" inside the file, since there is no parsed data to change it
    // in.
    if (!data)
        return tvc_safe_copy(from, to, &error);
    // The new name is set in the parsed copy in memory; the file at from stays as it is.
    obs_data_set_string(data, "name", name);
    const char *json = obs_data_get_json(data);
    return tvc_safe_save(to, QByteArray(json ? json : ""), &error);
}

// The file's base name without its folder and its ".json".
std::string fileStem(const QString &path)
{
    // For ".../scenes/Work.json" this gives "Work.json" and then "Work". A path without a slash is
    // taken whole, as -1 + 1 is 0. The last five characters go unseen, so the path has to end in
    // ".json".
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    name.chop(5);
    return name.toStdString();
}

// The "name" of a collection file, parsed once while the file and its backup stay as they are:
// the collection menu is rebuilt at every switch, and each file holds a whole collection.
std::string collectionFileName(const QString &path)
{
    // What a name was read from: size and time of the file and of its backup. A size of -1 marks a
    // file that could not be found, which differs from an empty one with size 0.
    struct Known {
        qint64 size = -1;
        qint64 modified = 0;
        qint64 backupSize = -1;
        qint64 backupModified = 0;
        std::string name;
    };
    // Kept for the life of the process and without a lock, so this function has to stay on one
    // thread.
    static QHash<QString, Known> known;
    const auto stamp = [](const QString &file, qint64 &size, qint64 &modified) {
        struct stat info {};
        if (::stat(QFile::encodeName(file).constData(), &info) != 0) {
            size = -1;
            modified = 0;
            return;
        }
        size = qint64(info.st_size);
        // Whole nanoseconds: 2 s and 5 ns give 2000000005. Two saves within one second can thus be
        // told apart where the file system keeps finer times.
        modified = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
    };
    Known now;
    // The stamps are taken before the file is read. If it changes during the read, the stored
    // stamp is the older one and the next call parses again.
    stamp(path, now.size, now.modified);
    stamp(path + QStringLiteral(".bak"), now.backupSize, now.backupModified);
    const auto found = known.constFind(path);
    if (found != known.cend() && found->size == now.size && found->modified == now.modified
        && found->backupSize == now.backupSize && found->backupModified == now.backupModified)
        return found->name;
    // This load can fall back to the ".bak" file, which is why the backup's stamp belongs to the
    // comparison above. An unreadable file is remembered too, with an empty name, and is not
    // parsed again until it changes.
    OBSDataAutoRelease data = obs_data_create_from_json_file_safe(path.toUtf8().constData(), "bak");
    now.name = data ? obs_data_get_string(data, "name") : "";
    known.insert(path, now);
    return now.name;
}

} // namespace

// ---- naming and listing

void TVCBasic::EnumSceneCollections(const CollectionEnumCallback &callback)
{
    // The loop over the files sits below the sorting, so the callback sees a fixed list and may
    // cause files to be added or removed without disturbing the walk.
    char path[512];
    if (GetConfigPath(path, sizeof(path), kScenesFolder) <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get config path for scene collections");
        return;
    }
    QList<QPair<FileTimes, QString>> files;
    const QDir folder(QString::fromUtf8(path));
    // The folder is listed by name first. The stable sort by file times keeps that order for files
    // with equal times, so the menu does not jump about.
    for (const QFileInfo &info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        files.append({GetFileTimes(info.filePath()), info.filePath()});
    std::stable_sort(files.begin(), files.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    // The callback's two pointers are valid during the call alone, so it must copy what it keeps.
    // Returning false ends the walk.
    for (const auto &file : files) {
        const QByteArray filePath = file.second.toUtf8();
        std::string name = collectionFileName(file.second);
        // A file without a readable name is listed under its base name, so it can still be picked
        // or deleted.
        if (name.empty())
            name = fileStem(file.second);
        if (!callback(name.c_str(), filePath.constData()))
            break;
    }
}

// Turns a collection name into a free base name: made fit for a file, put behind the folder, moved
// to an unused path and cut down again. file is written on success alone; the file itself is not
// created here.
bool TVCBasic::PickSceneCollectionFile(std::string &name, std::string &file)
{
    std::string safe;
    if (!MakeFileSafeName(name.c_str(), safe)) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 1, "Failed to create safe file name for '%s'", name.c_str());
        return false;
    }
    char path[512];
    if (GetConfigPath(path, sizeof(path), kScenesFolder) <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get scene collection config path");
        return false;
    }
    // The folder goes in front because the search for an unused name has to look at real paths.
    std::string full = std::string(path) + safe;
    if (!FindUnusedFilePath(full, "json")) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 1, "Failed to get closest file name for %s", safe.c_str());
        return false;
    }
    // The path now ends in ".json". Five characters off the end and the folder off the front turn
    // ".../scenes/Show.json" into "Show", the form the configuration keeps.
    full.resize(full.size() - 5);
    file = full.substr(strlen(path));
    return true;
}

// Looks at the menu's entries and not at the folder, so the answer is as fresh as the last
// RefreshSceneCollections. The bytes must match exactly: "Show" and "show" are two names.
bool TVCBasic::SceneCollectionExists(const char *findName)
{
    if (!ui || !ui->sceneCollectionMenu || !findName)
        return false;
    const QByteArray wanted(findName);
    for (QAction *action : ui->sceneCollectionMenu->actions()) {
        // Plain actions have no submenu, and submenus without a "name" property are no
        // collections; both are passed over.
        QMenu *entry = action->menu();
        if (entry && entry->property("name").isValid() && entry->property("name").toString().toUtf8() == wanted)
            return true;
    }
    return false;
}

// Asks until the name is usable or the user cancels. oldName makes it a rename: it picks the title
// and is the text offered first.
bool TVCBasic::GetSceneCollectionName(QWidget *parent, std::string &name, std::string &file, const char *oldName)
{
    const QString title = T(oldName ? "Basic.Main.RenameSceneCollection.Title" : "Basic.Main.AddSceneCollection.Title");
    for (;;) {
        // Set anew in each round, so after a warning the dialog offers the old name again and not
        // the rejected text.
        std::string entered = oldName ? oldName : "";
        if (!NameDialog::AskForName(parent, title, T("Basic.Main.AddSceneCollection.Text"), entered, QString(), 100))
            return false;
        // Spaces at the ends go and runs inside become one, so "  My   Show " is "My Show". Text
        // made of spaces alone ends up empty and is refused.
        const QByteArray simplified = QString::fromStdString(entered).simplified().toUtf8();
        if (simplified.isEmpty()) {
            TVCMessageBox::warning(parent, T("NoNameEntered.Title"), T("NoNameEntered.Text"));
            continue;
        }
        // In a rename the collection itself is still in the menu, so entering its present name
        // again is refused as well.
        if (SceneCollectionExists(simplified.constData())) {
            TVCMessageBox::warning(parent, T("NameExists.Title"), T("NameExists.Text"));
            continue;
        }
        name = simplified.toStdString();
        // name is already set when this fails, so callers have to go by the return value.
        return PickSceneCollectionFile(name, file);
    }
}

// ---- the menu

void TVCBasic::connectCollectionMenus()
{
    // Run this once, after the form is built: a second call would connect each action again and
    // run its handler twice per click.
    connect(ui->actionNewSceneCollection, &QAction::triggered, this, &TVCBasic::on_actionNewSceneCollection_triggered);
    connect(ui->actionExportSceneCollection, &QAction::triggered, this,
            &TVCBasic::on_actionExportSceneCollection_triggered);
    connect(ui->actionImportSceneCollection, &QAction::triggered, this,
            &TVCBasic::on_actionImportSceneCollection_triggered);
    connect(ui->actionNewProfile, &QAction::triggered, this, &TVCBasic::on_actionNewProfile_triggered);
    connect(ui->actionExportProfile, &QAction::triggered, this, &TVCBasic::on_actionExportProfile_triggered);
    connect(ui->actionImportProfile, &QAction::triggered, this, &TVCBasic::on_actionImportProfile_triggered);
}

void TVCBasic::RefreshSceneCollections()
{
    if (!ui || !ui->sceneCollectionMenu)
        return;
    const std::string curName = BasicGlobalText("SceneCollection");
    const std::string curFile = BasicGlobalText("SceneCollectionFile");

    // The folder is listed once; a collection can be deleted while another one is listed.
    std::vector<std::pair<std::string, std::string>> collections;
    // The strings are copied into the vector, since the enumeration's pointers do not outlive the
    // callback. The clear at the start lets the same lambda list the folder a second time.
    const auto list = [&collections]() {
        collections.clear();
        EnumSceneCollections([&collections](const char *name, const char *path) {
            collections.emplace_back(name, path);
            return true;
        });
    };
    list();
    if (collections.empty()) {
        // No file at all: the collection in memory is written at once, then listed.
        const int suppressed = disableSaving;
        // Saving may be suppressed at this point, for instance during a load; it is allowed for
        // this one save and the old count is put back right after it.
        disableSaving = 0;
        SaveProjectImmediately();
        disableSaving = suppressed;
        list();
    }
    // A switch keeps the folder's collections (a saved one may move in the order): the entries
    // stay, in the new order, and only the check mark moves.
    QList<QMenu *> entries;
    // Entries are known by their "name" property. Fixed actions such as New or Import lack it and
    // are neither moved nor removed below.
    for (QAction *action : ui->sceneCollectionMenu->actions()) {
        if (QMenu *entry = action->menu(); entry && entry->property("name").isValid())
            entries << entry;
    }
    QList<QMenu *> ordered;
    for (const auto &collection : collections) {
        for (QMenu *entry : entries) {
            // Name and path must both fit, and an entry already taken is passed over, so each
            // entry stands for one collection at most.
            if (!ordered.contains(entry) && entry->property("name").toString().toStdString() == collection.first
                && entry->property("file_name").toString().toStdString() == collection.second) {
                ordered << entry;
                break;
            }
        }
    }
    // Both counts have to agree. With three entries and two files, ordered has 2 and the menu is
    // rebuilt; a new file leaves ordered shorter than collections and does the same. An unchanged
    // count also keeps the Delete rows right.
    if (ordered.size() == entries.size() && ordered.size() == int(collections.size())) {
        for (QMenu *entry : ordered) {
            // Taking an action out and adding it puts it at the end; done for all entries in turn,
            // this gives the new order.
            ui->sceneCollectionMenu->removeAction(entry->menuAction());
            ui->sceneCollectionMenu->addAction(entry->menuAction());
            entry->menuAction()->setChecked(entry->property("name").toString().toStdString() == curName
                                            && fileStem(entry->property("file_name").toString()) == curFile);
        }
    } else {
        RemoveCollectionMenuEntries(ui->sceneCollectionMenu);
        // Delete is enabled when there is more than one collection, so that the last one cannot be
        // removed from the menu.
        for (const auto &collection : collections)
            addCollection(collections.size() > 1, curName.c_str(), curFile.c_str(), collection.first.c_str(),
                          collection.second.c_str());
    }
    // Each refresh ends with pasting switched off until something is copied again, so no paste
    // reaches back to scenes from before a switch.
    for (QAction *paste : {ui->actionPasteFilters, ui->actionPasteRef, ui->actionPasteDup})
        if (paste)
            paste->setEnabled(false);
}

void TVCBasic::addCollection(bool canDelete, const char *cur_name, const char *cur_file, const char *name,
                             const char *path)
{
    const QString fullPath = QString::fromUtf8(path);
    // Name and file are both compared for the check mark, as two files may hold the same name.
    const std::string file = fileStem(fullPath);
    TVCMenu *entry = NewCollectionMenuEntry(this, QString::fromUtf8(name), fullPath,
                                            strcmp(name, cur_name) == 0 && file == cur_file);
    // The handlers get no arguments and find their collection through sender(), so they have to be
    // run by the row's own signal and not by a plain call.
    auto addRow = [&](const char *key, void (TVCBasic::*handler)(), bool enabled) {
        connect(AddCollectionMenuRow(entry, key, enabled), &QAction::triggered, this, handler);
    };
    // The method has two overloads; this picks the one without arguments, which takes the action
    // from sender().
    addRow("Apply", QOverload<>::of(&TVCBasic::ApplySceneCollection), true);
    addRow("Rename", &TVCBasic::on_actionRenameSceneCollection_triggered, true);
    addRow("Delete", &TVCBasic::on_actionRemoveSceneCollection_triggered, canDelete);
    addRow("Duplicate", &TVCBasic::on_actionDupSceneCollection_triggered, true);
    ui->sceneCollectionMenu->addMenu(entry);
}

// For use after the scenes in memory have been replaced, by a new collection, a switch or a
// removal.
void TVCBasic::rearmPreviews()
{
    // The virtual-background dialog draws no preview of its own yet; the scene list's
    // thumbnails refresh again and the main preview gets its draw callback back.
    if (TVCSceneListView *panel = scenePanel())
        panel->StartRefreshThumbnailTimer();
    AttachPreviewDrawCallback();
}

// ---- new, duplicate, switch

bool TVCBasic::AddSceneCollection(bool create_new, const QString &qname, const QString &dupName,
                                  const QString &dupFile)
{
    // A given name is tested and fails without a question; an empty one opens the dialog. In both
    // cases file comes back as an unused base name.
    std::string name = qname.toStdString();
    std::string file;
    if (!name.empty()) {
        if (SceneCollectionExists(name.c_str()) || !PickSceneCollectionFile(name, file))
            return false;
    } else if (!GetSceneCollectionName(this, name, file)) {
        return false;
    }

    const std::string curName = BasicGlobalText("SceneCollection");
    const std::string curFile = BasicGlobalText("SceneCollectionFile");
    // The current collection is a case of its own because its newest state is in memory. It is
    // duplicated by saving under new keys and not by copying the file.
    const bool dupCurrent = !create_new && dupFile.toStdString() == curFile && dupName.toStdString() == curName;
    if (!create_new && !dupCurrent) {
        // A copy of a file on disk: it must stand before anything else changes.
        const QString folder = userScenesFolder();
        const QString from = folder + dupFile + QStringLiteral(".json");
        const QString to = folder + QString::fromStdString(file) + QStringLiteral(".json");
        QString error;
        if (!QFileInfo::exists(from) || !saveCollectionCopy(from, to, name.c_str(), error)) {
            tvc_warn(false, kCollectionModule, __FILE__, __LINE__, 2, "CopyCollection: Failed to copy file %s to %s: %s",
                     dupFile.toUtf8().constData(), file.c_str(), error.toUtf8().constData());
            return false;
        }
    }

    // Saves under the old keys, before they change below; later the present scenes would land in
    // the new collection's file.
    SaveProjectImmediately();
    config_t *global = GetGlobalConfig();
    if (create_new) {
        // The keys move before the default scene is made, so a save from here on goes to the new
        // file.
        config_set_string(global, "Basic", "SceneCollection", name.c_str());
        config_set_string(global, "Basic", "SceneCollectionFile", file.c_str());
        CreateDefaultScene(true);
        rearmPreviews();
    } else if (dupCurrent) {
        TVCSceneDataMgr::instance()->renameCollection(dupFile, QString::fromStdString(file));
        config_set_string(global, "Basic", "SceneCollection", name.c_str());
        config_set_string(global, "Basic", "SceneCollectionFile", file.c_str());
    }
    // Writes what is in memory under whatever the keys name now. Duplicating the current "A" as
    // "B" saves A.json above and B.json here, and leaves B current. A copy of another collection
    // leaves the keys, and so the current collection, alone.
    SaveProjectImmediately();
    RefreshSceneCollections();

    tvc_info(false, kMenuModule, __FILE__, __LINE__, 3, "Added scene collection '%s' (%s, %s.json)", name.c_str(),
             create_new ? "clean" : "duplicate", file.c_str());
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    UpdateTitleBar();
    RaiseCollectionEvent(m_api, 18);
    RaiseCollectionEvent(m_api, 17);
    return true;
}

void TVCBasic::on_actionNewSceneCollection_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Scene Collection New", "Click", __FILE__, __LINE__);
    AddSceneCollection(true, QString(), QString(), QString());
}

void TVCBasic::on_actionDupSceneCollection_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Scene Collection Duplicate", "Click", __FILE__, __LINE__);
    QString name;
    QString path;
    if (!CollectionMenuSender(sender(), name, path))
        return;
    // The empty first name makes AddSceneCollection ask for one; the entry's name and base name
    // say what to copy.
    AddSceneCollection(false, QString(), name, QString::fromStdString(fileStem(path)));
}

void TVCBasic::ApplySceneCollection()
{
    ApplySceneCollection(qobject_cast<QAction *>(sender()));
}

void TVCBasic::ApplySceneCollection(QAction *action)
{
    QString name;
    QString path;
    if (!CollectionMenuSender(action, name, path))
        return;
    if (m_api)
        m_api->dispatchFrontendEvent(18, {});
    const std::string file = fileStem(path);
    // Already current in both name and file: there is nothing to save or load, and a reload would
    // just rebuild the same scenes.
    if (name.toStdString() == BasicGlobalText("SceneCollection") && file == BasicGlobalText("SceneCollectionFile"))
        return;

    // The other file is read while this one is saved; a second entry for the same file waits
    // for the save.
    if (file != BasicGlobalText("SceneCollectionFile"))
        CollectionFileReader::start(path.toUtf8().constData());
    // Has to come before the keys change, or the scenes of the collection being left would be
    // written over the target's file.
    SaveProjectImmediately();
    // The keys name the target first: a load that finds no scenes saves its default there.
    config_set_string(GetGlobalConfig(), "Basic", "SceneCollection", name.toUtf8().constData());
    config_set_string(GetGlobalConfig(), "Basic", "SceneCollectionFile", file.c_str());
    // The whole path from the menu entry is loaded, while the configuration keeps the base name
    // alone.
    LoadSceneCollectionData(path.toUtf8().constData());
    RefreshSceneCollections();
    // Follows the load, since the thumbnails and the main preview then have the new scenes to
    // draw.
    rearmPreviews();

    tvc_info(false, kMenuModule, __FILE__, __LINE__, 2, "Switched to scene collection '%s' (%s.json)",
             BasicGlobalText("SceneCollection"), BasicGlobalText("SceneCollectionFile"));
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    UpdateTitleBar();
    RaiseCollectionEvent(m_api, 17);
}

// ---- rename and remove

void TVCBasic::on_actionRenameSceneCollection_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Scene Collection Rename", "Click", __FILE__, __LINE__);
    QString entryName;
    QString path;
    if (!CollectionMenuSender(sender(), entryName, path))
        return;
    // Copied out of the entry, because the refresh further down may delete the menu entry this
    // came from.
    const std::string oldName = entryName.toStdString();
    const std::string oldFile = fileStem(path);

    std::string name;
    std::string file;
    if (!GetSceneCollectionName(this, name, file, oldName.c_str()))
        return;

    // The file under its new name stands whole before the old one goes; the keys and the registry
    // follow only a move that worked, so that a failure leaves the collection exactly as it was.
    const QString folder = userScenesFolder();
    const QString oldPath = folder + QString::fromStdString(oldFile) + QStringLiteral(".json");
    const QString newPath = folder + QString::fromStdString(file) + QStringLiteral(".json");
    QString error;
    // The test for the old file comes first, so a missing one ends the rename with nothing
    // written.
    if (!QFileInfo::exists(oldPath) || !saveCollectionCopy(oldPath, newPath, name.c_str(), error)) {
        tvc_warn(false, kCollectionModule, __FILE__, __LINE__, 2, "RenameCollection: Failed to rename file %s to %s: %s",
                 oldFile.c_str(), file.c_str(), error.toUtf8().constData());
        return;
    }
    // With equal paths the file just written is the old one, and removing it would lose the
    // collection.
    if (newPath != oldPath) {
        tvc_remove_file(oldPath);
        // The backup goes along, since a ".bak" left behind could be read in place of a later
        // collection with the same base name.
        tvc_remove_file(oldPath + QStringLiteral(".bak"));
    }

    // The keys follow when the current collection is the one renamed; left on the old name, the
    // next save would bring the removed file back. Another collection's rename does not touch
    // them.
    if (oldFile == BasicGlobalText("SceneCollectionFile") && oldName == BasicGlobalText("SceneCollection")) {
        config_set_string(GetGlobalConfig(), "Basic", "SceneCollection", name.c_str());
        config_set_string(GetGlobalConfig(), "Basic", "SceneCollectionFile", file.c_str());
    }
    // Done for each rename, current or not, because the registry is kept by the file's base name.
    TVCSceneDataMgr::instance()->renameCollection(QString::fromStdString(oldFile), QString::fromStdString(file));

    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 2, "Renamed scene collection to '%s' (%s.json)", name.c_str(),
             file.c_str());
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    UpdateTitleBar();
    RefreshSceneCollections();
    RaiseCollectionEvent(m_api, 18);
    RaiseCollectionEvent(m_api, 17);
}

void TVCBasic::on_actionRemoveSceneCollection_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Scene Collection Delete", "Click", __FILE__, __LINE__);
    QString name;
    QString path;
    // The question comes second, so it is asked just when the click belongs to a known entry.
    if (!CollectionMenuSender(sender(), name, path) || !ConfirmCollectionRemoval(this, name))
        return;

    const QByteArray filePath = path.toUtf8();
    // The file and its backup go before the folder is listed again, so the removed collection
    // cannot be chosen as the next one.
    os_unlink(filePath.constData());
    os_unlink((filePath + ".bak").constData());

    const std::string file = fileStem(path);
    if (file == BasicGlobalText("SceneCollectionFile") || name.toStdString() == BasicGlobalText("SceneCollection")) {
        std::string nextName;
        std::string nextPath;
        // Returning false stops at the first file, so the next collection is the first in the
        // menu's order. The strings are copied, as they end with the callback.
        EnumSceneCollections([&](const char *n, const char *p) {
            nextName = n;
            nextPath = p;
            return false;
        });
        if (nextPath.empty())
            return;
        // The keys name the next collection before it is loaded, as in a switch. The scenes in
        // memory are not saved first: that would write the removed file anew.
        config_set_string(GetGlobalConfig(), "Basic", "SceneCollection", nextName.c_str());
        config_set_string(GetGlobalConfig(), "Basic", "SceneCollectionFile",
                          fileStem(QString::fromStdString(nextPath)).c_str());
        LoadSceneCollectionData(nextPath.c_str());
        rearmPreviews();
    }
    RefreshSceneCollections();

    // The second pair is read back from the configuration, so it shows the current collection even
    // when another one was removed.
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 4, "Removed scene collection '%s' (%s.json), switched to '%s' (%s.json)",
             name.toUtf8().constData(), file.c_str(), BasicGlobalText("SceneCollection"), BasicGlobalText("SceneCollectionFile"));
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    UpdateTitleBar();
    RaiseCollectionEvent(m_api, 18);
    RaiseCollectionEvent(m_api, 17);
}

// ---- import and export

bool TVCBasic::CheckSceneCollection(QString importFile)
{
    // The text comes from libobs's allocator and has to go back through bfree. The parsed tree
    // holds its own copies, so the text can go before the tree is examined.
    char *text = os_quick_read_utf8_file(importFile.toUtf8().constData());
    if (!text)
        return false;
    // The last argument turns exceptions off; broken text gives a discarded value, which the next
    // test catches.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    bfree(text);
    if (root.is_discarded() || !root.is_object())
        return false;
    // The three keys must be there and not null, but their types are not looked at: an empty
    // "sources" list passes.
    for (const char *key : {"sources", "name", "current_scene"}) {
        const auto it = root.find(key);
        if (it == root.end() || it->is_null())
            return false;
    }
    return true;
}

void TVCBasic::ImportSceneCollection(const QString &importFile)
{
    char path[512];
    if (GetConfigPath(path, sizeof(path), kScenesFolder) <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get scene collection config path");
        return;
    }
    if (importFile.isEmpty())
        return;
    // The file is opened twice, first for the check of its keys and then by libobs for the data
    // that is changed and saved. The imported file itself is not written to.
    const QFileInfo info(importFile);
    if (!CheckSceneCollection(info.absoluteFilePath())) {
        tvc_info(false, kCollectionModule, __FILE__, __LINE__, 1, "the file[%s] imported was not scene collection file",
                 info.fileName().toUtf8().constData());
        return;
    }
    OBSDataAutoRelease data = obs_data_create_from_json_file(info.absoluteFilePath().toUtf8().constData());
    if (!data)
        return;

    const QString fileName = info.fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Cut at the last dot: "Show.v2.json" becomes "Show.v2". A file name without a dot is used
    // whole.
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    QString candidate = base;
    // Counting starts at 2 and builds on the base each time: with "Show" and "Show (2)" listed,
    // the third is "Show (3)" and not "Show (2) (3)".
    for (int number = 2; SceneCollectionExists(candidate.toUtf8().constData()); ++number)
        candidate = QStringLiteral("%1 (%2)").arg(base).arg(number);

    std::string safe;
    if (!MakeFileSafeName(candidate.toUtf8().constData(), safe)) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 1, "Failed to create safe file name for '%s'",
                 candidate.toUtf8().constData());
        return;
    }
    // The candidate itself names the file: the collection keeps the name it is listed under.
    std::string target = std::string(path) + candidate.toStdString();
    if (!FindUnusedFilePath(target, "json")) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 1, "Failed to get closest file name for %s", safe.c_str());
        return;
    }
    // The search for a free path may have changed the name, so it is taken back from the final
    // path. The "name" inside and the file's base name then agree.
    const std::string newName = fileStem(QString::fromStdString(target));
    obs_data_set_string(data, "name", newName.c_str());
    // The text belongs to data, so it is valid until data changes or is released; the byte array
    // takes a copy for the save.
    const char *json = obs_data_get_json(data);
    QString error;
    if (!tvc_safe_save(QString::fromStdString(target), QByteArray(json ? json : ""), &error)) {
        tvc_warn(false, kCollectionModule, __FILE__, __LINE__, 2, "ImportCollection: Failed to write %s: %s",
                 newName.c_str(), error.toUtf8().constData());
        return;
    }

    // An import adds an entry and leaves the keys alone, so the collection in use stays current
    // and nothing is loaded.
    RefreshSceneCollections();
    RaiseCollectionEvent(m_api, 18);
}

void TVCBasic::on_actionExportSceneCollection_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Scene Collection Export", "Click", __FILE__, __LINE__);
    ExportSceneCollection(true, nullptr);
}

void TVCBasic::on_actionImportSceneCollection_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Scene Collection Import", "Click", __FILE__, __LINE__);
    // The home folder serves the first time; after that the dialog opens where a file was last
    // picked.
    if (m_lastExportFolder.isEmpty())
        m_lastExportFolder = QDir::homePath();
    auto *dialog = new QFileDialog(this, T("Basic.MainMenu.SceneCollection.Import"), m_lastExportFolder,
                                   QStringLiteral("JSON Files (*.json)"));
    dialog->setObjectName(QStringLiteral("importSceneCollectionDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowModality(Qt::ApplicationModal);
    // show() returns at once, so the work happens here when the dialog ends. Cancelling gives an
    // empty path and imports nothing, as does a selection without a local file.
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        const QString file = result == QDialog::Accepted ? dialog->selectedUrls().value(0).toLocalFile() : QString();
        if (!file.isEmpty()) {
            // The folder is remembered before the import, so it is kept even when the file turns
            // out to be no collection.
            m_lastExportFolder = file.left(file.lastIndexOf(QLatin1Char('/')));
            ImportSceneCollection(file);
        }
        // Deleted later and not at once, because this runs inside the dialog's own signal.
        dialog->deleteLater();
    });
    dialog->show();
}
