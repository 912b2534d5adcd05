// The profile folders of the main window: naming, listing, the profile menu, new, duplicate,
// rename, remove, switch, the simple-mode encoder check, import and export.
#include "TVCBasic.h"
#include "profile-output.h"
#include "TVCBrowserPanels.h"

#include "Auth.h"
#include "CollectionMenuEntry.h"
#include "FileBirthTime.h"
#include "NameDialog.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCMessageBox.h"
#include "TVCFrontendApi.h"
#include "frontkit-callbacks.h"
#include "global-config.h"
#include "tracelog.h"
#include "user-dirs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <util/platform.h>

#include <algorithm>

namespace {

// Manages profiles, which are folders under the user's profiles directory holding a "basic.ini"
// and some companion files. The enumeration reads the folders and feeds the menu, the check for
// names in use and the choice of a successor on removal. Menu rows call handlers that read the
// profile's name and path from the sending object, then create, switch, rename or remove a folder.
// Switching saves the account, swaps the opened configuration into the window's own and sets the
// defaults before video, service and outputs are rebuilt from it. Export and import copy a fixed
// list of files, and a successful export may go on to import its own result.
const char *kMenuModule = "main/main-menu";
const char *kSeparator = "------------------------------------------------";
const char *kProfilesFolder = "TalvoCast/basic/profiles/";
// What an export writes and an import reads, in this order; "service.json" holds the stream key
// and never leaves the profile.
const char *const kTransferredFiles[] = {"basic.ini", "streamEncoder.json", "recordEncoder.json"};

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Returns the last part of a path, ignoring trailing slashes: "/a/b/" gives "b", and a plain name
// comes back unchanged. The root "/" is not trimmed and gives an empty string.
QString folderName(const QString &path)
{
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/')) && trimmed.size() > 1)
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

void saveGlobal()
{
    // The safe save writes a temporary file first and then puts it in place, so an interrupted
    // write does not leave a half-written configuration.
    config_save_safe(GetGlobalConfig(), "tmp", nullptr);
}

// Shared by the import and export refusals, so both show the same title and text.
void showProfileRefusal(QWidget *parent)
{
    TVCMessageBox::warning(parent, T("Basic.MainMenu.Profile.Import"), T("Basic.MainMenu.Profile.Exists.Import"));
}

// The folder chooser of profile import and export: directories only, links not resolved.
QString chooseFolder(QWidget *parent, const char *titleKey, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, T(titleKey), start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks
                                                 | QFileDialog::DontUseNativeDialog);
}

} // namespace

// ---- listing and naming

