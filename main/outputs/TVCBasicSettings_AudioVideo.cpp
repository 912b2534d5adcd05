// The audio page and the video settings of the output and view pages.
#include "TVCBasicSettings.h"

#include "OBSSourceLabel.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBasicSettingsForm.h"
#include "TVCBasicSettings_AudioVideo.h"
#include "TVCBasicSettings_OutputAudio.h"
#include "AudioEncoders.h"
#include "TVCMessageBox.h"
#include "frontkit-outputs.h"
#include "obs-ext-properties.h"
#include "tracelog.h"

#include <obs.hpp>
#include <util/config-file.h>
#include <util/lexer.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVariant>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kModule = "main/setting";
// Divisors applied to a size that matches no preset, in rising order, so the lists they fill run
// from the full size down to a third of it.
constexpr double kFactors[] = {1.0, 1.25, 4.0 / 3.0, 1.5, 5.0 / 3.0, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0};
// Row 0 is landscape and row 1 the same sizes turned to portrait. Each row must stay sorted from
// large to small: resetDownscales offers everything from a matching position to the end of the
// row, and counts on none of it being larger than the match.
constexpr uint32_t kPresets[2][8][2] = {
    {{3840, 2160}, {2560, 1440}, {1920, 1080}, {1600, 900}, {1280, 720}, {854, 480}, {640, 360}, {426, 240}},
    {{2160, 3840}, {1440, 2560}, {1080, 1920}, {900, 1600}, {720, 1280}, {480, 854}, {360, 640}, {240, 426}},
};
// These are translation keys, not display texts. isSurroundText translates each one before
// comparing, because the combo box holds translated items.
const char *const kSurround[] = {"2.1", "4.0", "4.1", "5.1", "7.1"};

// Zero means the graphics limit has not been asked for yet. MaxTextureSize fills it on first use.
std::atomic<int> g_maxTextureSize{0};

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

bool isSurroundText(const QString &text)
{
    for (const char *layout : kSurround)
        if (text == T(layout))
            return true;
    return false;
}

// Reads one decimal token. A sign, letter or decimal point is another token type and fails, and
// value is written only on success.
bool readNumber(lexer &lex, uint32_t &value)
{
    base_token token;
    if (!lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE) || token.type != BASETOKEN_DIGIT)
        return false;
    const std::string digits(token.text.array, token.text.len);
    char *end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(digits.c_str(), &end, 10);
    // Without the range test, 4294967296 would wrap to 0 in the cast below instead of being
    // refused.
    if (errno == ERANGE || parsed > UINT32_MAX)
        return false;
    value = uint32_t(parsed);
    return true;
}

// The label is read at click time, so the log carries the text shown then. A null label logs an
// empty name.
void logPushToClick(const QLabel *label, const char *what)
{
    const QString text = QStringLiteral("Settings > Audio > Hotkeys > %1 > Enable %2 ComboBox")
                             .arg(label ? label->text() : QString(), QLatin1String(what));
    tvc_ui_step(false, kModule, text.toUtf8().constData(), "Click", __FILE__, __LINE__);
}

// libobs runs signal callbacks on the thread that raised the signal. The automatic connection
// calls the slot directly on the control's own thread and queues it from any other, so the widget
// is touched only on its own thread.
void setChecked(void *data, calldata_t *cd)
{
    QMetaObject::invokeMethod(static_cast<QObject *>(data), "setCheckedSilently", Qt::AutoConnection,
                              Q_ARG(bool, calldata_bool(cd, "enabled")));
}

void setDelay(void *data, calldata_t *cd)
{
    const long long delay = calldata_int(cd, "delay");
    // The spin box holds an int while the signal carries a 64-bit value, so it is clamped before
    // the cast; a delay of 3000000000 arrives as 2147483647.
    QMetaObject::invokeMethod(static_cast<QObject *>(data), "setValueSilently", Qt::AutoConnection,
                              Q_ARG(int, int(qBound<long long>(0, delay, INT32_MAX))));
}

// Shared by the source_create and channel_change signals. A call without a source, or with one
// that has no audio, queues nothing.
void QueueAudioSourceReload(void *data, calldata_t *cd)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(cd, "source"));
    if (source && (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO))
        QMetaObject::invokeMethod(static_cast<QObject *>(data), "ReloadAudioSources", Qt::QueuedConnection);
}

// A null parent gives a free layout, which the caller must hand to another layout so that it gets
// an owner.
QFormLayout *newRowsLayout(QWidget *parent)
{
    auto *layout = new QFormLayout(parent);
    layout->setHorizontalSpacing(20);
    layout->setVerticalSpacing(15);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Ties a device combo box to its output channel. The combo is a pointer to member because the
// table is built before any form exists; it is resolved with ui.get()->*combo.
struct Channel {
    QComboBox *Ui_TVCBasicSettings::*combo;
    // Translation key whose text is passed to SetChannelDevice as the name.
    const char *name;
    int channel;
    // Chooses between the input and the output audio source type, both for listing devices and for
    // saving.
    bool input;
};
const Channel kChannels[] = {
    {&Ui_TVCBasicSettings::desktopAudioDevice1, "Basic.DesktopDevice1", 1, false},
    {&Ui_TVCBasicSettings::desktopAudioDevice2, "Basic.DesktopDevice2", 2, false},
    {&Ui_TVCBasicSettings::auxAudioDevice1, "Basic.AuxDevice1", 3, true},
    {&Ui_TVCBasicSettings::auxAudioDevice2, "Basic.AuxDevice2", 4, true},
    {&Ui_TVCBasicSettings::auxAudioDevice3, "Basic.AuxDevice3", 5, true},
    {&Ui_TVCBasicSettings::auxAudioDevice4, "Basic.AuxDevice4", 6, true},
};

} // namespace

