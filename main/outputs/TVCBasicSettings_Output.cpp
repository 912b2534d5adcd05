// The output page in its simple and advanced modes: reading, writing and the page's reactions.
#include "TVCBasicSettings.h"
#include "profile-output.h"

#include "AudioEncoders.h"
#include "BasicOutputHandler.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBasicSettingsForm.h"
#include "TVCCompleter.h"
#include "TVCBasicSettings_OutputAudio.h"
#include "TVCBasicSettings_OutputFFmpeg.h"
#include "TVCMessageBox.h"
#include "TVCPropertiesView.h"
#include "TVCVarnoData.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <obs.hpp>
#include <util/config-file.h>
#include <util/dstr.h>

#include <algorithm>
#include <vector>

namespace {

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Tells whether an edit has marked this widget through its dynamic "changed" property. A null
// widget or an unset property reads as false, and the plain function form lets std::any_of use it
// as a predicate when the stream track is written.
bool isChanged(QWidget *widget)
{
    return widget && widget->property("changed").toBool();
}


// A missing key can come back from libobs as a null pointer, which fromUtf8 turns into a null
// QString. That state is kept apart from an empty string because sameText compares the two as
// different.
QString configText(config_t *config, const char *section, const char *key)
{
    return QString::fromUtf8(config_get_string(config, section, key));
}


// Picks the row by its stored data, not by its translated label. An unknown value selects row 0,
// so the order in which the lists are filled decides the fallback: x264 for the encoder boxes,
// "Stream" for the recording quality.
void selectByData(QComboBox *box, const QString &data)
{
    const int index = box->findData(data);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

// Unlike selectByData, a value with no matching row leaves the current selection alone. The bit
// rate readers meet this case when LimitAudioBitrateLists has already removed the row for a stored
// rate above the limit.
void selectByText(QComboBox *box, const QString &value)
{
    const int index = box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}

// Decides whether the stereo bit rate limits are applied by the readers. The names are compared
// exactly, and a null setup counts as not surround, so the limits then apply.
bool isSurround(const char *channelSetup)
{
    if (!channelSetup)
        return false;
    for (const char *layout : {"2.1", "4.0", "4.1", "5.1", "7.1"})
        if (strcmp(channelSetup, layout) == 0)
            return true;
    return false;
}

// Works for arrays of check boxes and arrays of radio buttons alike. Taking the array by reference
// with its size makes the compiler refuse an array that does not have six entries.
template<typename Box>
int trackMaskOf(Box *const (&boxes)[6])
{
    int mask = 0;
    // Bit i stands for track i + 1. With tracks 1 and 3 ticked the mask is 1 | 4 = 5, and the
    // reading code takes it apart with the same shift.
    for (int i = 0; i < 6; ++i)
        if (boxes[i]->isChecked())
            mask |= 1 << i;
    return mask;
}

// Each hardware family keeps its preset under its own key, so changing the encoder does not
// overwrite the preset chosen for another. x264 and unknown or empty names share "Preset".
const char *presetKeyForEncoder(const QString &encoder)
{
    if (encoder == QLatin1String("qsv"))
        return "QSVPreset";
    if (encoder == QLatin1String("nvenc"))
        return "NVENCPreset";
    if (encoder == QLatin1String("amd"))
        return "AMDPreset";
    return "Preset";
}

// Estimates the memory a replay needs. The rate is in kilobits per second and one kilobit is 125
// bytes, so 6160 kbps for 20 seconds gives 15,400,000 bytes, and dividing by 1048576 leaves 14 MB.
// The 64-bit parameter keeps the product from overflowing an int, and results below one are raised
// to 1 so that the page does not show 0 MB.
int replayEstimateMB(int64_t bitrate, int seconds)
{
    const int64_t megabytes = bitrate * seconds * 125 / 1048576;
    return megabytes < 1 ? 1 : static_cast<int>(megabytes);
}

// True when at least one bit of cap is set, so several flags can be joined with | in one question.
// An empty id is answered without calling libobs.
bool hasCapability(const QString &id, uint32_t cap)
{
    return !id.isEmpty() && (obs_get_encoder_caps(id.toUtf8().constData()) & cap) != 0;
}

// An empty id and an encoder type for which libobs reports no codec both count as not HEVC, so the
// warning code can pass a combo's data straight in.
bool isHevcEncoder(const QString &id)
{
    const char *codec = id.isEmpty() ? nullptr : obs_get_encoder_codec(id.toUtf8().constData());
    return codec && strcmp(codec, "hevc") == 0;
}

// Null matches null but not an empty string. Codec and format rows use null names for "none
// given", and this comparison keeps such a row apart from one whose name is present but empty.
bool sameText(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a == b);
}

} // namespace

int NearestAvailableAudioBitrate(int bitrate)
{
    return FindClosestAvailableAACBitrate(bitrate);
}

const std::map<int, const char *> &GetAudioBitrateMap()
{
    return GetAACEncoderBitrateMap();
}

// Cuts the lists off at the highest permitted rate. The boxes must hold their rates in ascending
// order and contain the row for the limit itself, since everything after that row is removed and a
// row that is not found gives keep = -1, which would empty the list.
void LimitAudioBitrateLists(const QList<QComboBox *> &boxes, int maximum)
{
    const QString top = QString::number(NearestAvailableAudioBitrate(maximum));
    const QString half = QString::number(NearestAvailableAudioBitrate(maximum / 2));
    for (QComboBox *box : boxes) {
        if (!box)
            continue;
        const int current = box->currentIndex();
        const int keep = box->findText(top, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // Goes from the end to the front so that a removal does not shift the rows still to be
        // visited. current was read beforehand because removing the selected row changes the box's
        // own index.
        for (int i = box->count() - 1; i > keep; --i)
            box->removeItem(i);
        // A selection beyond the limit drops to about half of it, not to the limit: with a maximum
        // of 320 it moves to the row for 160. The box is marked as changed because its value now
        // differs from what the profile holds.
        if (current > keep) {
            box->setCurrentIndex(box->findText(half, Qt::MatchExactly | Qt::MatchCaseSensitive));
            box->setProperty("changed", true);
        } else {
            box->setCurrentIndex(current);
        }
    }
}

// ---- lists

namespace {

// The hardware families whose encoder types are registered.
void addHardwareEncoderRows(QComboBox *box)
{
    // The item data ("qsv", "nvenc", "amd") is what the profile stores and what
    // presetKeyForEncoder and SimpleStreamingEncoderChanged compare, so it must stay the same in
    // all of these places. A family whose type is not registered gets no row, and a profile that
    // names it then falls back to row 0.
    if (GetEncoderTypeExists("obs_qsv11"))
        box->addItem(text("Basic.Settings.Output.Simple.Encoder.Hardware.QSV"), QStringLiteral("qsv"));
    if (GetEncoderTypeExists("ffmpeg_nvenc"))
        box->addItem(text("Basic.Settings.Output.Simple.Encoder.Hardware.NVENC"), QStringLiteral("nvenc"));
    if (GetEncoderTypeExists("amd_amf_h264"))
        box->addItem(text("Basic.Settings.Output.Simple.Encoder.Hardware.AMD"), QStringLiteral("amd"));
}

} // namespace

// The software row goes in first and without a check, so the box has at least one entry and x264
// is what selectByData falls back to.
void TVCBasicSettings::FillSimpleStreamEncoderList()
{
    QComboBox *box = ui->simpleOutStrEncoder;
    box->clear();
    box->addItem(text("Basic.Settings.Output.Simple.Encoder.Software"), QStringLiteral("x264"));
    addHardwareEncoderRows(box);
}

void TVCBasicSettings::FillSimpleRecordingLists()
{
    QComboBox *quality = ui->simpleOutRecQuality;
    quality->clear();
    // The same word serves as the last part of the translation key and as the value stored in the
    // profile. The quality reactions compare against "Stream" and "Lossless" literally, so
    // renaming an entry means changing them too.
    for (const char *data : {"Stream", "Small", "HQ", "Lossless"})
        quality->addItem(text(QStringLiteral("Basic.Settings.Output.Simple.RecordingQuality.%1")
                                  .arg(QLatin1String(data))
                                  .toUtf8()
                                  .constData()),
                         QString::fromLatin1(data));
    QComboBox *encoder = ui->simpleOutRecEncoder;
    encoder->clear();
    encoder->addItem(text("Basic.Settings.Output.Simple.Encoder.Software"), QStringLiteral("x264"));
    encoder->addItem(text("Basic.Settings.Output.Simple.Encoder.SoftwareLowCPU"), QStringLiteral("x264_lowcpu"));
    addHardwareEncoderRows(encoder);
}

// Fills both advanced encoder lists in one pass over the registered types. The recording list
// takes every video encoder that passes the filters, while the streaming list is narrowed further
// to H.264, plus HEVC when the service data permits it.
void TVCBasicSettings::FillAdvEncoderLists()
{
    ui->advOutEncoder->clear();
    ui->advOutRecEncoder->clear();
    // This row must stay at index 0. on_advOutRecEncoder_currentIndexChanged treats indexes up to
    // 0 as "no encoder of its own", the warnings then look at the streaming encoder, and
    // RecordEncoderSettings recognises the row by its label.
    ui->advOutRecEncoder->addItem(text("Basic.Settings.Output.Adv.Recording.UseStreamEncoder"), QStringLiteral("none"));
    const bool hevc = TVCVarnoData::instance() && TVCVarnoData::instance()->getH265();
    const char *type = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &type); ++i) {
        if (obs_get_encoder_type(type) != OBS_ENCODER_VIDEO)
            continue;
        // Deprecated and internal encoders are not offered for a new choice. If the profile
        // already names one, selectEncoderId adds its row afterwards so that the stored choice
        // stays visible.
        if (obs_get_encoder_caps(type) & (OBS_ENCODER_CAP_DEPRECATED | OBS_ENCODER_CAP_INTERNAL))
            continue;
        const QString name = QString::fromUtf8(obs_encoder_get_display_name(type));
        const QString id = QString::fromUtf8(type);
        ui->advOutRecEncoder->addItem(name, id);
        const char *codec = obs_get_encoder_codec(type);
        if (codec && (strcmp(codec, "h264") == 0 || (hevc && strcmp(codec, "hevc") == 0)))
            ui->advOutEncoder->addItem(name, id);
    }
}

// Builds the container list from the FFmpeg muxers. Each row's FormatDesc carries a raw pointer
// into the list that ffmpegMuxers owns, so that list has to live as long as the rows do.
void TVCBasicSettings::FillFFmpegFormatList()
{
    QComboBox *box = ui->advOutFFFormat;
    // Without the blocker, clearing and refilling would run the format reaction for passing
    // selections and rebuild the codec lists each time.
    const QSignalBlocker blocker(box);
    box->clear();
    // Replacing the owner frees the previous muxer list through FreeMuxerList. The box was cleared
    // just before, so no row is left pointing into freed entries.
    ffmpegMuxers = decltype(ffmpegMuxers)(ListMuxers(), FreeMuxerList);
    for (const MuxerInfo *muxer = ffmpegMuxers.get(); muxer; muxer = MuxerNext(muxer)) {
        const bool audio = MuxerHasAudio(muxer);
        const bool video = MuxerHasVideo(muxer);
        if (!audio && !video)
            continue;
        QString name = QString::fromUtf8(MuxerName(muxer));
        // The suffix appears when a container carries just one of the two kinds: audio without
        // video gets the audio label, video without audio the other. Containers with neither were
        // skipped above.
        if (audio != video)
            name += QStringLiteral(" (%1)").arg(
                text(audio ? "Basic.Settings.Output.Adv.FFmpeg.FormatAudio" : "Basic.Settings.Output.Adv.FFmpeg.FormatVideo"));
        box->addItem(name, QVariant::fromValue(FormatDesc(MuxerName(muxer), MuxerMimeType(muxer), muxer)));
    }
    // Sorting comes before the default row is inserted, otherwise the default would be sorted in
    // among the names. The default row has no data, and that is how the format reaction and
    // WriteFFmpegFormat recognise it.
    box->model()->sort(0);
    box->insertItem(0, text("Basic.Settings.Output.Adv.FFmpeg.FormatDefault"));
}

