#include "crash-record.h"

#include "TVCAction.h"
#include "ProcessControl.h"
#include "file-helpers.h"
#include "global-config.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "startup-state.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <obs.h>
#include <util/bmem.h>
#include <util/platform.h>

#include <limits.h>
#include <unistd.h>

namespace {

constexpr const char *kCrashFile = "TalvoCast/crashDump/crash.json";
constexpr const char *kChildFile = "TalvoCast/crashDump/childProcess.json";
// Room for any path the platform can open.
constexpr size_t kPathSize = PATH_MAX;

// Holds the named file mutex shared with libobs's crash-watch code for one scope.
class FileMutexLock {
public:
    FileMutexLock() : m_handle(startupState().fileMutex)
    {
        m_locked = m_handle && os_mutex_handle_lock(m_handle);
    }
    ~FileMutexLock()
    {
        if (m_locked)
            os_mutex_handle_unlock(m_handle);
    }
    FileMutexLock(const FileMutexLock &) = delete;
    FileMutexLock &operator=(const FileMutexLock &) = delete;

private:
    os_mutex_handle_t *m_handle;
    bool m_locked = false;
};

// The writes and the report use the same, portable-aware folder, so that portable mode reports
// its own crashes too.
bool crashPath(char *buf, const char *name)
{
    return GetConfigPath(buf, kPathSize, name) > 0;
}

obs_data_t *readCrashData(const char *path)
{
    obs_data_t *data = obs_data_create_from_json_file_safe(path, "bak");
    return data ? data : obs_data_create();
}

// A session recorded by a process that is gone, without its clean-exit mark, ended in a crash
// (or was killed). A process still running with that id is taken for a live instance (a refused
// second start records its session while the first one runs).
void markUncleanEnd(obs_data_t *data)
{
    obs_data_t *current = obs_data_get_obj(data, "currentTalvo");
    if (!current)
        return;
    const std::string session = obs_data_get_string(current, "talvoSession");
    const long long pid = obs_data_get_int(current, "pid");
    obs_data_release(current);
    if (session.empty() || pid <= 0 || pid == getpid())
        return;
    if (tvc::platform::processIsRunning(pid))
        return;

    obs_data_t *action = obs_data_get_obj(data, "actionEvent");
    if (!action)
        action = obs_data_create();
    if (session != obs_data_get_string(action, "talvoSession")) {
        obs_data_set_bool(action, "crashed", true);
        obs_data_set_string(action, "talvoSession", session.c_str());
        obs_data_set_obj(data, "actionEvent", action);
    }
    obs_data_release(action);
}

// libobs writes aside and renames, but syncs nothing: the record must outlive a power loss too.
bool saveCrashData(obs_data_t *data, const char *path)
{
    if (!obs_data_save_json_safe(data, path, "tmp", "bak"))
        return false;
    tvc_sync_saved_file(QString::fromUtf8(path));
    return true;
}

} // namespace

void WriteCrashSessionRecord()
{
    char path[kPathSize];
    if (!crashPath(path, kCrashFile))
        return;
    obs_data_t *data = readCrashData(path);
    markUncleanEnd(data);

    obs_data_t *current = obs_data_create();
    obs_data_array_t *modules = obs_data_array_create();
    obs_data_set_string(current, "talvoSession", startupState().logSession.c_str());
    obs_data_set_array(current, "modules", modules);
    obs_data_set_int(current, "pid", getpid());
    obs_data_set_obj(data, "currentTalvo", current);
    obs_data_array_release(modules);
    obs_data_release(current);

    saveCrashData(data, path);
    obs_data_release(data);
}

void WriteCrashActionEvent(bool crashed, const QString texts[5])
{
    FileMutexLock lock;
    char path[kPathSize];
    if (!crashPath(path, kCrashFile)) {
        TVC_WARN("main/exception", "Get crash json file path failed.");
        return;
    }
    obs_data_t *data = readCrashData(path);
    obs_data_t *action = obs_data_get_obj(data, "actionEvent");
    if (!action)
        action = obs_data_create();
    obs_data_set_bool(action, "crashed", crashed);
    obs_data_set_string(action, "talvoSession", startupState().logSession.c_str());
    static const char *const keys[5] = {"event1", "event2", "event3", "target", "resourceID"};
    for (int i = 0; i < 5; ++i)
        obs_data_set_string(action, keys[i], texts ? texts[i].toUtf8().constData() : "");
    obs_data_set_obj(data, "actionEvent", action);
    obs_data_release(action);
    if (!saveCrashData(data, path))
        TVC_WARN("main/exception", "Write crash json filed");
    obs_data_release(data);
}

void RemoveChildProcessRecord()
{
    char path[kPathSize];
    if (!crashPath(path, kChildFile))
        return;
    if (os_file_exists(path) && os_unlink(path) != 0)
        TVC_WARN("main/exception", "Remove child process json file failed.");
}

QJsonObject ReadJsonFile(const QString &name, bool underConfig)
{
    const QByteArray utf8 = name.toUtf8();
    char *raw = underConfig ? GetConfigPathPtr(utf8.constData())
                            : os_get_executable_path_ptr(utf8.constData());
    const QString path = raw ? QString::fromUtf8(raw) : QString();
    bfree(raw);
    if (path.isEmpty()) {
        TVC_WARN("main/main-frame", "Get json path failed.");
        return {};
    }
    const QByteArray pathUtf8 = path.toUtf8();
    if (!QFileInfo::exists(path))
        TVC_WARN("main/main-frame", "Not found %s file.", pathUtf8.constData());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TVC_WARN("main/main-frame", "Open %s file failed.", pathUtf8.constData());
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject ReadCrashFile()
{
    FileMutexLock lock;
    return ReadJsonFile(QString::fromUtf8(kCrashFile), true);
}

void ReportLastCrash()
{
    const QJsonObject obj = ReadCrashFile().value(QStringLiteral("actionEvent")).toObject();
    if (obj.isEmpty() || !obj.value(QStringLiteral("crashed")).toBool())
        return;
    const auto text = [&obj](const char *key) {
        return obj.value(QLatin1String(key)).toString();
    };
    // Sent at once: the report runs after start-up has made the statistics sender ready.
    tvc_send_action_event(ActionEvent(text("event1"), text("event2"), text("event3"),
                                      text("target"), text("resourceID"), false));
    TVC_INFO("main/main-frame", "Talvo crashed last time.");
}