// ---- resolution texts

int MaxTextureSize()
{
    // Threads racing on the first call may each query the limit, which does no harm because they
    // store the same result.
    int size = g_maxTextureSize.load();
    if (size == 0) {
        // The gs_ calls need the graphics context to be current on this thread, hence the enter
        // and leave pair.
        obs_enter_graphics();
        size = gs_texture_get_max_size();
        obs_leave_graphics();
        // An unusable answer becomes 16384, and that fallback is cached as well, so the query is
        // not repeated.
        if (size <= 0)
            size = 16384;
        g_maxTextureSize.store(size);
    }
    return size;
}

// Accepts number, x, number, with spaces and a capital X allowed, so "1920 X 1080" gives 1920 and
// 1080. Callers must go by the return value: after a failure cx and cy may be half filled, for
// example "1920" alone sets cx and leaves cy as it was.
bool ParseResolutionText(const QString &text, uint32_t &cx, uint32_t &cy)
{
    const QByteArray utf8 = text.toUtf8();
    lexer lex;
    lexer_init(&lex);
    lexer_start(&lex, utf8.constData());
    bool parsed = readNumber(lex, cx);
    if (parsed) {
        base_token token;
        parsed = lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE) && strref_cmpi(&token.text, "x") == 0
                 && readNumber(lex, cy);
    }
    if (parsed) {
        const uint32_t maximum = uint32_t(MaxTextureSize());
        // Both sides must lie between 4 and the texture limit. This failure zeroes the pair,
        // unlike the syntax failures.
        if (cx < 4 || cy < 4 || cx > maximum || cy > maximum) {
            cx = cy = 0;
            parsed = false;
        } else {
            base_token extra;
            // Any further token spoils the text, so "1920x1080p" is refused although both numbers
            // were read.
            parsed = !lexer_getbasetoken(&lex, &extra, IGNORE_WHITESPACE);
        }
    }
    lexer_free(&lex);
    return parsed;
}

QString ResolutionText(uint32_t cx, uint32_t cy)
{
    return QStringLiteral("%1x%2").arg(cx).arg(cy);
}

// Needs an exact match of both sides; 1080x1920 gives row 1, position 2. row and position stay
// untouched when nothing matches.
bool findPresetResolution(uint32_t cx, uint32_t cy, int &row, int &position)
{
    for (int r = 0; r < 2; ++r)
        for (int p = 0; p < 8; ++p)
            if (kPresets[r][p][0] == cx && kPresets[r][p][1] == cy) {
                row = r;
                position = p;
                return true;
            }
    return false;
}

// ---- construction

void TVCBasicSettings::PrepareAudioVideoPages()
{
    // Runs before the connections below, so rebuilding the layout list does not reach the two
    // slots.
    ApplyImmersiveAudioLayout();

    // The frame tracks the page's controls and connects the on_* slots by name.
    connect(ui->channelSetup, SIGNAL(currentIndexChanged(int)), this, SLOT(SurroundWarning(int)));
    // Qt calls slots in connection order, so SurroundWarning goes first. If the user declines
    // there, this slot still runs for the refused layout, and the queued return to the old index
    // runs it again to undo the alert and restore the rate limit.
    connect(ui->channelSetup, SIGNAL(currentIndexChanged(int)), this, SLOT(SpeakerLayoutChanged(int)));

    // Index 1 shows the whole-number box, 2 the numerator and denominator, and everything else the
    // list of common rates.
    connect(ui->fpsType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        ui->fpsInteger->setVisible(index == 1);
        ui->fpsDenNumWidget->setVisible(index == 2);
        ui->fpsCommon->setVisible(index != 1 && index != 2);
        if (QWidget *contents = ui->find<QWidget>("scrollAreaWidgetContents_3"))
            contents->updateGeometry();
    });
    // Keeps the denominator from exceeding the numerator, so the fraction does not drop below 1
    // frame per second: with 60/30, lowering the numerator to 24 gives 24/24.
    connect(ui->fpsNumerator, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int numerator) {
        ui->fpsDenominator->setMaximum(numerator);
        if (ui->fpsDenominator->value() > numerator)
            ui->fpsDenominator->setValue(numerator);
    });

    signal_handler_t *global = obs_get_signal_handler();
    // The handlers take the QObject back from the pointer.
    QObject *self = this;
    sourceCreateSignal.Connect(global, "source_create", QueueAudioSourceReload, self);
    channelChangeSignal.Connect(global, "channel_change", QueueAudioSourceReload, self);

    initStreamPage();
}

// Fits the form to the audio mode by hiding the widgets of the other one. Names the form does not
// have are skipped.
void TVCBasicSettings::ApplyImmersiveAudioLayout()
{
    auto hide = [this](const char *name) {
        if (QWidget *widget = ui->find<QWidget>(name))
            widget->hide();
    };
    if (!tvc_is_immersive_audio()) {
        for (const char *name : {"simpleImmersiveAudioStreaming", "immersiveAudioStreaming", "groupBox", "groupBox_24"})
            hide(name);
        return;
    }
    for (const char *name : {"label_28", "widget_8", "label_29", "advRecTrackWidget", "groupBox_22", "groupBox_2",
                             "groupBox_3", "groupBox_4", "groupBox_9", "groupBox_12"})
        hide(name);
    // Blocked so that rebuilding the lists is not taken for a user's edit.
    const QSignalBlocker rateBlocker(ui->sampleRate);
    const QSignalBlocker layoutBlocker(ui->channelSetup);
    ui->sampleRate->removeItem(0);
    ui->channelSetup->clear();
    // The only entry left in this mode, at index 0. ReadAudioPage and WriteAudioPage therefore
    // treat the layout as stereo here and do not use the seven-entry index table.
    ui->channelSetup->addItem(T("Binaural (2.0)"));
    ui->channelSetup->setCurrentIndex(0);
}

