// The settings dialog's frame services: change tracking, the step log, the alert strip, the
// output tip and the locks that hold while an output runs, the savers and the label alignment.
#include "TVCBasicSettings.h"

#include "channel-files.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBasicSettingsForm.h"
#include "TVCHotkeyWidget.h"
#include "TVCServerStreamHandler.h"
#include "account-helpers.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-masking.h"
#include "frontkit.h"
#include "log-setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr const char *kModule = "main/setting";

// One row ties a set of controls to the slot that marks their page as changed. The signal is
// written with its argument types and the slot without parentheses, because TrackWidget adds those
// itself.
struct TrackRow {
    const char *slot;
    const char *signal;
    // A '#' stands for the digits 1 to 6.
    std::vector<const char *> names;
};

// The table is built on the first call and lives as long as the program, so the returned reference
// stays valid.
const std::vector<TrackRow> &trackTable()
{
    // Signals, slots and control names are plain strings here, so a misspelt one still compiles
    // and just leaves its control untracked. Check all three against the form and the class when a
    // row is added.
    static const std::vector<TrackRow> table = {
        {"GeneralChanged", "currentIndexChanged(int)", {"language", "theme", "multiviewLayout"}},
        {"GeneralChanged",
         "clicked(bool)",
         {"enableAutoUpdates",     "openStatsOnStartup",   "warnBeforeStreamStart", "warnBeforeStreamStop",
          "warnBeforeRecordStop",  "hideProjectorCursor",  "projectorAlwaysOnTop",  "recordWhenStreaming",
          "keepRecordStreamStops", "replayWhileStreaming", "keepReplayStreamStops", "saveProjectors",
          "snappingEnabled",       "screenSnapping",       "centerSnapping",        "sourceSnapping",
          "overflowHide",          "overflowAlwaysVisible", "overflowSelectionHide", "doubleClickSwitch",
          "studioPortraitLayout",  "prevProgLabelToggle",  "multiviewMouseSwitch",  "multiviewDrawNames",
          "multiviewDrawAreas",    "watermarkCheckBox"}},
        {"GeneralChanged", "valueChanged(double)", {"snapDistance"}},
        {"Stream1Changed", "currentIndexChanged(int)", {"service", "server", "twitchAddonDropdown"}},
        {"Stream1Changed", "textChanged(QString)", {"customServer", "key", "authUsername", "authPw"}},
        {"Stream1Changed", "clicked(bool)", {"bandwidthTestEnable", "useAuth"}},
        {"OutputsChanged",
         "currentIndexChanged(int)",
         {"outputMode", "simpleOutRecFormat", "simpleOutStrEncoder", "simpleOutputABitrate", "simpleOutPreset",
          "simpleOutRecQuality", "simpleOutRecEncoder", "advOutEncoder", "advOutRecType", "advOutRecFormat",
          "advOutRecEncoder", "advOutFFType", "advOutFFFormat", "advOutFFVEncoder", "advOutFFAEncoder",
          "advOutTrack#Bitrate", "advOutTrackStereoBitrate", "advOutTrackImmersiveBitrate"}},
        {"OutputsChanged",
         "textChanged(QString)",
         {"simpleOutputPath", "simpleOutCustom", "simpleOutMuxCustom", "advOutRecPath", "advOutMuxCustom",
          "advOutFFRecPath", "advOutFFURL", "advOutFFMCfg", "advOutFFVCfg", "advOutFFACfg", "advOutTrack#Name",
          "advOutTrackStereoName", "advOutTrackImmersiveName"}},
        {"OutputsChanged", "editTextChanged(QString)", {"advOutRescale", "advOutRecRescale", "advOutFFRescale"}},
        {"OutputsChanged",
         "clicked(bool)",
         {"simpleNoSpace", "simpleOutAdvanced", "simpleOutEnforce", "simpleReplayBuf", "advOutUseRescale",
          "advOutTrack#", "advOutApplyService", "advOutNoSpace", "advOutRecUseRescale", "advOutRecTrack#",
          "simpleImmersiveAudioStreaming", "immersiveAudioStreaming", "flvTrack#", "advOutFFNoSpace",
          "advOutFFUseRescale", "advOutFFIgnoreCompat", "advOutFFTrack#", "advReplayBuf"}},
        {"OutputsChanged",
         "valueChanged(int)",
         {"simpleOutputVBitrate", "simpleRBSecMax", "simpleRBMegsMax", "advOutFFVBitrate", "advOutFFVGOPSize",
          "advOutFFABitrate", "advRBSecMax", "advRBMegsMax"}},
        {"AudioChangedRestart", "currentIndexChanged(int)", {"channelSetup", "sampleRate"}},
        {"AudioChanged",
         "currentIndexChanged(int)",
         {"meterDecayRate", "peakMeterType", "desktopAudioDevice1", "desktopAudioDevice2", "auxAudioDevice1",
          "auxAudioDevice2", "auxAudioDevice3", "auxAudioDevice4"}},
        {"VideoChangedResolution", "editTextChanged(QString)", {"baseResolution", "outputResolution", "outputResolution_2"}},
        {"VideoChanged", "currentIndexChanged(int)", {"downscaleFilter", "fpsType", "fpsCommon"}},
        {"VideoChanged", "valueChanged(int)", {"fpsInteger", "fpsNumerator", "fpsDenominator"}},
        {"AdvancedChangedRestart", "currentIndexChanged(int)", {"renderer", "adapter"}},
        {"AdvancedChangedRestart", "clicked(bool)", {"browserHWAccel"}},
        {"AdvancedChanged",
         "currentIndexChanged(int)",
         {"colorFormat", "colorSpace", "colorRange", "monitoringDevice", "processPriority", "bindToIP",
          "hotkeyFocusType"}},
        {"AdvancedChanged",
         "clicked(bool)",
         {"disableOSXVSync", "resetOSXVSync", "disableAudioDucking", "overwriteIfExists", "streamDelayEnable",
          "streamDelayPreserve", "reconnectEnable", "enableNewSocketLoop", "enableLowLatencyMode", "autoRemux",
          "dynBitrate"}},
        {"AdvancedChanged", "textChanged(QString)", {"filenameFormatting", "simpleRBPrefix", "simpleRBSuffix"}},
        {"AdvancedChanged", "valueChanged(int)", {"streamDelaySec", "reconnectRetryDelay", "reconnectMaxRetries"}},
    };
    return table;
}