namespace {

// An alias shows the name of the encoder behind it in brackets, so that two rows for the same
// encoder can be told apart. The data keeps the encoder's own name and codec id, the pair that the
// profile stores.
void addCodecItem(QComboBox *box, const EncoderInfo *encoder)
{
    QString name = QString::fromUtf8(EncoderName(encoder));
    if (EncoderIsAlias(encoder))
        name += QStringLiteral(" (%1)").arg(QString::fromUtf8(EncoderBaseName(encoder)));
    box->addItem(name, QVariant::fromValue(CodecDesc(EncoderName(encoder), EncoderCodecId(encoder))));
}

// Marks the container's default codec in the list. A plain row for the same name and id is removed
// first, so the codec appears once, now with the default label. Media type 0 is audio and the
// other value used here, 1, is video.
void addDefaultCodecItem(QComboBox *box, const MuxerInfo *muxer, int mediaType)
{
    const char *name = MuxerDefaultEncoderName(muxer, mediaType);
    const int id = mediaType == 0 ? MuxerDefaultAudioCodec(muxer) : MuxerDefaultVideoCodec(muxer);
    const CodecDesc desc(name, id);
    for (int i = 0; i < box->count(); ++i) {
        const CodecDesc item = box->itemData(i).value<CodecDesc>();
        if (item.id == desc.id && sameText(item.name, desc.name)) {
            box->removeItem(i);
            // Leaving the loop right after the removal matters: the rows behind it have moved up
            // by one, so continuing with i + 1 would skip a row.
            break;
        }
    }
    box->addItem(QStringLiteral("%1 (%2)").arg(text("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDefault"), desc.name),
                 QVariant::fromValue(desc));
}

// Both the id and the name must match, because several encoders can produce the same codec id.
// When nothing matches the selection stays as it was. A successful change of index also fires the
// box's signal, which sets the enabled state of the codec controls.
void selectCodec(QComboBox *box, const QString &name, int id)
{
    for (int i = 0; i < box->count(); ++i) {
        const QVariant data = box->itemData(i);
        if (!data.canConvert<CodecDesc>())
            continue;
        const CodecDesc desc = data.value<CodecDesc>();
        if (desc.id == id && sameText(desc.name, name)) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

// Refills both codec boxes for one container. A null muxer, as for the default format, leaves them
// empty. The signals are blocked for the whole refill, so the caller has to select a codec
// afterwards with selectCodec.
void TVCBasicSettings::FillFFmpegCodecLists(const MuxerInfo *muxer)
{
    QComboBox *audio = ui->advOutFFAEncoder;
    QComboBox *video = ui->advOutFFVEncoder;
    const QSignalBlocker audioBlocker(audio);
    const QSignalBlocker videoBlocker(video);
    audio->clear();
    video->clear();
    if (!muxer)
        return;
    // The check box is passed on so that the encoder list can include codecs the container is not
    // known to support; ticking or clearing it makes on_advOutFFIgnoreCompat_stateChanged run this
    // refill again.
    EncoderInfo *encoders = ListMuxerEncoders(muxer, ui->advOutFFIgnoreCompat->isChecked());
    for (const EncoderInfo *encoder = encoders; encoder; encoder = EncoderNext(encoder)) {
        if (EncoderMediaType(encoder) == 0)
            addCodecItem(audio, encoder);
        else if (EncoderMediaType(encoder) == 1)
            addCodecItem(video, encoder);
    }
    if (MuxerHasAudio(muxer))
        addDefaultCodecItem(audio, muxer, 0);
    if (MuxerHasVideo(muxer))
        addDefaultCodecItem(video, muxer, 1);
    // "Disable" is added after the sort to keep it on top. Its empty CodecDesc has id 0 and no
    // name, which the encoder reactions read as "off" and SaveComboEncoder stores as id 0.
    for (QComboBox *box : {audio, video}) {
        box->model()->sort(0);
        box->insertItem(0, text("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDisable"), QVariant::fromValue(CodecDesc()));
    }
    FreeEncoderList(encoders);
}

// Switches the controls of one media type, 1 for video and 0 for audio. enableEncoderCombo keeps
// the codec box itself usable while the rest is off; without it, choosing "Disable" would lock the
// box and the user could not pick a codec again. The format reaction passes false, so a container
// without video also locks the video codec box.
void TVCBasicSettings::SetFFmpegCodecControlsEnabled(int mediaType, bool enabled, bool enableEncoderCombo)
{
    if (mediaType == 1) {
        ui->advOutFFVBitrate->setEnabled(enabled);
        ui->advOutFFVGOPSize->setEnabled(enabled);
        ui->advOutFFUseRescale->setEnabled(enabled);
        ui->advOutFFRescale->setEnabled(enabled && main &&
                                        config_get_bool(main->GetProfileConfig(), "AdvOut", "FFRescale"));
        ui->advOutFFVEncoder->setEnabled(enabled || enableEncoderCombo);
        ui->advOutFFVCfg->setEnabled(enabled);
    } else if (mediaType == 0) {
        ui->advOutFFABitrate->setEnabled(enabled);
        ui->advOutFFAEncoder->setEnabled(enabled || enableEncoderCombo);
        ui->advOutFFACfg->setEnabled(enabled);
        for (QCheckBox *track : ui->advOutFFTrack)
            track->setEnabled(enabled);
    }
}

// ---- preparation

void TVCBasicSettings::PrepareOutputPages()
{
    qRegisterMetaType<FormatDesc>("FormatDesc");
    qRegisterMetaType<CodecDesc>("CodecDesc");
    InitFFmpegNetwork();
    // The lists are filled before the connections further down are made, so filling them does not
    // run the reactions wired there. The direct calls at the end of this method bring the page
    // into a consistent state instead.
    FillSimpleStreamEncoderList();
    FillSimpleRecordingLists();
    FillAdvEncoderLists();
    FillFFmpegFormatList();
    // The recording type list offers the standard recording only.
    if (ui->advOutRecType->count() > 1)
        ui->advOutRecType->removeItem(1);

    QList<QComboBox *> bitrates = {ui->simpleOutputABitrate, ui->advOutTrackStereoBitrate,
                                   ui->advOutTrackImmersiveBitrate};
    for (QComboBox *box : ui->advOutTrackBitrate)
        bitrates << box;
    for (QComboBox *box : bitrates)
        FillAudioBitrateList(box);

    // Immersive audio replaces the six numbered tracks by a stereo and an immersive one. The two
    // sets of controls are shown in exchange, and the readers and writers below ask the same
    // function, so what is visible matches the keys that are used.
    const bool immersive = tvc_is_immersive_audio();
    ui->simpleImmersiveAudioStreaming->setVisible(immersive);
    ui->immersiveAudioStreaming->setVisible(immersive);
    ui->advOutImmersiveTracks->setVisible(immersive);
    ui->advOutNumberedTracks->setVisible(!immersive);
    ui->advOutTrackGroup->setVisible(!immersive);
    ui->advRecTrackWidget->setVisible(!immersive);

    // Index 0 is the simple mode and every other index shows the advanced container. The four
    // calls follow because visibility and warnings of both modes depend on which one is selected.
    connect(ui->outputMode, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        ui->advOutputModeContainer->setVisible(index != 0);
        ui->simpleOutputModeContainer->setVisible(index == 0);
        // The page's layout refits the contents to the page's width (their own adjusted size
        // would stay at the narrowest and cut the rows).
        ui->scrollAreaWidgetContents_3->updateGeometry();
        SimpleRecordingEncoderChanged();
        SimpleReplayBufferChanged();
        AdvOutRecCheckWarnings();
        AdvOutStreamEncoderCheckWarnings();
    });
    connect(ui->advOutRecType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        ui->advOutRecFFmpeg->setVisible(index == 1);
        ui->advOutRecStandard->setVisible(index != 1);
        ui->scrollAreaWidgetContents_3->updateGeometry();
    });
    const std::pair<QPushButton *, QWidget *> tabs[] = {
        {ui->outputSettingsAdvStreamTabBtn, ui->outputSettingsAdvStreamTab},
        {ui->outputSettingsAdvRecordTabBtn, ui->outputSettingsAdvRecordTab},
        {ui->outputSettingsAdvAudioTabBtn, ui->outputSettingsAdvAudioTab},
        {ui->outputSettingsAdvReplayBufTabBtn, ui->outputSettingsAdvReplayBufTab}};
    // The init captures are needed because a lambda cannot capture structured bindings directly in
    // C++17. They also copy the pointers, so the handlers do not refer to the local array after
    // this method has returned.
    for (const auto &[button, tab] : tabs)
        connect(button, &QPushButton::clicked, this, [this, button = button, tab = tab]() { ShowAdvOutputTab(button, tab); });
    // The stream tab is the starting tab. Later changes go through ShowAdvOutputTab, which keeps
    // this field in step with what is visible.
    currentAdvOutputTab = ui->outputSettingsAdvStreamTab;

    // The on_* slots are connected by name in the frame's construction.
    auto onIndex = [this](QComboBox *box, void (TVCBasicSettings::*slot)(int)) {
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, slot);
    };

    // The check slots.
    auto toSlot = [this](auto *sender, auto signal, void (TVCBasicSettings::*slot)()) {
        connect(sender, signal, this, slot);
    };
    const auto index = qOverload<int>(&QComboBox::currentIndexChanged);
    const auto value = qOverload<int>(&QSpinBox::valueChanged);
    toSlot(ui->outputMode, index, &TVCBasicSettings::UpdateStreamDelayEstimate);
    toSlot(ui->simpleOutputVBitrate, value, &TVCBasicSettings::UpdateStreamDelayEstimate);
    toSlot(ui->simpleOutputABitrate, index, &TVCBasicSettings::UpdateStreamDelayEstimate);
    for (QComboBox *box : ui->advOutTrackBitrate)
        toSlot(box, index, &TVCBasicSettings::UpdateStreamDelayEstimate);
    toSlot(ui->advOutTrackStereoBitrate, index, &TVCBasicSettings::UpdateStreamDelayEstimate);
    toSlot(ui->advOutTrackImmersiveBitrate, index, &TVCBasicSettings::UpdateStreamDelayEstimate);
    if (auto *delay = ui->find<QSpinBox>("streamDelaySec"))
        toSlot(delay, value, &TVCBasicSettings::UpdateStreamDelayEstimate);