// ---- audio page

void TVCBasicSettings::ReadAudioPage()
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (!profile)
        return;
    const uint32_t rate = uint32_t(config_get_uint(profile, "Audio", "SampleRate"));
    const char *layoutValue = config_get_string(profile, "Audio", "ChannelSetup");
    const QString layout = QString::fromUtf8(layoutValue ? layoutValue : "");
    const double decay = config_get_double(profile, "Audio", "MeterDecayRate");
    const uint32_t peak = uint32_t(config_get_uint(profile, "Audio", "PeakMeterType"));
    const bool immersive = tvc_is_immersive_audio();
    // From here on the controls are filled by code. The change slots look at this flag to tell
    // that from a user's edit, so it must stay set until the last control is filled.
    isLoading = true;

    // Any stored rate other than 48000 is shown as 44.1 kHz, except in immersive mode, which
    // always looks for 48 kHz.
    const int rateIndex = ui->sampleRate->findText(immersive || rate == 48000 ? QStringLiteral("48 kHz")
                                                                               : QStringLiteral("44.1 kHz"));
    if (rateIndex >= 0)
        ui->sampleRate->setCurrentIndex(rateIndex);

    if (immersive) {
        if (layout == QLatin1String("Stereo"))
            ui->channelSetup->setCurrentIndex(0);
    } else {
        static const char *const kLayouts[] = {"Mono", "Stereo", "2.1", "4.0", "4.1", "5.1", "7.1"};
        // An unknown or empty layout falls back to index 1, Stereo. The table order must match the
        // combo box and the table in WriteAudioPage.
        int index = 1;
        for (int i = 0; i < 7; ++i)
            if (layout == QLatin1String(kLayouts[i]))
                index = i;
        ui->channelSetup->setCurrentIndex(index);
    }
    // Reading accepts the stored layout, whether or not the change signal ran.
    lastChannelSetupIndex = ui->channelSetup->currentIndex();

    // The numbers must be the very ones WriteAudioPage stores, since they are compared exactly;
    // any other value selects index 0, which is saved as 23.53.
    ui->meterDecayRate->setCurrentIndex(decay == 11.76 ? 1 : decay == 8.57 ? 2 : 0);
    // A stored type beyond the end of the list selects the first entry.
    ui->peakMeterType->setCurrentIndex(peak < uint32_t(ui->peakMeterType->count()) ? int(peak) : 0);

    FillAudioDeviceLists();
    ReloadAudioSources();

    // The sample rate and the channel layout are locked while an output is active.
    const bool active = main->IsOutputActive();
    ui->sampleRate->setEnabled(!active);
    ui->channelSetup->setEnabled(!active);
    isLoading = false;
    // Cleared last, after everything above that sets controls.
    audioDirty = false;
}

// Asks libobs for each source type's properties once and fills all the combos of that type from
// them. If a type has no properties, its combos keep what they hold.
void TVCBasicSettings::FillAudioDeviceLists()
{
    for (bool input : {true, false}) {
        const char *type = input ? TVCApplication::Get()->InputAudioSource() : TVCApplication::Get()->OutputAudioSource();
        obs_properties_t *props = type ? obs_get_source_properties(type) : nullptr;
        if (!props)
            continue;
        obs_property_t *devices = obs_properties_get(props, "device_id");
        for (const Channel &channel : kChannels)
            if (channel.input == input)
                FillAudioDeviceList(ui.get()->*channel.combo, devices, channel.channel);
        // The device property belongs to this set, so it can only be destroyed after the combos
        // have copied their names and ids.
        obs_properties_destroy(props);
    }
}

// Puts "disabled" first, then the devices, each with its id as item data, and selects the device
// the channel uses now. A channel without a source stays on the first entry. A null prop still
// yields a usable list.
void TVCBasicSettings::FillAudioDeviceList(QComboBox *combo, obs_property_t *prop, int channel)
{
    combo->clear();
    QString current;
    OBSSourceAutoRelease source = obs_get_output_source(uint32_t(channel));
    if (source) {
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        current = QString::fromUtf8(obs_data_get_string(settings, "device_id"));
    }

    combo->addItem(T("Basic.Settings.Audio.Disabled"), QStringLiteral("disabled"));
    const size_t count = prop ? obs_property_list_item_count(prop) : 0;
    for (size_t i = 0; i < count; ++i)
        combo->addItem(QString::fromUtf8(obs_property_list_item_name(prop, i)),
                       QString::fromUtf8(obs_property_list_item_string(prop, i)));

    if (source) {
        // Matched by device id, because display names need not be unique.
        const int index = combo->findData(current);
        if (index >= 0) {
            combo->setCurrentIndex(index);
        } else {
            // An unplugged device keeps its id, so a save writes it back.
            combo->insertItem(0, T("Basic.Settings.Audio.UnknownAudioDevice"), current);
            combo->setCurrentIndex(0);
        }
    }
}

