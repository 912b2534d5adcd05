/*
 * Fills the audio page, the resolution group of the view page and the resolution and frame-rate
 * group of the output page with their controls. makeGroup adds a titled box to a page's column and
 * redirects the caller's form pointer to that box's layout, so the addRow calls that follow land
 * in the newest group and call order is screen order. The widgets are kept as members of
 * Ui_TVCBasicSettings and carry object names to find them by. The page widgets and their column
 * layouts have to exist beforehand, and the run ends by building the stream controls.
 */
#include "TVCBasicSettingsForm.h"

#include "TVCApplication.h"
#include "TVCEditableComboBox.h"
#include "TVCSpinBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// While this function is in scope, a template below must not call its type parameter T: T(label)
// inside it would turn into a cast instead of a locale lookup.
QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Overwrites form through the reference, so a caller that still needs the previous group's layout
// has to save that pointer first. The layout installs itself on the group because the group is its
// constructor argument.
QGroupBox *makeGroup(QWidget *page, QVBoxLayout *column, const char *name, const char *title, QFormLayout *&form)
{
    auto *group = new QGroupBox(T(title), page);
    group->setObjectName(QString::fromLatin1(name));
    form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(group);
    return group;
}

template<typename W>
W *addRow(QFormLayout *form, QWidget *parent, const char *name, const char *label)
{
    auto *widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    auto *caption = new QLabel(T(label), parent);
    // addRow returns the field alone, so the caption is reachable by this derived name:
    // auxAudioDevice4 gives auxAudioDevice4Label, which the setup method looks up later.
    caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    // The addRow overload that takes a label widget sets no buddy itself, so without this line a
    // mnemonic in the caption would not focus the field.
    caption->setBuddy(widget);
    form->addRow(caption, widget);
    return widget;
}

// NoInsert keeps text typed by the user out of the drop-down list when Enter is pressed. The same
// pointer comes back, so the call can wrap addRow.
QComboBox *editableCombo(QComboBox *combo)
{
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

} // namespace

