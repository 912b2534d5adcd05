// The output page's controls: the mode choice, the simple mode's groups and the advanced mode's
// four tabs with the standard and the custom FFmpeg recording forms.
#include "TVCBasicSettingsForm.h"

#include "TVCApplication.h"
#include "TVCEditableComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

template<typename T>
T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// A null suffix leaves the box without one. The step only drives the arrows and the wheel; a typed
// value between two steps is accepted as long as it lies in the range. The box is not added to a
// layout; the caller does that.
QSpinBox *spin(QWidget *parent, const char *name, int min, int max, const char *suffix = nullptr, int step = 1)
{
    auto *box = named(new QSpinBox(parent), QString::fromLatin1(name));
    box->setRange(min, max);
    box->setSingleStep(step);
    if (suffix)
        box->setSuffix(QString::fromLatin1(suffix));
    return box;
}

QComboBox *combo(QWidget *parent, const char *name, bool editable = false)
{
    // The conditional needs a common pointer type, so the two combo classes have to stay related
    // by inheritance. setEditable then runs in both cases, which makes the flag, not the class,
    // decide.
    auto *box = named(editable ? new TVCEditableComboBox(parent) : new TVCComboBox(parent), QString::fromLatin1(name));
    box->setEditable(editable);
    return box;
}

QCheckBox *check(QWidget *parent, const char *name, const char *key)
{
    return named(new QCheckBox(text(key), parent), QString::fromLatin1(name));
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    return named(new QLineEdit(parent), QString::fromLatin1(name));
}

// Callers that give no name share formLabel, so findChild with that name returns just one of many
// captions. A caption that must be found on its own needs a distinct name, as
// simpleOutRecFormatLabel has.
QLabel *label(QWidget *parent, const char *key, const char *name = "formLabel")
{
    return named(new QLabel(text(key), parent), QString::fromLatin1(name));
}

// Creates the box and redirects form to its layout, but leaves placing the box to the caller,
// which adds it to a column once its rows are in place. A group that is not added would keep its
// parent yet sit outside any layout.
QGroupBox *group(QWidget *parent, const char *name, const char *key, QFormLayout *&form)
{
    auto *box = named(new QGroupBox(text(key), parent), QString::fromLatin1(name));
    form = new QFormLayout(box);
    return box;
}

// A path edit with its browse button on one row.
QWidget *pathRow(QWidget *parent, const char *editName, const char *buttonName, QLineEdit *&path, QPushButton *&browse)
{
    // The row widget owns the edit and the button, so the two travel as one field of a form. Both
    // pointers go back through the references, which is how the caller's members get set while the
    // call itself stands as an argument of addRow.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    path = edit(row, editName);
    browse = named(new QPushButton(text("Browse"), row), QString::fromLatin1(buttonName));
    layout->addWidget(path, 1);
    layout->addWidget(browse);
    return row;
}

// The selected property marks the active tab and starts as false for each button; the setup method
// turns it on for the first one. Style sheets can match a dynamic property, but a change after the
// widget has been polished needs a repolish to be seen.
QPushButton *tabButton(QWidget *parent, QHBoxLayout *row, const char *name, const char *key)
{
    auto *button = named(new QPushButton(text(key), parent), QString::fromLatin1(name));
    button->setProperty("selected", false);
    row->addWidget(button);
    return button;
}

} // namespace

