// Stickers in the main window: the two sticker panels, turning a picked sticker into a source of
// the current scene, the Giphy file of a loaded sticker source, and the cache clean-up at close.
#include "TVCBasic.h"

#include "GiphyDownloader.h"
#include "TVCAction.h"
#include "TVCApplication.h"
#include "TVCMainView.h"
#include "TVCMessageBox.h"
#include "TVCGipyStickerView.h"
#include "TVCTalvoSticker.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "tracelog.h"
#include "app-state.h"
#include "global-config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstring>

namespace {

const char *kGiphyModule = "main/giphy-sticker";
constexpr uint32_t kMonitorByDefault = 0x800;

bool isSticker(obs_source_t *source)
{
    const char *id = obs_source_get_id(source);
    return id && std::strcmp(id, "talvo_sticker_source") == 0;
}

// The file names of a sticker's "file": the original and its thumbnail.
void addStickerNames(const QString &file, QSet<QString> &names)
{
    if (file.isEmpty())
        return;
    const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    names.insert(name);
    names.insert(QString(name).replace(QStringLiteral("original.gif"), QStringLiteral("thumbnail.gif")));
}

// Sticker sources of a collection file that is not loaded: their "file" settings.
void addCollectionStickerNames(const QString &path, QSet<QString> &names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray sources = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("sources")).toArray();
    for (const QJsonValue &value : sources) {
        const QJsonObject source = value.toObject();
        if (source.value(QStringLiteral("id")).toString() == QLatin1String("talvo_sticker_source"))
            addStickerNames(source.value(QStringLiteral("settings")).toObject().value(QStringLiteral("file")).toString(),
                            names);
    }
}

void setMonitoringDefault(obs_source_t *source)
{
    if (obs_source_get_output_flags(source) & kMonitorByDefault)
        obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_MONITOR_ONLY);
}

// A sticker's place: fitted to the canvas at its centre, or at the centre less half its
// original size at scale 1.
struct StickerPlacement {
    obs_source_t *source;
    bool fit;
    QSize original;
};

// Scene update: adds the source, visible, where the placement says.
void AddSceneItemFitToCanvas(void *param, obs_scene_t *scene)
{
    auto *data = static_cast<StickerPlacement *>(param);
    obs_sceneitem_t *item = obs_scene_add(scene, data->source);
    if (!item)
        return;
    obs_sceneitem_set_visible(item, true);
    obs_video_info ovi = {};
    if (!obs_get_video_info(&ovi))
        return;
    const float baseWidth = float(ovi.base_width);
    const float baseHeight = float(ovi.base_height);
    if (!data->fit) {
        vec2 pos;
        vec2_set(&pos, baseWidth / 2.0f - float(data->original.width()) / 2.0f,
                 baseHeight / 2.0f - float(data->original.height()) / 2.0f);
        obs_sceneitem_set_pos(item, &pos);
        vec2 scale;
        vec2_set(&scale, 1.0f, 1.0f);
        obs_sceneitem_set_scale(item, &scale);
        return;
    }
    const float width = float(obs_source_get_width(data->source));
    const float height = float(obs_source_get_height(data->source));
    if (!ovi.base_width || !ovi.base_height || width < 1e-6f || height < 1e-6f)
        return;
    obs_transform_info info = {};
    vec2_set(&info.pos, baseWidth / 2.0f, baseHeight / 2.0f);
    info.rot = 0.0f;
    info.alignment = OBS_ALIGN_CENTER;
    info.bounds_type = OBS_BOUNDS_NONE;
    const float scale = width / height > baseWidth / baseHeight ? baseWidth / width : baseHeight / height;
    vec2_set(&info.scale, scale, scale);
    obs_sceneitem_set_info(item, &info);
}

// The side-bar feature's "showMode": its window was open.
bool featureShowMode(int featureId)
{
    auto *app = TVCApplication::Get();
    const QByteArray section = WindowConfigEnum::featureName(featureId).toUtf8();
    return app && app->GlobalConfig() && !section.isEmpty()
           && config_get_bool(app->GlobalConfig(), section.constData(), "showMode");
}

// A sticker panel was shown or hidden: its side-bar button and the "showMode" that the button's
// next click reads (without it, the button could open the panel but never close it).
void keepFeatureShowMode(QWidget *mainView, int featureId, bool shown)
{
    if (auto *frame = qobject_cast<TVCMainView *>(mainView))
        frame->setSidebarButtonShowMode(featureId, shown);
    auto *app = TVCApplication::Get();
    const QByteArray section = WindowConfigEnum::featureName(featureId).toUtf8();
    if (app && app->GlobalConfig() && !section.isEmpty() && !tvc_get_app_exiting())
        config_set_bool(app->GlobalConfig(), section.constData(), "showMode", shown);
}

} // namespace