void Ui_TVCBasicSettings::setupAudioVideoWidgets()
{
    // Audio page: the mix, the meters, the global devices and the push-to rows.
    QFormLayout *form = nullptr;
    audioGeneralGroupBox = makeGroup(audioPage, audioPageLayout, "audioGeneralGroupBox", "Basic.Settings.General", form);
    sampleRate = addRow<TVCComboBox>(form, audioGeneralGroupBox, "sampleRate", "Basic.Settings.Audio.SampleRate");
    sampleRate->addItem(QStringLiteral("44.1 kHz"));
    sampleRate->addItem(QStringLiteral("48 kHz"));
    channelSetup = addRow<TVCComboBox>(form, audioGeneralGroupBox, "channelSetup", "Basic.Settings.Audio.Channels");
    for (const char *layout : {"Mono", "Stereo", "2.1", "4.0", "4.1", "5.1", "7.1"})
        channelSetup->addItem(T(layout));
    meterDecayRate = addRow<TVCComboBox>(form, audioGeneralGroupBox, "meterDecayRate", "Basic.Settings.Audio.MeterDecayRate");
    for (const char *rate : {"Basic.Settings.Audio.MeterDecayRate.Fast", "Basic.Settings.Audio.MeterDecayRate.Medium",
                             "Basic.Settings.Audio.MeterDecayRate.Slow"})
        meterDecayRate->addItem(T(rate));
    peakMeterType = addRow<TVCComboBox>(form, audioGeneralGroupBox, "peakMeterType", "Basic.Settings.Audio.PeakMeterType");
    peakMeterType->addItem(T("Basic.Settings.Audio.PeakMeterType.SamplePeak"));
    peakMeterType->addItem(T("Basic.Settings.Audio.PeakMeterType.TruePeak"));

    audioDevicesGroupBox = makeGroup(audioPage, audioPageLayout, "audioDevicesGroupBox", "Basic.Settings.Audio.Devices", form);
    desktopAudioDevice1 = addRow<TVCComboBox>(form, audioDevicesGroupBox, "desktopAudioDevice1", "Basic.DesktopDevice1");
    desktopAudioDevice2 = addRow<TVCComboBox>(form, audioDevicesGroupBox, "desktopAudioDevice2", "Basic.DesktopDevice2");
    auxAudioDevice1 = addRow<TVCComboBox>(form, audioDevicesGroupBox, "auxAudioDevice1", "Basic.AuxDevice1");
    auxAudioDevice2 = addRow<TVCComboBox>(form, audioDevicesGroupBox, "auxAudioDevice2", "Basic.AuxDevice2");
    auxAudioDevice3 = addRow<TVCComboBox>(form, audioDevicesGroupBox, "auxAudioDevice3", "Basic.AuxDevice3");
    auxAudioDevice4 = addRow<TVCComboBox>(form, audioDevicesGroupBox, "auxAudioDevice4", "Basic.AuxDevice4");
    // Found by its derived name and then renamed; from there on a search for auxAudioDevice4Label
    // finds nothing.
    label_67 = audioDevicesGroupBox->findChild<QLabel *>(QStringLiteral("auxAudioDevice4Label"));
    if (label_67)
        label_67->setObjectName(QStringLiteral("label_67"));

    // The layout goes into the member audioSourceLayout, not into form, so rows can be added to
    // this empty, hidden group after the method has returned.
    audioHotkeysGroupBox = makeGroup(audioPage, audioPageLayout, "audioHotkeysGroupBox", "Basic.Settings.Hotkeys", audioSourceLayout);
    audioSourceLayout->setObjectName(QStringLiteral("audioSourceLayout"));
    audioSourceLayout->setContentsMargins(0, 0, 0, 0);
    audioHotkeysGroupBox->hide();

    // View page: the canvas and the scaled size.
    groupBoxViewResolution =
        makeGroup(viewPage, viewPageLayout, "groupBoxViewResolution", "Basic.Settings.Video.Resolution", form);
    baseResolution = editableCombo(addRow<TVCEditableComboBox>(form, groupBoxViewResolution, "baseResolution", "Basic.Settings.Video.BaseResolution"));
    outputResolution = editableCombo(addRow<TVCEditableComboBox>(form, groupBoxViewResolution, "outputResolution", "Basic.Settings.Video.ScaledResolution"));

    // Output page: the scaled size again, the filter and the frame rate.
    groupBoxOutputResolutionFps = makeGroup(outputPage, outputPageLayout, "groupBoxOutputResolutionFps", "Basic.Settings.Output.ResolutionFps", form);
    outputResolution_2 = editableCombo(addRow<TVCEditableComboBox>(form, groupBoxOutputResolutionFps, "outputResolution_2", "Basic.Settings.Video.ScaledResolution"));
    downscaleFilter = addRow<TVCComboBox>(form, groupBoxOutputResolutionFps, "downscaleFilter", "Basic.Settings.Video.DownscaleFilter");
    fpsType = addRow<TVCComboBox>(form, groupBoxOutputResolutionFps, "fpsType", "Basic.Settings.Video.FPS");
    // The three choices stand in the order of the three editors below: fpsCommon, fpsInteger,
    // fpsDenNumWidget. The first item becomes current on insertion, so fpsCommon is the one left
    // visible at the end.
    for (const char *type : {"Basic.Settings.Video.FPSCommon", "Basic.Settings.Video.FPSInteger", "Basic.Settings.Video.FPSFraction"})
        fpsType->addItem(T(type));
    fpsCommon = new TVCComboBox(groupBoxOutputResolutionFps);
    fpsCommon->setObjectName(QStringLiteral("fpsCommon"));
    for (const char *rate : {"10", "20", "24 NTSC", "25 PAL", "29.97", "30", "48", "50 PAL", "59.94", "60"})
        fpsCommon->addItem(T(rate));
    form->addRow(QString(), fpsCommon);
    fpsInteger = new TVCSpinBox(groupBoxOutputResolutionFps);
    fpsInteger->setObjectName(QStringLiteral("fpsInteger"));
    fpsInteger->setRange(1, 120);
    form->addRow(QString(), fpsInteger);
    fpsDenNumWidget = new QWidget(groupBoxOutputResolutionFps);
    fpsDenNumWidget->setObjectName(QStringLiteral("fpsDenNumWidget"));
    auto *fraction = new QFormLayout(fpsDenNumWidget);
    fraction->setContentsMargins(0, 0, 0, 0);
    // Numerator and denominator share one container, so a single hide or show covers both rows;
    // the minimum of 1 also rules out a zero denominator.
    fpsNumerator = addRow<TVCSpinBox>(fraction, fpsDenNumWidget, "fpsNumerator", "Basic.Settings.Video.Numerator");
    fpsNumerator->setRange(1, 120);
    fpsDenominator = addRow<TVCSpinBox>(fraction, fpsDenNumWidget, "fpsDenominator", "Basic.Settings.Video.Denominator");
    fpsDenominator->setRange(1, 120);
    form->addRow(QString(), fpsDenNumWidget);
    fpsInteger->hide();
    fpsDenNumWidget->hide();
    ToResolutionBtn = new QPushButton(T("ResolutionGuide.MainTitle"), groupBoxOutputResolutionFps);
    ToResolutionBtn->setObjectName(QStringLiteral("ToResolutionBtn"));
    ToResolutionBtn->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    form->addRow(QString(), ToResolutionBtn);

    setupStreamWidgets();
}