// Turns a table name into object names: "advOutTrack#Bitrate" gives "advOutTrack1Bitrate" to
// "advOutTrack6Bitrate", and "language" gives itself alone.
QStringList expandName(const char *name)
{
    const QString text = QString::fromLatin1(name);
    if (!text.contains(QLatin1Char('#')))
        return {text};
    QStringList names;
    // QString::replace works in place, so each round replaces in a fresh copy; otherwise the '#'
    // would be gone after the first digit.
    for (int i = 1; i <= 6; ++i)
        names << QString(text).replace(QLatin1Char('#'), QString::number(i));
    return names;
}

QString localeText(const char *key)
{
    return TVCApplication::LocaleText(key);
}

} // namespace

// Looks each table name up below the form's root and hands what it finds to TrackWidget; a name
// the form lacks is passed over. Run it once per dialog: the connections are not unique, so a
// second run would call each slot twice per change and reset the "changed" marks.
void TVCBasicSettings::TrackAllWidgets()
{
    for (const TrackRow &row : trackTable())
        for (const char *name : row.names)
            for (const QString &expanded : expandName(name))
                if (QWidget *widget = ui->root->findChild<QWidget *>(expanded))
                    TrackWidget(widget, row.signal, row.slot);
}

// Connects one control to its slot and gives it the "changed" property. The savers write a value
// when that property is true, and loadRecordDisabledWidgets takes a control as tracked when the
// property exists at all.
void TVCBasicSettings::TrackWidget(QObject *widget, const char *signal, const char *slot)
{
    // A control of another kind, or a slot its page has not got, is left untracked.
    const QByteArray signature = QMetaObject::normalizedSignature(signal);
    // The slots take no arguments, so a signal that carries a value simply drops it at the call.
    const QByteArray slotSignature = QByteArray(slot) + "()";
    if (!widget || widget->metaObject()->indexOfSignal(signature) < 0 || metaObject()->indexOfSlot(slotSignature) < 0)
        return;
    // The leading "2" and "1" are what Qt's SIGNAL() and SLOT() macros put before a signature.
    // They are added by hand because the names come from the table at run time.
    connect(widget, ("2" + signature).constData(), this, ("1" + slotSignature).constData());
    // False still counts as a valid property, so this line both clears the mark and makes the
    // control known as tracked.
    widget->setProperty("changed", false);
    widget->setProperty("trackSlot", QByteArray(slot));
}

bool TVCBasicSettings::outputActive()
{
    return tvc_is_output_actived();
}

// True when a save may go on: nothing runs, or no locked control was changed. Otherwise the first
// changed one is enough to queue the warning, ask for a reload of the stored settings and return
// false.
bool TVCBasicSettings::CheckLockedWhileActive()
{
    if (!outputActive())
        return true;
    // The list holds QPointers, which turn null when their widget is deleted, hence the test
    // before each use.
    for (const QPointer<QWidget> &widget : lockedWhileActive) {
        if (widget && widget->property("changed").toBool()) {
            showOutputActiveWarning();
            // connectOutputStateSignals connects this signal as queued, so the caller gets its
            // false before the pages are read again and the edits are dropped.
            emit sigSaveVideoFailed();
            return false;
        }
    }
    return true;
}

// Joins the names of the pages with unsaved changes: with generalDirty and videoDirty set it gives
// "general, video", and with none set an empty text.
QString TVCBasicSettings::ChangedPagesText() const
{
    QStringList pages;
    const std::pair<bool, const char *> flags[] = {{generalDirty, "general"}, {stream1Dirty, "stream 1"},
                                                   {outputsDirty, "outputs"}, {audioDirty, "audio"},
                                                   {videoDirty, "video"},     {hotkeysDirty, "hotkeys"},
                                                   {advancedDirty, "advanced"}};
    for (const auto &[dirty, name] : flags)
        if (dirty)
            pages << QString::fromLatin1(name);
    return pages.join(QStringLiteral(", "));
}

