/*
 * Provides the libobs input source that shows a web page. The settings become a BrowserSourcePage
 * on the application's thread, its pictures come back through a shared BrowserFrame, tick uploads
 * each new one to a texture and render draws it. libobs callbacks may come from other threads, so
 * work on the page goes through runOnApplication, mostly with a weak reference to the shared Link,
 * and finds nothing to do once the source is gone. Messages from the page leave as a signal of the
 * source, except those about audio elements, which drive a private media source whose sound is
 * relayed as this source's own. destroy closes the Link before anything is freed.
 */
#include "BrowserSource.h"

#include "BrowserSourcePage.h"

#include "obs-ext-media.h"
#include "obs-ext-render.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <obs-module.h>
#include <obs.hpp>
#include <util/platform.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace {

// The message type that pageMessage keeps for audio elements; messages of other types go out as
// the source's signal.
const char kAudioMessage[] = "talvo-page-audio";

// What the libobs side and the application's thread share; the page lives on that thread.
struct Link {
    obs_source_t *source = nullptr; // valid until the source's destroy, which closes the link
    // Lets pageMessage ask for a real reference and get null once the source is being destroyed.
    obs_weak_source_t *weak = nullptr;
    QPointer<BrowserSourcePage> page; // application thread only
    // Written and read under audioMutex; decides whether the page's audio may come from local
    // files.
    bool localPage = false;
    // Guards localPage, closed, audio and streamed, which the application's thread, the player's
    // signals and destroy all use.
    std::mutex audioMutex;
    bool closed = false;
    obs_source_t *audio = nullptr; // the private media source of rerouted audio, new for each sound
    bool streamed = false;          // its sound is a web address, played once
};

// Created in create, handed to the callbacks as their parameter and freed in destroy. Queued work
// must not hold on to it, only to the link and the frame, which are shared and may outlive it.
struct BrowserSourceData {
    obs_source_t *source = nullptr;
    std::shared_ptr<Link> link;
    std::shared_ptr<BrowserFrame> frame = std::make_shared<BrowserFrame>();
    // Serial of the last picture tick has taken, so that an unchanged one is not uploaded again.
    uint64_t uploaded = 0;
    gs_texture_t *texture = nullptr;
    // Atomic because update may write the size while libobs asks for it from another thread.
    std::atomic<uint32_t> width{0};
    std::atomic<uint32_t> height{0};
    bool shown = false;
    bool active = false;
};

