/*
 * Lists the modules loaded in the process and writes them as JSON whenever the list has changed.
 * Start creates a timer on a thread of its own; each tick runs updateModuleList there, which marks
 * every module as internal or not by its base name, compares the new text with the file on disk
 * and saves only a difference. Stop ends the thread before it deletes the timer, and the
 * destructor calls it as well. The refresh uses no member state, so it shares nothing with Start
 * and Stop.
 */
#include "TVCModuleMonitor.h"

#include "LoadedModules.h"
#include "file-helpers.h"
#include "paths.h"
#include "startup-state.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <QTimer>

namespace {

// Never destroyed: the monitor's thread may still ask while the program's statics go at exit.
const QSet<QString> &internalNames()
{
    // Entries are compared whole and case-sensitively, without extension. A library's "lib" prefix
    // may be left out, since the lookup also tries the name without it.
    static const QSet<QString> *names = new QSet<QString>{
        "w32-pthreads", "glad", "ipc-util", "media-playback", "file-updater", "_obspython", "obslua",
        "obs-scripting", "blake2", "lzma", "caption", "jansson", "libobs-d3d11", "libobs-winrt", "libobs-opengl",
        "libobs", "coreaudio-encoder", "win-wasapi", "talvo-virtualcam-module", "win-dshow", "dshow-input",
        "graphics-hook", "get-graphics-offsets", "inject-helper", "win-capture", "win-decklink", "win-mf",
        "obs-qsv11", "enc-amf-test", "enc-amf", "obs-browser", "obs-browser-page", "obs-vst", "image-source",
        "obs-x264", "obs-libfdk", "obs-ffmpeg-mux", "obs-ffmpeg", "obs-outputs", "obs-filters", "obs-transitions",
        "obs-text", "rtmp-services", "obs-frontkit", "libcommonutil", "tracelog", "log", "ipcbus", "subtask",
        "libnetclient", "libdpiscale", "libwebview", "QQREncoder", "DumpAnalyzer", "libresfetch", "QtApng",
        "frontkit", "decklink-ouput-ui", "frontend-tools", "twitch-auth", "facebook-auth", "twitter-auth",
        "youtube-auth", "keltotv-auth", "zorbi-auth", "cirklo-auth", "afreecatv-auth", "obs-ndi",
        "talvo-stream-deck", "keltoshop-auth", "theme-dark", "TalvoCast", "talvo-bgtemplate-source",
        "talvo-bgm-plugins", "talvo-filter", "talvo-mobile-source", "talvo-mobile-source-api",
        "talvo-monitor-capture", "talvo-spectralizer", "talvo-sticker-source", "talvo-timer-source", "talvo-x265",
        "win-capture-audio", "TALVOLogger", "TalvoCommandLine", "camfx-session", "jsonbridge", "libdshowcapture",
        "talvo-dshow-capture", "talvo-render", "TALVOLauncher", "TalvoResCheck", "TalvoResDownload",
        "TVCEngineCheck", "obs-build", "obs-copy", "talvo-copy"};
    return *names;
}

// The name without its extension. Shared libraries here end in ".so" or ".so.<version>", so the
// extension starts at ".so"; any other name loses what follows its last ".".
QString baseName(const QString &fileName)
{
    // Looks for a ".so" that ends the name or is followed by a dot: "libobs.so.30" gives "libobs".
    // In "x.sound.so" the first match is followed by "u" and skipped, and the second gives
    // "x.sound".
    int so = fileName.indexOf(QLatin1String(".so"));
    while (so >= 0) {
        const int after = so + 3;
        if (after == fileName.size() || fileName.at(after) == QLatin1Char('.'))
            return fileName.left(so);
        so = fileName.indexOf(QLatin1String(".so"), after);
    }
    // Names without such a ".so" lose only their last extension: "a.b.bin" gives "a.b", and a name
    // without a dot stays whole.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

} // namespace

TVCModuleMonitor *TVCModuleMonitor::Instance()
{
    static TVCModuleMonitor instance;
    return &instance;
}

TVCModuleMonitor::~TVCModuleMonitor()
{
    Stop();
}

bool TVCModuleMonitor::IsInternalModule(const QString &fileName)
{
    const QString name = baseName(fileName);
    // The full name goes first because some entries begin with "lib" themselves: "libobs.so"
    // matches here, "libfrontkit.so" only through the shortened form below.
    if (internalNames().contains(name))
        return true;
    // This platform's linker names library "x" libx.so.
    return name.startsWith(QLatin1String("lib")) && internalNames().contains(name.mid(3));
}

QString TVCModuleMonitor::ModuleListPath()
{
    return tvc_get_talvo_subpath(QStringLiteral("crashDump/modules.json"));
}

void TVCModuleMonitor::Start()
{
    // A second Start without a Stop between them does nothing, so there is one timer and one
    // thread at most.
    if (thread)
        return;
    // No parent is given, because Qt refuses to move an object with a parent to another thread.
    timer = new QTimer;
    timer->setInterval(5000);
    thread = new QThread(this);
    timer->moveToThread(thread);
    // A QTimer must be started and stopped on the thread it lives in. Both signals are emitted
    // from the new thread, so these connections meet that rule.
    connect(thread, &QThread::started, timer, qOverload<>(&QTimer::start));
    connect(thread, &QThread::finished, timer, &QTimer::stop);
    // The monitor object does not live on the timer's thread; without the direct connection the
    // listing, hashing and file access would be queued to the monitor's own thread.
    connect(timer, &QTimer::timeout, this, &TVCModuleMonitor::updateModuleList, Qt::DirectConnection);
    thread->start(QThread::InheritPriority);
}

void TVCModuleMonitor::Stop()
{
    if (!thread)
        return;
    // The timer's connections go with it once its thread has ended: no connection of the
    // running thread's timer is changed from here.
    thread->quit();
    // Deleting a QThread that still runs is fatal, and the timer may be deleted from here only
    // once its thread has ended.
    thread->wait();
    delete thread;
    thread = nullptr;
    delete timer;
    // With both pointers null again, a later Start builds a fresh pair and a second Stop returns
    // at once.
    timer = nullptr;
}

void TVCModuleMonitor::updateModuleList()
{
    std::vector<tvc::platform::LoadedModule> modules;
    // When the listing fails, the file keeps the last good list.
    if (!tvc::platform::listLoadedModules(&modules))
        return;
    QJsonArray list;
    for (const auto &module : modules) {
        const QString name = QFileInfo(module.path).fileName();
        QJsonObject object;
        object.insert("modBaseAddr", static_cast<qint64>(module.baseAddress));
        // The end address is the first one past the module: base 4096 with size 512 gives 4608.
        object.insert("modEndAddr", static_cast<qint64>(module.baseAddress + module.imageSize));
        object.insert("SizeOfImage", static_cast<qint64>(module.imageSize));
        object.insert("bInternal", IsInternalModule(name));
        object.insert("ModuleName", name);
        list.append(object);
    }

    const QString path = ModuleListPath();
    if (path.isEmpty())
        return;
    QJsonObject root;
    root.insert("modules", list);
    // The session is part of the compared text, so a new session value rewrites the file even when
    // the modules are the same.
    root.insert("talvoSession", QString::fromStdString(startupState().logSession));
    const QByteArray content = QJsonDocument(root).toJson(QJsonDocument::Indented);

    QByteArray current;
    QFile existing(path);
    // A missing or unreadable file leaves current empty, which never matches the new content, so
    // the list is then written.
    if (existing.open(QIODevice::ReadOnly | QIODevice::Text))
        current = existing.readAll();
    existing.close();
    const QByteArray oldHash = QCryptographicHash::hash(current, QCryptographicHash::Md5).toHex();
    const QByteArray newHash = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
    // An unchanged list costs a read and two hashes per pass, but no write.
    if (oldHash == newHash)
        return;

    // The list is read after a crash: it is never left half written.
    tvc_safe_save(path, content);
}