// Climbs the parent chain until it meets one of the six pages. A page passed in gives itself back,
// which lets the output tip use the page as its control; an object outside the pages gives null.
QWidget *TVCBasicSettings::PageOfWidget(QObject *object) const
{
    // sender() is set just while a slot runs because of a signal, so a null argument makes sense
    // only from inside such a slot.
    if (!object)
        object = sender();
    const QWidget *pages[] = {ui->generalPage, ui->outputPage, ui->audioPage,
                              ui->viewPage,    ui->sourcePage, ui->hotkeyPage};
    for (QObject *current = object; current; current = current->parent())
        for (const QWidget *page : pages)
            if (current == page)
                return const_cast<QWidget *>(page);
    return nullptr;
}

// Writes a control's change to the step log. The type tests find its kind and value, then the
// climb through its parents builds the path, as in "Settings > Audio > sampleRate ComboBox" when a
// container between them has the uistep "Audio". Clickable kinds log a click, and a value that is
// not empty gets a line of its own.
void TVCBasicSettings::LogWidgetChange(QWidget *page, QObject *control)
{
    if (!page || !control)
        return;
    QString type;
    QString value;
    QString name = control->objectName();
    bool click = false;
    // The order of these tests matters: check boxes and radio buttons are also QAbstractButtons,
    // so the general button test has to come after both or their state would be lost.
    if (auto *check = qobject_cast<QCheckBox *>(control)) {
        type = QStringLiteral("CheckBox");
        value = check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
        click = true;
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        type = QStringLiteral("ComboBox");
        value = combo->isEditable() && combo->lineEdit() ? combo->lineEdit()->text() : combo->currentText();
        // A combo marked with maskAddress has its text masked before it goes to the log.
        if (combo->property("maskAddress").toBool())
            value = tvc_masking_person_info(value);
        click = true;
    } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        type = QStringLiteral("RadioButton");
        value = radio->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
        click = true;
    } else if (qobject_cast<QAbstractButton *>(control)) {
        type = QStringLiteral("Button");
        click = true;
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        type = QStringLiteral("LineEdit");
        value = edit->text();
        // For an edit marked with hidePath just the file name is logged, cut to 260 characters,
        // and the folders are left out.
        if (edit->property("hidePath").toBool())
            value = QFileInfo(value).fileName().left(260);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(control)) {
        type = QStringLiteral("TextEdit");
        value = plain->toPlainText();
    } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
        type = QStringLiteral("TextEdit");
        value = rich->toPlainText();
    } else if (auto *doubleSpin = qobject_cast<QDoubleSpinBox *>(control)) {
        type = QStringLiteral("DoubleSpinBox");
        value = QString::number(doubleSpin->value(), 'f', 6);
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        type = QStringLiteral("SpinBox");
        value = QString::number(spin->value());
    } else if (auto *hotkey = qobject_cast<TVCHotkeyWidget *>(control)) {
        type = QStringLiteral("HotkeyWidget");
        // Hotkey rows go by the name of their hotkey instead of the widget's object name, unless a
        // uistep property overrides it below.
        name = QString::fromStdString(hotkey->name);
        value = hotkey->KeySequenceText();
    } else {
        // Kinds without a branch above, such as labels, are not logged.
        return;
    }
    // The stream key and the password are secrets: their step is logged, never their value.
    if (control->objectName() == QLatin1String("key") || control->objectName() == QLatin1String("authPw"))
        value.clear();

    // A uistep property on the control replaces its object name in the log.
    const QVariant own = control->property("uistep");
    QString step = QStringLiteral("%1 %2").arg(own.isValid() ? own.toString() : name, type);
    // The climb ends at the parent of the page, so the page's own uistep still gets into the path.
    const QObject *top = page->parent();
    bool reached = false;
    for (QObject *parent = control->parent(); parent; parent = parent->parent()) {
        if (parent == top) {
            step = QStringLiteral("Settings > ") + step;
            reached = true;
            break;
        }
        // Each ancestor with a uistep goes in front of what is there, so the path reads from the
        // outside in.
        const QVariant ancestor = parent->property("uistep");
        if (ancestor.isValid())
            step = QStringLiteral("%1 > %2").arg(ancestor.toString(), step);
    }
    // A control that does not lie below the page's parent has no full path and is not logged.
    if (!reached)
        return;
    // Held in a variable because both log calls below use a pointer into these bytes.
    const QByteArray stepText = step.toUtf8();
    if (click)
        TVC_UI_STEP(kModule, stepText.constData(), "Click");
    // An emptied secret stops here as well, so for the key and the password no value line is
    // written.
    if (!value.isEmpty())
        TVC_INFO(kModule, "%s %s", stepText.constData(), value.toUtf8().constData());
}