// Throws away all the hotkey rows and builds new ones, with values taken from the sources and not
// from the old controls. It runs on loading and again whenever a source appears, is removed or is
// destroyed.
void TVCBasicSettings::ReloadAudioSources()
{
    if (audioSourceRows) {
        audioSourceRows->hide();
        // Deletion waits for the event loop, so the old rows are hidden now to keep them from
        // showing beside the new ones.
        audioSourceRows->deleteLater();
    }
    // The callbacks hold plain pointers to the old controls. Dropping the connections here, before
    // the event loop deletes those controls, keeps a late signal from reaching a dead widget.
    audioSourceSignals.clear();
    audioSources.clear();

    auto *container = new QWidget(ui->audioHotkeysGroupBox);
    audioSourceRows = container;
    QFormLayout *rows = newRowsLayout(container);
    ui->audioSourceLayout->addRow(container);

    tvc_enum_sources([this, rows](obs_source_t *source) {
        // A removed source can still be enumerated while something holds a reference to it, so it
        // is filtered out.
        if ((obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) && !obs_source_removed(source))
            AddAudioSourceHotkeyRow(rows, source);
        return true;
    });

    TVCDpiHelper::dpiDynamicUpdate(ui->audioHotkeysGroupBox, true);
    ui->audioHotkeysGroupBox->setVisible(rows->rowCount() > 0);
}

