// The controls of the general, advanced and hotkey settings, spread over the pages they belong on.
#include "TVCBasicSettingsForm.h"

#include "TVCApplication.h"
#include "TVCComboBox.h"
#include "TVCSettingGeneralView.h"
#include "TVCSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Returns the pointer it was given with its exact type kept, so a widget can be created, named and
// assigned to a typed member in one expression.
template<typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The group is created without a parent; adding it to the column hands it to the widget that owns
// that layout, which then deletes it. form is redirected to the new group, so later addCheck,
// addCombo, addEdit and addSpin calls fill this box until the next addGroup.
QGroupBox *addGroup(QVBoxLayout *column, const char *name, const char *title, QFormLayout *&form)
{
    auto *group = named(new QGroupBox(text(title)), name);
    form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addWidget(group);
    return group;
}

QCheckBox *addCheck(QFormLayout *form, const char *name, const char *label)
{
    auto *box = named(new QCheckBox(text(label)), name);
    form->addRow(box);
    return box;
}

// The return value is the combo, so a caller that has to rename or disable the caption asks for it
// through labelOut. Null, the default, means the caller gets no pointer, and the caption still
// belongs to the form's widget.
QComboBox *addCombo(QFormLayout *form, const char *name, const char *label, QLabel **labelOut = nullptr)
{
    auto *combo = named(new TVCComboBox(), name);
    auto *caption = new QLabel(text(label));
    form->addRow(caption, combo);
    if (labelOut)
        *labelOut = caption;
    return combo;
}

QLineEdit *addEdit(QFormLayout *form, const char *name, const char *label)
{
    auto *edit = named(new QLineEdit(), name);
    // With a string as label the form creates the caption itself and makes the edit its buddy, so
    // no pointer to the caption is available here.
    form->addRow(text(label), edit);
    return edit;
}

QSpinBox *addSpin(QFormLayout *form, const char *name, const char *label, int low, int high, QLabel **labelOut = nullptr)
{
    auto *spin = named(new TVCSpinBox(), name);
    // Both ends are inclusive. A QSpinBox starts at 0 and is pulled into the range: 1 to 1800
    // starts at 1, while 0 to 30 stays at 0.
    spin->setRange(low, high);
    auto *caption = new QLabel(text(label));
    form->addRow(caption, spin);
    if (labelOut)
        *labelOut = caption;
    return spin;
}

// Ties the enabled state of the widgets to a check box, now and on later toggles. Disabling leaves
// a dependent box's own check mark untouched. Code that sets the master box with its signals
// blocked has to update the dependants itself. The box and the widgets must already exist.
void enables(QCheckBox *box, std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets) {
        // toggled fires on a change only, so without this first sync the dependants of an
        // unchecked box would stay enabled until the box was first toggled.
        widget->setEnabled(box->isChecked());
        QObject::connect(box, &QCheckBox::toggled, widget, &QWidget::setEnabled);
    }
}

} // namespace