// Sets the message of a control in the alert strip; kind 0 is an error, other kinds are warnings.
// A list has one live entry per control, so a second message replaces the text in place and the
// position is not looked at. A null control is ignored.
void TVCBasicSettings::SetAlertMessage(int kind, QWidget *control, const QString &text, int position)
{
    if (!control)
        return;
    QList<Alert> &alerts = kind == 0 ? errorAlerts : warningAlerts;
    const char *type = kind == 0 ? "Error" : "Warning";
    for (Alert &alert : alerts) {
        // An entry whose label was deleted is skipped, and a new label is made for the control
        // further down.
        if (alert.control == control && alert.label) {
            alert.label->setProperty("alertMessageType", QString::fromLatin1(type));
            alert.label->setText(text);
            UpdateAlertMessages();
            return;
        }
    }
    // The strip's frame is the parent and so deletes the label; the entry just refers to it.
    auto *label = new QLabel(text, ui->alertMessageFrame);
    label->setObjectName(QStringLiteral("alertMessageLabel"));
    label->setWordWrap(true);
    label->setProperty("alertMessageType", QString::fromLatin1(type));
    // Stays hidden until UpdateAlertMessages has decided whether its control is on the page in
    // view.
    label->hide();
    QVBoxLayout *layout = ui->alertMessageFrameLayout;
    // A position of 0 or more is taken as given, as the output tip does with 0; a negative one
    // lets the kind decide.
    int index = position;
    // New entries are appended, so the last error is the newest and the topmost of those placed
    // here. With error A at index 0, error B takes index 0 and A moves to 1.
    if (index < 0) {
        // A newer error goes above the older ones; every error stays above the warnings.
        if (kind != 0)
            index = layout->count();
        else if (errorAlerts.isEmpty() || !errorAlerts.constLast().label)
            index = 0;
        else
            index = std::max(0, layout->indexOf(errorAlerts.constLast().label.data()));
    }
    // Bounded by the count, so a position past the end puts the label last.
    layout->insertWidget(std::min(index, layout->count()), label);
    alerts.append({label, control});
    UpdateAlertMessages();
}

// Empties the text but keeps the entry and its label, so the next message for this control reuses
// them in the same place. With refresh false several messages can be cleared before one
// UpdateAlertMessages.
void TVCBasicSettings::ClearAlertMessage(int kind, QWidget *control, bool refresh)
{
    for (Alert &alert : kind == 0 ? errorAlerts : warningAlerts)
        if (alert.control == control && alert.label)
            alert.label->clear();
    if (refresh)
        UpdateAlertMessages();
}

// The text is empty both for a control without an entry and for one whose message was cleared.
QString TVCBasicSettings::AlertText(int kind, QWidget *control) const
{
    for (const Alert &alert : kind == 0 ? errorAlerts : warningAlerts)
        if (alert.control == control && alert.label)
            return alert.label->text();
    return QString();
}

// Decides anew which alerts show: the control must still exist, have a text and be on the page in
// view. With none left the whole strip goes. It has to run after each change of text or page; for
// a change of row that happens through checkOutputTipsVisible.
void TVCBasicSettings::UpdateAlertMessages()
{
    int shown = 0;
    for (const QList<Alert> *alerts : {&errorAlerts, &warningAlerts}) {
        for (const Alert &alert : *alerts) {
            if (!alert.label)
                continue;
            // The control is tested first because PageOfWidget would take sender() in place of a
            // null one.
            const bool visible = alert.control && !alert.label->text().isEmpty()
                                 && IsOnCurrentPage(PageOfWidget(alert.control), alert.control);
            alert.label->setVisible(visible);
            shown += visible ? 1 : 0;
        }
    }
    setVisibleOfErrorTips(shown > 0);
}

// Shows or hides the strip along with the margins around it.
void TVCBasicSettings::setVisibleOfErrorTips(bool visible)
{
    // The two differ when the strip is already as wanted: asked to show while not hidden, false !=
    // true returns. isHidden() gives the strip's own state even before the dialog is on screen,
    // where isVisible() would be false.
    if (ui->alertMessageFrame->isHidden() != visible)
        return;
    ui->alertMessageFrame->setVisible(visible);
    // The space around the strip drops to 0 with it, so no blank band is left when there is
    // nothing to tell.
    const int margin = visible ? TVCDpiHelper::calculate(this, 20) : 0;
    ui->alertMessageLayout->setContentsMargins(margin, 0, margin, margin);
}

// Tells whether a control's page is in view, and on the output page whether its mode and tab are
// too. A null control asks about the page alone.
bool TVCBasicSettings::IsOnCurrentPage(QWidget *page, QWidget *control) const
{
    // The index in this array is the row in the list, so its order has to follow the rows.
    const QWidget *pages[] = {ui->generalPage, ui->outputPage, ui->audioPage,
                              ui->viewPage,    ui->sourcePage, ui->hotkeyPage};
    // The row is -1 while nothing is selected, which the range test below turns into false.
    const int row = ui->listWidget->currentRow();
    if (!page || row < 0 || row >= int(std::size(pages)) || pages[row] != page)
        return false;
    if (page != ui->outputPage || !control)
        return true;
    // Counts the container itself as inside, since isAncestorOf is false for a widget and itself.
    auto inside = [control](const QWidget *container) {
        return container && (container == control || container->isAncestorOf(control));
    };
    // The output page shows one mode, and in the advanced mode one tab, at a time.
    if (const QWidget *simple = ui->find<QWidget>("simpleOutputModeContainer"); inside(simple))
        return !simple->isHidden();
    if (const QWidget *advanced = ui->find<QWidget>("advOutputModeContainer"); inside(advanced)) {
        if (advanced->isHidden())
            return false;
        // A control of the advanced mode that lies in none of these tabs counts as shown.
        for (const char *name : {"outputSettingsAdvStreamTab", "outputSettingsAdvRecordTab",
                                 "outputSettingsAdvAudioTab", "outputSettingsAdvReplayBufTab"})
            if (const QWidget *tab = ui->find<QWidget>(name); inside(tab))
                return !tab->isHidden();
    }
    return true;
}

