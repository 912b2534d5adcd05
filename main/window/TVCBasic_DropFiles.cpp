// Files and text dropped onto the main window become sources of the current scene.
#include "TVCBasic.h"

#include "obs-ext-source-ids.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// Turns files and text dropped on the main window into sources of the current scene. Drags are
// accepted whatever they carry, and the choice is made in dropEvent: existing local files are
// sorted by extension, and plain text is used only when the drop holds no URLs. MatchDropExtension
// ties a list of extensions to a kind, and CreateDroppedSource turns the kind into a source type
// with its settings, finds a free name and adds the source to the scene.
const char *kDropModule = "main/main-frame";

enum DropKind { DropText = 0, DropTextFile = 1, DropImage = 2, DropMedia = 3, DropHtml = 4 };

// The lists hold lower-case extensions without the dot, matching how dropEvent prepares the
// suffix; an entry in capitals would not match.
const QStringList kTextExtensions = {"txt", "log"};
const QStringList kHtmlExtensions = {"htm", "html"};
const QStringList kImageExtensions = {"bmp", "tga", "png", "jpg", "jpeg", "gif", "jfif"};
const QStringList kMediaExtensions = {
    "3ga",  "669",   "a52",   "aac",   "ac3",  "adt",  "adts", "aif",  "aifc", "aiff", "amb",  "amr",  "aob",
    "ape",  "au",    "awb",   "caf",   "dts",  "flac", "it",   "kar",  "m4a",  "m4b",  "m4p",  "m5p",  "mid",
    "mka",  "mlp",   "mod",   "mpa",   "mp1",  "mp2",  "mp3",  "mpc",  "mpga", "mus",  "oga",  "ogg",  "oma",
    "opus", "qcp",   "ra",    "rmi",   "s3m",  "sid",  "spx",  "tak",  "thd",  "tta",  "voc",  "vqf",  "w64",
    "wav",  "wma",   "wv",    "xa",    "xm",   "3g2",  "3gp",  "3gp2", "3gpp", "amv",  "asf",  "avi",  "bik",
    "crf",  "divx",  "drc",   "dv",    "evo",  "f4v",  "flv",  "gvi",  "gxf",  "iso",  "m1v",  "m2v",  "m2t",
    "m2ts", "m4v",   "mkv",   "mov",   "mp2",  "mp2v", "mp4",  "mp4v", "mpe",  "mpeg", "mpeg1", "mpeg2",
    "mpeg4", "mpg",  "mpv2",  "mts",   "mtv",  "mxf",  "mxg",  "nsv",  "nuv",  "ogg",  "ogm",  "ogv",  "ogx",
    "ps",   "rec",   "rm",    "rmvb",  "rpl",  "thp",  "tod",  "ts",   "tts",  "txd",  "vob",  "vro",  "webm",
    "wm",   "wmv",   "wtv"};

const char *uiStepText(int kind)
{
    switch (kind) {
    case DropTextFile:
        return "Text file";
    case DropHtml:
        return "Html file";
    case DropImage:
        return "Image file";
    case DropMedia:
        return "Media file";
    default:
        return "Raw text";
    }
}

} // namespace

void TVCBasic::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void TVCBasic::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void TVCBasic::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void TVCBasic::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime->hasUrls()) {
        for (const QUrl &url : mime->urls()) {
            // Empty for a URL that is not a local file, so a dropped web link is skipped, and its
            // text is not used instead.
            const QString file = url.toLocalFile();
            const QFileInfo info(file);
            if (file.isEmpty() || !info.exists())
                continue;
            // Lets pending events run for up to 100 ms before each file, so a long drop does not
            // freeze the window; user input is held back so that it cannot interfere with the
            // drop.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 100);
            const QString extension = info.suffix().toLower();
            // A folder named like a file ("clips.mp4") is still no file.
            if (!info.isFile())
                continue;
            // The first list holding the extension wins and the rest are not tried. "Intro.MP4"
            // gives "mp4", fails the text, HTML and image lists and becomes a media source; an
            // extension in none of them creates nothing.
            MatchDropExtension(file, extension, kTextExtensions, DropTextFile)
                || MatchDropExtension(file, extension, kHtmlExtensions, DropHtml)
                || MatchDropExtension(file, extension, kImageExtensions, DropImage)
                || MatchDropExtension(file, extension, kMediaExtensions, DropMedia);
        }
    } else if (mime->hasText()) {
        tvc_ui_step(false, kDropModule, uiStepText(DropText), "Drop", __FILE__, __LINE__);
        CreateDroppedSource(mime->text().toUtf8().constData(), DropText);
    }
}