void TVCBasic::EnumProfiles(const CollectionEnumCallback &callback)
{
    // Calls the callback with the name and full path of each readable profile, oldest folder
    // first, until it returns false. Nothing is reported when the profiles path cannot be built.
    char path[512];
    if (GetConfigPath(path, sizeof(path), kProfilesFolder) <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get profiles config path");
        return;
    }
    const QDir folder(QString::fromUtf8(path));
    const QString current = QString::fromUtf8(BasicGlobalText("ProfileDir"));
    QList<QPair<FileTimes, QString>> dirs;
    bool currentFound = false;
    for (const QString &dir : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        dirs.append({GetFileTimes(folder.filePath(dir)), dir});
        currentFound = currentFound || dir == current;
    }
    // The folders arrive sorted by name, and a stable sort keeps that order for equal times, so
    // the menu does not shuffle between refreshes.
    std::stable_sort(dirs.begin(), dirs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    for (const auto &dir : dirs) {
        // A folder without "basic.ini" is no profile; it stays on disk untouched, since it may
        // hold anything the user put there.
        const QString ini = folder.filePath(dir.second + QStringLiteral("/basic.ini"));
        if (!QFileInfo(ini).isFile())
            continue;
        ConfigFile basic;
        // A file that cannot be opened or parsed is skipped, and the enumeration goes on with the
        // next folder.
        if (basic.Open(ini.toUtf8().constData(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
            continue;
        // The name shown comes from the configuration, not the folder, since the folder's name may
        // have been altered for the file system. A profile with no stored name goes by its folder.
        const char *stored = config_get_string(basic, "General", "Name");
        const QByteArray name = stored ? QByteArray(stored) : dir.second.toUtf8();
        // When the configured folder no longer exists, the first readable profile takes its place
        // in the global configuration. This happens before the callback runs, so a menu being
        // built already marks that entry as current.
        if (!currentFound) {
            config_set_string(GetGlobalConfig(), "Basic", "Profile", name.constData());
            config_set_string(GetGlobalConfig(), "Basic", "ProfileDir", dir.second.toUtf8().constData());
            currentFound = true;
        }
        // Both pointers lead to temporary buffers that last for the call; a callback that wants to
        // keep them has to copy the text, as the removal handler does.
        if (!callback(name.constData(), folder.filePath(dir.second).toUtf8().constData()))
            break;
    }
}

// Counts the folders that have a "basic.ini" without opening it. A file that is present but
// unreadable is counted here, though EnumProfiles would skip it.
int TVCBasic::CountProfileFolders()
{
    const QDir folder(tvc_get_user_path(QString::fromLatin1(kProfilesFolder)));
    int count = 0;
    for (const QString &dir : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo(folder.filePath(dir + QStringLiteral("/basic.ini"))).isFile())
            ++count;
    return count;
}

bool TVCBasic::ProfileNameTaken(const char *name)
{
    bool taken = false;
    EnumProfiles([&](const char *profile, const char *) {
        // The result is overwritten for each profile, so the enumeration must stop at the first
        // match or a later profile would reset it to false. The comparison is exact: "Live" and
        // "live" are different names.
        taken = strcmp(profile, name) == 0;
        return !taken;
    });
    return taken;
}

// Asks until the user enters an unused name or cancels, then finds a free folder for it. On
// success name holds the text as typed and dir a bare folder name, which may differ from it.
bool TVCBasic::PromptProfileName(QWidget *parent, std::string &name, std::string &dir, const char *title,
                                 const char *text, const char *init_text)
{
    for (;;) {
        // The field is filled afresh on each round, so a rejected entry gives way to the initial
        // text.
        std::string entered = init_text ? init_text : "";
        if (!NameDialog::AskForName(parent, T(title), T(text), entered, QString(), 100))
            return false;
        if (entered.empty()) {
            TVCMessageBox::warning(parent, T("NoNameEntered.Title"), T("NoNameEntered.Text"));
            continue;
        }
        if (ProfileNameTaken(entered.c_str())) {
            TVCMessageBox::warning(parent, T("NameExists.Title"), T("NameExists.Text"));
            continue;
        }
        name = entered;
        break;
    }
    std::string safe;
    // The typed name may contain characters that do not belong in a path; just the folder gets the
    // altered form, while name keeps the original.
    if (!MakeFileSafeName(name.c_str(), safe)) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to create safe profile file.");
        return false;
    }
    char path[512];
    if (GetConfigPath(path, sizeof(path), kProfilesFolder) <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get profiles config path");
        return false;
    }
    std::string full = std::string(path) + safe;
    // May change the path so that it does not collide with an existing folder, for example when
    // two names reduce to the same file name.
    if (!FindUnusedFilePath(full, nullptr)) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get closest profile file.");
        return false;
    }
    // Cuts the profiles directory off the front: if that path is 40 characters long, dir is
    // everything from offset 40 on. The result can be stored under "ProfileDir" as it is.
    dir = full.substr(strlen(path));
    return true;
}

// ---- the menu

void TVCBasic::RefreshProfiles()
{
    if (!ui || !ui->profileMenu)
        return;
    // The old entries are removed first, otherwise each refresh would add the whole list again.
    RemoveCollectionMenuEntries(ui->profileMenu);
    int count = 0;
    EnumProfiles([&](const char *name, const char *path) { return addProfileMenu(count, name, path); });
}

bool TVCBasic::addProfileMenu(int &count, const char *name, const char *path)
{
    // The entry's last argument tells whether it is the current profile, decided by comparing its
    // name with the one in the global configuration.
    TVCMenu *entry = NewCollectionMenuEntry(this, QString::fromUtf8(name), QString::fromUtf8(path),
                                            strcmp(name, BasicGlobalText("Profile")) == 0);
    auto addRow = [&](const char *key, void (TVCBasic::*handler)(), bool enabled) {
        connect(AddCollectionMenuRow(entry, key, enabled), &QAction::triggered, this, handler);
    };
    addRow("Apply", &TVCBasic::ApplyProfile, true);
    addRow("Basic.MainMenu.Profile.ShowProfileFolder", &TVCBasic::on_actionShowProfileFolder_triggered, true);
    addRow("Rename", &TVCBasic::on_actionRenameProfile_triggered, true);
    // The last remaining profile cannot be deleted from the menu, because the window needs one to
    // work with.
    addRow("Delete", &TVCBasic::on_actionRemoveProfile_triggered, CountProfileFolders() > 1);
    addRow("Duplicate", &TVCBasic::on_actionDupProfile_triggered, true);

    ++count;
    ui->profileMenu->addMenu(entry);
    // True lets the enumeration continue to the next profile.
    return true;
}

// Returns true when the caller has to give up, and logs the operation that was refused. Callers
// ask before they change any folder or configuration.
bool TVCBasic::profileChangeRefused(const char *operation)
{
    // The menu is disabled while an output runs, but the frontend API's selection reaches the
    // handlers anyway; a video reset under a running output would break it.
    if (!IsOutputActive())
        return false;
    tvc_warn(false, kMenuModule, __FILE__, __LINE__, 1, "%s refused: an output is active", operation);
    return true;
}

// ---- new, duplicate, switch

bool TVCBasic::AskAndCreateProfile(bool create_new, const char *title, const char *text, const char *copyFromDir)
{
    std::string name;
    std::string dir;
    // A cancelled or failed prompt ends here, before anything has been created on disk.
    if (!PromptProfileName(this, name, dir, title, text))
        return false;
    return CreateProfileFolder(create_new, name.c_str(), dir.c_str(), copyFromDir);
}

bool TVCBasic::CreateProfileFolder(bool create_new, const char *name, const char *dir, const char *copyFromDir)
{
    // With no source given, the current profile is the source; for a blank profile that affects
    // just the decision on the next line, as nothing is copied then.
    const std::string source = copyFromDir ? copyFromDir : BasicGlobalText("ProfileDir");
    // A new profile or a copy of the current one becomes the current profile. A copy of some other
    // profile is merely written to disk, so a running output does not stand in its way.
    const bool becomesCurrent = source == BasicGlobalText("ProfileDir");
    if (becomesCurrent && profileChangeRefused("Creating a profile"))
        return false;
    char path[512];
    if (GetConfigPath(path, sizeof(path), kProfilesFolder) <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get profiles config path");
        return false;
    }
    const std::string newPath = std::string(path) + dir;
    // A folder that already exists is reported differently from an error and is accepted.
    if (os_mkdirs(newPath.c_str()) == MKDIR_ERROR) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to create profile directory.");
        return false;
    }
    // The files are copied before "basic.ini" is opened, so the configuration below starts with
    // the copied settings. Opened first, it would be empty, and its save would overwrite the copy.
    if (!create_new)
        CopyProfileFiles(source.c_str(), newPath.c_str());

    ConfigFile config;
    if (config.Open((newPath + "/basic.ini").c_str(), CONFIG_OPEN_ALWAYS) != CONFIG_SUCCESS) {
        tvc_error(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to open new config file.");
        return false;
    }
    if (becomesCurrent) {
        config_set_string(GetGlobalConfig(), "Basic", "Profile", name);
        config_set_string(GetGlobalConfig(), "Basic", "ProfileDir", dir);
    }
    // The account has to be stored before the reset below lets go of it. A duplicate keeps the
    // account in use; a blank profile starts without one and without the panels' cookies.
    Auth::Save();
    if (create_new) {
        auth.reset();
        DeletePanelCookieManager();
    }
    // Replaces the name that came along with a copied "basic.ini"; without it the duplicate would
    // be listed under the source's name.
    config_set_string(config, "General", "Name", name);
    // The outgoing configuration is saved while basicConfig still refers to it. After the swap the
    // local variable holds it and closes it on return.
    basicConfig.SaveSafe("tmp");
    config.SaveSafe("tmp");
    if (becomesCurrent)
        basicConfig.Swap(config);
    // Default values are not written to the file, so a configuration that was just swapped in
    // lacks them until they are registered again.
    InitBasicConfigDefaults();
    InitBasicConfigEncoderDefaults();
    RefreshProfiles();
    // A blank profile has different settings from the running ones, so video, service and outputs
    // are rebuilt. A copy of the current profile has the same settings and needs none of that.
    if (create_new)
        ApplyProfileSettings();

    tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Created profile.");
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    saveGlobal();
    UpdateTitleBar();
    RaiseCollectionEvent(m_api, 20);
    RaiseCollectionEvent(m_api, 19);
    return true;
}

// The source is a folder name below the profiles directory, while the target is a full path. The
// files directly in the folder are copied; subfolders are not followed.
bool TVCBasic::CopyProfileFiles(const char *fromDir, const char *toPath)
{
    char path[513];
    if (GetConfigPath(path, sizeof(path), kProfilesFolder) <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get profiles config path");
        return false;
    }
    const QDir from(QString::fromUtf8(path) + QString::fromUtf8(fromDir));
    if (!from.exists()) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to glob profile.");
        return false;
    }
    for (const QString &file : from.entryList(QDir::Files)) {
        const QByteArray in = from.filePath(file).toUtf8();
        const QByteArray out = (QString::fromUtf8(toPath) + QLatin1Char('/') + file).toUtf8();
        // A file that cannot be copied is logged and the others still follow, so a true result
        // means the source was found, not that the copy is complete.
        if (os_copyfile(in.constData(), out.constData()) != 0)
            tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "CopyProfile: Failed.");
    }
    return true;
}