// Writes the state when the user changed it, so untouched settings keep what the profile has,
// including its defaults. invert is for settings stored as the opposite of their box. Like the
// other savers it changes the loaded config; writing the file takes a config_save.
void TVCBasicSettings::SaveCheckBox(QAbstractButton *widget, const char *section, const char *value, bool invert)
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (widget && profile && widget->property("changed").toBool())
        config_set_bool(profile, section, value, invert ? !widget->isChecked() : widget->isChecked());
}

// Stores the visible text, so it suits combos whose texts are the values themselves. Where the
// text is translated or just a label, use SaveComboData.
void TVCBasicSettings::SaveCombo(QComboBox *widget, const char *section, const char *value)
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (widget && profile && widget->property("changed").toBool())
        config_set_string(profile, section, value, widget->currentText().toUtf8().constData());
}

// Stores the data of the selected item as text, independent of what the item shows.
void TVCBasicSettings::SaveComboData(QComboBox *widget, const char *section, const char *value)
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (!widget || !profile || !widget->property("changed").toBool())
        return;
    const int index = widget->currentIndex();
    // With nothing selected, or an item without data, an empty string is written.
    const QString data = index >= 0 ? widget->itemData(index).toString() : QString();
    config_set_string(profile, section, value, data.toUtf8().constData());
}

void TVCBasicSettings::SaveEdit(QLineEdit *widget, const char *section, const char *value)
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (widget && profile && widget->property("changed").toBool())
        config_set_string(profile, section, value, widget->text().toUtf8().constData());
}

void TVCBasicSettings::SaveSpinBox(QSpinBox *widget, const char *section, const char *value)
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (widget && profile && widget->property("changed").toBool())
        config_set_int(profile, section, value, widget->value());
}

// Stores which button is checked, counted from 1: the second of three gives 2. With none checked
// the old value stays. Unlike the savers above it looks at no "changed" mark and writes to the
// config it is given, so the caller decides when to call it.
void TVCBasicSettings::SaveRadioGroup(config_t *config, const char *section, const char *value,
                                      const QList<QRadioButton *> &buttons)
{
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i] && buttons[i]->isChecked()) {
            config_set_int(config, section, value, i + 1);
            return;
        }
    }
}

// A QList of labels does not convert to a QList of widgets, so the pointers are copied over.
void TVCBasicSettings::SetLabelsFlexibleWidth(const char *name, int maxWidth, const QList<QLabel *> &labels)
{
    QList<QWidget *> widgets;
    for (QLabel *label : labels)
        widgets << label;
    SetLabelsFlexibleWidth(name, maxWidth, widgets, {});
}

void TVCBasicSettings::SetLabelsFlexibleWidth(const char *name, int maxWidth, const QList<QWidget *> &labels)
{
    SetLabelsFlexibleWidth(name, maxWidth, labels, {});
}

// Gives all the labels one common width, that of the widest but at most maxWidth. It takes three
// passes: free the widths, measure, then fix. Null entries are skipped in each.
void TVCBasicSettings::SetLabelsFlexibleWidth(const char *name, int maxWidth, const QList<QWidget *> &labels,
                                              const QList<QWidget *> &more)
{
    const QList<QWidget *> all = labels + more;
    for (QWidget *widget : all) {
        if (!widget)
            continue;
        // Lifts the fixed width of an earlier run; without this adjustSize would stay bound to it
        // and a changed text or scale would not count.
        widget->setMinimumWidth(0);
        widget->setMaximumWidth(QWIDGETSIZE_MAX);
        widget->adjustSize();
    }
    int width = 0;
    // With widths of 120, 200 and 90 and a maximum of 170 the result goes 120, 170, 170, so all
    // three become 170.
    for (QWidget *widget : all)
        width = std::min(maxWidth, std::max(width, widget ? widget->width() : 0));
    TVC_DEBUG(kModule, "%s label flexible width: %d", name, width);
    for (QWidget *widget : all)
        if (widget)
            widget->setFixedWidth(width);
}

// Hides the others before showing the one, so two of them do not take up room at once, and the
// shown widget may also stand in the hidden list.
void TVCBasicSettings::ShowOnlyWidget(QWidget *parent, QWidget *shown, const QList<QWidget *> &hidden)
{
    for (QWidget *widget : hidden)
        if (widget)
            widget->hide();
    if (shown)
        shown->show();
    // The layout that holds the parent refits it: a size of its own would stay once set, at
    // the contents' narrowest.
    if (parent)
        parent->updateGeometry();
}

// Marks one button of a group as selected; a null selection unmarks them all.
void TVCBasicSettings::SetSelectedButton(QAbstractButton *selected, const QList<QAbstractButton *> &buttons)
{
    for (QAbstractButton *button : buttons) {
        if (!button)
            continue;
        // Qt does not apply style sheet rules on a property again when the property changes, so
        // the style is refreshed after it is set.
        button->setProperty("selected", button == selected);
        tvc_flush_style(button);
    }
}