bool TVCBasic::MatchDropExtension(const QString &file, const QString &extension, const QStringList &list, int kind)
{
    if (!list.contains(extension))
        return false;
    // The temporary byte array lives until the call returns, so the callee may use the pointer but
    // must not keep it. The true returned below means that the extension matched, even if no
    // source could be created.
    CreateDroppedSource(file.toUtf8().constData(), kind);
    tvc_ui_step(false, kDropModule, uiStepText(kind), "Drop", __FILE__, __LINE__);
    return true;
}

QString TVCBasic::UniqueDroppedSourceName(const char *name) const
{
    const QString base = QString::fromUtf8(name);
    QString candidate = base;
    for (int number = 2;; ++number) {
        // The lookup returns a new reference, which the wrapper releases on each pass.
        OBSSourceAutoRelease existing = obs_get_source_by_name(candidate.toUtf8().constData());
        if (!existing)
            return candidate;
        // Built from the base and not from the last candidate, so suffixes do not pile up: with
        // "clip.mp4" and "clip.mp4 (2)" taken, the result is "clip.mp4 (3)".
        candidate = QStringLiteral("%1 (%2)").arg(base).arg(number);
    }
}

void TVCBasic::CreateDroppedSource(const char *data, int kind)
{
    OBSDataAutoRelease settings = obs_data_create();
    const char *type = nullptr;
    QString name;
    const QString path = QString::fromUtf8(data);
    switch (kind) {
    case DropText:
        type = tvc_linux_source_id("text_gdiplus");
        obs_data_set_string(settings, "text", data);
        break;
    case DropTextFile:
        // The freetype text source's names for the file-reading switch and its file.
        type = tvc_linux_source_id("text_gdiplus");
        obs_data_set_bool(settings, "from_file", true);
        obs_data_set_string(settings, "text_file", data);
        break;
    case DropHtml:
        type = "browser_source";
        obs_data_set_bool(settings, "is_local_file", true);
        obs_data_set_string(settings, "local_file", data);
        break;
    case DropImage:
        type = "image_source";
        obs_data_set_string(settings, "file", data);
        break;
    case DropMedia:
        type = "ffmpeg_source";
        obs_data_set_string(settings, "local_file", data);
        break;
    default:
        return;
    }
    if (kind != DropText)
        name = QUrl::fromLocalFile(path).fileName(QUrl::FullyDecoded);

    // Null when no such source type is registered, for example because its plugin is not loaded;
    // the drop then ends before anything is created.
    const char *displayName = obs_source_get_display_name(type);
    if (!displayName)
        return;
    // Raw text has no file name, so its source is named after the type's display name.
    if (name.isEmpty())
        name = QString::fromUtf8(displayName);
    const QByteArray unique = UniqueDroppedSourceName(name.toUtf8().constData()).toUtf8();

    OBSSourceAutoRelease source = obs_source_create(type, unique.constData(), settings, nullptr);
    if (!source)
        return;
    // The scene takes its own reference in obs_scene_add, and the wrappers drop the local ones on
    // return. Without a current scene nothing else holds the new source, so it is destroyed again.
    OBSSourceAutoRelease scene = GetCurrentScene();
    if (obs_scene_t *target = obs_scene_from_source(scene))
        obs_scene_add(target, source);
}