// Rebuilds the running state from basicConfig, so callers must have swapped in the profile and set
// its defaults beforehand. The video comes first, and the service is in place before the outputs
// are reset.
void TVCBasic::ApplyProfileSettings()
{
    ResetVideo();
    // Dropping the old service makes InitService start without the one from the previous profile.
    service = nullptr;
    InitService();
    ResetOutputs();
    CreateHotkeys();
    const char *name = config_get_string(basicConfig, "Audio", "MonitoringDeviceName");
    const char *id = config_get_string(basicConfig, "Audio", "MonitoringDeviceId");
    obs_set_audio_monitoring_device(name, id);
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 2, "Audio monitoring device:\n\tname: %s\n\tid: %s",
             name ? name : "", id ? id : "");
}

// Replaces a hardware encoder that this machine does not offer, for instance when a profile comes
// from another computer. With "nvenc" stored and no "ffmpeg_nvenc" registered, the setting becomes
// "x264"; other values are left alone.
void TVCBasic::CheckSimpleEncoders()
{
    struct Hardware {
        const char *value;
        const char *type;
        bool registered;
    };
    Hardware hardware[] = {{"qsv", "obs_qsv11", false}, {"nvenc", "ffmpeg_nvenc", false}, {"amd", "amd_amf_h264", false}};
    const char *type = nullptr;
    // The index runs until libobs reports no further encoder type. A flag once set stays set,
    // since later types are combined with it by "or".
    for (size_t i = 0; obs_enum_encoder_types(i, &type); ++i)
        for (Hardware &entry : hardware)
            entry.registered = entry.registered || strcmp(type, entry.type) == 0;

    bool changed = false;
    for (const char *key : {"StreamEncoder", "RecEncoder"}) {
        const char *value = config_get_string(basicConfig, ProfileOutput::kSimpleOutput, key);
        for (const Hardware &entry : hardware) {
            if (value && strcmp(value, entry.value) == 0 && !entry.registered) {
                config_set_string(basicConfig, ProfileOutput::kSimpleOutput, key, "x264");
                changed = true;
                // The value points into the configuration, and the write above has just replaced
                // that string; it must not be compared with the remaining rows.
                break;
            }
        }
    }
    // The file is written just when a setting was replaced, so an ordinary profile switch does not
    // touch it here.
    if (changed)
        basicConfig.SaveSafe("tmp");
}