// Removes a file of the current profile. Nothing happens without a main window or a path, and the
// result of the removal is not looked at, so a file that does not exist is fine.
void TVCBasicSettings::DeleteProfileFile(const char *fileName)
{
    char path[512];
    if (!main || main->GetProfilePath(path, sizeof(path), fileName) <= 0)
        return;
    QFile::remove(QString::fromUtf8(path));
}

// Searches the hotkey page on each call and keeps no pointer between calls. Null when the page has
// no such hotkey, so callers need another source for its keys.
TVCHotkeyWidget *TVCBasicSettings::replayBufferHotkey() const
{
    for (TVCHotkeyWidget *hotkey : ui->hotkeyPage->findChildren<TVCHotkeyWidget *>())
        if (hotkey->name == "ReplayBuffer.Save")
            return hotkey;
    return nullptr;
}

// Brings the form labels of a page to one width. The general page is not in the table, so it and
// unknown pages are left as they are.
void TVCBasicSettings::AlignPageLabels(QWidget *page)
{
    const std::pair<QWidget *, const char *> tags[] = {{ui->outputPage, "output page"},
                                                       {ui->audioPage, "audio page"},
                                                       {ui->viewPage, "view page"},
                                                       {ui->sourcePage, "source page"},
                                                       {ui->hotkeyPage, "hotkey page"}};
    const char *tag = nullptr;
    for (const auto &[candidate, name] : tags)
        if (candidate == page)
            tag = name;
    if (!tag)
        return;
    // The label column of every form on the page, with the labels the pages name.
    QList<QWidget *> labels;
    for (QFormLayout *form : page->findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row that spans both columns has no label item, hence the null test.
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            if (item && item->widget())
                labels << item->widget();
        }
    }
    // Labels that sit outside the forms' label column are found by object name. A label can turn
    // up both ways, so it is added just once.
    for (const char *name : {"formLabel", "audioHotkeyFormLabel", "hotkeyHotkeyFormLabel", "hotkeyFocusTypeLabel"})
        for (QWidget *label : page->findChildren<QWidget *>(QString::fromLatin1(name)))
            if (!labels.contains(label))
                labels << label;
    // The widths have to be fixed before the loop below, which compares each label's wanted width
    // with the one it was given.
    SetLabelsFlexibleWidth(tag, TVCDpiHelper::calculate(this, 170), labels);
    // A label longer than the column's capped width goes on over more lines instead of being cut.
    for (QWidget *widget : labels)
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->wordWrap()
            && label->sizeHint().width() > label->width())
            label->setWordWrap(true);
}

void TVCBasicSettings::AlignOutputPageLabels()
{
    AlignPageLabels(ui->outputPage);
}

// The argument is not read: AlignPageLabels asks TVCDpiHelper for the current scale itself.
void TVCBasicSettings::updateFormLabelWidths(double)
{
    for (QWidget *page : {ui->outputPage, ui->audioPage, ui->viewPage, ui->sourcePage, ui->hotkeyPage})
        AlignPageLabels(page);
}

namespace {

// Names that the form lacks are skipped. Disabling a container also disables what is in it, so
// naming the group is enough.
void setEnabledByName(Ui_TVCBasicSettings *ui, std::initializer_list<const char *> names, bool enabled)
{
    for (const char *name : names)
        if (QWidget *widget = ui->find<QWidget>(name))
            widget->setEnabled(enabled);
}

} // namespace

// Works in both directions: a call after the output has ended enables these controls again.
void TVCBasicSettings::setOutputControlsEnabled()
{
    setEnabledByName(ui.get(),
                     {"outputMode", "outputModeLabel", "simpleRecordingGroupBox", "replayBufferGroupBox", "advReplayBuf",
                      "advReplayBufferGroupBox", "advOutTopContainer", "advOutRecTopContainer",
                      "advOutRecTypeContainer", "advOutputAudioTracksTab", "advNetworkGroupBox"},
                     !outputActive());
}

void TVCBasicSettings::setVideoResolutionEnabled()
{
    // Once locked, the resolution groups stay locked until the dialog opens again.
    if (!outputActive())
        return;
    setEnabledByName(ui.get(), {"groupBoxOutputResolutionFps", "groupBoxViewResolution"}, false);
    // The page itself is the alert's control. The output tip uses the same key when this page is
    // the current one, so the later of the two texts replaces the other.
    SetAlertMessage(1, ui->viewPage, localeText("Basic.Settings.Video.CurrentlyActive"));
}

void TVCBasicSettings::setAudioFormatEnabled()
{
    setEnabledByName(ui.get(), {"sampleRate", "channelSetup"}, !outputActive());
}

void TVCBasicSettings::setAdvancedVideoEnabled()
{
    setEnabledByName(ui.get(), {"advancedVideoContainer"}, !outputActive());
}

namespace {

// What runs, in the words of the output tip; empty while nothing runs.
QString outputTipText(TVCMainWindow *main)
{
    // Without a main window the state is 1, which matches neither test below and gives no tip.
    const int state = main ? main->getCurrentOutputState() : 1;
    // The first test wins when several bits are set: 18 is 16 + 2, so the input text is used and
    // not the one of the virtual camera.
    if (state & (2 | 4 | 8))
        return localeText("Resolution.InputIsActived");
    if (state & 16)
        return localeText("Resolution.VirtualCamIsActived");
    return QString();
}

} // namespace

