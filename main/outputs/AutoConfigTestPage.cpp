// The wizard's test page: its stage machine, the test video mode, the bandwidth test and the
// result table.
#include "AutoConfigTestPage.h"

#include "AutoConfigForms.h"

#include "AudioEncoders.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "qt-wrappers.h"
#include "tracelog.h"

#include <QFormLayout>

#include <graphics/math-extra.h>
#include <graphics/vec4.h>
#include <util/config-file.h>
#include <util/platform.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const char *kTestModule = "main/audio-config-test";
const char *kTestSource = "main/window-basic-auto-config-test";
// A stop that never reports back must not hold the worker for ever.
constexpr auto kStopPatience = std::chrono::seconds(10);

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// A kind without a case of its own falls to the default label, the software encoder. SameAsStream
// borrows the text that ShowResults also uses for the recording quality.
QString encoderText(AutoConfig::EncoderKind kind)
{
    switch (kind) {
    case AutoConfig::EncoderKind::Nvenc:
        return text("Basic.Settings.Output.Simple.Encoder.Hardware.NVENC");
    case AutoConfig::EncoderKind::Qsv:
        return text("Basic.Settings.Output.Simple.Encoder.Hardware.QSV");
    case AutoConfig::EncoderKind::Amf:
        return text("Basic.Settings.Output.Simple.Encoder.Hardware.AMD");
    case AutoConfig::EncoderKind::SameAsStream:
        return text("Basic.Settings.Output.Simple.RecordingQuality.Stream");
    default:
        return text("Basic.Settings.Output.Simple.Encoder.Software");
    }
}

} // namespace

// ---- rules of the bandwidth test

namespace autoconfig {

// Bytes times 8,000,000 over nanoseconds is kilobits per second: 6,250,000 bytes in 10 s
// (10,000,000,000 ns) make 5000. With a start rate of 6000 the bar is 75 percent, 4500, so 5000
// passes and 6000 is returned. 5,000,000 bytes make 4000, which falls short, and 70 percent of
// that, 2800, is returned. A zero time returns 0 rather than dividing by it.
int MeasuredServerRate(uint64_t bytes, uint64_t ns, int startBitrate, bool droppedFrames)
{
    if (ns == 0)
        return 0;
    // Quotient and remainder are scaled apart to keep the products small; bytes * 8000000 in one
    // step would leave 64 bits above roughly 2.3e12 bytes.
    const uint64_t measured = (bytes / ns) * 8000000ULL + (bytes % ns) * 8000000ULL / ns;
    // A drop counts even at a good rate: 5000 measured with dropped frames is kept as 3500.
    if (droppedFrames || measured < uint64_t(startBitrate) * 75 / 100)
        return int(measured * 70 / 100);
    return startBitrate;
}

// Walks the list once against the best so far, so the order of the servers matters. Take 2500 at
// 80 ms, 2300 at 30 ms and 2700 at 50 ms: the second replaces the first because the rates are
// within 400 and it connects faster; the third is exactly 400 above 2300, no longer close, and
// wins on its rate.
int ChooseBestServer(const std::vector<TestServer> &servers)
{
    int best = -1;
    int bestRate = 0;
    // With these start values a first server below 400 counts as close and still wins on its
    // connect time, while one at 400 or more wins on its rate.
    int bestMs = INT_MAX;
    for (size_t i = 0; i < servers.size(); ++i) {
        const TestServer &server = servers[i];
        // A server that never connected has nothing to compare.
        if (server.connectMs < 0)
            continue;
        const bool close = std::abs(server.bitrate - bestRate) < 400;
        if ((close && server.connectMs < bestMs) || (!close && server.bitrate > bestRate)) {
            best = int(i);
            bestRate = server.bitrate;
            bestMs = server.connectMs;
        }
    }
    return best;
}

// Leading and inner blanks stay; "abc \n" becomes "abc", and a key made of blanks alone becomes
// empty.
std::string TrimKeyTrailingSpace(const std::string &key)
{
    const size_t end = key.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : key.substr(0, end + 1);
}

// The mark goes behind the trimmed key, since a pasted trailing blank would otherwise end up
// between the two: "abc " on Twitch gives "abc?bandwidthtest". For a service without a mark the
// key is returned as it came, trailing blanks included.
std::string BandwidthTestKey(AutoConfig::ServiceKind kind, const std::string &serviceName, const std::string &key)
{
    if (kind == AutoConfig::ServiceKind::Twitch)
        return TrimKeyTrailingSpace(key) + "?bandwidthtest";
    if (serviceName == "Restream.io" || serviceName == "Restream.io - RTMP")
        return TrimKeyTrailingSpace(key) + "?test=true";
    if (serviceName == "Restream.io - FTL")
        return TrimKeyTrailingSpace(key) + "?test";
    return key;
}

void LimitTestServers(std::vector<TestServer> &servers, AutoConfig::ServiceKind kind, const std::string &serviceName,
                      bool twitchAutoServer)
{
    // The comparison over 11 characters is a prefix test, so it covers each of the Restream.io
    // names that BandwidthTestKey tells apart. These services, and short lists, are measured with
    // their first entry alone.
    if (servers.size() < 3 || serviceName == "Mixer.com - FTL" || serviceName.compare(0, 11, "Restream.io") == 0) {
        servers.resize(1);
    } else if (kind == AutoConfig::ServiceKind::Twitch && twitchAutoServer) {
        // The first entry stays and the second is passed over: A, B, C, D, E becomes A, C, D.
        servers.erase(servers.begin() + 1);
        servers.resize(3);
    }
}

} // namespace autoconfig

