// The wizard object, its start and video pages and its end, which writes the results.
#include "AutoConfig.h"
#include "profile-output.h"

#include "AutoConfigForms.h"
#include "AutoConfigStreamPage.h"
#include "AutoConfigTestPage.h"

#include "Auth.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCEventFilter.h"
#include "TVCSpinBox.h"
#include "TVCWizard.h"
#include "qt-wrappers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <obs.hpp>
#include <util/config-file.h>
#include <util/platform.h>

#include <cstring>

namespace {

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

int packSize(int width, int height)
{
    return (width << 16) | (height & 0xffff);
}

} // namespace

QString AutoConfigFpsText(int num, int den)
{
    const double fps = den > 0 ? double(num) / double(den) : 0.0;
    return den > 1 ? QString::number(fps, 'f', 2) : QString::number(fps, 'g', 2);
}

AutoConfig *WizardPage::autoConfig() const
{
    auto *inner = dynamic_cast<TVCWizard *>(wizard());
    return inner ? qobject_cast<AutoConfig *>(inner->wizardView()) : nullptr;
}

AutoConfig::AutoConfig(QWidget *parent) : TVCWizardView(parent, TVCDpiHelper())
{
    main = qobject_cast<TVCMainWindow *>(parent);
    if (!main)
        main = TVCMainWindow::Get();

    SetBlockingMessageEnabled(true);

    proc_handler_t *ph = obs_get_proc_handler();
    calldata_t cd = {};
    calldata_set_int(&cd, "seconds", 5);
    proc_handler_call(ph, "twitch_ingests_refresh", &cd);
    calldata_free(&cd);

    if (main)
        main->IncrementOutputsDisabled();
    installEventFilter(CreateHotkeyEventFilter(this));

    // The wizard starts from an empty service: the user's current one is never taken over.
    setWizardStyle(QWizard::ModernStyle);
    // The modern header fills with the light base colour under the theme's light text; it shows
    // the window's own background instead. Qt names no header widget: the subtitle's label finds it.
    connect(this, &TVCWizardView::currentIdChanged, this, [this]() {
        const QString subTitle = currentPage() ? currentPage()->subTitle() : QString();
        for (QLabel *label : wizard()->findChildren<QLabel *>())
            if (!subTitle.isEmpty() && label->text() == subTitle && !qobject_cast<QWizardPage *>(label->parentWidget()))
                label->parentWidget()->setAutoFillBackground(false);
        // The frame does not follow the inner wizard's minimum size, which the wizard sets after
        // this signal: once it has, a wider page (the stream page) grows the window, so that its
        // fields and buttons stay inside.
        QMetaObject::invokeMethod(this, [this]() {
            const QSize inner = wizard()->minimumSize();
            const QSize room = wizard()->parentWidget()->contentsRect().size();
            const QSize grow(qMax(0, inner.width() - room.width()), qMax(0, inner.height() - room.height()));
            if (!grow.isNull())
                resize(size() + grow);
        }, Qt::QueuedConnection);
    });
    streamPage = new AutoConfigStreamPage;
    setPage(StartPage, new AutoConfigStartPage);
    setPage(VideoPage, new AutoConfigVideoPage);
    setPage(StreamPage, streamPage);
    setPage(TestPage, new AutoConfigTestPage);
    setWindowTitle(text("Basic.AutoConfig"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    obs_video_info ovi = {};
    if (obs_get_video_info(&ovi)) {
        baseWidth = int(ovi.base_width);
        baseHeight = int(ovi.base_height);
    }

    OBSDataAutoRelease twitchSettings = obs_data_create();
    obs_data_set_string(twitchSettings, "service", "Twitch");
    if (obs_properties_t *props = obs_get_service_properties("rtmp_common")) {
        obs_properties_apply_settings(props, twitchSettings);
        obs_property_t *servers = obs_properties_get(props, "server");
        // Without any Twitch server there is no automatic entry either.
        const char *first = servers && obs_property_list_item_count(servers) > 0
                                ? obs_property_list_item_string(servers, 0)
                                : nullptr;
        twitchAutoServer = first && strcmp(first, "auto") == 0;
        obs_properties_destroy(props);
    }

    Ui_AutoConfigStreamPage *sui = streamPage->ui;
    streamPage->UpdateServerList();
    streamPage->UpdateKeyLink();
    streamPage->rememberedService.clear();
    sui->server->setCurrentIndex(0);

    if (main && main->GetProfileConfig())
        sui->bitrate->setValue(int(config_get_int(main->GetProfileConfig(), ProfileOutput::kSimpleOutput, SimpleOutputKey::VBitrate)));
    streamPage->ServiceChanged();

    DetectHardwareEncoders();
    if (!hasHardwareEncoder) {
        delete sui->preferHardware;
        sui->preferHardware = nullptr;
    } else {
        sui->preferHardware->setChecked(hasNvenc || os_get_physical_cores() <= 4);
    }

    setOptions(QWizard::WizardOptions());
    setButtonText(QWizard::FinishButton, text("Basic.AutoConfig.ApplySettings"));
    setButtonText(QWizard::BackButton, text("Back"));
    setButtonText(QWizard::NextButton, text("Next"));
    setButtonText(QWizard::CancelButton, text("Cancel"));
}

AutoConfig::~AutoConfig()
{
    // The running stage reads and writes this object's fields: it ends before they go.
    if (auto *test = qobject_cast<AutoConfigTestPage *>(page(TestPage)))
        test->StopWorker();
    if (main)
        main->DecrementOutputsDisabled();
    SetBlockingMessageEnabled(false);
}

const char *AutoConfig::GetEncoderId(EncoderKind kind)
{
    switch (kind) {
    case EncoderKind::Nvenc:
        return "nvenc";
    case EncoderKind::Qsv:
        return "qsv";
    case EncoderKind::Amf:
        return "amd";
    default:
        return "x264";
    }
}

void AutoConfig::DetectHardwareEncoders()
{
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &id); ++i) {
        if (strcmp(id, "ffmpeg_nvenc") == 0) {
            hasHardwareEncoder = hasNvenc = true;
        } else if (strcmp(id, "obs_qsv11") == 0) {
            hasHardwareEncoder = hasQsv = true;
        } else if (strcmp(id, "amd_amf_h264") == 0) {
            hasHardwareEncoder = hasAmf = true;
        }
    }
}