// Builds one row of four controls and links it both ways: edits mark the page as changed and reach
// the source in WriteAudioPage, while changes made elsewhere come back through the source's
// signals and the silent setters.
void TVCBasicSettings::AddAudioSourceHotkeyRow(QFormLayout *layout, obs_source_t *source)
{
    QWidget *parent = layout->parentWidget();
    // Has no parent yet because the container already has its layout; addRow at the end takes
    // ownership.
    QFormLayout *fields = newRowsLayout(nullptr);

    auto *mute = new SilentUpdateCheckBox(T("Basic.Settings.Audio.EnablePushToMute"), parent);
    mute->setChecked(obs_source_push_to_mute_enabled(source));
    auto *muteDelay = new SilentUpdateSpinBox(parent);
    auto *talk = new SilentUpdateCheckBox(T("Basic.Settings.Audio.EnablePushToTalk"), parent);
    talk->setChecked(obs_source_push_to_talk_enabled(source));
    auto *talkDelay = new SilentUpdateSpinBox(parent);
    for (SilentUpdateSpinBox *spin : {muteDelay, talkDelay}) {
        spin->setSuffix(QStringLiteral("\u00a0ms"));
        spin->setRange(0, INT32_MAX);
    }
    // libobs keeps the delay as an unsigned 64-bit number, so it is capped to what the spin box
    // can hold.
    muteDelay->setValue(int(qMin<uint64_t>(obs_source_get_push_to_mute_delay(source), INT32_MAX)));
    talkDelay->setValue(int(qMin<uint64_t>(obs_source_get_push_to_talk_delay(source), INT32_MAX)));
    fields->addRow(mute);
    fields->addRow(T("Basic.Settings.Audio.PushToMuteDelay"), muteDelay);
    fields->addRow(talk);
    fields->addRow(T("Basic.Settings.Audio.PushToTalkDelay"), talkDelay);

    // Tracking starts after the initial values are set, so filling the row does not count as an
    // edit.
    for (SilentUpdateCheckBox *box : {mute, talk})
        TrackWidget(box, "clicked(bool)", "AudioChanged");
    for (SilentUpdateSpinBox *spin : {muteDelay, talkDelay})
        TrackWidget(spin, "valueChanged(int)", "AudioChanged");

    signal_handler_t *handler = obs_source_get_signal_handler(source);
    // The cast matters: the callback turns the void pointer back into a QObject, so a QObject
    // pointer must go in, not a pointer to the derived class.
    audioSourceSignals.emplace_back(handler, "push_to_mute_changed", setChecked, static_cast<QObject *>(mute));
    audioSourceSignals.emplace_back(handler, "push_to_mute_delay", setDelay, static_cast<QObject *>(muteDelay));
    audioSourceSignals.emplace_back(handler, "push_to_talk_changed", setChecked, static_cast<QObject *>(talk));
    audioSourceSignals.emplace_back(handler, "push_to_talk_delay", setDelay, static_cast<QObject *>(talkDelay));

    // The row keeps only a weak reference, so an open dialog does not hold a deleted source alive.
    // The reference returned here is released at the end of the scope, and the row stores its own.
    OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(source);
    audioSources.push_back({OBSWeakSource(weak.Get()), mute, muteDelay, talk, talkDelay});

    auto *label = new OBSSourceLabel(source, parent);
    label->setObjectName(QStringLiteral("audioHotkeyFormLabel"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setProperty("useFor", QStringLiteral("FormLabelRole"));
    label->setWordWrap(true);
    // label_67 serves as the size model, which lines these labels up with it.
    if (ui->label_67) {
        label->setMinimumSize(ui->label_67->minimumSize());
        label->setMaximumSize(ui->label_67->maximumSize());
    }
    // Queued because the reload disposes of the row that holds the emitting label.
    connect(label, &OBSSourceLabel::Removed, this, &TVCBasicSettings::ReloadAudioSources, Qt::QueuedConnection);
    connect(label, &OBSSourceLabel::Destroyed, this, &TVCBasicSettings::ReloadAudioSources, Qt::QueuedConnection);
    layout->addRow(label, fields);

    connect(mute, &QCheckBox::clicked, this, [label]() { logPushToClick(label, "Push-to-mute"); });
    connect(talk, &QCheckBox::clicked, this, [label]() { logPushToClick(label, "Push-to-talk"); });
}

// Asks before a switch from a plain layout to a surround one. lastChannelSetupIndex is the last
// accepted layout and moves only when the new one is accepted, so it is also the place to return
// to.
void TVCBasicSettings::SurroundWarning(int idx)
{
    if (idx == -1 || idx == lastChannelSetupIndex)
        return;
    // A layout set while loading is accepted without a question.
    if (isLoading) {
        lastChannelSetupIndex = idx;
        return;
    }
    const bool toSurround = isSurroundText(ui->channelSetup->itemText(idx));
    const bool fromSurround = isSurroundText(ui->channelSetup->itemText(lastChannelSetupIndex));
    // Going from 5.1 to 7.1 does not ask again, and neither does leaving surround.
    if (toSurround && !fromSurround) {
        const QString text = T("Basic.Settings.ProgramRestart") + QStringLiteral("\n\n")
                             + T("Basic.Settings.Audio.MultichannelWarning") + QStringLiteral("\n\n")
                             + T("Basic.Settings.Audio.MultichannelWarning.Confirm");
        if (TVCMessageBox::question(this, T("Basic.Settings.Audio.MultichannelWarning.Title"), text)
            != QDialogButtonBox::Yes) {
            // The combo is still announcing its index change, so the return is queued. When it
            // arrives, the index equals lastChannelSetupIndex and this slot leaves at the top,
            // without a second question.
            QMetaObject::invokeMethod(ui->channelSetup, "setCurrentIndex", Qt::QueuedConnection,
                                      Q_ARG(int, lastChannelSetupIndex));
            return;
        }
    }
    lastChannelSetupIndex = idx;
}

// Matches the audio bit rate lists to the layout. Surround refills them in full and shows a
// warning; other layouts cap each list at 320, or 384 in immersive mode, and clear the warning.
void TVCBasicSettings::SpeakerLayoutChanged(int idx)
{
    const bool immersive = tvc_is_immersive_audio();
    const QStringList combos = immersive ? QStringList{"simpleOutputABitrate", "advOutTrackStereoBitrate",
                                                       "advOutTrackImmersiveBitrate"}
                                         : QStringList{"simpleOutputABitrate", "advOutTrack1Bitrate", "advOutTrack2Bitrate",
                                                       "advOutTrack3Bitrate", "advOutTrack4Bitrate", "advOutTrack5Bitrate",
                                                       "advOutTrack6Bitrate"};
    auto combo = [this](const QString &name) { return ui->find<QComboBox>(name.toLatin1().constData()); };

    if (isSurroundText(ui->channelSetup->itemText(idx))) {
        SetAlertMessage(1, ui->channelSetup,
                        T("Basic.Settings.Audio.MultichannelWarning.Enabled") + QStringLiteral("\n\n")
                            + T("Basic.Settings.Audio.MultichannelWarning"));
        // ---- a surround layout offers every rate again
        FillAudioBitrateLists();
        // The refill also widened the stereo track, which keeps its cap of 384 even beside a
        // surround layout.
        if (immersive)
            LimitAudioBitrateLists({combo(QStringLiteral("advOutTrackStereoBitrate"))}, 384);
        return;
    }
    ClearAlertMessage(1, ui->channelSetup, true);

    // A lowered bit rate is saved with the output page on OK or Apply, never here; lowered while
    // the pages read, it is no edit.
    bool lowered = false;
    for (const QString &name : combos) {
        QComboBox *box = combo(name);
        if (!box)
            continue;
        // Saved because limiting the list can change the selection and so set the "changed" mark.
        // While loading, the mark is put back, with a missing one becoming false.
        const QVariant before = box->property("changed");
        const QString rate = box->currentText();
        LimitAudioBitrateLists({box}, immersive ? 384 : 320);
        // Only a box whose selected rate really moved counts as lowered; losing unselected entries
        // is no change.
        if (box->currentText() == rate)
            continue;
        if (isLoading)
            box->setProperty("changed", before.isValid() ? before : QVariant(false));
        lowered = true;
    }
    if (lowered && !isLoading) {
        outputsDirty = true;
        EnableApplyButton(true);
    }
}

// Profile values are written only for controls marked "changed", while push-to settings and
// channel devices are written on each call, whether edited or not.
void TVCBasicSettings::WriteAudioPage()
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (!profile)
        return;
    const bool immersive = tvc_is_immersive_audio();
    static const char *const kLayouts[] = {"Mono", "Stereo", "2.1", "4.0", "4.1", "5.1", "7.1"};
    const int layoutIndex = ui->channelSetup->currentIndex();
    // Immersive mode and an index outside the table both store "Stereo".
    const char *layout = immersive || layoutIndex < 0 || layoutIndex > 6 ? "Stereo" : kLayouts[layoutIndex];

    if (ui->sampleRate->property("changed").toBool())
        config_set_uint(profile, "Audio", "SampleRate",
                        immersive || ui->sampleRate->currentText() == QLatin1String("48 kHz") ? 48000 : 44100);
    if (ui->channelSetup->property("changed").toBool())
        config_set_string(profile, "Audio", "ChannelSetup", layout);
    if (ui->meterDecayRate->property("changed").toBool()) {
        const int index = ui->meterDecayRate->currentIndex();
        config_set_double(profile, "Audio", "MeterDecayRate", index == 1 ? 11.76 : index == 2 ? 8.57 : 23.53);
        main->ApplyMeterDecayRate();
    }
    if (ui->peakMeterType->property("changed").toBool()) {
        config_set_uint(profile, "Audio", "PeakMeterType", uint64_t(qMax(0, ui->peakMeterType->currentIndex())));
        main->ApplyPeakMeterType();
    }

    for (const AudioSourceRow &row : audioSources) {
        // Takes a strong reference for the length of the writes. A source that has gone since the
        // row was built yields null and is skipped.
        OBSSourceAutoRelease source = obs_weak_source_get_source(row.source);
        if (!source || !row.pushToMute || !row.pushToMuteDelay || !row.pushToTalk || !row.pushToTalkDelay)
            continue;
        obs_source_enable_push_to_mute(source, row.pushToMute->isChecked());
        obs_source_set_push_to_mute_delay(source, uint64_t(row.pushToMuteDelay->value()));
        obs_source_enable_push_to_talk(source, row.pushToTalk->isChecked());
        obs_source_set_push_to_talk_delay(source, uint64_t(row.pushToTalkDelay->value()));
    }

    for (const Channel &channel : kChannels) {
        QComboBox *combo = ui.get()->*channel.combo;
        // With nothing selected the id is empty. Otherwise it is the item data: a device id,
        // "disabled", or the kept id of an unplugged device.
        const QByteArray id = combo->currentIndex() >= 0 ? combo->currentData().toString().toUtf8() : QByteArray();
        main->SetChannelDevice(channel.input ? TVCApplication::Get()->InputAudioSource() : TVCApplication::Get()->OutputAudioSource(), id.constData(),
                               T(channel.name).toUtf8().constData(), channel.channel);
    }
    // Comes last so that the source and channel changes above are already in place.
    main->SaveProject();
}

// ---- video settings

void TVCBasicSettings::ReadVideoPage()
{
    if (!main || !main->GetProfileConfig())
        return;
    // Keeps the resolution slots from recalculating or marking anything while the boxes are
    // filled.
    isLoading = true;
    FillResolutionLists();
    ReadFrameRateControls();
    FillDownscaleFilterList();
    // The frame locks the resolution groups and shows why while an output runs.
    videoDirty = false;
    isLoading = false;
}

void TVCBasicSettings::FillResolutionLists()
{
    config_t *profile = main->GetProfileConfig();
    const uint32_t baseCx = uint32_t(config_get_uint(profile, "Video", "BaseCX"));
    const uint32_t baseCy = uint32_t(config_get_uint(profile, "Video", "BaseCY"));
    const uint32_t outCx = uint32_t(config_get_uint(profile, "Video", "OutputCX"));
    const uint32_t outCy = uint32_t(config_get_uint(profile, "Video", "OutputCY"));

    ui->baseResolution->clear();
    // Several screens may share a size, and a screen may match one of the fixed sizes below; each
    // text is listed once.
    auto addOnce = [this](const QString &text) {
        if (ui->baseResolution->findText(text, Qt::MatchExactly) < 0)
            ui->baseResolution->addItem(text);
    };
    for (QScreen *screen : QGuiApplication::screens()) {
        const QSize size = screen->size();
        addOnce(ResolutionText(uint32_t(size.width()), uint32_t(size.height())));
    }
    addOnce(QStringLiteral("1920x1080"));
    addOnce(QStringLiteral("1280x720"));

    const QString outText = ResolutionText(outCx, outCy);
    // Must be set before resetDownscales, which reads this text as a fallback for the other boxes.
    ui->baseResolution->lineEdit()->setText(ResolutionText(baseCx, baseCy));
    RememberOutputResolution(outText);
    // With a stored base of 1280x720 and output of 1920x1080 this call picks 1280x720, as the
    // output may not exceed the base. The lines after it restore the stored 1920x1080, so opening
    // the dialog changes nothing.
    resetDownscales(baseCx, baseCy, false);
    // The boxes show the stored size again, so the remembered size must be it too.
    RememberOutputResolution(outText);
    ui->outputResolution->lineEdit()->setText(outText);
    ui->outputResolution_2->lineEdit()->setText(outText);
}

// Holds the last valid output size, which resetDownscales uses as its reference. Text that does
// not parse leaves the old size in force.
void TVCBasicSettings::RememberOutputResolution(const QString &text)
{
    uint32_t cx = 0, cy = 0;
    if (ParseResolutionText(text, cx, cy) && cx && cy) {
        currentOutputCx = cx;
        currentOutputCy = cy;
    }
}

// Rebuilds the output and rescale lists for a new base size and picks the output size: the base
// itself if it has fewer pixels than the current output, the current output if the shapes agree,
// otherwise the candidate nearest in pixel count. mark says whether a new pick counts as a user's
// change.
void TVCBasicSettings::resetDownscales(uint32_t cx, uint32_t cy, bool mark)
{
    QComboBox *rescales[] = {ui->find<QComboBox>("advOutRescale"), ui->find<QComboBox>("advOutRecRescale"),
                             ui->find<QComboBox>("advOutFFRescale")};
    // Clearing an editable combo box also clears its text, so the rescale texts are saved here and
    // put back at the end.
    QString rescaleTexts[3];
    for (int i = 0; i < 3; ++i)
        if (rescales[i] && rescales[i]->lineEdit())
            rescaleTexts[i] = rescales[i]->lineEdit()->text();

    // Keeps the outputs' edit slots quiet, or the clearing and refilling would overwrite the
    // remembered size that is needed below.
    const QSignalBlocker outBlocker(ui->outputResolution);
    const QSignalBlocker out2Blocker(ui->outputResolution_2);
    ui->outputResolution->clear();
    ui->outputResolution_2->clear();
    for (QComboBox *rescale : rescales)
        if (rescale)
            rescale->clear();
    auto addOutput = [this](const QString &text) {
        ui->outputResolution->addItem(text);
        ui->outputResolution_2->addItem(text);
    };
    auto addRescale = [&rescales](const QString &text) {
        for (QComboBox *rescale : rescales)
            if (rescale)
                rescale->addItem(text);
    };

    // The reference is the remembered output size, or the base as long as no valid output is
    // known.
    uint32_t refCx = cx, refCy = cy;
    QString refText = ui->baseResolution->lineEdit()->text();
    if (currentOutputCx && currentOutputCy) {
        refCx = currentOutputCx;
        refCy = currentOutputCy;
        refText = ResolutionText(refCx, refCy);
    }

    QString bestText;
    int32_t bestDiff = INT32_MAX;
    auto compete = [&](uint32_t w, uint32_t h, const QString &text) {
        // Compares pixel counts as signed numbers so the difference may go either way. At 16384 a
        // side the product is 268435456, which fits. On a tie the earlier, larger candidate stays.
        const int32_t diff = std::abs(int32_t(w * h) - int32_t(refCx * refCy));
        if (diff < bestDiff) {
            bestDiff = diff;
            bestText = text;
        }
    };

    int row = 0, position = 0;
    if (findPresetResolution(cx, cy, row, position)) {
        // A preset base offers itself and the smaller presets of the same orientation: 1920x1080
        // lists six sizes, down to 426x240.
        for (int p = position; p < 8; ++p) {
            const QString text = ResolutionText(kPresets[row][p][0], kPresets[row][p][1]);
            addOutput(text);
            compete(kPresets[row][p][0], kPresets[row][p][1], text);
        }
        int refRow = 0, refPosition = 0;
        // The rescale lists start from the output size, not the base, because they scale what is
        // put out.
        if (findPresetResolution(refCx, refCy, refRow, refPosition)) {
            for (int p = refPosition; p < 8; ++p)
                addRescale(ResolutionText(kPresets[refRow][p][0], kPresets[refRow][p][1]));
        } else {
            for (double factor : kFactors)
                addRescale(ResolutionText(uint32_t(double(refCx) / factor) & ~1u, uint32_t(double(refCy) / factor) & ~1u));
        }
    } else {
        for (double factor : kFactors) {
            // The width is rounded down to a multiple of 4 and the height to an even number, so a
            // base of 1366x768 starts its list with 1364x768.
            const uint32_t w = uint32_t(double(cx) / factor) & ~3u;
            const uint32_t h = uint32_t(double(cy) / factor) & ~1u;
            const QString text = ResolutionText(w, h);
            addOutput(text);
            addRescale(ResolutionText(uint32_t(double(refCx) / factor) & ~1u, uint32_t(double(refCy) / factor) & ~1u));
            compete(w, h, text);
        }
    }

    auto choose = [&](const QString &text, bool marked) {
        ui->outputResolution->lineEdit()->setText(text);
        ui->outputResolution_2->lineEdit()->setText(text);
        // Keeping the current output is no change, so the "changed" marks and videoDirty are left
        // as they were.
        if (!marked)
            return;
        ui->outputResolution->setProperty("changed", QVariant(mark));
        ui->outputResolution_2->setProperty("changed", QVariant(mark));
        videoDirty = mark;
    };
    const QString baseText = ResolutionText(cx, cy);
    // Prevents an output with more pixels than the base: a base of 1280x720 with an output of
    // 1920x1080 gives 1280x720.
    if (cx * cy < refCx * refCy) {
        RememberOutputResolution(baseText);
        // Shapes agree when the side ratios differ by at most 0.01, which absorbs rounding:
        // 854x480 is about 1.779 and 1920x1080 about 1.778, so that output is kept.
        choose(baseText, true);
    } else if (refCy && cy && std::fabs(float(cx) / float(cy) - float(refCx) / float(refCy)) <= 0.01f) {
        choose(refText, false);
    } else {
        // For example, base 1280x1024 with output 1280x720: the shapes differ, and of the
        // candidates 1024x818 is nearest, 837632 pixels against 921600, so it is chosen.
        RememberOutputResolution(bestText);
        choose(bestText, true);
    }

    for (int i = 0; i < 3; ++i)
        if (rescales[i] && rescales[i]->lineEdit())
            rescales[i]->lineEdit()->setText(rescaleTexts[i].isEmpty() ? ui->baseResolution->lineEdit()->text()
                                                                       : rescaleTexts[i]);
}

// Checks all three boxes and sets or clears both alerts. The first alert covers the base and first
// output box, the second the other output box. cx and cy are only scratch space here.
bool TVCBasicSettings::CheckResolutionTexts()
{
    uint32_t cx = 0, cy = 0;
    bool valid = ParseResolutionText(ui->baseResolution->currentText(), cx, cy)
                 && ParseResolutionText(ui->outputResolution->currentText(), cx, cy);
    const QString error = T("Basic.Settings.Video.InvalidResolution").arg(MaxTextureSize());
    if (valid)
        ClearAlertMessage(0, ui->baseResolution, true);
    else
        SetAlertMessage(0, ui->baseResolution, error);
    // Runs even after a failure above, so that neither alert is left out of date.
    if (ParseResolutionText(ui->outputResolution_2->currentText(), cx, cy)) {
        ClearAlertMessage(0, ui->outputResolution_2, true);
    } else {
        SetAlertMessage(0, ui->outputResolution_2, error);
        valid = false;
    }
    return valid;
}

void TVCBasicSettings::ReadFrameRateControls()
{
    config_t *profile = main->GetProfileConfig();
    const char *common = config_get_string(profile, "Video", "FPSCommon");
    const int index = ui->fpsCommon->findText(QString::fromUtf8(common ? common : ""), Qt::MatchExactly);
    // A stored rate missing from the list selects index 4.
    ui->fpsCommon->setCurrentIndex(index >= 0 ? index : 4);
    ui->fpsInteger->setValue(int(config_get_uint(profile, "Video", "FPSInt")));
    // The numerator goes first because its change sets the denominator's maximum. With a limit of
    // 60 still in force, a stored 1001 would be cut to 60.
    ui->fpsNumerator->setValue(int(config_get_uint(profile, "Video", "FPSNum")));
    ui->fpsDenominator->setValue(int(config_get_uint(profile, "Video", "FPSDen")));
    const uint64_t type = config_get_uint(profile, "Video", "FPSType");
    // Types run from 0 to 2, matching the groups shown by the fpsType handler; anything else
    // becomes 0.
    ui->fpsType->setCurrentIndex(type < 3 ? int(type) : 0);
}

void TVCBasicSettings::FillDownscaleFilterList()
{
    ui->downscaleFilter->clear();
    ui->downscaleFilter->addItem(T("Basic.Settings.Video.DownscaleFilter.Bilinear"), QStringLiteral("bilinear"));
    ui->downscaleFilter->addItem(T("Basic.Settings.Video.DownscaleFilter.Area"), QStringLiteral("area"));
    ui->downscaleFilter->addItem(T("Basic.Settings.Video.DownscaleFilter.Bicubic"), QStringLiteral("bicubic"));
    ui->downscaleFilter->addItem(T("Basic.Settings.Video.DownscaleFilter.Lanczos"), QStringLiteral("lanczos"));
    const char *stored = config_get_string(main->GetProfileConfig(), "Video", "ScaleType");
    const QString scale = QString::fromUtf8(stored ? stored : "");
    // Bicubic is the default for an empty or unknown name. The indexes follow the order in which
    // the items were added above.
    int index = 2;
    if (scale.compare(QLatin1String("bilinear"), Qt::CaseInsensitive) == 0)
        index = 0;
    else if (scale.compare(QLatin1String("lanczos"), Qt::CaseInsensitive) == 0)
        index = 3;
    else if (scale.compare(QLatin1String("area"), Qt::CaseInsensitive) == 0)
        index = 1;
    ui->downscaleFilter->setCurrentIndex(index);
}

// Stores only what is marked "changed", and a resolution only if it also parses, so unfinished
// text leaves the stored size alone.
void TVCBasicSettings::WriteVideoPage()
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (!profile)
        return;
    uint32_t cx = 0, cy = 0;
    if (ui->baseResolution->property("changed").toBool()
        && ParseResolutionText(ui->baseResolution->currentText(), cx, cy)) {
        config_set_uint(profile, "Video", "BaseCX", cx);
        config_set_uint(profile, "Video", "BaseCY", cy);
    }
    // Only this output box is read, as the edit slots keep outputResolution_2 at the same text.
    // The mark comes from an edit or from resetDownscales choosing a new size.
    if (ui->outputResolution->property("changed").toBool()
        && ParseResolutionText(ui->outputResolution->currentText(), cx, cy)) {
        config_set_uint(profile, "Video", "OutputCX", cx);
        config_set_uint(profile, "Video", "OutputCY", cy);
    }
    if (ui->fpsType->property("changed").toBool())
        config_set_uint(profile, "Video", "FPSType", uint64_t(qMax(0, ui->fpsType->currentIndex())));
    SaveCombo(ui->fpsCommon, "Video", "FPSCommon");
    SaveSpinBox(ui->fpsInteger, "Video", "FPSInt");
    SaveSpinBox(ui->fpsNumerator, "Video", "FPSNum");
    SaveSpinBox(ui->fpsDenominator, "Video", "FPSDen");
    SaveComboData(ui->downscaleFilter, "Video", "ScaleType");
}