// ---- the page

AutoConfigTestPage::AutoConfigTestPage(QWidget *parent) : WizardPage(parent), ui(new Ui_AutoConfigTestPage)
{
    ui->setupUi(this);
    setTitle(text("Basic.AutoConfig.TestPage"));
    setSubTitle(text("Basic.AutoConfig.TestPage.Subtitle.Testing"));
    setCommitPage(true);
}

AutoConfigTestPage::~AutoConfigTestPage()
{
    delete ui;
    // The worker runs on this object, and destroying a std::thread that is still joinable ends the
    // program.
    StopWorker();
    // The closing line is written only when NextStage wrote the opening one, so the two stay
    // paired in the log.
    if (testsStarted)
        tvc_info(false, kTestModule, kTestSource, __LINE__, 0,
                 "\n==== Auto-config wizard testing stopping ========\n");
}

// Without a joinable worker nothing happens, and cancelRequested keeps its value. Otherwise the
// caller blocks until the stage body has returned, which includes putting the video settings back.
void AutoConfigTestPage::StopWorker()
{
    if (worker.joinable()) {
        CancelWorker();
        worker.join();
    }
}

void AutoConfigTestPage::CancelWorker()
{
    // The flag changes under the lock the worker waits with. Set without it, the change could fall
    // between the worker's check and its sleep, and the wake-up would be lost.
    std::lock_guard<std::mutex> lock(workerLock);
    cancelRequested = true;
    workerWake.notify_one();
}

void AutoConfigTestPage::initializePage()
{
    config = autoConfig();
    setSubTitle(text("Basic.AutoConfig.TestPage.Subtitle.Testing"));
    stage = Stage::Starting;
    softwareTested = false;
    // StopWorker leaves this flag set; if it stayed so, NextStage would return at once on a second
    // visit and no stage would start.
    cancelRequested = false;

    // The table of an earlier visit goes first, or its rows would stand beside the new ones.
    DeleteLayout(resultForm);
    resultForm = new QFormLayout;
    resultForm->setContentsMargins(0, 0, 0, 0);
    ui->finishPageLayout->insertLayout(1, resultForm);

    // The stack shows progress at index 0, the results at 1 (ShowResults) and the error at 2
    // (Failure).
    ui->stackedWidget->setCurrentIndex(0);
    NextStage();
}

void AutoConfigTestPage::cleanupPage()
{
    StopWorker();
}

bool AutoConfigTestPage::isComplete() const
{
    return stage == Stage::Finished;
}

int AutoConfigTestPage::nextId() const
{
    return -1;
}

void AutoConfigTestPage::Progress(int percentage)
{
    ui->progressBar->setValue(percentage);
}

void AutoConfigTestPage::UpdateMessage(QString message)
{
    ui->subProgressLabel->setText(message);
}

// The stage is left as it is, so isComplete() stays false. The bandwidth test queues this in place
// of the next stage, which ends the run here.
void AutoConfigTestPage::Failure(QString message)
{
    ui->errorLabel->setText(message);
    ui->stackedWidget->setCurrentIndex(2);
}

// Widgets may be touched only on the GUI thread, so the worker posts its updates. The slot is
// looked up by name at run time: a renamed slot or a changed argument type still compiles, but the
// call then fails.
void AutoConfigTestPage::queueProgress(int percentage)
{
    QMetaObject::invokeMethod(this, "Progress", Qt::QueuedConnection, Q_ARG(int, percentage));
}