bool AutoConfig::ServerMatchesRegions(const std::string &server) const
{
    if (!regionFilter || (regionUS && regionEU && regionAsia && regionOther))
        return true;
    auto starts = [&server](const char *prefix) { return server.rfind(prefix, 0) == 0; };
    if (serviceKind == ServiceKind::Twitch) {
        if (starts("US West:") || starts("US East:") || starts("US Central:"))
            return regionUS;
        if (starts("EU:"))
            return regionEU;
        if (starts("Asia:"))
            return regionAsia;
        return regionOther;
    }
    if (serviceKind == ServiceKind::Smashcast) {
        if (server == "Default")
            return true;
        if (starts("US-West:") || starts("US-East:"))
            return regionUS;
        if (starts("EU-"))
            return regionEU;
        if (starts("South Korea:") || starts("Asia:") || starts("China:"))
            return regionAsia;
        return regionOther;
    }
    return true;
}

void AutoConfig::done(int result)
{
    TVCWizardView::done(result);
    // A Finish the page refused has not ended the dialog.
    if (result != QDialog::Accepted || QDialog::result() != QDialog::Accepted)
        return;
    if (priority == Priority::Streaming)
        SaveStreamResults();
    SaveGeneralResults();
}

void AutoConfig::SaveStreamResults()
{
    if (!main)
        return;
    OBSDataAutoRelease hotkeyData = obs_hotkeys_save_service(main->GetService());
    OBSDataAutoRelease settings = obs_data_create();
    if (!customServer)
        obs_data_set_string(settings, "service", serviceName.c_str());
    obs_data_set_string(settings, "server", serverUrl.c_str());
    obs_data_set_string(settings, "key", streamKey.c_str());
    OBSServiceAutoRelease newService = obs_service_create(customServer ? "rtmp_custom" : "rtmp_common",
                                                          "default_service", settings, hotkeyData);
    if (!newService)
        return;
    main->SetService(newService);
    main->SaveService();
    main->auth = streamPage->account;
    if (main->auth)
        main->auth->LoadUI();

    config_t *profile = main->GetProfileConfig();
    config_set_int(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::VBitrate, targetBitrate);
    config_set_string(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::StreamEncoder, GetEncoderId(streamingEncoder));
    config_remove_value(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::UseAdvanced);
}

void AutoConfig::SaveGeneralResults()
{
    if (!main || !main->GetProfileConfig())
        return;
    config_t *profile = main->GetProfileConfig();
    if (recordingEncoder != EncoderKind::SameAsStream)
        config_set_string(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecEncoder, GetEncoderId(recordingEncoder));
    config_set_string(profile, "Output", "Mode", "Simple");
    config_set_string(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecQuality,
                      recordingQuality == RecordingQuality::High ? "Small" : "Stream");
    config_set_int(profile, "Video", "BaseCX", baseWidth);
    config_set_int(profile, "Video", "BaseCY", baseHeight);
    config_set_int(profile, "Video", "OutputCX", outputWidth);
    config_set_int(profile, "Video", "OutputCY", outputHeight);
    if (fpsChoice != FpsChoice::UseCurrent) {
        config_set_uint(profile, "Video", "FPSType", 0);
        config_set_string(profile, "Video", "FPSCommon", std::to_string(fpsNum).c_str());
    }
    main->ResetVideo();
    // The status bar's size and rate follow the new video.
    main->setStatusBarVideoInfo();
    main->ResetOutputs();
    config_save_safe(profile, "tmp", nullptr);
}

