#pragma once
// The real studio of the go-live tests: the application's own start-up (first run, studio mode)
// in this process under X, the channel store with custom RTMP channels, and the go-live panel's
// two connections (start and stop requests to the store's live machine).

#include "LivePeers.h"
#include "ServicesStandIn.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelCommonFunctions.h"
#include "ChannelOperations.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "channel-data.h"
#include "file-helpers.h"
#include "user-dirs.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QSignalSpy>
#include <QUuid>

#include <obs.hpp>
#include <util/config-file.h>

#include <cmath>
#include <cstdlib>

namespace tvc::test {

constexpr int kGoLivePatienceMs = 60000;

// What an output of the studio sent, to judge the file it made: a loaded machine's encoder starts
// late and leaves out the frames it cannot keep up with, so a file's length follows the frames
// sent, not the time the broadcast lasted. Taken while the output runs.
class SentVideo {
public:
    static SentVideo stream() { return SentVideo(obs_frontend_get_streaming_output()); }
    static SentVideo recording() { return SentVideo(obs_frontend_get_recording_output()); }

    bool active() const { return m_output && obs_output_active(m_output); }
    // Once the output has stopped: the seconds of the frames it sent (less those a stream output
    // dropped as its connection fell behind), and the output let go.
    double takeSeconds()
    {
        obs_video_info video;
        double seconds = 0;
        if (m_output && obs_get_video_info(&video) && video.fps_num) {
            const int frames = obs_output_get_total_frames(m_output) - obs_output_get_frames_dropped(m_output);
            seconds = double(frames) * video.fps_den / video.fps_num;
        }
        m_output = nullptr;
        return seconds;
    }
    // A file holds what was sent: some frames, its length within a second of their time.
    static bool held(double fileSeconds, double sentSeconds)
    {
        return sentSeconds > 0 && std::abs(fileSeconds - sentSeconds) <= 1.0;
    }

private:
    explicit SentVideo(obs_output_t *output) : m_output(output) {}
    OBSOutputAutoRelease m_output;
};

class GoLiveStudio {
public:
    // The user's services.ini, where the stand-ins write their addresses before start().
    static QString servicesIni()
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast/services.ini");
    }

    // Points the studio at the local services with their seeded user signed in, as the run
    // command does; before start().
    static bool useServices(const ServicesStandIn &services)
    {
        return tvc::test::LivePeers::signIn(services, qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast"));
    }

    // False (with a warning) when the studio does not start.
    bool start()
    {
        // The live-end summary that follows each broadcast runs modally: closed as it opens.
        QObject::connect(&endPageCloser, &QTimer::timeout, []() {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && qstrcmp(modal->metaObject()->className(), "TVCLiveEndDialog") == 0)
                modal->close();
        });
        endPageCloser.start(50);
        if (!startApplication() || !addPicture())
            return false;
        TVCChannelDataAPI *channels = store();
        QObject::connect(channels, &TVCChannelDataAPI::toStartBroadcast, channels,
                         [channels]() { channels->setBroadcastState(ChannelData::BroadcastGo); });
        QObject::connect(channels, &TVCChannelDataAPI::toStopBroadcast, channels,
                         [channels]() { channels->setBroadcastState(ChannelData::StopBroadcastGo); });
        config_t *profile = main->GetProfileConfig();
        config_set_uint(profile, "Output", "MaxRetries", 0);
        config_set_uint(profile, "SimpleOutput", "VBitrate", 2500);
        main->ResetOutputs();
        return true;
    }

    // The application's own start-up only: the main frame and window as a first run has them.
    bool startApplication()
    {
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::setenv(proxy, "http://127.0.0.1:9", 1);
        // As the program's entry does, in the program's folder.
        QDir::setCurrent(tvc::test::treePath(TVC_PROGRAM_DIR));
        // Its pictures and style sheet, from themes/ beside the test program as beside the program.
        if (!App()->InitTheme()) {
            qWarning("studio start: the theme did not load from %s", qPrintable(QCoreApplication::applicationDirPath()));
            return false;
        }
        if (!App()->InitLocale()) {
            qWarning("studio start: no texts in data/talvo-studio of %s", qPrintable(QDir::currentPath()));
            return false;
        }
        try {
            if (!MakeUserDirs())
                return false;
            App()->AppInit();
            if (!App()->TVCInit()) {
                qWarning("studio start: the main window did not start");
                return false;
            }
        } catch (const std::string &text) {
            qWarning("studio start: %s", text.c_str());
            return false;
        }
        main = TVCBasic::Get();
        if (!main) {
            qWarning("studio start: no main window");
            return false;
        }
        return true;
    }

    // A picture in the first scene, as a user has it before going live, so the start asks no
    // empty-scene question.
    bool addPicture()
    {
        OBSSourceAutoRelease colour = obs_source_create("color_source_v3", "Colour", nullptr, nullptr);
        OBSSourceAutoRelease current = main->GetCurrentScene();
        obs_scene_t *scene = obs_scene_from_source(current);
        if (!colour || !scene) {
            qWarning("studio start: no picture for the first scene");
            return false;
        }
        obs_scene_add(scene, colour);
        return true;
    }