void AutoConfigTestPage::queueMessage(const QString &message)
{
    QMetaObject::invokeMethod(this, "UpdateMessage", Qt::QueuedConnection, Q_ARG(QString, message));
}

void AutoConfigTestPage::queueFailure(const QString &message)
{
    QMetaObject::invokeMethod(this, "Failure", Qt::QueuedConnection, Q_ARG(QString, message));
}

// To be the last step of a stage body, because NextStage joins the thread that queued it.
void AutoConfigTestPage::queueNextStage()
{
    QMetaObject::invokeMethod(this, "NextStage", Qt::QueuedConnection);
}

void AutoConfigTestPage::NextStage()
{
    // The worker may still be leaving its scope. Joining first means its TestVideoMode has
    // restored the video before the next stage sets its own, and that the fields it wrote in the
    // wizard can be read here.
    if (worker.joinable())
        worker.join();
    // A stage may have queued this call just before it was cancelled; it must not start another.
    if (cancelRequested || !config)
        return;
    ui->subProgressLabel->clear();

    if (stage == Stage::Starting) {
        if (!testsStarted) {
            tvc_info(false, kTestModule, kTestSource, __LINE__, 0,
                     "\n==== Auto-config wizard testing commencing ======\n");
            testsStarted = true;
        }
        // The switch below starts the stage after the one held in stage, so skipping means
        // pretending a stage is done: a recording-only run enters as StreamEncoder and starts the
        // recording test, and a run without a bandwidth test enters as Bandwidth and starts the
        // stream encoder test.
        if (config->priority == AutoConfig::Priority::Recording)
            stage = Stage::StreamEncoder;
        else if (!config->runBandwidthTest)
            stage = Stage::Bandwidth;
    }

    switch (stage) {
    case Stage::Starting:
        stage = Stage::Bandwidth;
        StartStage("Basic.AutoConfig.TestPage.TestingBandwidth", &AutoConfigTestPage::BandwidthTestThread);
        break;
    case Stage::Bandwidth:
        stage = Stage::StreamEncoder;
        StartStage("Basic.AutoConfig.TestPage.TestingStreamEncoder", &AutoConfigTestPage::StreamEncoderTestThread);
        break;
    case Stage::StreamEncoder:
        stage = Stage::RecordingEncoder;
        StartStage("Basic.AutoConfig.TestPage.TestingRecordingEncoder",
                   &AutoConfigTestPage::RecordingEncoderTestThread);
        break;
    // Reached once the recording encoder test is done. The stage is set before the signal, since
    // isComplete() reads it when the wizard asks again.
    default:
        stage = Stage::Finished;
        ShowResults();
        emit completeChanged();
        break;
    }
}

void AutoConfigTestPage::StartStage(const char *label, void (AutoConfigTestPage::*body)())
{
    ui->progressLabel->setText(text(label));
    // Assigning to a thread that is still joinable would end the program; NextStage has joined the
    // previous one by now.
    worker = std::thread(body, this);
}

// ---- test video mode

TestVideoMode::TestVideoMode()
{
    haveVideo = obs_get_video_info(&savedVideo);
    obs_add_main_render_callback(RenderNoise, this);
    for (uint32_t i = 0; i < 6; ++i) {
        OBSSourceAutoRelease source = obs_get_output_source(i);
        // obs_get_output_source hands over a reference that the local releases; savedSources takes
        // one of its own, which keeps the source alive while its channel is empty.
        savedSources[i] = source.Get();
        obs_set_output_source(i, nullptr);
    }
}

// The channels filled here must be the same six the constructor emptied. The video reset comes
// last and is skipped when there was no video to save.
TestVideoMode::~TestVideoMode()
{
    for (uint32_t i = 0; i < 6; ++i)
        obs_set_output_source(i, savedSources[i]);
    obs_remove_main_render_callback(RenderNoise, this);
    if (haveVideo)
        obs_reset_video(&savedVideo);
}

void TestVideoMode::SetVideo(int width, int height, int fpsNum, int fpsDen)
{
    if (!haveVideo)
        return;
    // Each call starts from the saved settings, so successive sizes do not build on each other,
    // and the base size and format stay the user's.
    obs_video_info ovi = savedVideo;
    ovi.output_width = uint32_t(width);
    ovi.output_height = uint32_t(height);
    ovi.fps_num = uint32_t(fpsNum);
    ovi.fps_den = uint32_t(fpsDen);
    obs_reset_video(&ovi);
}