    toSlot(ui->simpleOutRecQuality, index, &TVCBasicSettings::SimpleRecordingQualityChanged);
    onIndex(ui->simpleOutRecQuality, &TVCBasicSettings::SimpleRecordingQualityLosslessWarning);
    toSlot(ui->simpleOutStrEncoder, index, &TVCBasicSettings::SimpleStreamingEncoderChanged);
    // The encoder warnings depend on several inputs: format, both encoders, both bit rates and the
    // two check boxes. Each of them runs the same full recalculation, so the warnings do not
    // depend on which control was touched last.
    for (QComboBox *box : {ui->simpleOutRecFormat, ui->simpleOutStrEncoder, ui->simpleOutRecEncoder, ui->simpleOutputABitrate})
        toSlot(box, index, &TVCBasicSettings::SimpleRecordingEncoderChanged);
    toSlot(ui->simpleOutputVBitrate, value, &TVCBasicSettings::SimpleRecordingEncoderChanged);
    toSlot(ui->simpleOutAdvanced, &QCheckBox::toggled, &TVCBasicSettings::SimpleRecordingEncoderChanged);
    toSlot(ui->simpleOutEnforce, &QCheckBox::toggled, &TVCBasicSettings::SimpleRecordingEncoderChanged);
    toSlot(ui->listWidget, &QListWidget::currentRowChanged, &TVCBasicSettings::SimpleRecordingEncoderChanged);
    toSlot(ui->simpleReplayBuf, &QCheckBox::toggled, &TVCBasicSettings::SimpleReplayBufferChanged);
    toSlot(ui->simpleOutputVBitrate, value, &TVCBasicSettings::SimpleReplayBufferChanged);
    toSlot(ui->simpleRBSecMax, value, &TVCBasicSettings::SimpleReplayBufferChanged);
    toSlot(ui->simpleOutputABitrate, index, &TVCBasicSettings::SimpleReplayBufferChanged);

    toSlot(ui->advReplayBuf, &QCheckBox::toggled, &TVCBasicSettings::AdvReplayBufferChanged);
    for (QCheckBox *box : ui->advOutRecTrack) {
        toSlot(box, &QCheckBox::toggled, &TVCBasicSettings::AdvReplayBufferChanged);
        toSlot(box, &QCheckBox::clicked, &TVCBasicSettings::AdvOutRecCheckWarnings);
    }
    for (QComboBox *box : ui->advOutTrackBitrate)
        toSlot(box, index, &TVCBasicSettings::AdvReplayBufferChanged);
    toSlot(ui->advOutRecType, index, &TVCBasicSettings::AdvReplayBufferChanged);
    toSlot(ui->advOutRecEncoder, index, &TVCBasicSettings::AdvReplayBufferChanged);
    toSlot(ui->advRBSecMax, value, &TVCBasicSettings::AdvReplayBufferChanged);
    toSlot(ui->advOutRecFormat, index, &TVCBasicSettings::AdvOutRecCheckWarnings);
    toSlot(ui->advOutRecEncoder, index, &TVCBasicSettings::AdvOutRecCheckWarnings);
    toSlot(ui->advOutEncoder, index, &TVCBasicSettings::AdvOutStreamEncoderCheckWarnings);
    // The queued connection delays the measuring until control is back in the event loop, when a
    // rebuilt view has its new rows. The argument is ignored and the current members are read
    // instead, because the view that sent the signal may have been deleted in the meantime.
    connect(this, &TVCBasicSettings::updateStreamEncoderPropsSize, this, [this](TVCPropertiesView *) {
        for (TVCPropertiesView *view : {streamEncoderProps, recordEncoderProps})
            if (view && view->widget())
                view->setMinimumHeight(view->widget()->minimumSizeHint().height());
    }, Qt::QueuedConnection);

    AdvOutRecCheckWarnings();
    AdvOutStreamEncoderCheckWarnings();
    SimpleRecordingQualityChanged();
    UpdateAutomaticReplayBufferCheckboxes();
}


// Brings one advanced tab to the front: the buttons get their "selected" style and exactly the
// given tab is made visible. currentAdvOutputTab is set first so that it already names the new tab
// while the warnings run.
void TVCBasicSettings::ShowAdvOutputTab(QPushButton *button, QWidget *tab)
{
    currentAdvOutputTab = tab;
    for (QPushButton *other : {ui->outputSettingsAdvStreamTabBtn, ui->outputSettingsAdvRecordTabBtn,
                               ui->outputSettingsAdvAudioTabBtn, ui->outputSettingsAdvReplayBufTabBtn})
        tvc_flush_style(other, "selected", other == button);
    for (QWidget *other : {ui->outputSettingsAdvStreamTab, ui->outputSettingsAdvRecordTab, ui->outputSettingsAdvAudioTab,
                           ui->outputSettingsAdvReplayBufTab})
        other->setVisible(other == tab);
    ui->scrollAreaWidgetContents_3->updateGeometry();
    // The replay figures depend on settings made in the other tabs, so they are recalculated at
    // the moment this tab is opened.
    if (tab == ui->outputSettingsAdvReplayBufTab)
        AdvReplayBufferChanged();
    AdvOutRecCheckWarnings();
    AdvOutStreamEncoderCheckWarnings();
    tvc_ui_step(false, "main/setting", button->text().toUtf8().constData(), "Click", __FILE__, __LINE__);
}

// ---- reading

void TVCBasicSettings::ReadOutputPage()
{
    // Loads the whole page from the profile. Without a main window or a profile nothing is
    // touched, and because the reading methods below use the profile directly, they rely on this
    // check having been made.
    if (!main || !main->GetProfileConfig())
        return;
    config_t *config = main->GetProfileConfig();
    // Setting values still fires the signals, and isLoading is what tells the slots to leave out
    // the parts meant for user edits, such as rebuilding encoder views or asking the lossless
    // question. The earlier value is restored instead of false, so a surrounding load is not ended
    // too soon.
    const bool wasLoading = isLoading;
    isLoading = true;
    const char *mode = config_get_string(config, "Output", "Mode");
    // The comparison ignores case, and a missing or unknown mode shows the simple page.
    ui->outputMode->setCurrentIndex(mode && astrcmpi(mode, "Advanced") == 0 ? 1 : 0);
    ReadSimpleOutputPage();
    ReadAdvStreamingGroup();
    ReadAdvStreamEncoderView();
    ReadAdvRecordingGroup();
    ReadAdvRecordEncoderView();
    ReadFFmpegOutputGroup();
    ReadAudioTrackGroup();
    ui->advReplayBuf->setChecked(config_get_bool(config, "AdvOut", "RecRB"));
    ui->advRBSecMax->setValue(static_cast<int>(config_get_int(config, "AdvOut", "RecRBTime")));
    ui->advRBMegsMax->setValue(static_cast<int>(config_get_int(config, "AdvOut", "RecRBSize")));
    isLoading = wasLoading;
    // Cleared at the very end, because the values set above can mark the page as edited through
    // their signals.
    outputsDirty = false;
}

void TVCBasicSettings::ReadSimpleOutputPage()
{
    config_t *config = main->GetProfileConfig();
    if (tvc_is_immersive_audio()) {
        const uint64_t track = config_get_uint(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::TrackIndex);
        // 2 means the immersive track and 1 the stereo one. Other numbers leave the check box as
        // it is.
        if (track == 1 || track == 2)
            ui->simpleImmersiveAudioStreaming->setChecked(track == 2);
    }
    // The four remembered presets must be loaded before the streaming encoder is selected further
    // down. That selection fires SimpleStreamingEncoderChanged, which rebuilds the preset list and
    // looks up the remembered value for the chosen family.
    curPreset = configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::Preset);
    curQSVPreset = configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::QSVPreset);
    curNVENCPreset = configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::NVENCPreset);
    curAMDPreset = configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::AMDPreset);

    ui->simpleOutputPath->setText(configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::FilePath));
    ui->simpleNoSpace->setChecked(config_get_bool(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::FileNameWithoutSpace));
    ui->simpleOutputVBitrate->setValue(static_cast<int>(config_get_int(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::VBitrate)));
    const int formatIndex = ui->simpleOutRecFormat->findText(configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecFormat),
                                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unknown format gives -1 here, which leaves the box without a selection. The advanced page
    // differs: it keeps its current row in that case.
    ui->simpleOutRecFormat->setCurrentIndex(formatIndex);

    const int audioBitrate =
        NearestAvailableAudioBitrate(static_cast<int>(config_get_uint(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::ABitrate)));
    // Trims the list to 320 for layouts without surround before the stored rate is selected. If
    // the stored rate was above that, its row is gone and selectByText keeps whatever the trimming
    // left selected.
    if (!isSurround(config_get_string(config, "Audio", "ChannelSetup")))
        LimitAudioBitrateLists({ui->simpleOutputABitrate}, 320);
    selectByText(ui->simpleOutputABitrate, QString::number(audioBitrate));

    ui->simpleOutAdvanced->setChecked(config_get_bool(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::UseAdvanced));
    ui->simpleOutEnforce->setChecked(config_get_bool(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::EnforceBitrate));
    ui->simpleOutCustom->setText(configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::x264Settings));
    selectByData(ui->simpleOutRecQuality, configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecQuality));
    selectByData(ui->simpleOutStrEncoder, configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::StreamEncoder));
    selectByData(ui->simpleOutRecEncoder, configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecEncoder));
    ui->simpleOutMuxCustom->setText(configText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::MuxerCustom));
    ui->simpleReplayBuf->setChecked(config_get_bool(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRB));
    ui->simpleRBSecMax->setValue(static_cast<int>(config_get_int(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBTime)));
    ui->simpleRBMegsMax->setValue(static_cast<int>(config_get_int(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBSize)));
    // Called directly because selecting the encoder fires no signal when its index does not
    // change, and the preset list would then still show the state from before the presets were
    // read.
    SimpleStreamingEncoderChanged();
}

void TVCBasicSettings::ReadAdvStreamingGroup()
{
    config_t *config = main->GetProfileConfig();
    const bool rescale = config_get_bool(config, "AdvOut", "Rescale");
    ui->advOutUseRescale->setChecked(rescale);
    ui->advOutRescale->setEnabled(rescale);
    ui->advOutRescale->setCurrentText(configText(config, "AdvOut", "RescaleRes"));
    ui->advOutApplyService->setChecked(config_get_bool(config, "AdvOut", "ApplyServiceSettings"));
    // The advanced page attaches the file-name format's completer.
    if (auto *format = ui->find<QLineEdit>("filenameFormatting"))
        format->setToolTip(text("FilenameFormatting.TT"));
    const int64_t track = config_get_int(config, "AdvOut", "TrackIndex");
    // Qt does not let the ticked button of an exclusive group be unticked, so exclusivity is
    // lifted for all six buttons while the stored track is set and then put back. A stored track
    // outside 1 to 6 leaves all of them unticked.
    for (int i = 0; i < 6; ++i)
        ui->advOutTrack[i]->setAutoExclusive(false);
    for (int i = 0; i < 6; ++i)
        ui->advOutTrack[i]->setChecked(track == i + 1);
    for (int i = 0; i < 6; ++i)
        ui->advOutTrack[i]->setAutoExclusive(true);
    if (tvc_is_immersive_audio()) {
        const int64_t immersive = config_get_int(config, "AdvOut", "ImmersiveTrackIndex");
        if (immersive == 1 || immersive == 2)
            ui->immersiveAudioStreaming->setChecked(immersive == 2);
    }
}