// Appends groups to the general, output, view, source, audio and advanced columns and puts a
// scroll area on the hotkey page. The output, view and audio columns also receive widgets from the
// other setup methods, so the order in which those methods run decides where these boxes stand on
// the page. The page layouts are used without a null check and must be there first. A second call
// would add a second set of widgets and redirect the members to it.
void Ui_TVCBasicSettings::setupGeneralWidgets()
{
    QFormLayout *form = nullptr;

    // general page
    groupBox_20 = addGroup(generalPageLayout, "groupBox_20", "setting.account.text.title", form);
    accountView = named(new TVCSettingGeneralView(groupBox_20), "accountView");
    form->addRow(accountView);
    groupBox_21 = addGroup(generalPageLayout, "groupBox_21", "setting.static.text.language", form);
    language = addCombo(form, "language", "Basic.Settings.General.Language");
    groupBox_15 = addGroup(generalPageLayout, "groupBox_15", "theme", form);
    theme = addCombo(form, "theme", "Basic.Settings.General.Theme");
    openStatsOnStartup = addCheck(form, "openStatsOnStartup", "Basic.Settings.General.OpenStatsOnStartup");
    enableAutoUpdates = addCheck(form, "enableAutoUpdates", "Basic.Settings.General.EnableAutoUpdates");
    groupBox_19 = addGroup(generalPageLayout, "groupBox_19", "setting.static.text.watermark", form);
    watermarkCheckBox = addCheck(form, "watermarkCheckBox", "setting.static.text.watermark.enable");
    label_watermarkTips = named(new QLabel(text("setting.static.text.watermark.always.display.tips")),
                                "label_watermarkTips");
    // Without wrapping, the one-line width of the tip would push up the minimum width of the page.
    label_watermarkTips->setWordWrap(true);
    form->addRow(label_watermarkTips);

    // output page: recording automation and file names, delay, reconnection, network
    groupBox_6 = addGroup(outputPageLayout, "groupBox_6", "Basic.Settings.Output.RecordSettings", form);
    recordWhenStreaming = addCheck(form, "recordWhenStreaming", "Basic.Settings.General.RecordWhenStreaming");
    replayWhileStreaming = addCheck(form, "replayWhileStreaming", "Basic.Settings.General.ReplayBufferWhileStreaming");
    keepReplayStreamStops =
        addCheck(form, "keepReplayStreamStops", "Basic.Settings.General.KeepReplayBufferStreamStops");
    filenameFormatting = addEdit(form, "filenameFormatting", "Basic.Settings.Output.Adv.Recording.Filename");
    overwriteIfExists = addCheck(form, "overwriteIfExists", "Basic.Settings.Output.Adv.Recording.OverwriteIfExists");
    simpleRBPrefix = addEdit(form, "simpleRBPrefix", "Basic.Settings.Output.ReplayBuffer.Prefix");
    // QLineEdit cuts longer text at the limit even when it is set from code, so a stored prefix of
    // 35 characters would show its first 30.
    simpleRBPrefix->setMaxLength(30);
    simpleRBSuffix = addEdit(form, "simpleRBSuffix", "Basic.Settings.Output.ReplayBuffer.Suffix");
    simpleRBSuffix->setMaxLength(30);
    autoRemux = addCheck(form, "autoRemux", "Basic.Settings.Advanced.AutoRemux");
    enables(replayWhileStreaming, {keepReplayStreamStops});

    groupBox_5 = addGroup(outputPageLayout, "groupBox_5", "Basic.Settings.Advanced.StreamDelay", form);
    streamDelayEnable = addCheck(form, "streamDelayEnable", "Enable");
    // label_56 is assigned inside addSpin and must be filled before the next line names it and
    // before enables receives it. The range ends at 1800 seconds, which is 30 minutes.
    streamDelaySec = addSpin(form, "streamDelaySec", "Basic.Settings.Advanced.StreamDelay.Duration", 1, 1800, &label_56);
    label_56->setObjectName(QStringLiteral("label_56"));
    // The suffix is display only: a field showing 20 s still returns 20 from value().
    streamDelaySec->setSuffix(QStringLiteral(" s"));
    streamDelayInfo = named(new QLabel(), "streamDelayInfo");
    form->addRow(streamDelayInfo);
    streamDelayPreserve = addCheck(form, "streamDelayPreserve", "Basic.Settings.Advanced.StreamDelay.Preserve");
    // The caption and the info line are in the list too, so they grey out together with the spin
    // box.
    enables(streamDelayEnable, {label_56, streamDelaySec, streamDelayInfo, streamDelayPreserve});

    groupBox_7 = addGroup(outputPageLayout, "groupBox_7", "Basic.Settings.Output.Reconnect", form);
    reconnectEnable = addCheck(form, "reconnectEnable", "Enable");
    // 0 is allowed for the delay, while the retry count below starts at 1.
    reconnectRetryDelay = addSpin(form, "reconnectRetryDelay", "Basic.Settings.Output.RetryDelay", 0, 30);
    reconnectRetryDelay->setSuffix(QStringLiteral(" s"));
    reconnectMaxRetries = addSpin(form, "reconnectMaxRetries", "Basic.Settings.Output.MaxRetries", 1, 10000);

    advNetworkGroupBox = addGroup(outputPageLayout, "advNetworkGroupBox", "Basic.Settings.Advanced.Network", form);
    bindToIP = addCombo(form, "bindToIP", "Basic.Settings.Advanced.Network.BindToIP");
    // A dynamic property stored on the widget; code or a style sheet can test it without knowing
    // the member.
    bindToIP->setProperty("maskAddress", true);
    dynBitrate = addCheck(form, "dynBitrate", "Basic.Settings.Output.DynamicBitrate.Beta");
    dynBitrate->setToolTip(text("Basic.Settings.Output.DynamicBitrate.TT"));
    enableNewSocketLoop =
        addCheck(form, "enableNewSocketLoop", "Basic.Settings.Advanced.Network.EnableNewSocketLoop");
    enableLowLatencyMode =
        addCheck(form, "enableLowLatencyMode", "Basic.Settings.Advanced.Network.EnableLowLatencyMode");
    enables(enableNewSocketLoop, {enableLowLatencyMode});

    // view page
    groupBox_14 = addGroup(viewPageLayout, "groupBox_14", "Basic.Settings.General.Projectors", form);
    hideProjectorCursor = addCheck(form, "hideProjectorCursor", "Basic.Settings.General.HideProjectorCursor");
    projectorAlwaysOnTop = addCheck(form, "projectorAlwaysOnTop", "Basic.Settings.General.ProjectorAlwaysOnTop");
    saveProjectors = addCheck(form, "saveProjectors", "Basic.Settings.General.SaveProjectors");
    groupBox_18 = addGroup(viewPageLayout, "groupBox_18", "StudioMode.Preview", form);
    overflowHide = addCheck(form, "overflowHide", "Basic.Settings.General.OverflowHidden");
    overflowAlwaysVisible = addCheck(form, "overflowAlwaysVisible", "Basic.Settings.General.OverflowAlwaysVisible");
    overflowSelectionHide =
        addCheck(form, "overflowSelectionHide", "Basic.Settings.General.OverflowSelectionHidden");
    groupBox_11 = addGroup(viewPageLayout, "groupBox_11", "Basic.TogglePreviewProgramMode", form);
    doubleClickSwitch = addCheck(form, "doubleClickSwitch", "Basic.Settings.General.SwitchOnDoubleClick");
    studioPortraitLayout = addCheck(form, "studioPortraitLayout", "Basic.Settings.General.StudioPortraitLayout");
    prevProgLabelToggle =
        addCheck(form, "prevProgLabelToggle", "Basic.Settings.General.TogglePreviewProgramLabels");
    groupBoxMultiview = addGroup(viewPageLayout, "groupBoxMultiview", "Basic.Settings.General.Multiview", form);
    multiviewMouseSwitch = addCheck(form, "multiviewMouseSwitch", "Basic.Settings.General.Multiview.MouseSwitch");
    multiviewDrawNames = addCheck(form, "multiviewDrawNames", "Basic.Settings.General.Multiview.DrawSourceNames");
    multiviewDrawAreas = addCheck(form, "multiviewDrawAreas", "Basic.Settings.General.Multiview.DrawSafeAreas");
    multiviewLayout = addCombo(form, "multiviewLayout", "Basic.Settings.General.MultiviewLayout");
    groupBox_8 = addGroup(viewPageLayout, "groupBox_8", "Basic.Scene.Display.Method", form);
    sceneDisplayComboBox = addCombo(form, "sceneDisplayComboBox", "Setting.Scene.Display.Method");
    sceneDisplayTipsLabel = named(new QLabel(), "sceneDisplayTipsLabel");
    sceneDisplayTipsLabel->setWordWrap(true);
    form->addRow(sceneDisplayTipsLabel);
    advancedVideoContainer = addGroup(viewPageLayout, "advancedVideoContainer", "Basic.Settings.Video", form);
    renderer = addCombo(form, "renderer", "Basic.Settings.Video.Renderer");
    QLabel *adapterLabel = nullptr;
    // The adapter combo is not kept in a member, so its object name is the way to reach it; the
    // caption held in a local gets a name as well for the same reason.
    addCombo(form, "adapter", "Basic.Settings.Video.Adapter", &adapterLabel);
    adapterLabel->setObjectName(QStringLiteral("adapterLabel"));
    colorFormat = addCombo(form, "colorFormat", "Basic.Settings.Advanced.Video.ColorFormat");
    // These entries are literal format names and bypass the locale lookup, so they read the same
    // in each language.
    colorFormat->addItems({QStringLiteral("NV12"), QStringLiteral("I420"), QStringLiteral("I444"),
                           QStringLiteral("RGB")});
    colorSpace = addCombo(form, "colorSpace", "Basic.Settings.Advanced.Video.ColorSpace");
    colorSpace->addItems({QStringLiteral("709"), QStringLiteral("601")});
    colorRange = addCombo(form, "colorRange", "Basic.Settings.Advanced.Video.ColorRange");

    // source page
    groupBox_10 = addGroup(sourcePageLayout, "groupBox_10", "Basic.Settings.General.Snapping", form);
    snappingEnabled = addCheck(form, "snappingEnabled", "Enable");
    // addSpin makes an integer box, so the fractional distance is put together by hand; its
    // caption is kept in label_9 to be greyed out with the field.
    snapDistance = named(new TVCDoubleSpinBox(), "snapDistance");
    snapDistance->setRange(0.0, 100.0);
    label_9 = named(new QLabel(text("Basic.Settings.General.SnapDistance")), "label_9");
    form->addRow(label_9, snapDistance);
    screenSnapping = addCheck(form, "screenSnapping", "Basic.Settings.General.ScreenSnapping");
    sourceSnapping = addCheck(form, "sourceSnapping", "Basic.Settings.General.SourceSnapping");
    centerSnapping = addCheck(form, "centerSnapping", "Basic.Settings.General.CenterSnapping");
    enables(snappingEnabled, {label_9, snapDistance, screenSnapping, sourceSnapping, centerSnapping});
    sourcesGroup = addGroup(sourcePageLayout, "sourcesGroup", "Basic.Main.Sources", form);
    browserHWAccel = addCheck(form, "browserHWAccel", "BrowserSource.EnableHardwareAcceleration");

    // audio page
    audioAdvGroupBox = addGroup(audioPageLayout, "audioAdvGroupBox", "Basic.Settings.Advanced", form);
    monitoringDevice = addCombo(form, "monitoringDevice", "Basic.Settings.Advanced.Audio.MonitoringDevice");
    disableAudioDucking = addCheck(form, "disableAudioDucking", "Basic.Settings.Advanced.Audio.DisableAudioDucking");

    // hotkey page: the rows are built by the page's reader into this scroll area
    hotkeyScrollArea = named(new QScrollArea(hotkeyPage), "hotkeyScrollArea");
    // Lets the area resize its content to the viewport; without it, the rows would keep their own
    // size and not follow the width of the page. No content widget is set yet at this point.
    hotkeyScrollArea->setWidgetResizable(true);
    hotkeyScrollArea->setFrameShape(QFrame::NoFrame);
    hotkeyPageLayout->addWidget(hotkeyScrollArea, 1);

    // the page without a list row
    advancedGeneralGroupBox = addGroup(advancedPageLayout, "advancedGeneralGroupBox", "Basic.Settings.General", form);
    processPriority =
        addCombo(form, "processPriority", "Basic.Settings.Advanced.General.ProcessPriority");
    groupBox_16 = addGroup(advancedPageLayout, "groupBox_16", "Basic.Settings.Output", form);
    warnBeforeStreamStart =
        addCheck(form, "warnBeforeStreamStart", "Basic.Settings.General.WarnBeforeStartingStream");
    warnBeforeStreamStop = addCheck(form, "warnBeforeStreamStop", "Basic.Settings.General.WarnBeforeStoppingStream");
    warnBeforeRecordStop = addCheck(form, "warnBeforeRecordStop", "Basic.Settings.General.WarnBeforeStoppingRecord");
    keepRecordStreamStops =
        addCheck(form, "keepRecordStreamStops", "Basic.Settings.General.KeepRecordingWhenStreamStops");
    // The master box is on the output page and its dependant on the advanced page.
    // recordWhenStreaming is assigned much earlier in this method, and this call has to stay below
    // both creations, since enables reads through the pointers at once.
    enables(recordWhenStreaming, {keepRecordStreamStops});
    groupBox_17 = addGroup(advancedPageLayout, "groupBox_17", "Basic.Settings.Hotkeys", form);
    hotkeyFocusType = addCombo(form, "hotkeyFocusType", "Basic.Settings.Advanced.Hotkeys.HotkeyFocusBehavior",
                               &hotkeyFocusTypeLabel);
    hotkeyFocusTypeLabel->setObjectName(QStringLiteral("hotkeyFocusTypeLabel"));
}