// Called for each rendered frame, with new random values each time. Noise hardly compresses, which
// gives the encoder enough data to fill its bit rate even at 128x128.
void TestVideoMode::RenderNoise(void *, uint32_t cx, uint32_t cy)
{
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_eparam_t *randomvals[3] = {gs_effect_get_param_by_name(solid, "randomvals1"),
                                  gs_effect_get_param_by_name(solid, "randomvals2"),
                                  gs_effect_get_param_by_name(solid, "randomvals3")};
    for (gs_eparam_t *param : randomvals) {
        struct vec4 r;
        // The first two values lie between 0 and 100, the third between 10000 and 60000.
        vec4_set(&r, rand_float(true) * 100.0f, rand_float(true) * 100.0f, rand_float(true) * 50000.0f + 10000.0f,
                 0.0f);
        gs_effect_set_vec4(param, &r);
    }
    while (gs_effect_loop(solid, "Random"))
        gs_draw_sprite(nullptr, 0, cx, cy);
}

// ---- bandwidth test

std::vector<TestServer> AutoConfigTestPage::CollectTestServers()
{
    std::vector<TestServer> servers;
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "service", config->serviceName.c_str());
    obs_properties_t *props = obs_get_service_properties("rtmp_common");
    if (!props)
        return servers;
    // Telling the properties that the service changed makes them fill the server list for it; read
    // earlier, the list would not belong to this service.
    obs_property_modified(obs_properties_get(props, "service"), settings);
    obs_property_t *list = obs_properties_get(props, "server");
    const size_t count = obs_property_list_item_count(list);
    for (size_t i = 0; i < count; ++i) {
        const std::string name = obs_property_list_item_name(list, i);
        // Name and address are copied into the TestServer, so they outlive the properties
        // destroyed below. The -1 marks a server not yet measured.
        if (config->ServerMatchesRegions(name))
            servers.push_back({name, obs_property_list_item_string(list, i), 0, -1});
    }
    obs_properties_destroy(props);
    return servers;
}