QString TVCBasic::StickerCacheFolder()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/sticker/cache/"));
}

OBSSource TVCBasic::CreateUniqueSource(const char *id, obs_data_t *settings)
{
    const char *display = obs_source_get_display_name(id);
    const QString base = QString::fromUtf8(display ? display : id);
    QString name = base;
    for (int number = 2;; ++number) {
        OBSSourceAutoRelease existing = obs_get_source_by_name(name.toUtf8().constData());
        if (!existing)
            break;
        name = QStringLiteral("%1 %2").arg(base).arg(number);
    }
    OBSSourceAutoRelease clash = obs_get_source_by_name(name.toUtf8().constData());
    if (clash) {
        TVCMessageBox::information(this, TVCApplication::LocaleText("NameExists.Title"), TVCApplication::LocaleText("NameExists.Text"));
        return OBSSource();
    }
    OBSSourceAutoRelease source = obs_source_create(id, name.toUtf8().constData(), settings, nullptr);
    return OBSSource(source.Get());
}

void TVCBasic::SetStickerData(obs_source_t *source, const QString &file, const GiphyData &data)
{
    if (!source || file.isEmpty())
        return;
    // A separate object applied to the settings: libobs applies an update to the source's own.
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "file", file.toUtf8().constData());
    obs_data_set_string(settings, "id", data.id.toUtf8().constData());
    obs_data_set_string(settings, "type", data.type.toUtf8().constData());
    obs_data_set_string(settings, "title", data.title.toUtf8().constData());
    obs_data_set_string(settings, "rating", data.rating.toUtf8().constData());
    obs_data_set_int(settings, "preview_width", data.previewSize.width());
    obs_data_set_int(settings, "preview_height", data.previewSize.height());
    obs_data_set_int(settings, "original_width", data.originalSize.width());
    obs_data_set_int(settings, "original_height", data.originalSize.height());
    obs_data_set_string(settings, "preview_url", data.previewUrl.toUtf8().constData());
    obs_data_set_string(settings, "original_url", data.originalUrl.toUtf8().constData());
    obs_source_update(source, settings);
}

GiphyData TVCBasic::GetStickerData(obs_source_t *source)
{
    GiphyData data;
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    if (!settings)
        return data;
    data.id = QString::fromUtf8(obs_data_get_string(settings, "id"));
    data.type = QString::fromUtf8(obs_data_get_string(settings, "type"));
    data.title = QString::fromUtf8(obs_data_get_string(settings, "title"));
    data.rating = QString::fromUtf8(obs_data_get_string(settings, "rating"));
    data.previewSize = QSize(int(obs_data_get_int(settings, "preview_width")),
                             int(obs_data_get_int(settings, "preview_height")));
    data.originalSize = QSize(int(obs_data_get_int(settings, "original_width")),
                              int(obs_data_get_int(settings, "original_height")));
    data.previewUrl = QString::fromUtf8(obs_data_get_string(settings, "preview_url"));
    data.originalUrl = QString::fromUtf8(obs_data_get_string(settings, "original_url"));
    return data;
}

void TVCBasic::AddStickerSource(const QString &file, const GiphyData &data)
{
    OBSScene scene = currentScene();
    if (!scene || file.isEmpty())
        return;
    OBSSource source = CreateUniqueSource("talvo_sticker_source", nullptr);
    if (!source)
        return;
    tvc_action_log("talvo_sticker_source", "addEvent", "talvo_sticker_source");
    tvc_send_action_event(ActionEvent(QStringLiteral("button"), QStringLiteral("source"), QStringLiteral("confirmed"),
                                      tvc_action_source_type("talvo_sticker_source")));
    tvc_send_analog(3, {{QStringLiteral("giphyId"), data.id}});
    SetStickerData(source, file, data);
    StickerPlacement centre{source, false, data.originalSize};
    obs_enter_graphics();
    obs_scene_atomic_update(scene, AddSceneItemFitToCanvas, &centre);
    obs_leave_graphics();
    setMonitoringDefault(source);
}