// ---- change slots

void TVCBasicSettings::VideoChanged()
{
    if (isLoading)
        return;
    videoDirty = true;
    if (QObject *control = sender())
        control->setProperty("changed", QVariant(true));
    LogWidgetChange(PageOfWidget(sender()), sender());
    EnableApplyButton(true);
}

// Invalid text is not marked and does not enable Apply; the alert set by the check is the only
// effect.
void TVCBasicSettings::VideoChangedResolution()
{
    if (!isLoading && CheckResolutionTexts())
        VideoChanged();
}

void TVCBasicSettings::VideoChangedRestart()
{
    if (isLoading)
        return;
    VideoChanged();
    SetAlertMessage(0, PageOfWidget(sender()), T("Basic.Settings.ProgramRestart"));
}

// Recalculates the output choices once all the boxes parse. Half-typed text such as "1920x" leaves
// the lists as they are.
void TVCBasicSettings::on_baseResolution_editTextChanged(const QString &text)
{
    uint32_t cx = 0, cy = 0;
    if (!isLoading && CheckResolutionTexts() && ParseResolutionText(text, cx, cy))
        resetDownscales(cx, cy, true);
}

void TVCBasicSettings::on_outputResolution_editTextChanged(const QString &text)
{
    if (!isLoading && CheckResolutionTexts())
        RememberOutputResolution(text);
    // Mirrors the text to the other page, even when it is invalid or being loaded. The comparison
    // ends the exchange: the other slot fires, finds both texts equal and does not write back.
    if (ui->outputResolution_2->lineEdit()->text() != text)
        ui->outputResolution_2->lineEdit()->setText(text);
}

