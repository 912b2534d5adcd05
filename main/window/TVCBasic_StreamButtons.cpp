// The stream and record toggles of the main window and the checks that the channel store invokes
// by name before it starts or stops an output. The checks ask what the toggles ask, and start or
// stop nothing themselves.
#include "TVCBasic.h"

#include "TVCApplication.h"
#include "TVCMessageBox.h"
#include "tracelog.h"

#include <util/config-file.h>

namespace {

const char *kStepModule = "main/main-frame";

bool warnSetting(const char *key)
{
    config_t *global = GetGlobalConfig();
    return global && config_get_bool(global, "BasicWindow", key);
}

// Yes confirms; No and a closed alert decline.
bool confirmed(QWidget *parent, const char *titleKey, const char *textKey)
{
    return TVCMessageBox::question(parent, TVCApplication::LocaleText(titleKey), TVCApplication::LocaleText(textKey))
           == QDialogButtonBox::Yes;
}

bool isShown(const QWidget *widget)
{
    return widget && widget->isVisible();
}

} // namespace

bool TVCBasic::startStreamingCheck()
{
    if (!NoSourcesConfirmation())
        return false;
    const bool warnStart = warnSetting("WarnBeforeStartingStream");
    bool bandwidthTest = false;
    if (obs_service_t *service = GetService()) {
        OBSDataAutoRelease settings = obs_service_get_settings(service);
        bandwidthTest = obs_data_get_bool(settings, "bwtest");
    }
    if (!isShown(GetMainView()))
        return true;
    // A bandwidth test asks its own question in place of the start question.
    if (bandwidthTest)
        return confirmed(this, "ConfirmBWTest.Title", "ConfirmBWTest.Text");
    if (warnStart)
        return confirmed(this, "ConfirmStart.Title", "ConfirmStart.Text");
    return true;
}

bool TVCBasic::stopStreamingCheck()
{
    if (!StreamingActive())
        return true;
    if (warnSetting("WarnBeforeStoppingStream") && isShown(GetMainView()))
        return confirmed(this, "ConfirmStop.Title", "ConfirmStop.Text");
    return true;
}

bool TVCBasic::startRecordCheck()
{
    return NoSourcesConfirmation();
}

bool TVCBasic::stopRecordCheck()
{
    if (!RecordingActive())
        return true;
    // This one asks while the main window itself is shown.
    if (warnSetting("WarnBeforeStoppingRecord") && isVisible())
        return confirmed(this, "ConfirmStopRecord.Title", "ConfirmStopRecord.Text");
    return true;
}

void TVCBasic::on_streamButton_clicked()
{
    tvc_ui_step(false, kStepModule, "Stream Button", "Click", __FILE__, __LINE__);
    if (StreamingActive()) {
        if (!stopStreamingCheck())
            return;
        StopStreaming();
        return;
    }
    if (startStreamingCheck())
        StartStreaming();
}

void TVCBasic::on_recordButton_clicked()
{
    tvc_ui_step(false, kStepModule, "Record Button", "Click", __FILE__, __LINE__);
    if (RecordingActive()) {
        if (warnSetting("WarnBeforeStoppingRecord") && isShown(GetMainView())
            && !confirmed(this, "ConfirmStopRecord.Title", "ConfirmStopRecord.Text"))
            return;
        StopRecording();
        return;
    }
    if (NoSourcesConfirmation())
        StartRecording();
}

bool TVCBasic::CheckHevcEncoder()
{
    return CheckHevcEncoderSupport();
}