bool onApplicationThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs at once on the application's thread, else queued to it; nothing without an application.
void runOnApplication(std::function<void()> work)
{
    // On the application's thread the work runs inside this call, so a caller must not hold
    // audioMutex: the work that opens or updates a page takes it, and it cannot be locked twice.
    if (onApplicationThread()) {
        work();
        return;
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

BrowserSourcePage::Settings pageSettings(obs_data_t *settings)
{
    BrowserSourcePage::Settings page;
    if (obs_data_get_bool(settings, "is_local_file")) {
        // Without a file name the address stays empty.
        const char *file = obs_data_get_string(settings, "local_file");
        if (file && *file)
            page.url = QUrl::fromLocalFile(QString::fromUtf8(file));
    } else {
        // Tolerant parsing mends small mistakes in a typed address, such as a space.
        page.url = QUrl(QString::fromUtf8(obs_data_get_string(settings, "url")), QUrl::TolerantMode);
    }
    // The limits are applied before the value is narrowed to int: a width of 0 becomes 1 and one
    // of 5000 becomes 4096.
    page.size = QSize(int(std::clamp<long long>(obs_data_get_int(settings, "width"), 1, 4096)),
                      int(std::clamp<long long>(obs_data_get_int(settings, "height"), 1, 4096)));
    page.fps = int(std::clamp<long long>(obs_data_get_int(settings, "fps"), 1, 60));
    page.css = QString::fromUtf8(obs_data_get_string(settings, "css"));
    page.rerouteAudio = obs_data_get_bool(settings, "reroute_audio");
    return page;
}

void relayAudio(void *param, obs_source_t *, const audio_data *audio, bool muted)
{
    // Passes the private player's sound on as this source's own. The raw Link pointer is good here
    // because releasePlayer removes the callback before the link can go.
    if (!muted)
        obs_source_output_captured_audio(static_cast<Link *>(param)->source, audio);
}

// The stock player plays a network input again after it ended or stopped: a page's sound from
// the web that ends, or that the page stops, leaves its player without the address.
void audioEnded(void *param, calldata_t *data)
{
    auto *link = static_cast<Link *>(param);
    std::lock_guard<std::mutex> lock(link->audioMutex);
    // An older sound's player, on its way out, is left alone.
    if (!link->closed && link->streamed && link->audio && calldata_ptr(data, "source") == link->audio) {
        // Cleared so that the address is forgotten once. Local files and looped sounds never set
        // the flag and keep their input.
        link->streamed = false;
        tvc_media_forget_network_input(link->audio, nullptr);
    }
}

// Lets a sound's player go, outside the audio lock, which its handler may be waiting for.
void releasePlayer(Link *link, obs_source_t *audio)
{
    // The first sound of a page has no predecessor, so null is normal here.
    if (!audio)
        return;
    // Both callbacks come off before the player is deactivated and released, so its last signals
    // and samples no longer reach the link.
    signal_handler_disconnect(obs_source_get_signal_handler(audio), "media_ended", audioEnded, link);
    obs_source_remove_audio_capture_callback(audio, relayAudio, link);
    obs_source_dec_active(audio);
    obs_source_release(audio);
}

// A page's audio element: its file or address plays through a media source of its own. Only
// addresses a page may load are taken: local files from a local page, and web addresses.
void pageAudio(Link *link, const QString &message)
{
    // Text that is not a JSON object gives an empty one, whose action is neither stop nor play, so
    // it is ignored.
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    const QString action = object.value(QStringLiteral("action")).toString();
    obs_source_t *previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(link->audioMutex);
        // A message that arrives after destroy must not create a player that nobody would release.
        if (link->closed)
            return;
        if (action == QLatin1String("stop")) {
            if (link->audio) {
                // The player is stopped but kept; the next play or destroy takes it out of the
                // link and releases it.
                obs_source_media_stop(link->audio);
                link->streamed = false;
                tvc_media_forget_network_input(link->audio, nullptr);
            }
            return;
        }
        if (action != QLatin1String("play"))
            return;
        const QUrl url(object.value(QStringLiteral("src")).toString());
        OBSDataAutoRelease settings = obs_data_create();
        // A local file named by a web page fails this test and, as its scheme is not a web one
        // either, ends in the refusal below.
        if (url.isLocalFile() && link->localPage) {
            obs_data_set_bool(settings, "is_local_file", true);
            obs_data_set_string(settings, "local_file", url.toLocalFile().toUtf8().constData());
        } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            obs_data_set_bool(settings, "is_local_file", false);
            obs_data_set_string(settings, "input", url.toString(QUrl::FullyEncoded).toUtf8().constData());
            tvc_media_set_short_reconnect(settings);
        } else {
            blog(LOG_INFO, "[browser_source] page audio of another kind is not played");
            return;
        }
        const bool loop = object.value(QStringLiteral("loop")).toBool();
        obs_data_set_bool(settings, "looping", loop);
        // The activation further down would otherwise start the sound again.
        obs_data_set_bool(settings, "restart_on_activate", false);
        // A private source does not appear among the user's sources and is not saved with them.
        obs_source_t *audio = obs_source_create_private("ffmpeg_source", "browser page audio", settings);
        // On failure the previous sound stays in place and plays on.
        if (!audio)
            return;
        obs_source_add_audio_capture_callback(audio, relayAudio, link);
        signal_handler_connect(obs_source_get_signal_handler(audio), "media_ended", audioEnded, link);
        obs_source_inc_active(audio);
        // A message without a volume plays at full volume, 1.0.
        obs_source_set_volume(audio, float(object.value(QStringLiteral("volume")).toDouble(1.0)));
        // The new player takes the old one's place under the lock; the old one is only let go
        // after the lock is released.
        previous = std::exchange(link->audio, audio);
        // A looped web sound is played again by the player's reconnect, a second after its end.
        link->streamed = !obs_data_get_bool(settings, "is_local_file") && !loop;
    }
    releasePlayer(link, previous);
}

void pageMessage(const std::shared_ptr<Link> &link, const QString &type, const QString &message)
{
    if (type == QLatin1String(kAudioMessage)) {
        pageAudio(link.get(), message);
        return;
    }
    // The reference keeps the source alive while the signal's handlers run.
    obs_source_t *source = obs_weak_source_get_source(link->weak);
    if (!source)
        return;
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    calldata_set_string(&data, "msg", message.toUtf8().constData());
    signal_handler_signal(obs_source_get_signal_handler(source), "sub_web_receive", &data);
    calldata_free(&data);
    obs_source_release(source);
}