namespace {

// Selects id by item data; an id the list lacks is added (at insertAt) when libobs keeps it as
// deprecated or internal.
void selectEncoderId(QComboBox *box, const QString &id, int insertAt)
{
    // A negative index after the lookup and the insertion means that the id is unknown, and the
    // selection then stays put. The stream list inserts at 0, while the recording list inserts at
    // 1 to keep its "use stream encoder" row in front.
    int index = box->findData(id);
    if (index < 0 && hasCapability(id, OBS_ENCODER_CAP_DEPRECATED | OBS_ENCODER_CAP_INTERNAL)) {
        box->insertItem(insertAt, QString::fromUtf8(obs_encoder_get_display_name(id.toUtf8().constData())), id);
        index = insertAt;
    }
    if (index >= 0)
        box->setCurrentIndex(index);
}

} // namespace

// Builds the view for the stored streaming encoder and then selects that encoder. The view comes
// from here and not from the selection's slot, which skips the rebuilding while the page loads.
// The file is read because its settings belong to exactly this encoder.
void TVCBasicSettings::ReadAdvStreamEncoderView()
{
    const QString id = configText(main->GetProfileConfig(), "AdvOut", "Encoder");
    // Deleting removes the old view from its layout as well. The pointer must be cleared at once,
    // since CreateEncoderPropertiesView returns without writing it when the encoder has no
    // defaults, and the null checks would then look at a deleted view.
    delete streamEncoderProps;
    streamEncoderProps = nullptr;
    CreateEncoderPropertiesView(streamEncoderProps, ui->advOutputStreamTab, id.toUtf8().constData(), "streamEncoder.json",
                                false);
    if (streamEncoderProps) {
        connect(streamEncoderProps, &TVCPropertiesView::Changed, this, &TVCBasicSettings::UpdateStreamDelayEstimate);
        // The replay estimate listens to the streaming encoder too, because the recording can use
        // that encoder's settings.
        connect(streamEncoderProps, &TVCPropertiesView::Changed, this, &TVCBasicSettings::AdvReplayBufferChanged);
    }
    // Remembers which encoder streamEncoder.json belongs to. When the user later returns to this
    // encoder, the slot compares against this id to decide whether the file may be loaded.
    curAdvStreamEncoder = id;
    selectEncoderId(ui->advOutEncoder, id, 0);
    // The rescale controls follow the selection even when reading left the index as it was.
    on_advOutEncoder_currentIndexChanged(ui->advOutEncoder->currentIndex());
    UpdateStreamDelayEstimate();
}