void TVCBasic::on_actionNewProfile_triggered()
{
    // With no source folder given, CreateProfileFolder measures against the current profile, so
    // the new one becomes current.
    AskAndCreateProfile(true, "AddProfile.Title", "AddProfile.Text", nullptr);
}

void TVCBasic::on_actionDupProfile_triggered()
{
    // The menu row that was clicked carries the profile's path in a property. Called without a
    // sender, the path stays empty and nothing is duplicated.
    const QObject *from = sender();
    const QString path = from ? from->property("file_name").toString() : QString();
    if (path.isEmpty())
        return;
    AskAndCreateProfile(false, "AddProfile.Title", "AddProfile.Text", folderName(path).toUtf8().constData());
}

void TVCBasic::ApplyProfile()
{
    const QObject *from = sender();
    const QString path = from ? from->property("file_name").toString() : QString();
    const QByteArray name = from ? from->property("name").toString().toUtf8() : QByteArray();
    // Choosing the profile that is already current ends here, which spares a needless reset of
    // video and outputs.
    if (path.isEmpty() || name.isEmpty() || name == BasicGlobalText("Profile"))
        return;
    if (profileChangeRefused("Switching profiles"))
        return;
    const QByteArray dir = folderName(path).toUtf8();

    ConfigFile config;
    // Opening this way creates a missing "basic.ini", so failure means the file could not be read
    // or made.
    if (config.Open((path + QStringLiteral("/basic.ini")).toUtf8().constData(), CONFIG_OPEN_ALWAYS)
        != CONFIG_SUCCESS) {
        tvc_error(false, kMenuModule, __FILE__, __LINE__, 0, "ChangeProfile: Failed to load file.");
        // If no profile folder is left at all, a blank one is created under the wanted name, so
        // the window is not left without a profile.
        if (CountProfileFolders() <= 0)
            CreateProfileFolder(true, name.constData(), name.constData(), nullptr);
        RefreshProfiles();
        return;
    }
    const char *stored = config_get_string(config, "General", "Name");
    // The name is copied out because the pointer belongs to the configuration, which is about to
    // be swapped away. A profile without a name is given its folder's name for good.
    const QByteArray display = stored ? QByteArray(stored) : dir;
    if (!stored)
        config_set_string(config, "General", "Name", dir.constData());

    replaceProfileConfig(config, display.constData(), dir.constData());
    RefreshProfiles();
    saveGlobal();
    UpdateTitleBar();
    // The account is loaded from the new profile, so this has to follow the swap; the old account
    // was already saved and released in replaceProfileConfig.
    Auth::Load();
    CheckSimpleEncoders();

    tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Switched to profile.");
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    RaiseCollectionEvent(m_api, 19);
}