void openPage(const std::shared_ptr<Link> &link, const BrowserSourcePage::Settings &settings,
              const std::shared_ptr<BrowserFrame> &frame, bool visible)
{
    // A web page needs a QApplication; under a plain QCoreApplication no page is made and the
    // source draws nothing.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        blog(LOG_WARNING, "[browser_source] pages need a widget application; the source stays empty");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(link->audioMutex);
        // The source may have been destroyed while this call was still queued.
        if (link->closed)
            return;
        link->localPage = settings.url.isLocalFile();
    }
    // The page's callback holds the link weakly, so the page does not keep the link alive and a
    // late message is dropped.
    std::weak_ptr<Link> weak = link;
    link->page = new BrowserSourcePage(settings, frame, [weak](const QString &type, const QString &message) {
        if (std::shared_ptr<Link> strong = weak.lock())
            pageMessage(strong, type, message);
    });
    link->page->setVisible(visible);
}

void dispatchEvent(void *param, calldata_t *cd)
{
    auto *data = static_cast<BrowserSourceData *>(param);
    // The strings are copied now, because the call's data is gone by the time queued work runs.
    const QString name = QString::fromUtf8(calldata_string(cd, "event"));
    const QString json = QString::fromUtf8(calldata_string(cd, "json"));
    std::weak_ptr<Link> weak = data->link;
    runOnApplication([weak, name, json]() {
        if (std::shared_ptr<Link> link = weak.lock(); link && link->page)
            link->page->sendEvent(name, json);
    });
}

void updateVisibility(BrowserSourceData *data)
{
    // libobs counts showing anywhere and being in the final output separately. A source seen only
    // in the preview is shown but not active, and its page is hidden only when both are false.
    const bool visible = data->shown || data->active;
    std::weak_ptr<Link> weak = data->link;
    runOnApplication([weak, visible]() {
        if (std::shared_ptr<Link> link = weak.lock(); link && link->page)
            link->page->setVisible(visible);
    });
}

void *create(obs_data_t *settings, obs_source_t *source)
{
    auto *data = new BrowserSourceData;
    data->source = source;
    data->link = std::make_shared<Link>();
    data->link->source = source;
    data->link->weak = obs_source_get_weak_source(source);
    const BrowserSourcePage::Settings page = pageSettings(settings);
    // The size is known from here on, before the page exists or has painted.
    data->width = uint32_t(page.size.width());
    data->height = uint32_t(page.size.height());
    // A signal has to be declared before others can connect to it.
    signal_handler_add(obs_source_get_signal_handler(source), "void sub_web_receive(ptr source, string msg)");
    proc_handler_add(obs_source_get_proc_handler(source), "void dispatch_js_event(string event, string json)",
                     dispatchEvent, data);
    std::shared_ptr<Link> link = data->link;
    std::shared_ptr<BrowserFrame> frame = data->frame;
    // The page starts hidden; a show or activate that follows is handled after this work and makes
    // it visible.
    runOnApplication([link, page, frame]() { openPage(link, page, frame, false); });
    return data;
}

void destroy(void *param)
{
    auto *data = static_cast<BrowserSourceData *>(param);
    std::shared_ptr<Link> link = data->link;
    obs_source_t *audio = nullptr;
    {
        std::lock_guard<std::mutex> lock(link->audioMutex);
        // Closed and emptied under one lock: from here no message can start a player, and the
        // current one belongs to this function alone.
        link->closed = true;
        audio = std::exchange(link->audio, nullptr);
    }
    releasePlayer(link.get(), audio);
    // The page must be deleted on its own thread. The captured link stays alive until then, and
    // deleting is harmless if no page was ever opened.
    runOnApplication([link]() {
        delete link->page.data();
        obs_weak_source_release(link->weak);
    });
    // Textures may only be destroyed inside the graphics context.
    obs_enter_graphics();
    gs_texture_destroy(data->texture);
    obs_leave_graphics();
    delete data;
}

void update(void *param, obs_data_t *settings)
{
    auto *data = static_cast<BrowserSourceData *>(param);
    const BrowserSourcePage::Settings page = pageSettings(settings);
    // The new size is reported at once, while render goes on drawing the old texture at its own
    // size until the page delivers a new picture.
    data->width = uint32_t(page.size.width());
    data->height = uint32_t(page.size.height());
    std::weak_ptr<Link> weak = data->link;
    runOnApplication([weak, page]() {
        std::shared_ptr<Link> link = weak.lock();
        if (!link || !link->page)
            return;
        {
            std::lock_guard<std::mutex> lock(link->audioMutex);
            // Set before the page gets its new address, so that its first audio message is judged
            // by the new page's kind.
            link->localPage = page.url.isLocalFile();
        }
        link->page->apply(page);
    });
}