void TVCBasicSettings::ReadAdvRecordingGroup()
{
    config_t *config = main->GetProfileConfig();
    const char *type = config_get_string(config, "AdvOut", "RecType");
    ui->advOutRecType->setCurrentIndex(type && astrcmpi(type, "FFmpeg") == 0 ? 1 : 0);
    ui->advOutRecPath->setText(configText(config, "AdvOut", "RecFilePath"));
    ui->advOutNoSpace->setChecked(config_get_bool(config, "AdvOut", "RecFileNameWithoutSpace"));
    ui->advOutRecUseRescale->setChecked(config_get_bool(config, "AdvOut", "RecRescale"));
    ui->advOutRecRescale->setCurrentText(configText(config, "AdvOut", "RecRescaleRes"));
    ui->advOutMuxCustom->setText(configText(config, "AdvOut", "RecMuxerCustom"));
    const int formatIndex = ui->advOutRecFormat->findText(configText(config, "AdvOut", "RecFormat"),
                                                          Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (formatIndex >= 0)
        ui->advOutRecFormat->setCurrentIndex(formatIndex);
    // Bit i belongs to track i + 1, so a stored value of 5 ticks tracks 1 and 3. This is the
    // reverse of trackMaskOf.
    const auto tracks = static_cast<uint8_t>(config_get_int(config, "AdvOut", "RecTracks"));
    for (int i = 0; i < 6; ++i)
        ui->advOutRecTrack[i]->setChecked((tracks & (1 << i)) != 0);
    // FLV takes a single track, hence one button instead of a mask. A stored 3 ticks the button at
    // index 2; everything outside 2 to 6, including a missing value, ends at track 1.
    const int64_t flv = config_get_int(config, "AdvOut", "FLVTrack");
    ui->flvTrack[flv >= 2 && flv <= 6 ? flv - 1 : 0]->setChecked(true);
}

// The recording counterpart of ReadAdvStreamEncoderView. For "none" no view is built and
// recordEncoderProps stays null, as the recording then takes the streaming encoder's settings.
void TVCBasicSettings::ReadAdvRecordEncoderView()
{
    const QString id = configText(main->GetProfileConfig(), "AdvOut", "RecEncoder");
    delete recordEncoderProps;
    recordEncoderProps = nullptr;
    if (id.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0) {
        CreateEncoderPropertiesView(recordEncoderProps, ui->advOutRecStandard, id.toUtf8().constData(),
                                    "recordEncoder.json", false);
        if (recordEncoderProps)
            connect(recordEncoderProps, &TVCPropertiesView::Changed, this, &TVCBasicSettings::AdvReplayBufferChanged);
    }
    curAdvRecordEncoder = id;
    selectEncoderId(ui->advOutRecEncoder, id, 1);
    // The slot is called by hand because selecting the row that is already current fires no
    // signal, and the rescale rows have to match the encoder in that case as well.
    on_advOutRecEncoder_currentIndexChanged(ui->advOutRecEncoder->currentIndex());
}

void TVCBasicSettings::ReadFFmpegOutputGroup()
{
    config_t *config = main->GetProfileConfig();
    ui->advOutFFType->setCurrentIndex(config_get_bool(config, "AdvOut", "FFOutputToFile") ? 0 : 1);
    ui->advOutFFRecPath->setText(configText(config, "AdvOut", "FFFilePath"));
    ui->advOutFFNoSpace->setChecked(config_get_bool(config, "AdvOut", "FFFileNameWithoutSpace"));
    ui->advOutFFURL->setText(configText(config, "AdvOut", "FFURL"));
    ui->advOutFFMCfg->setText(configText(config, "AdvOut", "FFMCustom"));
    ui->advOutFFVBitrate->setValue(static_cast<int>(config_get_int(config, "AdvOut", "FFVBitrate")));
    ui->advOutFFVGOPSize->setValue(static_cast<int>(config_get_int(config, "AdvOut", "FFVGOPSize")));
    ui->advOutFFUseRescale->setChecked(config_get_bool(config, "AdvOut", "FFRescale"));
    ui->advOutFFIgnoreCompat->setChecked(config_get_bool(config, "AdvOut", "FFIgnoreCompat"));
    ui->advOutFFVCfg->setText(configText(config, "AdvOut", "FFVCustom"));
    ui->advOutFFABitrate->setValue(static_cast<int>(config_get_int(config, "AdvOut", "FFABitrate")));
    ui->advOutFFACfg->setText(configText(config, "AdvOut", "FFACustom"));
    ui->advOutFFRescale->setEnabled(config_get_bool(config, "AdvOut", "FFRescale"));
    ui->advOutFFRescale->setCurrentText(configText(config, "AdvOut", "FFRescaleRes"));

    const QString format = configText(config, "AdvOut", "FFFormat");
    const QString mime = configText(config, "AdvOut", "FFFormatMimeType");
    // Row 0 is the default without data, so the search starts at 1 and index 0 remains the answer
    // when nothing matches. Name and MIME type must both match.
    int formatIndex = 0;
    for (int i = 1; i < ui->advOutFFFormat->count(); ++i) {
        const FormatDesc desc = ui->advOutFFFormat->itemData(i).value<FormatDesc>();
        if (sameText(desc.name, format) && sameText(desc.mimeType, mime)) {
            formatIndex = i;
            break;
        }
    }
    // The codec lists must be filled for this format before selectCodec can find the stored
    // codecs. Changing the index does that through the slot; when the index is already right no
    // signal comes, so the slot is called directly.
    if (ui->advOutFFFormat->currentIndex() == formatIndex)
        on_advOutFFFormat_currentIndexChanged(formatIndex);
    else
        ui->advOutFFFormat->setCurrentIndex(formatIndex);
    selectCodec(ui->advOutFFVEncoder, configText(config, "AdvOut", "FFVEncoder"),
                static_cast<int>(config_get_int(config, "AdvOut", "FFVEncoderId")));
    selectCodec(ui->advOutFFAEncoder, configText(config, "AdvOut", "FFAEncoder"),
                static_cast<int>(config_get_int(config, "AdvOut", "FFAEncoderId")));
    const int64_t mixes = config_get_int(config, "AdvOut", "FFAudioMixes");
    for (int i = 0; i < 6; ++i)
        ui->advOutFFTrack[i]->setChecked((mixes & (1 << i)) != 0);
}

// Reads the bit rates and names of the audio tracks. The rates are first moved to the nearest one
// that the AAC encoder offers, since a rate in between would have no row to select.
void TVCBasicSettings::ReadAudioTrackGroup()
{
    config_t *config = main->GetProfileConfig();
    const bool surround = isSurround(config_get_string(config, "Audio", "ChannelSetup"));
    auto rate = [config](const char *key) {
        return NearestAvailableAudioBitrate(static_cast<int>(config_get_uint(config, "AdvOut", key)));
    };
    int rates[6];
    for (int i = 0; i < 6; ++i)
        rates[i] = rate(QStringLiteral("Track%1Bitrate").arg(i + 1).toUtf8().constData());
    const int stereo = rate("TrackStereoBitrate");
    const int immersive = rate("TrackImmersiveBitrate");
    // Which boxes are limited depends on the audio mode. With immersive audio the stereo track is
    // held to 384 in every layout and the immersive one just outside surround; otherwise the six
    // numbered tracks are held to 320 unless the layout is surround.
    if (tvc_is_immersive_audio()) {
        LimitAudioBitrateLists({ui->advOutTrackStereoBitrate}, 384);
        if (!surround)
            LimitAudioBitrateLists({ui->advOutTrackImmersiveBitrate}, 384);
    } else if (!surround) {
        LimitAudioBitrateLists(QList<QComboBox *>(std::begin(ui->advOutTrackBitrate), std::end(ui->advOutTrackBitrate)),
                               320);
    }
    for (int i = 0; i < 6; ++i) {
        selectByText(ui->advOutTrackBitrate[i], QString::number(rates[i]));
        ui->advOutTrackName[i]->setText(configText(config, "AdvOut", QStringLiteral("Track%1Name").arg(i + 1).toUtf8().constData()));
    }
    selectByText(ui->advOutTrackStereoBitrate, QString::number(stereo));
    selectByText(ui->advOutTrackImmersiveBitrate, QString::number(immersive));
    ui->advOutTrackStereoName->setText(configText(config, "AdvOut", "TrackStereoName"));
    ui->advOutTrackImmersiveName->setText(configText(config, "AdvOut", "TrackImmersiveName"));
}

// ---- encoder views

// ---- an encoder view whose rebuilt rows follow the dialog's DPI and labels
namespace {

class CustomPropertiesView : public TVCPropertiesView {
public:
    using TVCPropertiesView::TVCPropertiesView;

    // Runs the base class's rebuilding with a hook for the new content widget, which removes its
    // margins and applies the DPI scaling again, because freshly created rows have not been scaled
    // yet. Afterwards the dialog is told so that it can adjust the view's minimum height.
    void RefreshProperties() override
    {
        TVCPropertiesView::RefreshProperties(
            [](QWidget *content) {
                content->setContentsMargins(0, 0, 0, 0);
                TVCDpiHelper::dpiDynamicUpdate(content, false);
            },
            false);
        // The dialog is assigned after construction, so it is still null if a refresh happens
        // before that. The QPointer also becomes null by itself when the dialog is destroyed.
        if (dialog)
            emit dialog->updateStreamEncoderPropsSize(this);
    }

    QPointer<TVCBasicSettings> dialog;
};

} // namespace

// Builds a view for one encoder's settings and stores it in slot. The caller must have deleted and
// cleared the old view, because an encoder without defaults leaves slot untouched. A null fileName
// gives pure defaults; "changed" says whether the view is to be written on saving even if the user
// does not edit it.
void TVCBasicSettings::CreateEncoderPropertiesView(TVCPropertiesView *&slot, QWidget *parent, const char *encoderId,
                                                   const char *fileName, bool changed)
{
    OBSDataAutoRelease settings = obs_encoder_defaults(encoderId);
    if (!settings) {
        blog(LOG_WARNING, "Settings: encoder '%s' has no defaults, no view built", encoderId ? encoderId : "");
        return;
    }
    char path[512];
    if (fileName && main && main->GetProfilePath(path, sizeof(path), fileName) > 0) {
        OBSDataAutoRelease stored = obs_data_create_from_json_file_safe(path, "bak");
        // The stored values are laid over the defaults, so settings that the file does not contain
        // keep their default value.
        if (stored)
            obs_data_apply(settings, stored);
    }
    // The stream's interval as the stream uses it when the user leaves it.
    if (&slot == &streamEncoderProps)
        ApplyStreamKeyframeDefault(settings, false);
    auto *view = new CustomPropertiesView(parent, OBSData(settings.Get()), encoderId,
                                          [](void *type) { return obs_get_encoder_properties(static_cast<const char *>(type)); },
                                          0, -1, false, true, false, true, TVCDpiHelper());
    view->dialog = this;
    slot = view;
    if (parent->layout())
        parent->layout()->addWidget(view);
    // writeEncoderSettingsFile looks at this flag. Reading the profile passes false, so an
    // untouched view leaves the file alone, while switching to another encoder passes true, so its
    // settings are saved even when nothing was edited.
    view->setProperty("changed", changed);
    // The view is both sender and captured pointer, so the connection ends together with it and
    // the lambda cannot run on a deleted view.
    connect(view, &TVCPropertiesView::Changed, this, [this, view]() {
        view->setProperty("changed", true);
        OutputsChanged();
    });
    emit updateStreamEncoderPropsSize(view);
}

// Adds or removes the recording's rescale row in the form. The row is taken out instead of just
// being hidden, so the form layout does not keep its spacing. Both directions can be called
// repeatedly, because row stays -1 when the form does not contain the widgets.
void TVCBasicSettings::ShowRecordRescaleRows(bool shown)
{
    QFormLayout *form = ui->formLayout_16;
    QWidget *left = ui->advOutRecUseRescaleContainer;
    QWidget *right = ui->advOutRecRescaleContainer;
    int row = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(left, &row, &role);
    if (!shown) {
        ui->advOutRecUseRescale->setChecked(false);
        ui->advOutRecUseRescale->hide();
        if (row >= 0) {
            // takeRow hands over the layout items without deleting the widgets. The items have to
            // be freed here, while the two containers live on and are put back by a later call
            // with shown set.
            const QFormLayout::TakeRowResult taken = form->takeRow(row);
            delete taken.labelItem;
            delete taken.fieldItem;
            left->hide();
            right->hide();
        }
        return;
    }
    ui->advOutRecUseRescale->show();
    // The row returns to position 5, or to the end when the form has fewer rows. The check for a
    // negative row prevents adding the same widgets twice.
    if (row < 0)
        form->insertRow(std::min(5, form->rowCount()), left, right);
    left->show();
    right->show();
}

// Reacts to a new streaming encoder: a fresh settings view outside of loading, and in both cases
// the visibility of the rescale controls. The index parameter is unused because the box's current
// data is read.
void TVCBasicSettings::on_advOutEncoder_currentIndexChanged(int)
{
    const QString id = ui->advOutEncoder->currentData().toString();
    if (!isLoading) {
        delete streamEncoderProps;
        streamEncoderProps = nullptr;
        // streamEncoder.json holds the settings of the encoder in curAdvStreamEncoder. Loading it
        // for a different one would carry over values that do not belong to it, so other encoders
        // start from their defaults.
        CreateEncoderPropertiesView(streamEncoderProps, ui->advOutputStreamTab, id.toUtf8().constData(),
                                    id == curAdvStreamEncoder ? "streamEncoder.json" : nullptr, true);
        if (streamEncoderProps) {
            connect(streamEncoderProps, &TVCPropertiesView::Changed, this, &TVCBasicSettings::UpdateStreamDelayEstimate);
            connect(streamEncoderProps, &TVCPropertiesView::Changed, this, &TVCBasicSettings::AdvReplayBufferChanged);
        }
    }
    // An encoder that takes textures directly gets its frames from the GPU, without the rescaling
    // step for frames in memory. The option is therefore unticked as well as hidden.
    const bool texture = hasCapability(id, OBS_ENCODER_CAP_PASS_TEXTURE);
    if (texture)
        ui->advOutUseRescale->setChecked(false);
    ui->advOutUseRescale->setVisible(!texture);
    ui->advOutRescale->setVisible(!texture);
    ui->widget_14->setVisible(!texture);
}

// Drops the old recording view, then builds one for the new encoder unless row 0 is chosen. During
// loading the view already exists from ReadAdvRecordEncoderView and must not be deleted here.
void TVCBasicSettings::on_advOutRecEncoder_currentIndexChanged(int idx)
{
    if (!isLoading) {
        delete recordEncoderProps;
        recordEncoderProps = nullptr;
    }
    // Covers row 0, the streaming encoder, and -1 for an empty selection. Neither has settings of
    // its own, so no view is built and the rescale row is taken away.
    if (idx <= 0) {
        ShowRecordRescaleRows(false);
        return;
    }
    const QString id = ui->advOutRecEncoder->itemData(idx).toString();
    if (!isLoading) {
        CreateEncoderPropertiesView(recordEncoderProps, ui->advOutRecStandard, id.toUtf8().constData(),
                                    id == curAdvRecordEncoder ? "recordEncoder.json" : nullptr, true);
        if (recordEncoderProps)
            connect(recordEncoderProps, &TVCPropertiesView::Changed, this, &TVCBasicSettings::AdvReplayBufferChanged);
    }
    ShowRecordRescaleRows(!hasCapability(id, OBS_ENCODER_CAP_PASS_TEXTURE));
}

// ---- FFmpeg output reactions

void TVCBasicSettings::on_advOutFFFormat_currentIndexChanged(int idx)
{
    const QVariant data = ui->advOutFFFormat->itemData(idx);
    // The default row has no FormatDesc, and a description without a muxer is handled in the same
    // way: both codec lists are emptied and a general text is shown.
    if (!data.canConvert<FormatDesc>() || !data.value<FormatDesc>().desc) {
        FillFFmpegCodecLists(nullptr);
        ui->advOutFFFormatDesc->setText(text("Basic.Settings.Output.Adv.FFmpeg.FormatDescDef"));
        return;
    }
    const MuxerInfo *muxer = data.value<FormatDesc>().desc;
    // The container decides first which media types can be used at all. After that the lists are
    // filled, and finally the default codecs are selected, whose slots adjust the controls once
    // more. Selecting before filling would find no rows.
    SetFFmpegCodecControlsEnabled(0, MuxerHasAudio(muxer), false);
    SetFFmpegCodecControlsEnabled(1, MuxerHasVideo(muxer), false);
    FillFFmpegCodecLists(muxer);
    ui->advOutFFFormatDesc->setText(QString::fromUtf8(MuxerLongName(muxer)));
    selectCodec(ui->advOutFFAEncoder, QString::fromUtf8(MuxerDefaultEncoderName(muxer, 0)), MuxerDefaultAudioCodec(muxer));
    selectCodec(ui->advOutFFVEncoder, QString::fromUtf8(MuxerDefaultEncoderName(muxer, 1)), MuxerDefaultVideoCodec(muxer));
}

void TVCBasicSettings::on_advOutFFAEncoder_currentIndexChanged(int idx)
{
    const QVariant data = ui->advOutFFAEncoder->itemData(idx);
    if (!data.canConvert<CodecDesc>())
        return;
    const CodecDesc desc = data.value<CodecDesc>();
    // The "Disable" row has an empty name and id 0, and this is the combination that switches the
    // audio controls off. The last argument keeps the codec box itself usable.
    SetFFmpegCodecControlsEnabled(0, !desc.name.isEmpty() || desc.id != 0, true);
}

void TVCBasicSettings::on_advOutFFVEncoder_currentIndexChanged(int idx)
{
    const QVariant data = ui->advOutFFVEncoder->itemData(idx);
    if (!data.canConvert<CodecDesc>())
        return;
    const CodecDesc desc = data.value<CodecDesc>();
    SetFFmpegCodecControlsEnabled(1, !desc.name.isEmpty() || desc.id != 0, true);
}

// The format slot is run again for the same format because it contains the whole chain of filling
// and selecting. As a consequence the codec choice returns to the container's defaults.
void TVCBasicSettings::on_advOutFFIgnoreCompat_stateChanged(int)
{
    on_advOutFFFormat_currentIndexChanged(ui->advOutFFFormat->currentIndex());
}

// Index 0 writes to a file and index 1 to a URL. The option concerns file names, so it is hidden
// for a URL.
void TVCBasicSettings::on_advOutFFType_currentIndexChanged(int idx)
{
    ui->advOutFFNoSpace->setHidden(idx != 0);
}

namespace {

// Shared by the browse buttons. Cancelling the dialog returns an empty string, and the path
// entered before is then kept.
void browseInto(QWidget *parent, QPushButton *button, const QString &start, QLineEdit *target)
{
    tvc_ui_step(false, "main/setting", button->text().toUtf8().constData(), "Click", __FILE__, __LINE__);
    const QString dir = QFileDialog::getExistingDirectory(parent, TVCApplication::LocaleText("Basic.Settings.Output.SelectDirectory"),
                                                          start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!dir.isEmpty())
        target->setText(dir);
}

} // namespace

void TVCBasicSettings::on_simpleOutputBrowse_clicked()
{
    browseInto(this, ui->simpleOutputBrowse, ui->simpleOutputPath->text(), ui->simpleOutputPath);
}

void TVCBasicSettings::on_advOutRecPathBrowse_clicked()
{
    browseInto(this, ui->advOutRecPathBrowse, ui->advOutRecPath->text(), ui->advOutRecPath);
}

void TVCBasicSettings::on_advOutFFPathBrowse_clicked()
{
    browseInto(this, ui->advOutFFPathBrowse, ui->advOutRecPath->text(), ui->advOutFFRecPath);
}

// ---- simple-mode reactions

void TVCBasicSettings::SimpleStreamingEncoderChanged()
{
    QComboBox *preset = ui->simpleOutPreset;
    // Clearing and refilling lets each encoder family offer its own presets. remembered is the
    // value read from the profile for that family, and fallback is used when the new list does not
    // contain it.
    preset->clear();
    const QString family = ui->simpleOutStrEncoder->currentData().toString();
    QString remembered;
    QString fallback;
    if (family == QLatin1String("qsv")) {
        for (const char *item : {"speed", "balanced", "quality"})
            preset->addItem(QString::fromLatin1(item), QString::fromLatin1(item));
        remembered = curQSVPreset;
        fallback = QStringLiteral("balanced");
    } else if (family == QLatin1String("nvenc")) {
        // The NVENC presets come from the encoder's own properties, so the list follows what the
        // installed encoder offers. Without properties or a "preset" entry the count stays 0 and
        // the box is empty.
        obs_properties_t *props = obs_get_encoder_properties("ffmpeg_nvenc");
        obs_property_t *list = props ? obs_properties_get(props, "preset") : nullptr;
        const size_t count = list ? obs_property_list_item_count(list) : 0;
        for (size_t i = 0; i < count; ++i) {
            const char *name = obs_property_list_item_name(list, i);
            const char *value = obs_property_list_item_string(list, i);
            // Leaves out "bd" and everything that starts with the eight letters "lossless", so
            // variants with a longer name are dropped as well.
            if (!value || strcmp(value, "bd") == 0 || strncmp(value, "lossless", 8) == 0)
                continue;
            preset->addItem(QString::fromUtf8(name), QString::fromUtf8(value));
        }
        obs_properties_destroy(props);
        remembered = curNVENCPreset;
        fallback = QStringLiteral("default");
    } else if (family == QLatin1String("amd")) {
        preset->addItem(QStringLiteral("Speed"), QStringLiteral("speed"));
        preset->addItem(QStringLiteral("Balanced"), QStringLiteral("balanced"));
        preset->addItem(QStringLiteral("Quality"), QStringLiteral("quality"));
        remembered = curAMDPreset;
        fallback = QStringLiteral("balanced");
    } else {
        for (const char *item : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower"})
            preset->addItem(QString::fromLatin1(item), QString::fromLatin1(item));
        remembered = curPreset;
        fallback = QStringLiteral("veryfast");
    }
    // First the remembered preset, then the fallback. A null remembered value also ends in the
    // fallback, and if neither is in the list the index is -1 and the box shows no selection.
    int index = preset->findData(remembered);
    if (index < 0)
        index = preset->findData(fallback);
    preset->setCurrentIndex(index);
}

// "Stream" reuses the streaming encoder, and lossless leaves neither encoder nor format to choose,
// so the controls without effect are hidden. The warnings and the replay section depend on the
// quality too and are updated afterwards.
void TVCBasicSettings::SimpleRecordingQualityChanged()
{
    const QString quality = ui->simpleOutRecQuality->currentData().toString();
    const bool stream = quality == QLatin1String("Stream");
    const bool lossless = quality == QLatin1String("Lossless");
    ui->simpleOutRecEncoder->setVisible(!stream && !lossless);
    ui->simpleOutRecEncoderLabel->setVisible(!stream && !lossless);
    ui->simpleOutRecFormat->setVisible(!lossless);
    ui->simpleOutRecFormatLabel->setVisible(!lossless);
    SimpleRecordingEncoderChanged();
    SimpleReplayBufferChanged();
}

// Asks for confirmation before lossless recording is accepted. lastRecQualityIndex holds the last
// accepted row, so that a refusal can go back to it.
void TVCBasicSettings::SimpleRecordingQualityLosslessWarning(int idx)
{
    // Besides an empty selection this catches the way back after a refusal: the restored index
    // equals the remembered one, so no second question appears.
    if (idx == -1 || idx == lastRecQualityIndex)
        return;
    // While the profile is loading, a stored lossless quality is accepted without a question and
    // remembered as the row to return to.
    if (isLoading) {
        lastRecQualityIndex = idx;
        return;
    }
    if (ui->simpleOutRecQuality->itemData(idx).toString() == QLatin1String("Lossless")) {
        const QString message = text("Basic.Settings.Output.Simple.Warn.Lossless") + QStringLiteral("\n\n") +
                                text("Basic.Settings.Output.Simple.Warn.Lossless.Msg");
        const auto answer =
            TVCMessageBox::question(this, text("Basic.Settings.Output.Simple.Warn.Lossless.Title"), message);
        if (answer != QDialogButtonBox::Yes) {
            // The box is still sending its change to the other slots at this point. Queuing the
            // reset lets them finish with the present index before they are called again with the
            // old one.
            QMetaObject::invokeMethod(ui->simpleOutRecQuality, "setCurrentIndex", Qt::QueuedConnection,
                                      Q_ARG(int, lastRecQualityIndex));
            return;
        }
    }
    lastRecQualityIndex = idx;
}

void TVCBasicSettings::SimpleRecordingEncoderChanged()
{
    // Starts by removing the earlier warnings from every control that this method can mark, so
    // that what remains afterwards reflects just the current selection.
    for (QWidget *control : {static_cast<QWidget *>(ui->simpleOutRecQuality),
                             static_cast<QWidget *>(ui->simpleOutRecEncoder),
                             static_cast<QWidget *>(ui->simpleOutputVBitrate),
                             static_cast<QWidget *>(ui->simpleOutputABitrate),
                             static_cast<QWidget *>(ui->simpleOutRecFormat)})
        ClearAlertMessage(1, control, false);
    const QString quality = ui->simpleOutRecQuality->currentData().toString();
    const QString format = ui->simpleOutRecFormat->currentText();
    // ---- the service's limits and the recording encoder's warnings
    SimpleServiceBitrateWarnings();
    if (quality == QLatin1String("Lossless")) {
        SetAlertMessage(1, ui->simpleOutRecQuality, text("Basic.Settings.Output.Simple.Warn.Lossless"));
        SetAlertMessage(1, ui->simpleOutRecEncoder, text("Basic.Settings.Output.Simple.Warn.Encoder"));
    } else if (quality != QLatin1String("Stream")
               && ui->simpleOutStrEncoder->currentData().toString() == QLatin1String("x264")) {
        const QString recording = ui->simpleOutRecEncoder->currentData().toString();
        if (recording == QLatin1String("x264") || recording == QLatin1String("x264_lowcpu"))
            SetAlertMessage(1, ui->simpleOutRecEncoder, text("Basic.Settings.Output.Simple.Warn.Encoder"));
    }
    // The check box is looked up by its name and may be absent, so it is used after a null check.
    // Its label gets an addition while the recording format is MP4 or MOV.
    auto *autoRemux = ui->find<QCheckBox>("autoRemux");
    const bool mp4 =
        quality != QLatin1String("Lossless") && (format == QLatin1String("mp4") || format == QLatin1String("mov"));
    if (mp4)
        SetAlertMessage(1, ui->simpleOutRecFormat, text("OutputWarnings.MP4Recording"));
    else
        UpdateAlertMessages();
    if (!autoRemux)
        return;
    if (mp4)
        autoRemux->setText(text("Basic.Settings.Advanced.AutoRemux") + QLatin1Char(' ') +
                           text("Basic.Settings.Advanced.AutoRemux.MP4"));
    else
        autoRemux->setText(text("Basic.Settings.Advanced.AutoRemux"));
}

namespace {

QString replayHotkeyText(config_t *config)
{
    // needs setgen: the replay-buffer hotkey row's key sequence once the hotkeys page built it.
    const char *stored = config ? config_get_string(config, "Others", "Hotkeys.ReplayBuffer") : nullptr;
    return stored && *stored ? QString::fromUtf8(stored).remove(QLatin1Char(' ')) : QStringLiteral("Alt+R");
}

} // namespace

void TVCBasicSettings::SimpleReplayBufferChanged()
{
    const QString quality = ui->simpleOutRecQuality->currentData().toString();
    const bool stream = quality == QLatin1String("Stream");
    const bool lossless = quality == QLatin1String("Lossless");
    // With "Stream" quality the recording has a known bit rate, so the memory can be estimated
    // from the length. The other qualities have no fixed rate, and the user sets a limit in
    // megabytes instead.
    ui->simpleRBMegsMax->setVisible(!stream);
    ui->simpleRBMegsMaxLabel->setVisible(!stream);
    // Video and audio rates are added in kbps. An empty audio box converts to 0, so the sum then
    // holds the video rate alone.
    const int32_t rate = ui->simpleOutputVBitrate->value() + ui->simpleOutputABitrate->currentText().toInt();
    const int estimate = replayEstimateMB(rate, ui->simpleRBSecMax->value());
    if (stream)
        ui->simpleRBEstimate->setText(text("Basic.Settings.Output.ReplayBuffer.Estimate").arg(estimate));
    else
        ui->simpleRBEstimate->setText(text("Basic.Settings.Output.ReplayBuffer.EstimateUnknown"));
    // The details appear when the simple mode is selected, the replay buffer is ticked and the
    // quality is not lossless. For lossless the check box itself is hidden too.
    ui->replayBufferGroupBox->setVisible(!lossless && ui->simpleReplayBuf->isChecked() &&
                                         ui->outputMode->currentIndex() == 0);
    ui->simpleReplayBuf->setVisible(!lossless);
    UpdateAutomaticReplayBufferCheckboxes();
    if (ui->simpleReplayBuf->isChecked())
        ui->replayBufferHotkeyMessage1->setText(
            tr("Basic.Settings.Output.ReplayBuffer.HotkeyMessage").arg(replayHotkeyText(main ? main->GetProfileConfig() : nullptr)));
    ui->scrollAreaWidgetContents_3->updateGeometry();
}

// Keeps the two general replay options in line with the replay buffer of the selected mode.
// Keeping the replay after the stream stops depends in addition on starting it with the stream, so
// that option needs both.
void TVCBasicSettings::UpdateAutomaticReplayBufferCheckboxes()
{
    const int mode = ui->outputMode->currentIndex();
    const bool on = (mode == 0 && ui->simpleReplayBuf->isChecked()) || (mode == 1 && ui->advReplayBuf->isChecked());
    auto *whileStreaming = ui->find<QCheckBox>("replayWhileStreaming");
    auto *keep = ui->find<QCheckBox>("keepReplayStreamStops");
    if (whileStreaming)
        whileStreaming->setEnabled(on);
    if (keep)
        keep->setEnabled(on && whileStreaming && whileStreaming->isChecked());
    // A replay buffer that is on after a user's edit also marks the hotkeys as to be saved.
    // Loading is excluded, and so are calls made before anything on the page was edited.
    if (!isLoading && outputsDirty && on)
        hotkeysDirty = true;
}

void TVCBasicSettings::UpdateStreamDelayEstimate()
{
    int total = 0;
    if (ui->outputMode->currentIndex() == 0) {
        total = ui->simpleOutputVBitrate->value() + ui->simpleOutputABitrate->currentText().toInt();
    } else {
        if (!streamEncoderProps)
            return;
        total = static_cast<int>(obs_data_get_int(streamEncoderProps->GetSettings(), "bitrate"));
        config_t *config = main ? main->GetProfileConfig() : nullptr;
        if (tvc_is_immersive_audio()) {
            const int64_t track = config ? config_get_int(config, "AdvOut", "ImmersiveTrackIndex") : 0;
            if (track == 1)
                total += ui->advOutTrackStereoBitrate->currentText().toInt();
            else if (track == 2)
                total += ui->advOutTrackImmersiveBitrate->currentText().toInt();
        } else {
            const int64_t track = config ? config_get_int(config, "AdvOut", "TrackIndex") : 0;
            if (track >= 1 && track <= 6)
                total += ui->advOutTrackBitrate[track - 1]->currentText().toInt();
        }
    }
    // needs setgen: streamDelayInfo shows StreamDelayMemoryText(total, streamDelaySec).
    Q_UNUSED(total)
    UpdateAutomaticReplayBufferCheckboxes();
}

// ---- advanced-mode reactions

OBSData TVCBasicSettings::RecordEncoderSettings()
{
    // Delivers the settings that the recording would use, in this order: the streaming view's when
    // its encoder is shared, the recording view's, and finally the defaults with the stored file
    // on top. The result can be null, and the caller checks for that.
    if (ui->advOutRecEncoder->currentText() == text("Basic.Settings.Output.Adv.Recording.UseStreamEncoder"))
        return streamEncoderProps ? OBSData(streamEncoderProps->GetSettings()) : OBSData();
    if (recordEncoderProps)
        return OBSData(recordEncoderProps->GetSettings());
    OBSDataAutoRelease settings = obs_encoder_defaults(ui->advOutRecEncoder->currentData().toString().toUtf8().constData());
    if (!settings)
        return OBSData();
    char path[512];
    if (main && main->GetProfilePath(path, sizeof(path), "recordEncoder.json") > 0) {
        OBSDataAutoRelease stored = obs_data_create_from_json_file_safe(path, "bak");
        if (stored)
            obs_data_apply(settings, stored);
    }
    // The OBSData takes its own reference, so the settings survive the release that the local
    // holder performs on return.
    return OBSData(settings.Get());
}

// Adds up the audio that goes into the recording, in kbps. With tracks 1 and 3 ticked at 160 and
// 128 the result is 288; with no track ticked it is 0. With immersive audio the stereo track is
// counted in every case and the immersive one when it is switched on.
int TVCBasicSettings::RecordAudioBitrate()
{
    if (tvc_is_immersive_audio()) {
        int total = ui->advOutTrackStereoBitrate->currentText().toInt();
        if (ui->immersiveAudioStreaming->isChecked())
            total += ui->advOutTrackImmersiveBitrate->currentText().toInt();
        return total;
    }
    int total = 0;
    for (int i = 0; i < 6; ++i)
        if (ui->advOutRecTrack[i]->isChecked())
            total += ui->advOutTrackBitrate[i]->currentText().toInt();
    return total;
}

void TVCBasicSettings::AdvOutRecCheckWarnings()
{
    int tracks = 0;
    if (tvc_is_immersive_audio()) {
        // With immersive audio there is at least the stereo track, so the warning about missing
        // tracks cannot appear in that mode.
        tracks = ui->immersiveAudioStreaming->isChecked() ? 2 : 1;
    } else {
        for (QCheckBox *box : ui->advOutRecTrack)
            tracks += box->isChecked() ? 1 : 0;
    }
    ClearAlertMessage(1, ui->advOutRecEncoder, false);
    ClearAlertMessage(0, ui->advOutRecFormat, false);
    ClearAlertMessage(1, ui->advOutRecFormat, false);
    // At row 0 the recording shares the streaming encoder, so the HEVC check has to look at that
    // encoder and not at the placeholder "none".
    const QString encoder = ui->advOutRecEncoder->currentIndex() != 0 ? ui->advOutRecEncoder->currentData().toString()
                                                                      : ui->advOutEncoder->currentData().toString();
    const QString format = ui->advOutRecFormat->currentText();
    // FLV holds a single audio track, so the track area changes from check boxes to radio buttons.
    // Of those one is meant to be chosen, which is why the check for missing tracks belongs to the
    // other formats.
    if (format != QLatin1String("flv")) {
        ui->advRecTrackWidget->setCurrentWidget(ui->recTracks);
        if (tracks == 0)
            SetAlertMessage(0, ui->advOutRecFormat, text("OutputWarnings.NoTracksSelected"));
    } else {
        ui->advRecTrackWidget->setCurrentWidget(ui->flvTracks);
        if (isHevcEncoder(encoder))
            SetAlertMessage(1, ui->advOutRecEncoder, text("Hevc.alert.unsupport.FLV"));
    }
    const bool mp4 = format == QLatin1String("mp4") || format == QLatin1String("mov");
    if (mp4)
        SetAlertMessage(1, ui->advOutRecFormat, text("OutputWarnings.MP4Recording"));
    if (auto *autoRemux = ui->find<QCheckBox>("autoRemux")) {
        if (mp4)
            autoRemux->setText(text("Basic.Settings.Advanced.AutoRemux") + QLatin1Char(' ') +
                               text("Basic.Settings.Advanced.AutoRemux.MP4"));
        else
            autoRemux->setText(text("Basic.Settings.Advanced.AutoRemux"));
    }
    UpdateAlertMessages();
}

void TVCBasicSettings::AdvOutStreamEncoderCheckWarnings()
{
    ClearAlertMessage(1, ui->advOutEncoder, false);
    if (isHevcEncoder(ui->advOutEncoder->currentData().toString()))
        SetAlertMessage(1, ui->advOutEncoder, text("Hevc.tip.zorbi"));
    UpdateAlertMessages();
}

// Recalculates the advanced replay section from the recording's encoder settings. Missing settings
// count as bit rate 0 and an empty rate control, which makes the estimate unknown.
void TVCBasicSettings::AdvReplayBufferChanged()
{
    OBSData settings = RecordEncoderSettings();
    const int64_t bitrate = settings ? obs_data_get_int(settings, "bitrate") : 0;
    const QString rateControl = settings ? QString::fromUtf8(obs_data_get_string(settings, "rate_control")) : QString();
    // A replay buffer is ruled out for a lossless encoder and for the FFmpeg recording type at
    // index 1. The same flag hides the details and disables the check box.
    const bool lossless = rateControl == QLatin1String("lossless") || ui->advOutRecType->currentIndex() == 1;
    const int estimate = replayEstimateMB(RecordAudioBitrate() + bitrate, ui->advRBSecMax->value());
    // The size can be foreseen when the rate control aims at a bit rate, so CBR, VBR and ABR count
    // as known. A quality-based control such as CQP does not, even if the settings contain a bit
    // rate; the limit in megabytes is shown instead.
    const bool known = bitrate != 0 && (rateControl.compare(QLatin1String("CBR"), Qt::CaseInsensitive) == 0 ||
                                        rateControl.compare(QLatin1String("VBR"), Qt::CaseInsensitive) == 0 ||
                                        rateControl.compare(QLatin1String("ABR"), Qt::CaseInsensitive) == 0);
    ui->advRBMegsMax->setVisible(!known);
    ui->advRBMegsMaxLabel->setVisible(!known);
    ui->advRBEstimate->setText(known ? text("Basic.Settings.Output.ReplayBuffer.Estimate").arg(estimate)
                                     : text("Basic.Settings.Output.ReplayBuffer.EstimateUnknown"));
    ui->advReplayBufferGroupBox->setVisible(!lossless && ui->advReplayBuf->isChecked());
    // The choice is also locked while an output is running, not just for lossless recording.
    ui->advReplayBuf->setEnabled(!tvc_is_output_actived() && !lossless);
    UpdateAutomaticReplayBufferCheckboxes();
    if (ui->advReplayBuf->isChecked())
        ui->replayBufferHotkeyMessage2->setText(
            tr("Basic.Settings.Output.ReplayBuffer.HotkeyMessage").arg(replayHotkeyText(main ? main->GetProfileConfig() : nullptr)));
    ui->advOutputReplayTab->updateGeometry();
    ui->outputSettingsAdvReplayBufTab->updateGeometry();
    ui->scrollAreaWidgetContents_3->updateGeometry();
}

// Tells whether a control belongs to the part of the page that is in use. In simple mode just the
// advanced container is excluded. In advanced mode a control inside that container must lie in the
// given tab, and a null tab rejects it. Controls outside both containers are shared and accepted
// in either mode.
bool TVCBasicSettings::isInCurrentOutputArea(QWidget *control, QWidget *currentTab) const
{
    const bool inAdvanced = ui->advOutputModeContainer->isAncestorOf(control);
    const bool inSimple = ui->simpleOutputModeContainer->isAncestorOf(control);
    if (ui->outputMode->currentIndex() == 0)
        return !(inAdvanced && !inSimple);
    if (inSimple)
        return false;
    if (inAdvanced)
        return currentTab && (currentTab == control || currentTab->isAncestorOf(control));
    return true;
}

// ---- writing

void TVCBasicSettings::WriteFFmpegFormat(QComboBox *combo)
{
    config_t *config = main->GetProfileConfig();
    const QVariant data = combo->currentData();
    // For the default format the names are cleared and the extension is removed, so that no
    // extension of an earlier format stays behind in the profile.
    if (!data.canConvert<FormatDesc>() || !data.value<FormatDesc>().desc) {
        config_set_string(config, "AdvOut", "FFFormat", nullptr);
        config_set_string(config, "AdvOut", "FFFormatMimeType", nullptr);
        config_remove_value(config, "AdvOut", "FFExtension");
        return;
    }
    const FormatDesc desc = data.value<FormatDesc>();
    config_set_string(config, "AdvOut", "FFFormat", MuxerName(desc.desc));
    config_set_string(config, "AdvOut", "FFFormatMimeType", MuxerMimeType(desc.desc));
    // FFmpeg gives the extensions as one comma-separated list, and the first is stored: from
    // "ts,m2t,m2ts" it is "ts". A container without extensions gives an empty string.
    const QString extensions = QString::fromUtf8(MuxerExtensions(desc.desc));
    config_set_string(config, "AdvOut", "FFExtension", extensions.section(QLatin1Char(','), 0, 0).toUtf8().constData());
}

// Writes a codec as two values, the name under key and the number under key with "Id" added, so
// "FFVEncoder" also writes "FFVEncoderId". ReadFFmpegOutputGroup needs both to find the row again.
// A box without usable data is written like "Disable".
void TVCBasicSettings::SaveComboEncoder(QComboBox *combo, const char *section, const char *key)
{
    config_t *config = main->GetProfileConfig();
    const QVariant data = combo->currentData();
    const CodecDesc desc = data.canConvert<CodecDesc>() ? data.value<CodecDesc>() : CodecDesc();
    config_set_int(config, section, QStringLiteral("%1Id").arg(QLatin1String(key)).toUtf8().constData(), desc.id);
    config_set_string(config, section, key, desc.id != 0 ? desc.name.toUtf8().constData() : nullptr);
}

namespace {

// Writes an encoder's settings if its view exists and was changed, so an untouched view leaves the
// file as it is. The data goes to a temporary file first and the former file is kept as a backup,
// which the loading code can fall back on.
void writeEncoderSettingsFile(TVCMainWindow *main, TVCPropertiesView *view, const char *fileName)
{
    if (!view || !view->property("changed").toBool())
        return;
    char path[512];
    if (main->GetProfilePath(path, sizeof(path), fileName) > 0)
        obs_data_save_json_safe(view->GetSettings(), path, "tmp", "bak");
}

} // namespace

void TVCBasicSettings::WriteOutputPage()
{
    if (!main || !main->GetProfileConfig())
        return;
    config_t *config = main->GetProfileConfig();
    config_set_string(config, "Output", "Mode", ui->outputMode->currentIndex() == 1 ? "Advanced" : "Simple");
    // The preset box shows the presets of the selected streaming encoder, so its value goes to the
    // key of that family and the keys of the others are not touched.
    const char *presetKey = presetKeyForEncoder(ui->simpleOutStrEncoder->currentData().toString());

    SaveSpinBox(ui->simpleOutputVBitrate, ProfileOutput::kSimpleOutput, SimpleOutputKey::VBitrate);
    SaveComboData(ui->simpleOutStrEncoder, ProfileOutput::kSimpleOutput, SimpleOutputKey::StreamEncoder);
    SaveCombo(ui->simpleOutputABitrate, ProfileOutput::kSimpleOutput, SimpleOutputKey::ABitrate);
    SaveEdit(ui->simpleOutputPath, ProfileOutput::kSimpleOutput, SimpleOutputKey::FilePath);
    SaveCheckBox(ui->simpleNoSpace, ProfileOutput::kSimpleOutput, SimpleOutputKey::FileNameWithoutSpace);
    SaveCombo(ui->simpleOutRecFormat, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecFormat);
    SaveCheckBox(ui->simpleOutAdvanced, ProfileOutput::kSimpleOutput, SimpleOutputKey::UseAdvanced);
    SaveCheckBox(ui->simpleOutEnforce, ProfileOutput::kSimpleOutput, SimpleOutputKey::EnforceBitrate);
    SaveComboData(ui->simpleOutPreset, ProfileOutput::kSimpleOutput, presetKey);
    SaveEdit(ui->simpleOutCustom, ProfileOutput::kSimpleOutput, SimpleOutputKey::x264Settings);
    SaveComboData(ui->simpleOutRecQuality, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecQuality);
    SaveComboData(ui->simpleOutRecEncoder, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecEncoder);
    SaveEdit(ui->simpleOutMuxCustom, ProfileOutput::kSimpleOutput, SimpleOutputKey::MuxerCustom);
    SaveCheckBox(ui->simpleReplayBuf, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRB);
    SaveSpinBox(ui->simpleRBSecMax, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBTime);
    SaveSpinBox(ui->simpleRBMegsMax, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBSize);
    if (tvc_is_immersive_audio())
        config_set_uint(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::TrackIndex, ui->simpleImmersiveAudioStreaming->isChecked() ? 2 : 1);

    // From now on streamEncoder.json belongs to the encoder being saved. Updating the id lets a
    // later return to this encoder load the file written below, and the recording id further down
    // is updated for the same reason.
    curAdvStreamEncoder = ui->advOutEncoder->currentData().toString();
    SaveCheckBox(ui->advOutApplyService, "AdvOut", "ApplyServiceSettings");
    SaveComboData(ui->advOutEncoder, "AdvOut", "Encoder");
    SaveCheckBox(ui->advOutUseRescale, "AdvOut", "Rescale");
    SaveCombo(ui->advOutRescale, "AdvOut", "RescaleRes");
    if (tvc_is_immersive_audio()) {
        config_set_int(config, "AdvOut", "ImmersiveTrackIndex", ui->immersiveAudioStreaming->isChecked() ? 2 : 1);
    } else {
        for (int i = 0; i < 6; ++i) {
            if (!ui->advOutTrack[i]->isChecked())
                continue;
            // Choosing another track can mark a different button than the one now ticked, so all
            // six are asked. Without a change the stored track is left alone.
            if (std::any_of(std::begin(ui->advOutTrack), std::end(ui->advOutTrack), isChanged))
                config_set_int(config, "AdvOut", "TrackIndex", i + 1);
            break;
        }
    }

    config_set_string(config, "AdvOut", "RecType", ui->advOutRecType->currentIndex() == 1 ? "FFmpeg" : "Standard");
    curAdvRecordEncoder = ui->advOutRecEncoder->currentData().toString();
    SaveEdit(ui->advOutRecPath, "AdvOut", "RecFilePath");
    SaveCheckBox(ui->advOutNoSpace, "AdvOut", "RecFileNameWithoutSpace");
    SaveCombo(ui->advOutRecFormat, "AdvOut", "RecFormat");
    SaveComboData(ui->advOutRecEncoder, "AdvOut", "RecEncoder");
    SaveCheckBox(ui->advOutRecUseRescale, "AdvOut", "RecRescale");
    SaveCombo(ui->advOutRecRescale, "AdvOut", "RecRescaleRes");
    SaveEdit(ui->advOutMuxCustom, "AdvOut", "RecMuxerCustom");
    // The immersive value is a mask as well: 1 is the stereo track alone, and 3 = 1 | 2 adds the
    // immersive one.
    if (tvc_is_immersive_audio())
        config_set_int(config, "AdvOut", "ImmersiveRecTracks", ui->immersiveAudioStreaming->isChecked() ? 3 : 1);
    else
        config_set_int(config, "AdvOut", "RecTracks", trackMaskOf(ui->advOutRecTrack));
    // Track 1 is written when no button is ticked, which matches how the reading code treats
    // unknown values.
    int flv = 1;
    for (int i = 0; i < 6; ++i)
        if (ui->flvTrack[i]->isChecked()) {
            flv = i + 1;
            break;
        }
    config_set_int(config, "AdvOut", "FLVTrack", flv);

    config_set_bool(config, "AdvOut", "FFOutputToFile", ui->advOutFFType->currentIndex() == 0);
    SaveEdit(ui->advOutFFRecPath, "AdvOut", "FFFilePath");
    SaveCheckBox(ui->advOutFFNoSpace, "AdvOut", "FFFileNameWithoutSpace");
    SaveEdit(ui->advOutFFURL, "AdvOut", "FFURL");
    WriteFFmpegFormat(ui->advOutFFFormat);
    SaveEdit(ui->advOutFFMCfg, "AdvOut", "FFMCustom");
    SaveSpinBox(ui->advOutFFVBitrate, "AdvOut", "FFVBitrate");
    SaveSpinBox(ui->advOutFFVGOPSize, "AdvOut", "FFVGOPSize");
    SaveCheckBox(ui->advOutFFUseRescale, "AdvOut", "FFRescale");
    SaveCheckBox(ui->advOutFFIgnoreCompat, "AdvOut", "FFIgnoreCompat");
    SaveCombo(ui->advOutFFRescale, "AdvOut", "FFRescaleRes");
    SaveComboEncoder(ui->advOutFFVEncoder, "AdvOut", "FFVEncoder");
    SaveEdit(ui->advOutFFVCfg, "AdvOut", "FFVCustom");
    SaveSpinBox(ui->advOutFFABitrate, "AdvOut", "FFABitrate");
    SaveComboEncoder(ui->advOutFFAEncoder, "AdvOut", "FFAEncoder");
    SaveEdit(ui->advOutFFACfg, "AdvOut", "FFACustom");
    config_set_int(config, "AdvOut", "FFAudioMixes", trackMaskOf(ui->advOutFFTrack));

    for (int i = 0; i < 6; ++i) {
        SaveCombo(ui->advOutTrackBitrate[i], "AdvOut", QStringLiteral("Track%1Bitrate").arg(i + 1).toUtf8().constData());
        SaveEdit(ui->advOutTrackName[i], "AdvOut", QStringLiteral("Track%1Name").arg(i + 1).toUtf8().constData());
    }
    SaveCombo(ui->advOutTrackStereoBitrate, "AdvOut", "TrackStereoBitrate");
    SaveCombo(ui->advOutTrackImmersiveBitrate, "AdvOut", "TrackImmersiveBitrate");
    SaveEdit(ui->advOutTrackStereoName, "AdvOut", "TrackStereoName");
    SaveEdit(ui->advOutTrackImmersiveName, "AdvOut", "TrackImmersiveName");
    SaveCheckBox(ui->advReplayBuf, "AdvOut", "RecRB");
    SaveSpinBox(ui->advRBSecMax, "AdvOut", "RecRBTime");
    SaveSpinBox(ui->advRBMegsMax, "AdvOut", "RecRBSize");

    writeEncoderSettingsFile(main, streamEncoderProps, "streamEncoder.json");
    writeEncoderSettingsFile(main, recordEncoderProps, "recordEncoder.json");

    // The replay buffer's hotkeys are taken from the running output and put into the profile
    // before ResetOutputs is called. Without a handler or a replay buffer, or with an output of
    // another type, the stored hotkeys stay as they are.
    BasicOutputHandler *handler = main->GetOutputHandler();
    if (handler && handler->replayBuffer) {
        const char *id = obs_output_get_id(handler->replayBuffer);
        if (id && strcmp(id, "replay_buffer") == 0) {
            OBSDataAutoRelease keys = obs_hotkeys_save_output(handler->replayBuffer);
            config_set_string(config, "Hotkeys", "ReplayBuffer", obs_data_get_json(keys));
        }
    }
    main->ResetOutputs();
}

// ---- the simple mode's bit rates against the streaming service's limits

void TVCBasicSettings::SimpleServiceBitrateWarnings()
{
    // The service's limits count unless the user has opened the advanced options and switched
    // enforcement off there. With the advanced options closed they count whatever the other check
    // box says.
    const bool enforce = ui->simpleOutEnforce->isChecked() || !ui->simpleOutAdvanced->isChecked();
    if (!enforce)
        return;
    // Unsaved stream-page edits stand for the service they would make.
    OBSServiceAutoRelease temporary = stream1Dirty ? SpawnTempService() : nullptr;
    // The OBSService holds a reference of its own in both cases, so the service stays alive during
    // the check whether it is the temporary one or the main window's.
    OBSService service = temporary ? OBSService(temporary.Get()) : OBSService(main ? main->GetService() : nullptr);
    if (!service)
        return;
    const int videoRate = ui->simpleOutputVBitrate->value();
    const int audioRate = ui->simpleOutputABitrate->currentText().toInt();
    OBSDataAutoRelease video = obs_data_create();
    OBSDataAutoRelease audio = obs_data_create();
    obs_data_set_int(video, "bitrate", videoRate);
    obs_data_set_int(audio, "bitrate", audioRate);
    // The service lowers the values in these two objects when they exceed its limits, so they act
    // as probes and no real encoder is touched. With 8000 kbps entered and a service limit of
    // 6000, the object comes back with 6000 and the warning names that number. A service without a
    // limit leaves the value unchanged and no warning appears.
    obs_service_apply_encoder_settings(service, video, audio);
    const int videoMax = static_cast<int>(obs_data_get_int(video, "bitrate"));
    const int audioMax = static_cast<int>(obs_data_get_int(audio, "bitrate"));
    if (videoMax < videoRate)
        SetAlertMessage(1, ui->simpleOutputVBitrate,
                        text("Basic.Settings.Output.Simple.Warn.VideoBitrate").arg(videoMax));
    if (audioMax < audioRate)
        SetAlertMessage(1, ui->simpleOutputABitrate,
                        text("Basic.Settings.Output.Simple.Warn.AudioBitrate").arg(audioMax));
}