// Queues the warning so the caller can finish first, as CheckLockedWhileActive does with its
// return value.
void TVCBasicSettings::showOutputActiveWarning()
{
    QString message = outputTipText(main);
    // outputActive() asks another source than the state bits, so it can report an output while the
    // tip is empty; the warning still needs a text then.
    if (message.isEmpty())
        message = localeText("Resolution.VirtualCamIsActived");
    QPointer<TVCBasicSettings> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, message]() {
            if (self)
                TVCAlertView::warning(self, localeText("Alert.Title"), message, QDialogButtonBox::Ok);
        },
        Qt::QueuedConnection);
}

// Connects the tips, the buttons and the reload to their signals, then sets the first state.
// Without a main window just the page change and the failed save are followed. Call it once, as
// the connections are not unique.
void TVCBasicSettings::connectOutputStateSignals()
{
    // Queued so that the handlers called directly for the new row are through first: the tip goes
    // to the page that is current in the stack when the slot runs.
    connect(ui->listWidget, &QListWidget::currentRowChanged, this, &TVCBasicSettings::checkOutputTipsVisible,
            Qt::QueuedConnection);
    if (main) {
        connect(main, &TVCMainWindow::outputStateChanged, this, &TVCBasicSettings::checkOutputTipsVisible,
                Qt::QueuedConnection);
        connect(main, &TVCMainWindow::outputStateChanged, this, &TVCBasicSettings::updateButtonsState,
                Qt::QueuedConnection);
    }
    connect(this, &TVCBasicSettings::sigSaveVideoFailed, this, &TVCBasicSettings::reloadOutputRelatedSettings,
            Qt::QueuedConnection);
    updateOutPutRelatedUI();
}

// Collects the controls that must not change while an output runs, from the keys of a JSON file;
// the values are not used. It has to come after TrackAllWidgets, because untracked widgets are
// left out.
void TVCBasicSettings::loadRecordDisabledWidgets()
{
    static QSet<QString> names;
    // The names are shared by all dialogs and read once. A failed read leaves the set empty, so
    // the next call tries again.
    if (names.isEmpty()) {
        const QString path = ChannelData::findFileInDir(channel_data::defaultSourcePath, QStringLiteral("recordDisabledWidgets"));
        QJsonObject object;
        if (!path.isEmpty() && tvc_read_json_object_file(object, path))
            for (const QString &key : object.keys())
                names.insert(key);
        // Returns before the list is cleared, so without names an earlier list stays as it was.
        if (names.isEmpty())
            return;
    }
    lockedWhileActive.clear();
    for (QWidget *widget : findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        // An invalid "changed" property means the widget was not tracked. Labels and group boxes
        // are left out even when the file names them.
        if (name.isEmpty() || !widget->property("changed").isValid() || !names.contains(name)
            || widget->inherits("QLabel") || widget->inherits("QGroupBox"))
            continue;
        lockedWhileActive.append(widget);
        qDebug() << " matched  -->" << name;
    }
    qDebug() << " matched  " << lockedWhileActive.size();
}

// Takes back the marks that CheckLockedWhileActive looks for, so edits that were dropped do not
// block the next save.
void TVCBasicSettings::clearRecordDisabledChanged()
{
    for (const QPointer<QWidget> &widget : lockedWhileActive)
        if (widget)
            widget->setProperty("changed", false);
}

// Reads the output related pages again from the stored settings and so drops unsaved edits on
// them.
void TVCBasicSettings::reloadOutputRelatedSettings()
{
    // Filling the controls fires most of the signals that user edits fire, so isLoading is up for
    // the whole reload.
    isLoading = true;
    ReadVideoPage();
    ReadOutputPage();
    ReadAudioPage();
    ReadAdvancedPage();
    loadStreamSettings();
    isLoading = false;
    // Cleared after the reading, since the pages' own signals may have set them meanwhile. The
    // general and hotkey flags stay, because those pages are not read here.
    videoDirty = outputsDirty = audioDirty = advancedDirty = stream1Dirty = false;
    clearRecordDisabledChanged();
    // Comes last, when the flags are final.
    updateButtonsState();
}

// The reload comes first and the locks after it, so the locks act on controls that are already
// filled.
void TVCBasicSettings::updateResolutionInfo()
{
    reloadOutputRelatedSettings();
    setOutputControlsEnabled();
    setVideoResolutionEnabled();
}