void TVCBasic::AddTalvoStickerReaction(const StickerHandleResult &result)
{
    OBSScene scene = currentScene();
    if (!scene)
        return;
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "landscapeVideo", result.landscapeVideo.toUtf8().constData());
    obs_data_set_string(settings, "landscapeImage", result.landscapeImage.toUtf8().constData());
    obs_data_set_string(settings, "portraitVideo", result.portraitVideo.toUtf8().constData());
    obs_data_set_string(settings, "portraitImage", result.portraitImage.toUtf8().constData());
    obs_data_set_bool(settings, "loop", true);
    obs_data_set_string(settings, "resourceId", result.data.id.toUtf8().constData());
    obs_data_set_string(settings, "resourceUrl", result.data.resourceUrl.toUtf8().constData());
    obs_data_set_string(settings, "category", result.data.category.toUtf8().constData());
    obs_data_set_int(settings, "version", result.data.version);
    OBSSource source = CreateUniqueSource("talvo_sticker_reaction", settings);
    if (!source)
        return;
    obs_source_private_update(source, settings);
    tvc_action_log("talvo_sticker_reaction", "addEvent", "talvo_sticker_reaction");
    tvc_send_action_event(ActionEvent(QStringLiteral("button"), QStringLiteral("source"), QStringLiteral("confirmed"),
                                      tvc_action_source_type("talvo_sticker_reaction")));
    tvc_send_analog(4, {{QStringLiteral("categoryId"), result.data.category}, {QStringLiteral("stickerId"), result.data.id}});
    StickerPlacement fit{source, true, QSize()};
    obs_enter_graphics();
    obs_scene_atomic_update(scene, AddSceneItemFitToCanvas, &fit);
    obs_leave_graphics();
    setMonitoringDefault(source);
    tvc_send_action_event(ActionEvent(QStringLiteral("button"), QStringLiteral("TALVO Sticker"),
                                      QStringLiteral("confirmed"), result.data.id));
}

void TVCBasic::CreateStickerDownloader(OBSSource source)
{
    if (!source)
        return;
    // An address seen before may be a new source in a freed one's place: the weak reference
    // tells them apart.
    OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(source);
    auto entry = stickerDownloads.find(source.Get());
    if (entry != stickerDownloads.end() && entry->second.Get() == weak.Get())
        return;
    stickerDownloads[source.Get()] = OBSWeakSource(weak.Get());
    DownloadSticker(source);
}

void TVCBasic::DownloadSticker(obs_source_t *source)
{
    const GiphyData data = GetStickerData(source);
    if (data.originalSize.width() <= 0 || data.originalSize.height() <= 0)
        return;
    DownloadTaskData task;
    task.taskKey = data.id;
    task.url = data.originalUrl;
    task.userSize = data.originalSize;
    task.userValue = qint64(reinterpret_cast<uintptr_t>(source));
    task.userIndex = 1;
    // The request's own identity: the weak reference kept for it, which lives while it waits.
    auto entry = stickerDownloads.find(source);
    if (entry != stickerDownloads.end())
        task.userData = QVariant::fromValue(quint64(reinterpret_cast<uintptr_t>(entry->second.Get())));
    GiphyDownloader *downloader = GiphyDownloader::instance();
    if (!downloader->isRunning())
        downloader->Start();
    downloader->postTask(task);
}

void TVCBasic::OnStickerDownloadCallback(const TaskResponData &responData)
{
    auto *key = reinterpret_cast<obs_source_t *>(uintptr_t(responData.taskData.userValue));
    auto entry = key ? stickerDownloads.find(key) : stickerDownloads.end();
    if (entry == stickerDownloads.end())
        return;
    // A result of an earlier source at the same address is not this one's.
    if (responData.taskData.userData.isValid()
        && responData.taskData.userData.toULongLong() != quint64(reinterpret_cast<uintptr_t>(entry->second.Get())))
        return;
    // The weak reference tells whether the source asking is still there.
    OBSSourceAutoRelease source = obs_weak_source_get_source(entry->second);
    stickerDownloads.erase(entry);
    if (!source || responData.filePath.isEmpty())
        return;
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "file", responData.filePath.toUtf8().constData());
    obs_source_update(source, settings);
}

void TVCBasic::OnStickerApply(QString fileName, const GiphyData &taskData, QVariant extra)
{
    bool converted = false;
    const quint64 address = extra.toULongLong(&converted);
    if (converted && address) {
        struct Match {
            quint64 address;
            obs_source_t *found;
        } match{address, nullptr};
        obs_enum_sources(
            [](void *param, obs_source_t *source) {
                auto *m = static_cast<Match *>(param);
                if (reinterpret_cast<uintptr_t>(source) != m->address)
                    return true;
                m->found = source;
                return false;
            },
            &match);
        if (match.found)
            SetStickerData(match.found, fileName, taskData);
        return;
    }
    AddStickerSource(fileName, taskData);
}