// ---- start page

AutoConfigStartPage::AutoConfigStartPage(QWidget *parent) : WizardPage(parent), ui(new Ui_AutoConfigStartPage)
{
    ui->setupUi(this);
    setTitle(text("Basic.AutoConfig.StartPage"));
    setSubTitle(text("Basic.AutoConfig.StartPage.SubTitle"));
    connect(ui->prioritizeStreaming, &QRadioButton::clicked, this,
            &AutoConfigStartPage::on_prioritizeStreaming_clicked);
    connect(ui->prioritizeRecording, &QRadioButton::clicked, this,
            &AutoConfigStartPage::on_prioritizeRecording_clicked);
}

AutoConfigStartPage::~AutoConfigStartPage()
{
    delete ui;
}

int AutoConfigStartPage::nextId() const
{
    return AutoConfig::VideoPage;
}

void AutoConfigStartPage::on_prioritizeStreaming_clicked()
{
    if (AutoConfig *wiz = autoConfig())
        wiz->priority = AutoConfig::Priority::Streaming;
}

void AutoConfigStartPage::on_prioritizeRecording_clicked()
{
    if (AutoConfig *wiz = autoConfig())
        wiz->priority = AutoConfig::Priority::Recording;
}

// ---- video page

AutoConfigVideoPage::AutoConfigVideoPage(QWidget *parent) : WizardPage(parent), ui(new Ui_AutoConfigVideoPage)
{
    ui->setupUi(this);
    setTitle(text("Basic.AutoConfig.VideoPage"));
    setSubTitle(text("Basic.AutoConfig.VideoPage.SubTitle"));

    obs_video_info ovi = {};
    obs_get_video_info(&ovi);
    const QString current = AutoConfigFpsText(int(ovi.fps_num), int(ovi.fps_den));

    using Choice = AutoConfig::FpsChoice;
    ui->fps->addItem(text("Basic.AutoConfig.VideoPage.FPS.PreferHighFPS"), int(Choice::PreferHighFps));
    ui->fps->addItem(text("Basic.AutoConfig.VideoPage.FPS.PreferHighRes"), int(Choice::PreferHighRes));
    ui->fps->addItem(text("Basic.AutoConfig.VideoPage.FPS.UseCurrent").arg(current), int(Choice::UseCurrent));
    ui->fps->addItem(QStringLiteral("30"), int(Choice::Fps30));
    ui->fps->addItem(QStringLiteral("60"), int(Choice::Fps60));
    ui->fps->setCurrentIndex(0);

    const int cx = int(ovi.base_width), cy = int(ovi.base_height);
    ui->canvasRes->addItem(text("Basic.AutoConfig.VideoPage.BaseResolution.UseCurrent").arg(cx).arg(cy),
                           packSize(cx, cy));
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QSize size = screens[i]->size();
        ui->canvasRes->addItem(text("Basic.AutoConfig.VideoPage.BaseResolution.Display")
                                   .arg(i + 1)
                                   .arg(size.width())
                                   .arg(size.height()),
                               packSize(size.width(), size.height()));
    }
    for (const QSize &size : {QSize(1920, 1080), QSize(1280, 720)})
        ui->canvasRes->addItem(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                               packSize(size.width(), size.height()));
    ui->canvasRes->setCurrentIndex(0);
}

AutoConfigVideoPage::~AutoConfigVideoPage()
{
    delete ui;
}

int AutoConfigVideoPage::nextId() const
{
    const AutoConfig *wiz = autoConfig();
    return wiz && wiz->priority == AutoConfig::Priority::Recording ? AutoConfig::TestPage : AutoConfig::StreamPage;
}

bool AutoConfigVideoPage::validatePage()
{
    AutoConfig *wiz = autoConfig();
    if (!wiz)
        return true;
    const int packed = ui->canvasRes->currentData().toInt();
    wiz->baseWidth = (packed >> 16) & 0xffff;
    wiz->baseHeight = packed & 0xffff;
    wiz->fpsChoice = AutoConfig::FpsChoice(ui->fps->currentData().toInt());

    using Choice = AutoConfig::FpsChoice;
    wiz->preferHighFps = false;
    wiz->fixedFpsNum = wiz->fixedFpsDen = 0;
    switch (wiz->fpsChoice) {
    case Choice::PreferHighFps:
        wiz->preferHighFps = true;
        break;
    case Choice::PreferHighRes:
        break;
    case Choice::UseCurrent: {
        obs_video_info ovi = {};
        obs_get_video_info(&ovi);
        wiz->fixedFpsNum = int(ovi.fps_num);
        wiz->fixedFpsDen = int(ovi.fps_den);
        break;
    }
    case Choice::Fps30:
        wiz->fixedFpsNum = 30;
        wiz->fixedFpsDen = 1;
        break;
    case Choice::Fps60:
        wiz->fixedFpsNum = 60;
        wiz->fixedFpsDen = 1;
        break;
    }
    return true;
}