// Makes an opened configuration the window's own. Afterwards the caller's object holds the
// previous configuration and closes it when it goes out of scope.
void TVCBasic::replaceProfileConfig(ConfigFile &config, const char *name, const char *dir)
{
    config_set_string(GetGlobalConfig(), "Basic", "Profile", name);
    config_set_string(GetGlobalConfig(), "Basic", "ProfileDir", dir);
    // The account belongs to the profile it was saved into.
    Auth::Save();
    // Released after the save, so the account is on file in its own profile before the next
    // profile takes over.
    auth.reset();
    DeletePanelCookieManager();
    // The defaults and the settings that follow read basicConfig, so the swap has to come before
    // them; otherwise the old profile would be applied again.
    basicConfig.Swap(config);
    InitBasicConfigDefaults();
    InitBasicConfigEncoderDefaults();
    ApplyProfileSettings();
}

// ---- rename and remove

bool TVCBasic::RenameProfileFolder(const char *title, const char *text, const char *oldName, const char *oldDir)
{
    // Both folder and name must match for the profile to count as current. Another profile can be
    // renamed while an output runs, because no running settings are involved.
    const bool current = strcmp(oldDir, BasicGlobalText("ProfileDir")) == 0 && strcmp(oldName, BasicGlobalText("Profile")) == 0;
    if (current && profileChangeRefused("Renaming the current profile"))
        return false;
    std::string name;
    std::string dir;
    // The old name is offered as the initial text. Confirming it unchanged is rejected as a name
    // in use, as the profile being renamed is itself among those checked.
    if (!PromptProfileName(this, name, dir, title, text, oldName))
        return false;
    char path[512];
    if (GetConfigPath(path, sizeof(path), kProfilesFolder) <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get profiles config path");
        return false;
    }
    // The folder moves along with the name, so its companion files come too and keep their
    // contents.
    const std::string oldPath = std::string(path) + oldDir;
    const std::string newPath = std::string(path) + dir;
    // A failed move leaves everything as it was: no key may name a folder that does not exist.
    if (os_rename(oldPath.c_str(), newPath.c_str()) != 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 2, "Failed to rename profile folder %s to %s", oldDir,
                 dir.c_str());
        return false;
    }
    ConfigFile config;
    if (config.Open((newPath + "/basic.ini").c_str(), CONFIG_OPEN_ALWAYS) != CONFIG_SUCCESS) {
        tvc_error(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to open new config file.");
        return false;
    }
    Auth::Save();
    config_set_string(config, "General", "Name", name.c_str());
    config.SaveSafe("tmp");
    if (current) {
        config_set_string(GetGlobalConfig(), "Basic", "Profile", name.c_str());
        config_set_string(GetGlobalConfig(), "Basic", "ProfileDir", dir.c_str());
        // The open configuration must be the one from the moved folder. The old object still
        // carries the former path, and a later save would go there.
        basicConfig.Swap(config);
        saveGlobal();
    }
    InitBasicConfigDefaults();
    InitBasicConfigEncoderDefaults();
    RefreshProfiles();
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Rename profile.");
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    UpdateTitleBar();
    RaiseCollectionEvent(m_api, 20);
    RaiseCollectionEvent(m_api, 19);
    return true;
}