    // The profile's output size and a common frame rate ("30", "29.97"...).
    void setOutput(uint32_t cx, uint32_t cy, const char *fps)
    {
        config_t *profile = main->GetProfileConfig();
        config_set_uint(profile, "Video", "OutputCX", cx);
        config_set_uint(profile, "Video", "OutputCY", cy);
        config_set_uint(profile, "Video", "FPSType", 0);
        config_set_string(profile, "Video", "FPSCommon", fps);
    }

    static TVCChannelDataAPI *store() { return TVCChannelDataAPI::getInstance(); }
    static TVCPlatformApi *coordinator() { return TVCPlatformApi::instance(); }

    // A selected custom RTMP channel of the store, once the store has it; its uuid.
    static QString addRtmpChannel(const QString &url, const QString &key, int displayOrder,
                                  const QString &name = QStringLiteral("Custom RTMP"))
    {
        // After the store's first synchronisation with the services, which drops custom RTMP
        // channels the services do not list.
        if (!waitFor([]() { return store()->initialized.load() && store()->isIdle(); }, kGoLivePatienceMs))
            qWarning("channel store not at rest: initialized %d, idle %d", int(store()->initialized.load()),
                     int(store()->isIdle()));
        QVariantMap info = ChannelData::createDefaultChannelInfoMap(name, ChannelData::RtmpChannel);
        const QString uuid = info.value(channel_data::g_channelUUID).toString();
        info[channel_data::g_channelName] = name;
        info[channel_data::g_nickName] = name + QString::number(displayOrder);
        info[channel_data::g_channelRtmpUrl] = url;
        info[channel_data::g_streamKey] = key;
        info[channel_data::g_displayOrder] = displayOrder;
        info[channel_data::g_channelStatus] = ChannelData::Valid;
        info[channel_data::g_channelUserStatus] = ChannelData::Enabled;
        store()->addChannelInfo(info, false);
        // The store takes it on its own thread: a go-live asked before would find nothing selected.
        waitFor([uuid]() { return store()->getCurrentSelectedChannels().contains(uuid); }, kGoLivePatienceMs);
        return uuid;
    }

    // As the custom RTMP editor saves one for a signed-in user: the services keep it too, so the
    // store's synchronisation with their list keeps it. Empty when the services did not take it.
    static QString addSyncedRtmpChannel(const QString &url, const QString &key, int displayOrder,
                                        const QString &name = QStringLiteral("Custom RTMP"))
    {
        const QString uuid = addRtmpChannel(url, key, displayOrder, name);
        bool started = false;
        QMetaObject::invokeMethod(
            store(), [&started, uuid]() { started = ChannelData::updateRtmpChannel(uuid); },
            Qt::BlockingQueuedConnection);
        // A round trip to the services and the store's thread: slow on a loaded machine.
        if (!started || !waitFor(
                [uuid]() {
                    return !store()->getChannelInfo(uuid).value(channel_data::g_rtmpSeq).toString().isEmpty()
                           && store()->isIdle();
                },
                kGoLivePatienceMs))
            return QString();
        return uuid;
    }

    // Every channel goes, and with it its platform object (one kept for its whole service type,
    // or kept by its own choice, stays).
    static bool removeAllChannels()
    {
        const QStringList uuids = store()->getAllChannelInfo().keys();
        for (const QString &uuid : uuids)
            store()->removeChannelInfo(uuid, true, false);
        return waitFor([uuids]() {
            return std::none_of(uuids.cbegin(), uuids.cend(), [](const QString &uuid) {
                const TVCPlatformBase *platform = coordinator()->findPlatformByUuid(uuid);
                return platform && !platform->isTypeSingleton && !platform->keepObject;
            });
        });
    }

    // Goes live through the store as the go-live button does.
    static void requestLive() { emit store()->toStartBroadcast(); }
    static void requestFinish() { emit store()->toStopBroadcast(); }

    static bool waitForStatus(int status, int timeoutMs = kGoLivePatienceMs)
    {
        return waitFor([status]() { return coordinator()->getLiveStatus() == status; }, timeoutMs);
    }
    // The coordinator and the store's live machine are both back at rest.
    static bool waitForRest(int timeoutMs = kGoLivePatienceMs)
    {
        return waitFor(
            []() {
                return coordinator()->getLiveStatus() == TVCPlatformApi::Normal
                       && store()->currentBroadcastState() == ChannelData::ReadyState && !store()->isLiving();
            },
            timeoutMs);
    }

    // The frontend's streaming service: its type id, server and key.
    static QStringList streamingService()
    {
        obs_service_t *service = obs_frontend_get_streaming_service();
        if (!service)
            return {};
        OBSDataAutoRelease settings = obs_service_get_settings(service);
        return {QString::fromUtf8(obs_service_get_id(service)), QString::fromUtf8(obs_data_get_string(settings, "server")),
                QString::fromUtf8(obs_data_get_string(settings, "key"))};
    }

    TVCBasic *main = nullptr;
    QTimer endPageCloser;
};

} // namespace tvc::test