void TVCBasicSettings::on_outputResolution_2_editTextChanged(const QString &text)
{
    // When this edit came from the first box, both texts are equal by now, so this check sees the
    // final state of both pages and refreshes their alerts.
    if (!isLoading && CheckResolutionTexts())
        RememberOutputResolution(text);
    if (ui->outputResolution->lineEdit()->text() != text)
        ui->outputResolution->lineEdit()->setText(text);
}

void TVCBasicSettings::on_ToResolutionBtn_clicked()
{
    tvc_ui_step(false, "Basic seeting ", " Resolution button ", " clicked ", __FILE__, __LINE__);
    if (!main)
        return;
    // The guide keeps the callbacks and may call them after the dialog is gone. The guarded
    // pointer is then null: the first does nothing and the second answers false.
    QPointer<TVCBasicSettings> dialog(this);
    main->showResolutionGuide(
        this,
        [dialog]() {
            if (dialog)
                dialog->updateResolutionInfo();
        },
        [dialog](const QString &platformName, const QString &resolution) {
            return dialog && dialog->askApplyResolution(platformName, resolution);
        });
}

// Without a main window the answer is no.
bool TVCBasicSettings::askApplyResolution(const QString &platformName, const QString &resolution) const
{
    return main && main->confirmApplyResolution(platformName, resolution);
}