void TVCBasic::on_actionRenameProfile_triggered()
{
    const QObject *from = sender();
    const QString path = from ? from->property("file_name").toString() : QString();
    const QByteArray name = from ? from->property("name").toString().toUtf8() : QByteArray();
    if (name.isEmpty())
        return;
    // The prompt text is shared with the creation of profiles; just the title differs.
    RenameProfileFolder("RenameProfile.Title", "AddProfile.Text", name.constData(),
                        folderName(path).toUtf8().constData());
    // The menu is rebuilt even after a cancelled or failed rename, so it matches the folders on
    // disk in any case.
    RefreshProfiles();
}

void TVCBasic::on_actionRemoveProfile_triggered()
{
    QString name;
    QString path;
    if (!CollectionMenuSender(sender(), name, path))
        return;
    const QByteArray dir = folderName(path).toUtf8();
    const QByteArray removedName = name.toUtf8();

    std::string nextName;
    std::string nextPath;
    // Picks the first profile with another name as the successor. The callback copies name and
    // path into strings, since the pointers do not outlive the call.
    EnumProfiles([&](const char *profile, const char *folder) {
        if (removedName == profile)
            return true;
        nextName = profile;
        nextPath = folder;
        return false;
    });

    // The confirmation comes before any change, so declining leaves both the folders and the
    // configuration untouched.
    if (!ConfirmCollectionRemoval(this, name))
        return;

    // There is no other profile to switch to, so a blank one is created to give the window
    // something to run on.
    if (nextPath.empty()) {
        const QByteArray untitled = T("Untitled").toUtf8();
        CreateProfileFolder(true, untitled.constData(), untitled.constData(), nullptr);
        return;
    }

    // Removing the current profile needs a switch first, which an active output forbids. Any other
    // profile can go without touching the running settings.
    if (dir == BasicGlobalText("ProfileDir") && removedName == BasicGlobalText("Profile")) {
        if (profileChangeRefused("Removing the current profile"))
            return;
        ConfigFile config;
        if (config.Open((nextPath + "/basic.ini").c_str(), CONFIG_OPEN_ALWAYS) != CONFIG_SUCCESS) {
            tvc_error(false, kMenuModule, __FILE__, __LINE__, 0, "ChangeProfile: Failed to load file.");
            RefreshProfiles();
            return;
        }
        // The switch comes before the deletion, so by the time the folder goes the window already
        // runs on the successor and its account has been released.
        replaceProfileConfig(config, nextName.c_str(), folderName(QString::fromStdString(nextPath)).toUtf8().constData());
        RemoveProfileFolder(removedName.constData(), dir.constData());
        RefreshProfiles();
        saveGlobal();
    } else {
        RemoveProfileFolder(removedName.constData(), dir.constData());
        RefreshProfiles();
    }
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Switched to profile.");
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    UpdateTitleBar();
    Auth::Load();
    RaiseCollectionEvent(m_api, 20);
    RaiseCollectionEvent(m_api, 19);
}