void AutoConfigTestPage::BandwidthTestThread()
{
    // Declared first so that it is destroyed last: the output and encoders below are gone before
    // the video is reset, which libobs refuses while an output is active.
    TestVideoMode testMode;
    testMode.SetVideo(128, 128, 60, 1);
    queueProgress(0);
    queueMessage(QString());

    OBSEncoderAutoRelease videoEncoder = obs_video_encoder_create("obs_x264", "test_x264", nullptr, nullptr);
    OBSEncoderAutoRelease audioEncoder = obs_audio_encoder_create("ffmpeg_aac", "test_aac", nullptr, 0, nullptr);
    OBSServiceAutoRelease service =
        obs_service_create(config->customServer ? "rtmp_custom" : "rtmp_common", "test_service", nullptr, nullptr);
    if (!videoEncoder || !audioEncoder || !service) {
        queueFailure(text("Basic.AutoConfig.TestPage.TestingBandwidth.ConnectFailed"));
        return;
    }

    OBSDataAutoRelease serviceSettings = obs_data_create();
    OBSDataAutoRelease videoSettings = obs_data_create();
    OBSDataAutoRelease audioSettings = obs_data_create();
    OBSDataAutoRelease outputSettings = obs_data_create();
    const std::string key = autoconfig::BandwidthTestKey(config->serviceKind, config->serviceName, config->streamKey);
    obs_data_set_string(serviceSettings, "service", config->serviceName.c_str());
    obs_data_set_string(serviceSettings, "key", key.c_str());
    obs_data_set_int(videoSettings, "bitrate", config->startBitrate);
    obs_data_set_string(videoSettings, "rate_control", "CBR");
    obs_data_set_string(videoSettings, "preset", "veryfast");
    obs_data_set_int(videoSettings, "keyint_sec", 2);
    obs_data_set_int(audioSettings, "bitrate", 32);
    config_t *profile = config->mainWindow() ? config->mainWindow()->GetProfileConfig() : nullptr;
    const char *bindIp = profile ? config_get_string(profile, "Output", "BindIP") : nullptr;
    obs_data_set_string(outputSettings, "bind_ip", bindIp ? bindIp : "");

    std::vector<TestServer> servers;
    if (config->customServer)
        servers.push_back({config->serverUrl, config->serverUrl, 0, -1});
    else
        servers = CollectTestServers();
    autoconfig::LimitTestServers(servers, config->serviceKind, config->serviceName, config->twitchAutoServer);

    obs_service_update(service, serviceSettings);
    // Lets the service adjust the encoder settings to its own limits before the encoders receive
    // them.
    obs_service_apply_encoder_settings(service, videoSettings, audioSettings);

    const char *outputType = obs_service_get_output_type(service);
    OBSOutputAutoRelease output = obs_output_create(outputType ? outputType : "rtmp_output", "test_stream", nullptr,
                                                    nullptr);
    if (!output) {
        queueFailure(text("Basic.AutoConfig.TestPage.TestingBandwidth.ConnectFailed"));
        return;
    }
    obs_output_update(output, outputSettings);
    const char *codec = obs_output_get_supported_audio_codecs(output);
    // The output does not take plain AAC, so an encoder for its codec replaces the one made above.
    // If none is found, the AAC encoder stays.
    if (codec && strcmp(codec, "aac") != 0) {
        if (const char *type = FindAudioEncoderFromCodec(codec))
            audioEncoder = obs_audio_encoder_create(type, "test_audio", nullptr, 0, nullptr);
    }

    obs_encoder_update(videoEncoder, videoSettings);
    obs_encoder_update(audioEncoder, audioSettings);
    obs_encoder_set_video(videoEncoder, obs_get_video());
    obs_encoder_set_audio(audioEncoder, obs_get_audio());
    obs_output_set_video_encoder(output, videoEncoder);
    obs_output_set_audio_encoder(output, audioEncoder, 0);
    obs_output_set_service(output, service);

    signal_handler_t *handler = obs_output_get_signal_handler(output);
    // Both connections are declared after the output and so end before it, on each way out of this
    // function.
    OBSSignal startSignal(
        handler, "start",
        [](void *data, calldata_t *) {
            auto *page = static_cast<AutoConfigTestPage *>(data);
            std::lock_guard<std::mutex> lock(page->workerLock);
            page->connected = true;
            page->stopped = false;
            page->workerWake.notify_one();
        },
        this);
    OBSSignal stopSignal(
        handler, "stop",
        [](void *data, calldata_t *) {
            auto *page = static_cast<AutoConfigTestPage *>(data);
            std::lock_guard<std::mutex> lock(page->workerLock);
            page->connected = false;
            page->stopped = true;
            page->workerWake.notify_one();
        },
        this);

    // libobs may raise "stop" on this thread from inside its stop calls, so workerLock is never
    // held across them.
    std::unique_lock<std::mutex> lock(workerLock, std::defer_lock);
    auto cancelledOrStopped = [this]() { return stopped || cancelRequested; };
    // Expects workerLock to be held and lets go of it before the forced stop, whose "stop"
    // callback takes the same lock.
    auto cancel = [&]() {
        lock.unlock();
        obs_output_force_stop(output);
    };
    bool success = false;
    const size_t count = servers.size();
    for (size_t i = 0; i < count; ++i) {
        TestServer &server = servers[i];
        lock.lock();
        // Cleared before the start, so that a late "stop" of the previous server is not taken for
        // this one's.
        connected = stopped = false;
        lock.unlock();
        // Set as a server's turn begins: three servers show 33, 66 and 100.
        queueProgress(int((i + 1) * 100 / count));
        const QString name = QString::fromStdString(server.name);
        queueMessage(text("Basic.AutoConfig.TestPage.TestingBandwidth.Connecting").arg(name));

        obs_data_set_string(serviceSettings, "server", server.address.c_str());
        obs_service_update(service, serviceSettings);
        // A server left by this or a later continue keeps connectMs at -1, and ChooseBestServer
        // passes over it.
        if (!obs_output_start(output))
            continue;

        lock.lock();
        workerWake.wait(lock, [this]() { return stopped || connected || cancelRequested; });
        if (cancelRequested)
            return cancel();
        if (!connected) {
            lock.unlock();
            continue;
        }
        queueMessage(text("Basic.AutoConfig.TestPage.TestingBandwidth.Server").arg(name));

        // The start of the stream is not measured.
        workerWake.wait_for(lock, std::chrono::milliseconds(2500), cancelledOrStopped);
        if (cancelRequested)
            return cancel();
        if (stopped) {
            lock.unlock();
            continue;
        }
        // Only the difference counts, and unsigned 32-bit subtraction survives one wrap: from
        // 4294967000 to 704 is 1000 bytes.
        const uint32_t startBytes = uint32_t(obs_output_get_total_bytes(output));
        const uint64_t startTime = os_gettime_ns();
        workerWake.wait_for(lock, std::chrono::seconds(10), cancelledOrStopped);
        if (cancelRequested)
            return cancel();
        if (stopped) {
            lock.unlock();
            continue;
        }
        const uint32_t bytes = uint32_t(obs_output_get_total_bytes(output)) - startBytes;
        const uint64_t elapsed = os_gettime_ns() - startTime;
        lock.unlock();

        obs_output_stop(output);
        lock.lock();
        // Only the stop ends this wait early. A cancel arriving now is noticed at a later wait or
        // by NextStage.
        workerWake.wait_for(lock, kStopPatience, [this]() { return stopped; });
        server.bitrate = autoconfig::MeasuredServerRate(bytes, elapsed, config->startBitrate,
                                                        obs_output_get_frames_dropped(output) > 0);
        server.connectMs = obs_output_get_connect_time_ms(output);
        success = true;
        lock.unlock();
    }

    const int best = success ? autoconfig::ChooseBestServer(servers) : -1;
    if (best < 0) {
        queueFailure(text("Basic.AutoConfig.TestPage.TestingBandwidth.ConnectFailed"));
        return;
    }
    // Written without a lock: the page reads these fields after NextStage has joined this thread.
    config->serverUrl = servers[size_t(best)].address;
    config->serverName = servers[size_t(best)].name;
    config->targetBitrate = servers[size_t(best)].bitrate;
    queueNextStage();
}