// Builds the page in two parts below the mode combo: a simple container and an advanced container
// with four tabs. Both are built in full here, and the choice between them is a matter of
// visibility. Widgets are created with their final container as parent, put into its layout, and
// the container is then added to the column above it. Call it once, as a second run would add a
// second set and leave the members pointing at it.
void Ui_TVCBasicSettings::setupOutputWidgets()
{
    // Without the page layout nothing is built and the members below are left as they were, so
    // code that uses them depends on the layout having been set before this call.
    if (!outputPageLayout)
        return;
    QWidget *page = outputPageLayout->parentWidget();
    // One inner widget holds the whole of this method's output, so the page column receives a
    // single item and the groups other setup methods append to that column stay separate siblings.
    scrollAreaWidgetContents_3 = named(new QWidget(page), QStringLiteral("scrollAreaWidgetContents_3"));
    auto *pageColumn = new QVBoxLayout(scrollAreaWidgetContents_3);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    outputPageLayout->addWidget(scrollAreaWidgetContents_3);

    auto *modeRow = new QFormLayout();
    outputMode = combo(scrollAreaWidgetContents_3, "outputMode");
    // Insertion order fixes the indexes: 0 is simple, 1 is advanced. Index 0 becomes current by
    // itself, which agrees with the advanced container being hidden at the end.
    outputMode->addItem(text("Basic.Settings.Output.Mode.Simple"));
    outputMode->addItem(text("Basic.Settings.Output.Mode.Adv"));
    modeRow->addRow(label(scrollAreaWidgetContents_3, "Basic.Settings.Output.Mode"), outputMode);
    pageColumn->addLayout(modeRow);

    // ---- simple mode
    simpleOutputModeContainer = named(new QWidget(scrollAreaWidgetContents_3), QStringLiteral("simpleOutputModeContainer"));
    auto *simpleColumn = new QVBoxLayout(simpleOutputModeContainer);
    simpleColumn->setContentsMargins(0, 0, 0, 0);
    QWidget *sc = simpleOutputModeContainer;
    // One pointer serves the three simple groups and, much further down, the advanced
    // replay-buffer group. Each group call that receives it redirects it, so a row added after the
    // next such call lands in the new box.
    QFormLayout *form = nullptr;

    simpleStreamingGroupBox = group(sc, "simpleStreamingGroupBox", "Basic.Settings.Output.Adv.Streaming", form);
    simpleOutputVBitrate = spin(simpleStreamingGroupBox, "simpleOutputVBitrate", 50, 60000);
    form->addRow(label(simpleStreamingGroupBox, "Basic.Settings.Output.VideoBitrate"), simpleOutputVBitrate);
    simpleOutStrEncoder = combo(simpleStreamingGroupBox, "simpleOutStrEncoder");
    form->addRow(label(simpleStreamingGroupBox, "Basic.Settings.Output.Encoder"), simpleOutStrEncoder);
    simpleOutputABitrate = combo(simpleStreamingGroupBox, "simpleOutputABitrate");
    form->addRow(label(simpleStreamingGroupBox, "Basic.Settings.Output.AudioBitrate"), simpleOutputABitrate);
    simpleImmersiveAudioStreaming = check(simpleStreamingGroupBox, "simpleImmersiveAudioStreaming",
                                          "Basic.Settings.Output.ImmersiveAudioStreaming");
    form->addRow(simpleImmersiveAudioStreaming);
    simpleOutAdvanced = check(simpleStreamingGroupBox, "simpleOutAdvanced", "Basic.Settings.Output.Simple.Advanced");
    form->addRow(simpleOutAdvanced);
    // Three optional settings sit in one widget so that one visibility switch covers their rows
    // and captions.
    widget_9 = named(new QWidget(simpleStreamingGroupBox), QStringLiteral("widget_9"));
    auto *advancedForm = new QFormLayout(widget_9);
    advancedForm->setContentsMargins(0, 0, 0, 0);
    simpleOutEnforce = check(widget_9, "simpleOutEnforce", "Basic.Settings.Output.EnforceBitrate");
    advancedForm->addRow(simpleOutEnforce);
    simpleOutPreset = combo(widget_9, "simpleOutPreset");
    advancedForm->addRow(label(widget_9, "Basic.Settings.Output.EncoderPreset"), simpleOutPreset);
    simpleOutCustom = edit(widget_9, "simpleOutCustom");
    advancedForm->addRow(label(widget_9, "Basic.Settings.Output.CustomEncoderSettings"), simpleOutCustom);
    form->addRow(widget_9);
    // The check box starts unchecked and toggled fires on changes only, so the first hidden state
    // has to be set by hand. The connection then shows the widget as soon as the box is ticked,
    // also when that happens from code.
    widget_9->setVisible(false);
    QObject::connect(simpleOutAdvanced, &QCheckBox::toggled, widget_9, &QWidget::setVisible);
    simpleColumn->addWidget(simpleStreamingGroupBox);

    simpleRecordingGroupBox = group(sc, "simpleRecordingGroupBox", "Basic.Settings.Output.Adv.Recording", form);
    form->addRow(label(simpleRecordingGroupBox, "Basic.Settings.Output.Simple.SavePath"),
                 pathRow(simpleRecordingGroupBox, "simpleOutputPath", "simpleOutputBrowse", simpleOutputPath,
                         simpleOutputBrowse));
    simpleNoSpace = check(simpleRecordingGroupBox, "simpleNoSpace", "Basic.Settings.Output.NoSpaceFileName");
    form->addRow(simpleNoSpace);
    simpleOutRecQuality = combo(simpleRecordingGroupBox, "simpleOutRecQuality");
    form->addRow(label(simpleRecordingGroupBox, "Basic.Settings.Output.Simple.RecordingQuality"), simpleOutRecQuality);
    simpleOutRecFormatLabel = label(simpleRecordingGroupBox, "Basic.Settings.Output.Format", "simpleOutRecFormatLabel");
    simpleOutRecFormat = combo(simpleRecordingGroupBox, "simpleOutRecFormat");
    // The entries are plain format names, not locale keys, and the recording tab of the advanced
    // mode repeats the same five in the same order.
    for (const char *format : {"flv", "mp4", "mov", "mkv", "ts"})
        simpleOutRecFormat->addItem(QString::fromLatin1(format));
    form->addRow(simpleOutRecFormatLabel, simpleOutRecFormat);
    simpleOutRecEncoderLabel = label(simpleRecordingGroupBox, "Basic.Settings.Output.Encoder", "simpleOutRecEncoderLabel");
    simpleOutRecEncoder = combo(simpleRecordingGroupBox, "simpleOutRecEncoder");
    form->addRow(simpleOutRecEncoderLabel, simpleOutRecEncoder);
    simpleOutMuxCustom = edit(simpleRecordingGroupBox, "simpleOutMuxCustom");
    form->addRow(label(simpleRecordingGroupBox, "Basic.Settings.Output.CustomMuxerSettings"), simpleOutMuxCustom);
    simpleReplayBuf = check(simpleRecordingGroupBox, "simpleReplayBuf", "Basic.Settings.Output.UseReplayBuffer");
    form->addRow(simpleReplayBuf);
    simpleColumn->addWidget(simpleRecordingGroupBox);

    replayBufferGroupBox = group(sc, "replayBufferGroupBox", "ReplayBuffer", form);
    // 21600 seconds are 6 hours. The suffix is not part of value(), so the field still reads as a
    // bare number.
    simpleRBSecMax = spin(replayBufferGroupBox, "simpleRBSecMax", 5, 21600, " sec");
    form->addRow(label(replayBufferGroupBox, "Basic.Settings.Output.ReplayBuffer.SecondsMax"), simpleRBSecMax);
    simpleRBMegsMaxLabel = label(replayBufferGroupBox, "Basic.Settings.Output.ReplayBuffer.MegabytesMax",
                                 "simpleRBMegsMaxLabel");
    simpleRBMegsMax = spin(replayBufferGroupBox, "simpleRBMegsMax", 20, 8192, " MB");
    form->addRow(simpleRBMegsMaxLabel, simpleRBMegsMax);
    simpleRBEstimate = named(new QLabel(replayBufferGroupBox), QStringLiteral("simpleRBEstimate"));
    simpleRBEstimate->setWordWrap(true);
    form->addRow(simpleRBEstimate);
    replayBufferHotkeyMessage1 = named(new QLabel(replayBufferGroupBox), QStringLiteral("replayBufferHotkeyMessage1"));
    replayBufferHotkeyMessage1->setWordWrap(true);
    form->addRow(replayBufferHotkeyMessage1);
    simpleColumn->addWidget(replayBufferGroupBox);
    pageColumn->addWidget(simpleOutputModeContainer);

    // ---- advanced mode
    advOutputModeContainer = named(new QWidget(scrollAreaWidgetContents_3), QStringLiteral("advOutputModeContainer"));
    auto *advColumn = new QVBoxLayout(advOutputModeContainer);
    advColumn->setContentsMargins(0, 0, 0, 0);
    QWidget *ac = advOutputModeContainer;
    // The tab bar is a row of push buttons and the tabs are ordinary widgets one below another in
    // advColumn, not a QTabWidget. The layout does not enforce that one tab shows at a time, so
    // whatever switches tabs has to hide the old one, show the new one and move the selected
    // property.
    outputSettingsAdvTabs = named(new QWidget(ac), QStringLiteral("outputSettingsAdvTabs"));
    auto *tabRow = new QHBoxLayout(outputSettingsAdvTabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    outputSettingsAdvStreamTabBtn =
        tabButton(outputSettingsAdvTabs, tabRow, "outputSettingsAdvStreamTabBtn", "Basic.Settings.Output.Adv.Streaming");
    outputSettingsAdvRecordTabBtn =
        tabButton(outputSettingsAdvTabs, tabRow, "outputSettingsAdvRecordTabBtn", "Basic.Settings.Output.Adv.Recording");
    outputSettingsAdvAudioTabBtn =
        tabButton(outputSettingsAdvTabs, tabRow, "outputSettingsAdvAudioTabBtn", "Basic.Settings.Output.Adv.Audio");
    outputSettingsAdvReplayBufTabBtn = tabButton(outputSettingsAdvTabs, tabRow, "outputSettingsAdvReplayBufTabBtn",
                                                 "Basic.Settings.Output.Adv.ReplayBuffer");
    tabRow->addStretch(1);
    advColumn->addWidget(outputSettingsAdvTabs);

    // streaming tab
    outputSettingsAdvStreamTab = named(new QWidget(ac), QStringLiteral("outputSettingsAdvStreamTab"));
    auto *streamColumn = new QVBoxLayout(outputSettingsAdvStreamTab);
    QWidget *st = outputSettingsAdvStreamTab;
    auto *streamForm = new QFormLayout();
    advOutEncoder = combo(st, "advOutEncoder");
    streamForm->addRow(label(st, "Basic.Settings.Output.Encoder"), advOutEncoder);
    advOutApplyService = check(st, "advOutApplyService", "Basic.Settings.Output.Adv.ApplyServiceSettings");
    streamForm->addRow(advOutApplyService);
    widget_14 = named(new QWidget(st), QStringLiteral("widget_14"));
    auto *rescaleRow = new QHBoxLayout(widget_14);
    rescaleRow->setContentsMargins(0, 0, 0, 0);
    advOutUseRescale = check(widget_14, "advOutUseRescale", "Basic.Settings.Output.Adv.Rescale");
    advOutRescale = combo(widget_14, "advOutRescale", true);
    // Matches the unchecked box beside it; the connection below takes over from the first toggle.
    advOutRescale->setEnabled(false);
    rescaleRow->addWidget(advOutUseRescale);
    rescaleRow->addWidget(advOutRescale, 1);
    QObject::connect(advOutUseRescale, &QCheckBox::toggled, advOutRescale, &QWidget::setEnabled);
    streamForm->addRow(widget_14);
    // The object name differs from the member: a search has to ask for widget_8, not
    // advOutTrackGroup.
    advOutTrackGroup = named(new QWidget(st), QStringLiteral("widget_8"));
    auto *trackRow = new QHBoxLayout(advOutTrackGroup);
    trackRow->setContentsMargins(0, 0, 0, 0);
    // Radio buttons with the same parent exclude each other, so one stream track can be chosen at
    // a time. The index is zero-based while caption and name are one-based: advOutTrack[0] shows 1
    // and is named advOutTrack1.
    for (int i = 0; i < 6; ++i) {
        advOutTrack[i] = named(new QRadioButton(QString::number(i + 1), advOutTrackGroup),
                               QStringLiteral("advOutTrack%1").arg(i + 1));
        trackRow->addWidget(advOutTrack[i]);
    }
    streamForm->addRow(label(st, "Basic.Settings.Output.Adv.AudioTrack", "label_28"), advOutTrackGroup);
    immersiveAudioStreaming = check(st, "immersiveAudioStreaming", "Basic.Settings.Output.ImmersiveAudioStreaming");
    streamForm->addRow(immersiveAudioStreaming);
    streamColumn->addLayout(streamForm);
    advOutputStreamTab = named(new QWidget(st), QStringLiteral("advOutputStreamTab"));
    // The column stays empty and is not kept in a member; later content can reach it through
    // advOutputStreamTab->layout().
    auto *streamViewColumn = new QVBoxLayout(advOutputStreamTab);
    streamViewColumn->setContentsMargins(0, 0, 0, 0);
    streamColumn->addWidget(advOutputStreamTab);
    advColumn->addWidget(outputSettingsAdvStreamTab);

    // recording tab
    outputSettingsAdvRecordTab = named(new QWidget(ac), QStringLiteral("outputSettingsAdvRecordTab"));
    auto *recordColumn = new QVBoxLayout(outputSettingsAdvRecordTab);
    QWidget *rt = outputSettingsAdvRecordTab;
    auto *typeForm = new QFormLayout();
    advOutRecType = combo(rt, "advOutRecType");
    // Index 0 is the standard form and index 1 the custom FFmpeg form, which is why
    // advOutRecFFmpeg is hidden further down while advOutRecStandard stays visible.
    advOutRecType->addItem(text("Basic.Settings.Output.Adv.Recording.Type.Standard"));
    advOutRecType->addItem(text("Basic.Settings.Output.Adv.Recording.Type.FFmpegOutput"));
    typeForm->addRow(label(rt, "Basic.Settings.Output.Adv.Recording.Type"), advOutRecType);
    recordColumn->addLayout(typeForm);

    advOutRecStandard = named(new QWidget(rt), QStringLiteral("advOutRecStandard"));
    auto *standardColumn = new QVBoxLayout(advOutRecStandard);
    standardColumn->setContentsMargins(0, 0, 0, 0);
    // Kept as a member, unlike the other forms of this method, so its rows can still be addressed
    // after setup. It has no parent until standardColumn adopts it at the end of this block; a
    // return in between would leak it.
    formLayout_16 = new QFormLayout();
    formLayout_16->setObjectName(QStringLiteral("formLayout_16"));
    QWidget *rs = advOutRecStandard;
    formLayout_16->addRow(label(rs, "Basic.Settings.Output.Adv.Recording.RecPath"),
                          pathRow(rs, "advOutRecPath", "advOutRecPathBrowse", advOutRecPath, advOutRecPathBrowse));
    advOutNoSpace = check(rs, "advOutNoSpace", "Basic.Settings.Output.NoSpaceFileName");
    formLayout_16->addRow(advOutNoSpace);
    advOutRecFormat = combo(rs, "advOutRecFormat");
    for (const char *format : {"flv", "mp4", "mov", "mkv", "ts"})
        advOutRecFormat->addItem(QString::fromLatin1(format));
    formLayout_16->addRow(label(rs, "Basic.Settings.Output.Format"), advOutRecFormat);
    // Two versions of the track choice share one place in the form. Page 0 has check boxes, so
    // several tracks can be ticked; page 1 has radio buttons, so just one can. The first page
    // added is the one shown at the start.
    advRecTrackWidget = named(new QStackedWidget(rs), QStringLiteral("advRecTrackWidget"));
    recTracks = named(new QWidget(advRecTrackWidget), QStringLiteral("recTracks"));
    flvTracks = named(new QWidget(advRecTrackWidget), QStringLiteral("flvTracks"));
    auto *recTrackRow = new QHBoxLayout(recTracks);
    auto *flvTrackRow = new QHBoxLayout(flvTracks);
    recTrackRow->setContentsMargins(0, 0, 0, 0);
    flvTrackRow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        advOutRecTrack[i] =
            named(new QCheckBox(QString::number(i + 1), recTracks), QStringLiteral("advOutRecTrack%1").arg(i + 1));
        recTrackRow->addWidget(advOutRecTrack[i]);
        flvTrack[i] = named(new QRadioButton(QString::number(i + 1), flvTracks), QStringLiteral("flvTrack%1").arg(i + 1));
        flvTrackRow->addWidget(flvTrack[i]);
    }
    // Having the stack as parent does not yet make a widget one of its pages. These two calls do,
    // and their order sets the indexes.
    advRecTrackWidget->addWidget(recTracks);
    advRecTrackWidget->addWidget(flvTracks);
    formLayout_16->addRow(label(rs, "Basic.Settings.Output.Adv.AudioTrack", "label_29"), advRecTrackWidget);
    advOutRecEncoder = combo(rs, "advOutRecEncoder");
    formLayout_16->addRow(label(rs, "Basic.Settings.Output.Encoder"), advOutRecEncoder);
    // Check box and combo get a container each because they form the two columns of one row, so
    // each side can be hidden without pulling the widget out of its layout.
    advOutRecUseRescaleContainer = named(new QWidget(rs), QStringLiteral("advOutRecUseRescaleContainer"));
    auto *recRescaleLeft = new QHBoxLayout(advOutRecUseRescaleContainer);
    recRescaleLeft->setContentsMargins(0, 0, 0, 0);
    advOutRecUseRescale = check(advOutRecUseRescaleContainer, "advOutRecUseRescale", "Basic.Settings.Output.Adv.Rescale");
    recRescaleLeft->addWidget(advOutRecUseRescale);
    advOutRecRescaleContainer = named(new QWidget(rs), QStringLiteral("advOutRecRescaleContainer"));
    auto *recRescaleRight = new QHBoxLayout(advOutRecRescaleContainer);
    recRescaleRight->setContentsMargins(0, 0, 0, 0);
    advOutRecRescale = combo(advOutRecRescaleContainer, "advOutRecRescale", true);
    advOutRecRescale->setEnabled(false);
    recRescaleRight->addWidget(advOutRecRescale);
    QObject::connect(advOutRecUseRescale, &QCheckBox::toggled, advOutRecRescale, &QWidget::setEnabled);
    formLayout_16->addRow(advOutRecUseRescaleContainer, advOutRecRescaleContainer);
    advOutMuxCustom = edit(rs, "advOutMuxCustom");
    formLayout_16->addRow(label(rs, "Basic.Settings.Output.CustomMuxerSettings"), advOutMuxCustom);
    standardColumn->addLayout(formLayout_16);
    recordColumn->addWidget(advOutRecStandard);

    advOutRecFFmpeg = named(new QWidget(rt), QStringLiteral("advOutRecFFmpeg"));
    auto *ffForm = new QFormLayout(advOutRecFFmpeg);
    ffForm->setContentsMargins(0, 0, 0, 0);
    QWidget *ff = advOutRecFFmpeg;
    advOutFFType = combo(ff, "advOutFFType");
    // Index 0 records to a file and index 1 writes to a URL. The rows for both, path and URL, are
    // created and left visible here.
    advOutFFType->addItem(text("Basic.Settings.Output.Adv.FFmpeg.Type.RecordToFile"));
    advOutFFType->addItem(text("Basic.Settings.Output.Adv.FFmpeg.Type.URL"));
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.FFmpeg.Type"), advOutFFType);
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.Recording.RecPath"),
                   pathRow(ff, "advOutFFRecPath", "advOutFFPathBrowse", advOutFFRecPath, advOutFFPathBrowse));
    advOutFFNoSpace = check(ff, "advOutFFNoSpace", "Basic.Settings.Output.NoSpaceFileName");
    ffForm->addRow(advOutFFNoSpace);
    advOutFFURL = edit(ff, "advOutFFURL");
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.FFmpeg.URL"), advOutFFURL);
    advOutFFFormat = combo(ff, "advOutFFFormat");
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.FFmpeg.Format"), advOutFFFormat);
    advOutFFFormatDesc = named(new QLabel(ff), QStringLiteral("advOutFFFormatDesc"));
    ffForm->addRow(advOutFFFormatDesc);
    advOutFFMCfg = edit(ff, "advOutFFMCfg");
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.FFmpeg.MuxerSettings"), advOutFFMCfg);
    advOutFFVBitrate = spin(ff, "advOutFFVBitrate", 50, 60000);
    ffForm->addRow(label(ff, "Basic.Settings.Output.VideoBitrate"), advOutFFVBitrate);
    advOutFFVGOPSize = spin(ff, "advOutFFVGOPSize", 0, 1000000000);
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.FFmpeg.GOPSize"), advOutFFVGOPSize);
    advOutFFUseRescale = check(ff, "advOutFFUseRescale", "Basic.Settings.Output.Adv.Rescale");
    advOutFFRescale = combo(ff, "advOutFFRescale", true);
    ffForm->addRow(advOutFFUseRescale, advOutFFRescale);
    advOutFFIgnoreCompat = check(ff, "advOutFFIgnoreCompat", "Basic.Settings.Output.Adv.FFmpeg.IgnoreCodecCompat");
    ffForm->addRow(advOutFFIgnoreCompat);
    advOutFFVEncoder = combo(ff, "advOutFFVEncoder");
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.FFmpeg.VEncoder"), advOutFFVEncoder);
    advOutFFVCfg = edit(ff, "advOutFFVCfg");
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.FFmpeg.VEncoderSettings"), advOutFFVCfg);
    // The null fills the suffix parameter so that the step can be given: from 32 the arrow goes to
    // 48 and then 64, while 100 can still be typed.
    advOutFFABitrate = spin(ff, "advOutFFABitrate", 32, 4096, nullptr, 16);
    ffForm->addRow(label(ff, "Basic.Settings.Output.AudioBitrate"), advOutFFABitrate);
    // Check boxes instead of radio buttons, so several tracks can be ticked for the FFmpeg output.
    // The row widget has no object name; the tracks are reached through advOutFFTrack or their own
    // names.
    auto *ffTracks = new QWidget(ff);
    auto *ffTrackRow = new QHBoxLayout(ffTracks);
    ffTrackRow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        advOutFFTrack[i] =
            named(new QCheckBox(QString::number(i + 1), ffTracks), QStringLiteral("advOutFFTrack%1").arg(i + 1));
        ffTrackRow->addWidget(advOutFFTrack[i]);
    }
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.AudioTrack"), ffTracks);
    advOutFFAEncoder = combo(ff, "advOutFFAEncoder");
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.FFmpeg.AEncoder"), advOutFFAEncoder);
    advOutFFACfg = edit(ff, "advOutFFACfg");
    ffForm->addRow(label(ff, "Basic.Settings.Output.Adv.FFmpeg.AEncoderSettings"), advOutFFACfg);
    advOutRecFFmpeg->hide();
    recordColumn->addWidget(advOutRecFFmpeg);
    advColumn->addWidget(outputSettingsAdvRecordTab);

    // audio tab
    outputSettingsAdvAudioTab = named(new QWidget(ac), QStringLiteral("outputSettingsAdvAudioTab"));
    auto *audioColumn = new QVBoxLayout(outputSettingsAdvAudioTab);
    // The tab holds two sets of track settings, six numbered groups here and a stereo and
    // immersive pair below. Each set has its own container, so one call can show or hide it.
    advOutNumberedTracks = named(new QWidget(outputSettingsAdvAudioTab), QStringLiteral("advOutNumberedTracks"));
    auto *numberedColumn = new QVBoxLayout(advOutNumberedTracks);
    // The names the immersive layout and the themes address the six track groups by.
    static const char *const kTrackBoxNames[] = {"groupBox_22", "groupBox_2", "groupBox_3",
                                                 "groupBox_4",  "groupBox_9", "groupBox_12"};
    numberedColumn->setContentsMargins(0, 0, 0, 0);
    // The bound must not exceed the number of names in kTrackBoxNames. The names do not run in
    // sequence: index 0, track 1, is groupBox_22, track 3 is groupBox_3 and track 6 is
    // groupBox_12.
    for (int i = 0; i < 6; ++i) {
        QFormLayout *trackForm = nullptr;
        // The locale text has to carry a %1 marker for the number; without one, arg() leaves the
        // text as it is and logs a warning, and the six titles would be alike.
        auto *box = new QGroupBox(text("Basic.Settings.Output.Adv.Audio.Track").arg(i + 1), advOutNumberedTracks);
        box->setObjectName(QLatin1String(kTrackBoxNames[i]));
        trackForm = new QFormLayout(box);
        advOutTrackBitrate[i] = named(new TVCComboBox(box), QStringLiteral("advOutTrack%1Bitrate").arg(i + 1));
        trackForm->addRow(label(box, "Basic.Settings.Output.AudioBitrate"), advOutTrackBitrate[i]);
        advOutTrackName[i] = named(new QLineEdit(box), QStringLiteral("advOutTrack%1Name").arg(i + 1));
        trackForm->addRow(label(box, "Basic.Settings.Output.Adv.TrackName"), advOutTrackName[i]);
        numberedColumn->addWidget(box);
    }
    audioColumn->addWidget(advOutNumberedTracks);
    advOutImmersiveTracks = named(new QWidget(outputSettingsAdvAudioTab), QStringLiteral("advOutImmersiveTracks"));
    auto *immersiveColumn = new QVBoxLayout(advOutImmersiveTracks);
    immersiveColumn->setContentsMargins(0, 0, 0, 0);
    QFormLayout *immersiveForm = nullptr;
    // immersiveForm serves this box first and is redirected to the immersive one by the next group
    // call, so the stereo rows have to be complete before that.
    QGroupBox *stereoBox = group(advOutImmersiveTracks, "groupBox", "Basic.Settings.Output.Adv.Audio.TrackStereo",
                                 immersiveForm);
    advOutTrackStereoBitrate = combo(stereoBox, "advOutTrackStereoBitrate");
    immersiveForm->addRow(label(stereoBox, "Basic.Settings.Output.AudioBitrate"), advOutTrackStereoBitrate);
    advOutTrackStereoName = edit(stereoBox, "advOutTrackStereoName");
    immersiveForm->addRow(label(stereoBox, "Basic.Settings.Output.Adv.TrackName"), advOutTrackStereoName);
    immersiveColumn->addWidget(stereoBox);
    QGroupBox *immersiveBox = group(advOutImmersiveTracks, "groupBox_24",
                                    "Basic.Settings.Output.Adv.Audio.TrackImmersive", immersiveForm);
    advOutTrackImmersiveBitrate = combo(immersiveBox, "advOutTrackImmersiveBitrate");
    immersiveForm->addRow(label(immersiveBox, "Basic.Settings.Output.AudioBitrate"), advOutTrackImmersiveBitrate);
    advOutTrackImmersiveName = edit(immersiveBox, "advOutTrackImmersiveName");
    immersiveForm->addRow(label(immersiveBox, "Basic.Settings.Output.Adv.TrackName"), advOutTrackImmersiveName);
    immersiveColumn->addWidget(immersiveBox);
    audioColumn->addWidget(advOutImmersiveTracks);
    advColumn->addWidget(outputSettingsAdvAudioTab);

    // replay-buffer tab
    outputSettingsAdvReplayBufTab = named(new QWidget(ac), QStringLiteral("outputSettingsAdvReplayBufTab"));
    auto *replayColumn = new QVBoxLayout(outputSettingsAdvReplayBufTab);
    advOutputReplayTab = named(new QWidget(outputSettingsAdvReplayBufTab), QStringLiteral("advOutputReplayTab"));
    auto *replayInner = new QVBoxLayout(advOutputReplayTab);
    replayInner->setContentsMargins(0, 0, 0, 0);
    advReplayBuf = check(advOutputReplayTab, "advReplayBuf", "Basic.Settings.Output.UseReplayBuffer");
    replayInner->addWidget(advReplayBuf);
    // form still points at the simple mode's replay group until this call redirects it, so the
    // advanced rows must not be added any earlier.
    advReplayBufferGroupBox = group(advOutputReplayTab, "advReplayBufferGroupBox", "ReplayBuffer", form);
    // Same limits as simpleRBSecMax, and the megabyte field below matches simpleRBMegsMax, so a
    // value that fits one mode is not clamped in the other.
    advRBSecMax = spin(advReplayBufferGroupBox, "advRBSecMax", 5, 21600, " s");
    form->addRow(label(advReplayBufferGroupBox, "Basic.Settings.Output.ReplayBuffer.SecondsMax"), advRBSecMax);
    advRBMegsMaxLabel = label(advReplayBufferGroupBox, "Basic.Settings.Output.ReplayBuffer.MegabytesMax",
                              "advRBMegsMaxLabel");
    advRBMegsMax = spin(advReplayBufferGroupBox, "advRBMegsMax", 20, 8192, " MB");
    form->addRow(advRBMegsMaxLabel, advRBMegsMax);
    advRBEstimate = named(new QLabel(advReplayBufferGroupBox), QStringLiteral("advRBEstimate"));
    advRBEstimate->setWordWrap(true);
    form->addRow(advRBEstimate);
    replayBufferHotkeyMessage2 = named(new QLabel(advReplayBufferGroupBox), QStringLiteral("replayBufferHotkeyMessage2"));
    replayBufferHotkeyMessage2->setWordWrap(true);
    form->addRow(replayBufferHotkeyMessage2);
    replayInner->addWidget(advReplayBufferGroupBox);
    replayColumn->addWidget(advOutputReplayTab);
    advColumn->addWidget(outputSettingsAdvReplayBufTab);

    // Leaves the streaming tab as the visible one; the selected property set below has to name the
    // same tab, or the bar would mark a page that is not shown.
    outputSettingsAdvRecordTab->hide();
    outputSettingsAdvAudioTab->hide();
    outputSettingsAdvReplayBufTab->hide();
    outputSettingsAdvStreamTabBtn->setProperty("selected", true);
    // Setting outputMode to the index it already has emits no change signal, so the start state
    // has to be right without relying on a handler.
    advOutputModeContainer->hide();
    pageColumn->addWidget(advOutputModeContainer);
    // Absorbs the spare height, so the groups stay at the top when the visible part is short.
    pageColumn->addStretch(1);
}