// Brings the watermark, account and language controls in line with the policy and the running
// outputs, then the buttons and the tip.
void TVCBasicSettings::updateOutPutRelatedUI()
{
    QString tip;
    bool canOnOff = false;
    bool selected = true;
    TVCServerStreamHandler::instance()->getWatermarkPolicy(tip, canOnOff, selected);
    bool usable = canOnOff && !tvc_is_living_or_recording();
    const int state = main ? main->getCurrentOutputState() : 1;
    // Bit 16 together with one of 2, 4 or 8 locks the watermark too: 18 does, while 16 alone
    // leaves the decision to the line above.
    if ((state & 16) && (state & (2 | 4 | 8)))
        usable = false;
    // setChecked does not emit clicked(bool), the signal this box is tracked by, so setting it
    // here does not mark the general page as changed.
    if (auto *watermark = ui->find<QAbstractButton>("watermarkCheckBox"))
        watermark->setChecked(selected);
    setEnabledByName(ui.get(), {"groupBox_19", "label_watermarkTips"}, usable);
    if (auto *tips = ui->find<QLabel>("label_watermarkTips"))
        tips->setText(tip);
    setEnabledByName(ui.get(), {"groupBox_20", "groupBox_21", "accountView", "language"}, !outputActive());
    updateButtonsState();
    checkOutputTipsVisible();
}

// Shows the output tip on rows 0, 1 and 3, which are the general, output and view pages in the
// order of IsOnCurrentPage. Both branches end in UpdateAlertMessages, so a change of row also
// refreshes the other alerts.
void TVCBasicSettings::checkOutputTipsVisible()
{
    const int row = ui->listWidget->currentRow();
    if (row == 0 || row == 1 || row == 3)
        updateOutputTipsUI();
    else
        setVisibleOfOutputTips(false);
}

void TVCBasicSettings::updateOutputTipsUI()
{
    setVisibleOfOutputTips(!outputTipText(main).isEmpty());
}

// The tip is a warning tied to the current page and placed at the top. Clearing touches just this
// page's tip; one left on another page is hidden by IsOnCurrentPage and checked again when its row
// is selected.
void TVCBasicSettings::setVisibleOfOutputTips(bool visible)
{
    QWidget *page = ui->settingsPages->currentWidget();
    if (visible)
        SetAlertMessage(1, page, outputTipText(main), 0);
    else
        ClearAlertMessage(1, page, true);
}

// Puts the replay buffer's keys into both hint labels. The hotkey row on the page comes first, as
// it holds edits not yet saved; the profile's value is used when there is no such row.
void TVCBasicSettings::UpdateReplayBufferHotkeyMessages()
{
    QString sequence;
    if (TVCHotkeyWidget *hotkey = replayBufferHotkey()) {
        sequence = hotkey->KeySequenceText();
        // The spaces go, so "Ctrl + F9" reads "Ctrl+F9".
        sequence.remove(QLatin1Char(' '));
    } else if (config_t *profile = main ? main->GetProfileConfig() : nullptr) {
        sequence = QString::fromUtf8(config_get_string(profile, "Others", "Hotkeys.ReplayBuffer"));
    }
    // Uses replace instead of arg, so a text without "%1" is simply shown unchanged.
    const QString message =
        localeText("Basic.Settings.Output.ReplayBuffer.HotkeyMessage").replace(QStringLiteral("%1"), sequence);
    for (const char *name : {"replayBufferHotkeyMessage1", "replayBufferHotkeyMessage2"})
        if (auto *label = ui->find<QLabel>(name))
            label->setText(message);
}

// Reacts to the show and resize events of some widgets, then hands each event on to the base
// class, so it swallows none itself.
bool TVCBasicSettings::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && watched->objectName() == QLatin1String("outputSettingsAdvTabs")) {
        auto *tabs = static_cast<QWidget *>(watched);
        // The line is placed by hand, as no layout moves it here: in tabs 40 high at a scale of 1
        // it lies at y = 38 and is 1 high.
        if (auto *line = tabs->findChild<QWidget *>(QStringLiteral("outputSettingsAdvTabsHLine")))
            line->setGeometry(0, tabs->height() - TVCDpiHelper::calculate(this, 2), tabs->width(),
                              TVCDpiHelper::calculate(this, 1));
    } else if (type == QEvent::Show) {
        if (watched == ui->sourcePage) {
            // Queued, so this page is aligned once the show event has been dealt with, while the
            // other pages are aligned at once.
            QMetaObject::invokeMethod(this, [this]() { AlignPageLabels(ui->sourcePage); }, Qt::QueuedConnection);
        } else if (watched == ui->outputPage || watched == ui->audioPage || watched == ui->viewPage
                   || watched == ui->hotkeyPage) {
            AlignPageLabels(static_cast<QWidget *>(watched));
        }
        // Renewed on each show, because the keys may have changed on the hotkey page since the
        // last time.
        if (watched == ui->outputPage)
            UpdateReplayBufferHotkeyMessages();
    } else if (type == QEvent::Resize && watched->property("groupName").isValid()) {
        // Group titles on the hotkey page are cut to fit with an ellipsis. The full name stays in
        // the groupName property, so a wider page brings back what was cut.
        if (auto *label = qobject_cast<QLabel *>(watched); label && ui->hotkeyPage->isAncestorOf(label)) {
            // The room is measured on the page and not on the label, whose own size can follow the
            // text set here.
            const int width = ui->hotkeyPage->width() - TVCDpiHelper::calculate(this, 50);
            label->setText(label->fontMetrics().elidedText(label->property("groupName").toString(), Qt::ElideRight,
                                                           std::max(0, width)));
        }
    }
    return TVCDialogView::eventFilter(watched, event);
}

void TVCBasicSettings::resizeEvent(QResizeEvent *event)
{
    TVCDialogView::resizeEvent(event);
}