void tick(void *param, float)
{
    auto *data = static_cast<BrowserSourceData *>(param);
    QImage image;
    {
        std::lock_guard<std::mutex> lock(data->frame->mutex);
        if (data->frame->serial == data->uploaded)
            return;
        data->uploaded = data->frame->serial;
        // The copy shares its pixels, so the lock is held only briefly and the upload does not
        // keep the page from delivering its next picture.
        image = data->frame->image;
    }
    if (image.isNull())
        return;
    const uint32_t w = uint32_t(image.width()), h = uint32_t(image.height());
    obs_enter_graphics();
    // A texture cannot change its size, so going from 800 by 600 to 1280 by 720 needs a new one;
    // pictures of equal size reuse it.
    if (data->texture && (gs_texture_get_width(data->texture) != w || gs_texture_get_height(data->texture) != h)) {
        gs_texture_destroy(data->texture);
        data->texture = nullptr;
    }
    if (!data->texture)
        data->texture = gs_texture_create(w, h, GS_RGBA, 1, nullptr, GS_DYNAMIC);
    // The row length is passed along because an image's rows may be padded beyond width times four
    // bytes.
    if (data->texture)
        gs_texture_set_image(data->texture, image.constBits(), uint32_t(image.bytesPerLine()), false);
    obs_leave_graphics();
}

void render(void *param, gs_effect_t *)
{
    auto *data = static_cast<BrowserSourceData *>(param);
    // Nothing is drawn until the first picture has been uploaded.
    if (!data->texture)
        return;
    // With the custom-draw flag libobs passes no effect, so the source picks the default one
    // itself.
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), data->texture);
    while (gs_effect_loop(effect, "Draw"))
        gs_draw_sprite(data->texture, 0, gs_texture_get_width(data->texture), gs_texture_get_height(data->texture));
}

obs_properties_t *properties(void *)
{
    obs_properties_t *props = obs_properties_create();
    obs_properties_add_bool(props, "is_local_file", obs_module_text("LocalFile"));
    obs_properties_add_path(props, "local_file", obs_module_text("LocalFile"), OBS_PATH_FILE,
                            "HTML (*.html *.htm);;All (*.*)", nullptr);
    obs_properties_add_text(props, "url", obs_module_text("URL"), OBS_TEXT_DEFAULT);
    // The same limits as in pageSettings, which still has to apply them because stored settings do
    // not pass through these controls.
    obs_properties_add_int(props, "width", obs_module_text("Width"), 1, 4096, 1);
    obs_properties_add_int(props, "height", obs_module_text("Height"), 1, 4096, 1);
    obs_properties_add_int(props, "fps", obs_module_text("FPS"), 1, 60, 1);
    obs_properties_add_bool(props, "reroute_audio", obs_module_text("RerouteAudio"));
    obs_properties_add_text(props, "css", obs_module_text("CSS"), OBS_TEXT_MULTILINE);
    return props;
}

} // namespace

void browser_source_register()
{
    obs_source_info info = {};
    info.id = "browser_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // Custom draw leaves the choice of effect to render. The do-not-duplicate flag makes copies of
    // a scene share this source instead of opening the page a second time.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_AUDIO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_DO_NOT_DUPLICATE;
    info.icon_type = OBS_ICON_TYPE_BROWSER;
    info.get_name = [](void *) { return obs_module_text("BrowserSource"); };
    info.create = create;
    info.destroy = destroy;
    info.update = update;
    info.get_width = [](void *param) { return static_cast<BrowserSourceData *>(param)->width.load(); };
    info.get_height = [](void *param) { return static_cast<BrowserSourceData *>(param)->height.load(); };
    // Settings without a default here read as false or empty, so a new source takes a web address
    // and not a local file.
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_set_default_string(settings, "url", "");
        obs_data_set_default_int(settings, "width", 800);
        obs_data_set_default_int(settings, "height", 600);
        obs_data_set_default_int(settings, "fps", 30);
        obs_data_set_default_bool(settings, "reroute_audio", false);
    };
    info.get_properties = properties;
    info.show = [](void *param) {
        auto *data = static_cast<BrowserSourceData *>(param);
        data->shown = true;
        updateVisibility(data);
    };
    info.hide = [](void *param) {
        auto *data = static_cast<BrowserSourceData *>(param);
        data->shown = false;
        updateVisibility(data);
    };
    info.activate = [](void *param) {
        auto *data = static_cast<BrowserSourceData *>(param);
        data->active = true;
        updateVisibility(data);
    };
    info.deactivate = [](void *param) {
        auto *data = static_cast<BrowserSourceData *>(param);
        data->active = false;
        updateVisibility(data);
    };
    info.video_tick = tick;
    info.video_render = render;
    // libobs copies the structure, so a local variable is enough.
    obs_register_source(&info);
}

void browser_source_unload()
{
    // Queued behind the pages' deletes that the sources' destroy queued.
    runOnApplication([] { BrowserSourcePage::releaseProfile(); });
}