// ---- results

void AutoConfigTestPage::ShowResults()
{
    ui->stackedWidget->setCurrentIndex(1);
    setSubTitle(text("Basic.AutoConfig.TestPage.Subtitle.Complete"));
    auto addRow = [this](const char *caption, const QString &value) {
        resultForm->addRow(new QLabel(text(caption), this), new QLabel(value, ui->finishPage));
    };

    if (config->priority != AutoConfig::Priority::Recording) {
        OBSDataAutoRelease serviceSettings = obs_data_create();
        obs_data_set_string(serviceSettings, "service", config->serviceName.c_str());
        OBSServiceAutoRelease service = obs_service_create(config->customServer ? "rtmp_custom" : "rtmp_common",
                                                           "temp_service", nullptr, nullptr);
        if (service) {
            obs_service_update(service, serviceSettings);
            OBSDataAutoRelease encoderSettings = obs_data_create();
            obs_data_set_int(encoderSettings, "bitrate", config->targetBitrate);
            obs_service_apply_encoder_settings(service, encoderSettings, nullptr);
            // The service may have lowered the rate. It is written back to the wizard, so the rate
            // shown is also the rate kept.
            config->targetBitrate = int(obs_data_get_int(encoderSettings, "bitrate"));
        }
        if (!config->customServer)
            addRow("Basic.AutoConfig.StreamPage.Service", QString::fromStdString(config->serviceName));
        addRow("Basic.AutoConfig.StreamPage.Server", QString::fromStdString(config->serverName));
        addRow("Basic.Settings.Output.VideoBitrate", QString::number(config->targetBitrate));
        addRow("Basic.AutoConfig.TestPage.Result.StreamingEncoder", encoderText(config->streamingEncoder));
    }
    // The row is left out only when both encoder and quality follow the stream, as the quality row
    // then says it all.
    if (config->recordingEncoder != AutoConfig::EncoderKind::SameAsStream
        || config->recordingQuality != AutoConfig::RecordingQuality::SameAsStream)
        addRow("Basic.AutoConfig.TestPage.Result.RecordingEncoder", encoderText(config->recordingEncoder));
    addRow("Basic.Settings.Output.Simple.RecordingQuality",
           text(config->recordingQuality == AutoConfig::RecordingQuality::SameAsStream
                    ? "Basic.Settings.Output.Simple.RecordingQuality.Stream"
                    : "Basic.Settings.Output.Simple.RecordingQuality.Small"));
    addRow("Basic.Settings.Video.BaseResolution",
           QStringLiteral("%1x%2").arg(config->baseWidth).arg(config->baseHeight));
    addRow("Basic.Settings.Video.ScaledResolution",
           QStringLiteral("%1x%2").arg(config->outputWidth).arg(config->outputHeight));
    addRow("Basic.Settings.Video.FPS", AutoConfigFpsText(config->fpsNum, config->fpsDen));
}