void TVCBasic::OnTALVOStickerApplied(const StickerHandleResult &stickerData)
{
    const QByteArray step = QStringLiteral("User apply talvo sticker: '%1/%2'")
                                .arg(stickerData.data.category, stickerData.data.id)
                                .toUtf8();
    tvc_ui_step(false, "main/talvo-sticker", step.constData(), "Click", __FILE__, __LINE__);
    AddTalvoStickerReaction(stickerData);
}

void TVCBasic::ClearUnusedStickerCache()
{
    QSet<QString> used;
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            if (isSticker(source)) {
                OBSDataAutoRelease settings = obs_source_get_settings(source);
                addStickerNames(QString::fromUtf8(obs_data_get_string(settings, "file")),
                                *static_cast<QSet<QString> *>(param));
            }
            return true;
        },
        &used);
    // The other collections' stickers share the cache: their files stay too.
    char scenes[512];
    if (GetConfigPath(scenes, sizeof(scenes), "TalvoCast/basic/scenes") > 0) {
        const QDir folder(QString::fromUtf8(scenes));
        for (const QString &file : folder.entryList({QStringLiteral("*.json")}, QDir::Files))
            addCollectionStickerNames(folder.filePath(file), used);
    }
    const QDir cache(StickerCacheFolder());
    if (!cache.exists())
        return;
    for (const QFileInfo &entry : cache.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (!name.contains(QStringLiteral(".gif")) || used.contains(name))
            continue;
        if (!QFile::remove(entry.absoluteFilePath()))
            tvc_error(false, kGiphyModule, __FILE__, __LINE__, 1, "Delete file %s failed", name.toUtf8().constData());
    }
}

void TVCBasic::CreateGiphyStickerView()
{
    if (giphyStickerView)
        return;
    giphyStickerView = new TVCGipyStickerView();
    connect(giphyStickerView, &TVCGipyStickerView::StickerApply, this, &TVCBasic::OnStickerApply);
    connect(giphyStickerView, &TVCGipyStickerView::ShowModeChanged, this,
            [this](int feature, bool shown) { keepFeatureShowMode(mainView, feature, shown); });
}

void TVCBasic::CreateTalvoStickerView()
{
    if (talvoStickerView)
        return;
    talvoStickerView = new TVCTalvoSticker();
    connect(talvoStickerView, &TVCTalvoSticker::StickerApplied, this, &TVCBasic::OnTALVOStickerApplied);
    connect(talvoStickerView, &TVCTalvoSticker::ShowModeChanged, this,
            [this](int feature, bool shown) { keepFeatureShowMode(mainView, feature, shown); });
}

void TVCBasic::InitGiphyStickerViewVisible()
{
    if (!featureShowMode(TVCGipyStickerView::kFeatureId))
        return;
    CreateGiphyStickerView();
    giphyStickerView->SetSourcePointer(nullptr, nullptr);
    giphyStickerView->show();
}

void TVCBasic::InitTalvoStickerViewVisible()
{
    if (!featureShowMode(TVCTalvoSticker::kFeatureId))
        return;
    CreateTalvoStickerView();
    talvoStickerView->show();
}

void TVCBasic::OnStickerClicked()
{
    if (giphyStickerView) {
        const bool showMode = featureShowMode(TVCGipyStickerView::kFeatureId);
        if (showMode)
            giphyStickerView->SetSourcePointer(nullptr, nullptr);
        giphyStickerView->setVisible(!showMode);
        return;
    }
    CreateGiphyStickerView();
    giphyStickerView->SetSourcePointer(nullptr, nullptr);
    giphyStickerView->show();
}

void TVCBasic::OnTalvoStickerClicked()
{
    if (talvoStickerView) {
        talvoStickerView->setVisible(!featureShowMode(TVCTalvoSticker::kFeatureId));
        return;
    }
    CreateTalvoStickerView();
    talvoStickerView->show();
}

void TVCBasic::OpenSourceStickers(OBSSource source)
{
    CreateGiphyStickerView();
    giphyStickerView->SetSourcePointer(nullptr, source);
    giphyStickerView->show();
    giphyStickerView->raise();
}

void TVCBasic::OnPropertiesWindowClose()
{
    if (giphyStickerView)
        giphyStickerView->SetSourcePointer(nullptr, nullptr);
}