// Deletes by folder name alone; the profile's display name is accepted but not used.
void TVCBasic::RemoveProfileFolder(const char *, const char *dir)
{
    char path[512];
    if (GetConfigPath(path, sizeof(path), "TalvoCast/basic/profiles") <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get profiles config path");
        return;
    }
    // An empty name would point at the profiles directory itself, whose files would then be
    // deleted. A slash is refused because profiles lie directly below that directory.
    if (!dir || !*dir || strchr(dir, '/')) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get path for profile dir.");
        return;
    }
    QDir folder(QString::fromUtf8(path) + QLatin1Char('/') + QString::fromUtf8(dir));
    if (!folder.exists()) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to glob profile dir.");
        return;
    }
    // Hidden and system files are listed too, because a single leftover file would keep the folder
    // from being removed.
    for (const QString &file : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(file);
    const QString name = folder.dirName();
    folder.cdUp();
    // Called from the parent, since a folder is removed by its name there. It succeeds just for an
    // empty folder, so one with subfolders stays on disk along with them.
    folder.rmdir(name);
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Removed profile.");
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kSeparator);
}

// ---- import and export

bool TVCBasic::ExportProfile(QString &exportDir)
{
    // The result tells whether the target folder has the same name as the current profile's
    // folder. Success shows in exportDir instead, which is filled in at the very end and left
    // alone on a cancel or failure.
    const QString currentDir = QString::fromUtf8(BasicGlobalText("ProfileDir"));
    char path[512];
    if (GetConfigPath(path, sizeof(path), kProfilesFolder) <= 0) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 0, "Failed to get profile config path");
        return false;
    }
    if (m_lastProfileFolder.isEmpty())
        m_lastProfileFolder = QDir::homePath();
    const QString chosen = chooseFolder(this, "Basic.MainMenu.Profile.Export", m_lastProfileFolder);
    if (chosen.isEmpty())
        return false;
    // Remembered before the checks, so the next chooser opens at the same place even if this
    // choice is refused.
    m_lastProfileFolder = chosen;

    // The export clears its target first: a folder inside the profiles folder would lose a
    // profile's settings and stream key.
    const QString profiles = QDir(QString::fromUtf8(path)).canonicalPath();
    // The canonical path follows links, so a link leading into the profiles folder is recognised
    // as well. It is empty for a folder that does not exist, and the absolute path then stands in.
    QString target = QFileInfo(chosen).canonicalFilePath();
    if (target.isEmpty())
        target = QFileInfo(chosen).absoluteFilePath();
    // The slash in the prefix keeps neighbours apart: "/x/profiles/a" is refused, while
    // "/x/profiles-old" is not.
    if (!profiles.isEmpty() && (target == profiles || target.startsWith(profiles + QLatin1Char('/')))) {
        tvc_warn(false, kMenuModule, __FILE__, __LINE__, 1, "Profile export into the profiles folder refused: %s",
                 chosen.toUtf8().constData());
        showProfileRefusal(this);
        return false;
    }

    QDir out(chosen);
    if (out.exists()) {
        // QFile::copy does not overwrite, so files from an earlier export have to go first.
        // "service.json" is cleared as well, though it is never written here, so no old one stays
        // beside the new files.
        for (const char *file : {"basic.ini", "service.json", "streamEncoder.json", "recordEncoder.json"})
            out.remove(QString::fromLatin1(file));
    } else {
        QDir().mkpath(chosen);
    }
    const QString from = QString::fromUtf8(path) + currentDir + QLatin1Char('/');
    for (const char *file : kTransferredFiles) {
        const QString name = QString::fromLatin1(file);
        // A profile need not have both encoder files; a missing one is passed over without failing
        // the export.
        if (QFileInfo::exists(from + name))
            QFile::copy(from + name, out.filePath(name));
    }

    ConfigFile config;
    if (config.Open(out.filePath(QStringLiteral("basic.ini")).toUtf8().constData(), CONFIG_OPEN_ALWAYS)
        != CONFIG_SUCCESS)
        return false;
    const QString name = folderName(chosen);
    // The exported copy takes the name of its target folder: exported to "/x/backup", it is called
    // "backup" whatever the profile was called before.
    config_set_string(config, "General", "Name", name.toUtf8().constData());
    config.SaveSafe("tmp");
    exportDir = chosen;
    return name == currentDir;
}

void TVCBasic::on_actionExportProfile_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Profile Export", "Click", __FILE__, __LINE__);
    QString exportDir;
    const bool sameName = ExportProfile(exportDir);
    // The boolean cannot tell a cancel from an export under another name, so the empty path is
    // what marks the cancel or failure.
    if (exportDir.isEmpty())
        return;
    if (sameName) {
        showProfileRefusal(this);
        return;
    }
    const QString wanted = folderName(exportDir).toLower();
    // Looks for a listed profile whose folder has the same name, ignoring case, so "Backup" and
    // "backup" count as a clash. The files already exported stay in place; just the import is
    // refused.
    for (QAction *action : ui->profileMenu->actions()) {
        if (!action->menu() || !action->menu()->property("name").isValid())
            continue;
        if (folderName(action->property("file_name").toString()).toLower() == wanted) {
            showProfileRefusal(this);
            return;
        }
    }
    // With no clash, the exported folder is imported at once and appears in the menu as a further
    // profile.
    ImportProfile(exportDir);
}

void TVCBasic::on_actionImportProfile_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Profile Import", "Click", __FILE__, __LINE__);
    if (m_lastProfileFolder.isEmpty())
        m_lastProfileFolder = QDir::homePath();
    // Import and export share the remembered folder, so after an export the chooser opens where
    // the files were just written.
    const QString chosen = chooseFolder(this, "Basic.MainMenu.Profile.Import", m_lastProfileFolder);
    if (chosen.isEmpty())
        return;
    m_lastProfileFolder = chosen;
    ImportProfile(chosen);
}

void TVCBasic::ImportProfile(QString importDir)
{
    // The folder's own name names the new profile folder: "." or ".." would name another one.
    const QString name = folderName(QDir::cleanPath(importDir));
    // The path is cleaned first, so "/x/a/.." resolves to "x" before this test. What is left has
    // to be a real folder name, because it is appended to the profiles path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    const QString target = tvc_get_user_path(QString::fromLatin1(kProfilesFolder)) + name;
    // A folder with a "basic.ini" is an existing profile and is not overwritten. One without it
    // may be filled, since the enumeration does not count it as a profile.
    if (QFileInfo(target + QStringLiteral("/basic.ini")).isFile()) {
        showProfileRefusal(this);
        return;
    }
    // Has to be noted before mkpath creates the folder; the clean-up below depends on knowing
    // whether it was there already.
    const bool existed = QFileInfo(target).isDir();
    QDir().mkpath(target);
    QStringList copied;
    for (const char *file : kTransferredFiles) {
        const QString from = importDir + QLatin1Char('/') + QString::fromLatin1(file);
        const QString to = target + QLatin1Char('/') + QString::fromLatin1(file);
        // Only files that were really written are recorded. A copy refused because the target file
        // exists is not, so the clean-up cannot delete a file that was there before.
        if (QFileInfo::exists(from) && QFile::copy(from, to))
            copied << to;
    }
    // Without "basic.ini" the import added no profile: it takes back what it brought.
    if (!QFileInfo(target + QStringLiteral("/basic.ini")).isFile()) {
        for (const QString &file : copied)
            QFile::remove(file);
        // A folder created by this import goes entirely; one that existed keeps its earlier
        // contents and loses just the copied files.
        if (!existed)
            QDir(target).removeRecursively();
    }
    // Runs after the clean-up as well, so the menu shows what is actually on disk. The import does
    // not switch to the new profile.
    RefreshProfiles();
}
