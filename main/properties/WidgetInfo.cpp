/*
 * Carries a change in one properties control into the settings of the view that owns it.
 * ControlChanged picks a handler by property type; the handler reads the widget, writes
 * ownerView->settingsData under the property's name, and the view's AfterPropertyChange then runs
 * the common follow-up. Handlers that were cancelled, or that leave the follow-up to someone else,
 * return before that step. Dialogs run their own event loop, so those handlers hold a shared
 * pointer to the record and test the view again afterwards. UserOperation stands apart: it only
 * logs the click and stores nothing.
 */
#include "WidgetInfo.h"

#include "TVCFrameRatePropertyWidget.h"
#include "TVCPropertiesView.h"

#include "TVCColorDialogView.h"
#include "TVCFontDialogView.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "tracelog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <cstring>

namespace {

const char kModule[] = "main/property";
const char kFile[] = "properties-view";

// A null id simply does not match, which lets callers pass the id of a view without a source;
// expected must not be null, since strcmp reads it.
bool isId(const char *id, const char *expected)
{
    return id && std::strcmp(id, expected) == 0;
}

// Accepts limits from 1 to 99999 and turns everything else into 100000: 30 stays 30, while 0, -1
// and 250000 all become 100000. The result is thus always positive and can be given to left().
int effectiveLimit(obs_property_t *prop)
{
    const int limit = obs_property_get_length_limit(prop);
    return limit >= 1 && limit <= 99999 ? limit : 100000;
}

} // namespace

// FontPropertyChanged passes capSize as false for the font the dialog starts from and as true only
// for the preview label, so the cap never reaches the stored size.
void FontFromData(obs_data_t *font_obj, QFont &font, bool capSize);

// The cast leaves controlWidget null when the object is not a widget, which is one reason the
// handlers test it or their own cast before use.
WidgetInfo::WidgetInfo(TVCPropertiesView *view, obs_property_t *prop_, QObject *object, bool suppressed)
    : ownerView(view), prop(prop_), controlObject(object), controlWidget(qobject_cast<QWidget *>(object)),
      writeSuppressed(suppressed)
{
    if (object)
        object->installEventFilter(this);
}

WidgetInfo::~WidgetInfo()
{
    if (controlObject)
        controlObject->removeEventFilter(this);
}

// Holds back a left click on the local-file checkbox of an ffmpeg source while its media is
// loading. Returning true ends the event's delivery, so the box does not toggle and no change
// follows.
bool WidgetInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Double clicks count too: Qt delivers the second press of a quick pair as
    // MouseButtonDblClick, and a button would toggle on it just the same. This test also makes the
    // cast to QMouseEvent below valid.
    if (watched != controlWidget ||
        (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick))
        return QObject::eventFilter(watched, event);
    const char *id = nullptr;
    OBSSource source = ownerView->GetSource(&id);
    const char *name = obs_property_name(prop);
    const bool local = isId(id, "ffmpeg_source") && isId(name, "is_local_file");
    if (local && tvc_property_get_type(prop) == TVC_PROPERTY_BOOL &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The query object carries the request out and the answer back: "method" names the
        // question and the source is expected to set "media_load" in the same object. A key that
        // was not set reads as false, so a source that does not answer lets the click through.
        OBSDataAutoRelease query = obs_data_create();
        obs_data_set_string(query, "method", "media_load");
        obs_source_get_private_data(source, query.Get());
        if (obs_data_get_bool(query, "media_load")) {
            tvc_info(false, kModule, kFile, __LINE__, 0, "media is loading or reading, switch local file is disable.");
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Builds the log text for one user action from the property type. Types not listed return without
// a log line, so a new type has to be added here as well as in ControlChanged.
void WidgetInfo::UserOperation()
{
    const char *name = obs_property_name(prop);
    if (!name)
        return;
    QString text;
    const int kind = tvc_property_get_type(prop);
    switch (kind) {
    case 1: case 6: case 7: case 8: case 9: case 10: case 5002: case 5013: case 5017:
        text = QStringLiteral("property-window:") + name;
        break;
    case 3: case 4:
        text = QStringLiteral("property-window:") + name;
        // text() includes the spin box's prefix and suffix, so a property "opacity" at 40 with the
        // suffix "%" logs "property-window:opacity val:40%".
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(controlWidget.data()))
            text += QStringLiteral(" val:") + spin->text();
        break;
    // One property stands for several buttons, and "idx" on the control tells which was used.
    // Without a control, or with the property unset, the index falls back to 0.
    case 5001:
        text = QStringLiteral("property-window:") +
               QString::fromUtf8(obs_property_button_group_item_text(
                   prop, controlWidget ? controlWidget->property("idx").toInt() : 0));
        break;
    // The log names the child control, because the property's own name would not tell which part
    // of the group was used.
    case 5015:
        if (!controlWidget)
            return;
        text = QStringLiteral("property-window:%1 ").arg(controlWidget->property("child_name").toString());
        break;
    case 5027:
        if (!controlWidget)
            return;
        text = QStringLiteral("property-window:") + controlWidget->property("child_name").toString();
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(controlWidget.data()))
            text += QStringLiteral(" val:") + spin->text();
        break;
    case 5029: case 5030:
        if (!controlWidget)
            return;
        text = QStringLiteral("property-window:%1  objectName:%2 ").arg(name, controlWidget->objectName());
        break;
    default:
        return;
    }
    tvc_ui_step(false, kModule, text.toUtf8().constData(), "Click", kFile, __LINE__);
}

// A case that breaks goes on to AfterPropertyChange, one that returns skips it. Path, font and
// frame rate handlers report false when nothing was stored, so a cancelled dialog triggers no
// follow-up.
void WidgetInfo::ControlChanged()
{
    // A handler may run a nested event loop in which the view rebuilds: keep this record alive.
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    const char *setting = obs_property_name(prop);
    const int kind = tvc_property_get_type(prop);
    // The view gets the first look; when it returns true the change is settled and neither a
    // handler nor the follow-up below runs.
    if (ownerView->TextMotionKindChanged(*this, setting, kind)) return;
    switch (kind) {
    case 0: return;
    case 1: case 5017: case 5020: BoolPropertyChanged(setting); break;
    case 2: BoolGroupPropertyChanged(setting); break;
    case 3: IntPropertyChanged(setting); break;
    case 4: FloatPropertyChanged(setting); break;
    case 5: TextPropertyChanged(setting); break;
    case 7: ListPropertyChanged(setting); break;
    case 13: GroupPropertyChanged(setting); break;
    case 6:
        if (!PathPropertyChanged(setting))
            return;
        break;
    case 10:
        if (!FontPropertyChanged(setting))
            return;
        break;
    case 12:
        if (!FrameRatePropertyChanged(controlWidget, setting, ownerView->settingsData))
            return;
        break;
    // Colours finish through the view's ApplyColor, and buttons have no value to store, so neither
    // takes the common step.
    case 8: ColorPropertyChanged(setting); return;
    case 9: ButtonPropertyChanged(); return;
    case 5001: ButtonGroupPropertyChanged(); return;
    case 5013: RegionCaptureButtonPropertyChanged(setting); return; // the step follows the chosen region
    case 5015: CustomGroupPropertyChanged(setting); break;
    case 5023: TextWithButtonPropertyChanged(setting); break;
    case 5026: CheckboxGroupPropertyChanged(setting); break;
    case 5027: IntGroupPropertyChanged(setting); break;
    case 5029: ObjectCheckboxPropertyChanged(setting); return; // it runs the step itself
    case 5030: ListWithListenButtonPropertyChanged(setting); break;
    // An unlisted type stores nothing here but still gets the follow-up, unlike in UserOperation,
    // where it is dropped.
    default: break;
    }
    // For paths and fonts, a true result means the view was still there after the dialog, so
    // ownerView can be used here.
    ownerView->AfterPropertyChange(prop);
}

void WidgetInfo::BoolPropertyChanged(const char *setting)
{
    // Casting to the base class lets checkboxes, radio buttons and checkable push buttons share
    // this handler. If the cast fails nothing is written, though ControlChanged still runs the
    // follow-up.
    auto *box = qobject_cast<QAbstractButton *>(controlWidget.data());
    if (!box)
        return;
    const bool checked = box->isChecked();
    obs_data_set_bool(ownerView->settingsData, setting, checked);
    tvc_info(false, kModule, kFile, __LINE__, 2, "PropertyOperation %s: %s", setting ? setting : "checkbox",
             checked ? "checked" : "unchecked");
}

// Stores which control of the group was chosen, not a true or false: clicking the one whose "idx"
// is 2 writes the integer 2.
void WidgetInfo::BoolGroupPropertyChanged(const char *setting)
{
    if (!controlWidget)
        return;
    const int idx = controlWidget->property("idx").toInt();
    obs_data_set_int(ownerView->settingsData, setting, idx);
    tvc_info(false, kModule, kFile, __LINE__, 2, "PropertyOperation %s: %d", setting, idx);
    OBSSource source = ownerView->GetSource();
    // The refresh is queued because it rebuilds the controls, and the one that was clicked may
    // still be in the middle of sending its signal.
    if (obs_property_bool_group_clicked(prop, source.Get(), idx))
        QMetaObject::invokeMethod(ownerView, "RefreshProperties", Qt::QueuedConnection);
}

void WidgetInfo::IntPropertyChanged(const char *setting)
{
    auto *spin = qobject_cast<QSpinBox *>(controlWidget.data());
    // A suppressed record skips only the write; the follow-up in ControlChanged still runs.
    if (spin && !writeSuppressed)
        obs_data_set_int(ownerView->settingsData, setting, spin->value());
}

void WidgetInfo::FloatPropertyChanged(const char *setting)
{
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(controlWidget.data()))
        obs_data_set_double(ownerView->settingsData, setting, spin->value());
}

// Multi-line text is stored as typed. Single-line text is either cut to its limit or, for the
// ffmpeg "input" setting, tidied before it is stored.
void WidgetInfo::TextPropertyChanged(const char *setting)
{
    const int type = tvc_property_text_type(prop);
    if (type == OBS_TEXT_MULTILINE) {
        if (auto *edit = qobject_cast<QPlainTextEdit *>(controlWidget.data()))
            obs_data_set_string(ownerView->settingsData, setting, edit->toPlainText().toUtf8().constData());
        return;
    }
    auto *edit = qobject_cast<QLineEdit *>(controlWidget.data());
    if (!edit)
        return;
    QString text = edit->text();
    if (type == TVC_TEXT_LIMITED) {
        const int limit = effectiveLimit(prop);
        // Both size() and left() count UTF-16 units, not bytes: with a limit of 5, "abcdefg"
        // becomes "abcde" in the box and in the settings.
        if (text.size() > limit) {
            text = text.left(limit);
            // setText() emits textChanged, which could lead back into this handler. The earlier
            // blocking state is put back rather than false, so a caller that had already blocked
            // the signals keeps them blocked.
            const bool blocked = edit->blockSignals(true);
            edit->setText(text);
            edit->blockSignals(blocked);
        }
    } else if (isId(ownerView->GetSourceId(), "ffmpeg_source") && isId(setting, "input")) {
        // Trims the ends and reduces inner runs of whitespace to one space, so "  clip  one.mp4 "
        // is stored as "clip one.mp4". The box itself keeps what was typed.
        text = text.simplified();
    }
    obs_data_set_string(ownerView->settingsData, setting, text.toUtf8().constData());
}

bool WidgetInfo::PathPropertyChanged(const char *setting)
{
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    QPointer<TVCPropertiesView> view = ownerView;
    // The texts are copied into QStrings before the dialog opens, so the dialog does not depend on
    // the property's own strings while its event loop runs.
    const QString title = QString::fromUtf8(obs_property_description(prop));
    const QString start = QString::fromUtf8(obs_property_path_default_path(prop));
    const QString filter = QString::fromUtf8(obs_property_path_filter(prop));
    QString path;
    switch (obs_property_path_type(prop)) {
    case OBS_PATH_FILE: path = QFileDialog::getOpenFileName(view, title, start, filter); break;
    case OBS_PATH_FILE_SAVE: path = QFileDialog::getSaveFileName(view, title, start, filter); break;
    case OBS_PATH_DIRECTORY:
        path = QFileDialog::getExistingDirectory(view, title, start,
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        break;
    // An unknown path type leaves the path empty and so ends like a cancelled dialog.
    default: break;
    }
    // The dialog's loop may have rebuilt or closed the view.
    if (path.isEmpty() || !view || !controlWidget)
        return false;
    const char *desc = obs_property_description(prop);
    tvc_info(false, kModule, kFile, __LINE__, 1, "PropertyOperation %s changed.", desc ? desc : "Path");
    if (auto *edit = qobject_cast<QLineEdit *>(controlWidget.data()))
        edit->setText(path);
    obs_data_set_string(view->settingsData, setting, path.toUtf8().constData());
    return true;
}

void WidgetInfo::ListPropertyChanged(const char *setting)
{
    auto *combo = qobject_cast<QComboBox *>(controlWidget.data());
    if (!combo)
        return;
    const obs_combo_format format = obs_property_list_format(prop);
    const obs_combo_type type = obs_property_list_type(prop);
    QVariant data;
    if (type == OBS_COMBO_TYPE_EDITABLE) {
        // An editable list may hold text that matches no item, so the typed text itself is the
        // value; other lists store the data behind the chosen item, not its label.
        data = combo->currentText().toUtf8();
    } else {
        const int index = combo->currentIndex();
        if (index != -1)
            data = combo->itemData(index);
        else {
            // With nothing selected the stored value stays as it was instead of being replaced by
            // an empty one.
            tvc_info(false, kModule, kFile, __LINE__, 1, "PropertyOperation %s: no selected",
                     setting ? setting : "ComboxList");
            return;
        }
    }
    tvc_info(false, kModule, kFile, __LINE__, 2, "PropertyOperation %s: %s", setting ? setting : "ComboxList",
             combo->currentText().toUtf8().constData());
    obs_data_t *settings = ownerView->settingsData;
    switch (format) {
    case OBS_COMBO_FORMAT_INT: obs_data_set_int(settings, setting, data.value<long long>()); break;
    case OBS_COMBO_FORMAT_FLOAT: obs_data_set_double(settings, setting, data.toDouble()); break;
    case OBS_COMBO_FORMAT_STRING: obs_data_set_string(settings, setting, data.toByteArray().constData()); break;
    default: return;
    }
    const char *id = ownerView->GetSourceId();
    // The visible device name is stored beside the hash so that the two keys change together.
    // Either the source id or the view's type can bring this about.
    if ((isId(id, "decklink-input") || ownerView->typeId == "decklink_output") && isId(setting, "device_hash"))
        obs_data_set_string(settings, "device_name", combo->currentText().toUtf8().constData());
}

// Returns false in every case, since the view's ApplyColor does the storing.
bool WidgetInfo::ColorPropertyChanged(const char *setting)
{
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    QPointer<TVCPropertiesView> view = ownerView;
    const int kind = tvc_property_get_type(prop);
    long long value = 0;
    // An object checkbox keeps its colour inside a nested object under "color_val"; the other
    // colour kinds store the number directly under the setting.
    if (kind == TVC_PROPERTY_OBJECT_CHECKBOX) {
        OBSDataAutoRelease object = obs_data_get_obj(view->settingsData, setting);
        value = obs_data_get_int(object, "color_val");
    } else {
        value = obs_data_get_int(view->settingsData, setting);
    }
    // A stock colour with alpha keeps the alpha the user picks.
    const bool withAlpha = obs_property_get_type(prop) == OBS_PROPERTY_COLOR_ALPHA;
    // Red sits in the lowest byte and alpha in the highest: 0xFF3366CC gives red 204, green 102,
    // blue 51 and alpha 255.
    QColor initial(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, (value >> 24) & 0xFF);
    // An own copy of the name, because the property's string may be gone once the dialog returns.
    const QString name = QString::fromUtf8(setting);
    QColor color = TVCColorDialogView::getColor(
        initial, view, QString::fromUtf8(obs_property_description(prop)),
        withAlpha ? TVCColorDialogView::ColorDialogOptions(TVCColorDialogView::ShowAlphaChannel)
                  : TVCColorDialogView::ColorDialogOptions());
    // A stored 0x003366CC starts the dialog with alpha 0, and without an alpha channel the user
    // could not correct it, so the result is made opaque. A cancelled, invalid colour stays
    // invalid after setAlpha().
    if (!withAlpha)
        color.setAlpha(255);
    // ApplyColor finds the record afresh: a refresh during the dialog replaced this one.
    if (color.isValid() && view)
        view->ApplyColor(name, color);
    return false;
}

void WidgetInfo::ButtonPropertyChanged()
{
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    QPointer<TVCPropertiesView> view = ownerView;
    const char *id = nullptr;
    OBSSource source = view->GetSource(&id);
    if (isId(id, "talvo_bgm_source"))
        OnOpenMusicButtonClicked();
    // Opening the music window may run an event loop that closes the view, so the pointer is
    // tested before it is used again; the button callback gets the same test below.
    if (!view)
        return;
    if (obs_property_button_clicked(prop, view->sourceObject) && view)
        QMetaObject::invokeMethod(view, "RefreshProperties", Qt::QueuedConnection);
}

bool WidgetInfo::FontPropertyChanged(const char *setting)
{
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    QPointer<TVCPropertiesView> view = ownerView;
    OBSDataAutoRelease stored = obs_data_get_obj(view->settingsData, setting);
    QFont initial;
    // Without a stored object the dialog starts from the application's default font.
    if (stored)
        FontFromData(stored, initial, false);
    bool accepted = false;
    QFont font = TVCFontDialogView::getFont(&accepted, initial, view, QStringLiteral("Pick a Font"));
    if (!accepted || !view)
        return false;
    tvc_info(false, kModule, kFile, __LINE__, 3, "PropertyOperation FontDialog font:%s style:%s size:%d",
             font.family().toUtf8().constData(), font.styleName().toUtf8().constData(), font.pointSize());
    OBSDataAutoRelease object = obs_data_create();
    obs_data_set_string(object, "face", font.family().toUtf8().constData());
    obs_data_set_string(object, "style", font.styleName().toUtf8().constData());
    obs_data_set_int(object, "size", font.pointSize());
    // On Qt 5's weight scale Medium (57) therefore stays regular and DemiBold (63) counts as bold.
    // The flags add up as bits: bold with italic is 3, bold with underline is 5.
    int flags = font.weight() > QFont::Normal + 7 ? 0x1 : 0; // above 57: bold
    flags |= font.italic() ? 0x2 : 0;
    flags |= font.underline() ? 0x4 : 0;
    flags |= font.strikeOut() ? 0x8 : 0;
    obs_data_set_int(object, "flags", flags);
    if (auto *label = qobject_cast<QLabel *>(controlWidget.data())) {
        QFont shown = label->font();
        FontFromData(object, shown, true);
        label->setFont(shown);
        // The size is repeated as a style rule because a style sheet's font size takes precedence
        // over setFont().
        label->setStyleSheet(QStringLiteral("font-size:%1px;").arg(shown.pointSize()));
        label->setText(QStringLiteral("%1 %2").arg(font.family(), font.styleName()));
    }
    // The settings take their own reference to the object, so the automatic release at the end of
    // this method does not free it.
    obs_data_set_obj(view->settingsData, setting, object);
    return true;
}

void WidgetInfo::GroupPropertyChanged(const char *setting)
{
    auto *group = qobject_cast<QGroupBox *>(controlWidget.data());
    if (!group)
        return;
    // A group without a checkbox cannot be switched off, so it is stored as true.
    obs_data_set_bool(ownerView->settingsData, setting, group->isCheckable() ? group->isChecked() : true);
}

// Only the display changes; the text and the stored setting stay as they are.
void WidgetInfo::SetPasswordVisible(bool visible)
{
    if (auto *edit = qobject_cast<QLineEdit *>(controlWidget.data()))
        edit->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
}

// Writes the visible label into the given object, not into the view's settings: a list named
// "device" fills "device_selected_name". With no selection an empty text is written, so an older
// name does not linger.
void WidgetInfo::StoreSelectedName(obs_data_t *into)
{
    auto *combo = qobject_cast<QComboBox *>(controlWidget.data());
    if (tvc_property_get_type(prop) != TVC_PROPERTY_LIST || !combo)
        return;
    const std::string key = std::string(obs_property_name(prop)) + "_selected_name";
    const QString text = combo->currentIndex() == -1 ? QString() : combo->currentText();
    obs_data_set_string(into, key.c_str(), text.toUtf8().constData());
}

void WidgetInfo::OnOpenMusicButtonClicked()
{
    tvc_ui_step(false, kModule, "property-window:music button", "Click", kFile, __LINE__);
    if (ownerView)
        ownerView->OnOpenMusicButtonClicked(ownerView->GetSource());
}

void WidgetInfo::VirtualBackgroundResourceMotionDisabledChanged(bool motionDisabled)
{
    tvc_ui_step(false, kModule, "property-window:motion disabled", "Click", kFile, __LINE__);
    // The signal says disabled while the setting says enabled, hence the negation: true stores
    // false.
    obs_data_set_bool(ownerView->settingsData, "motion_enabled", !motionDisabled);
    ControlChanged();
}

// All keys of the item are written before the single ControlChanged() call, so the follow-up sees
// a whole item and not a mix of old and new. The two unnamed strings are ignored.
void WidgetInfo::VirtualBackgroundResourceSelected(QString itemId, int type, QString resourcePath,
                                                   QString staticImgPath, QString thumbnailPath, bool talvoResource,
                                                   QString, QString, int dataType)
{
    tvc_ui_step(false, kModule, "property-window:virtual background resource", "Click", kFile, __LINE__);
    obs_data_t *settings = ownerView->settingsData;
    // Paths of built-in resources go through tvc_get_relative_config_path, others are stored as
    // given. The lambda returns its bytes by value, and each temporary lives until the end of its
    // statement, long enough for constData().
    auto path = [talvoResource](const QString &p) {
        return (talvoResource ? tvc_get_relative_config_path(p) : p).toUtf8();
    };
    obs_data_set_bool(settings, "talvo_resource", talvoResource);
    obs_data_set_string(settings, "item_id", itemId.toUtf8().constData());
    obs_data_set_int(settings, "item_type", type);
    obs_data_set_string(settings, "file_path", path(resourcePath).constData());
    obs_data_set_string(settings, "image_file_path", path(staticImgPath).constData());
    obs_data_set_string(settings, "thumbnail_file_path", path(thumbnailPath).constData());
    obs_data_set_int(settings, "category_id", dataType);
    ControlChanged();
}

// Resets the keys that describe the item and leaves "category_id" and "motion_enabled" alone.
// Values are written rather than erased, because an erased key would fall back to its default.
void ClearBackgroundItem(obs_data_t *settings)
{
    obs_data_set_bool(settings, "talvo_resource", false);
    obs_data_set_string(settings, "item_id", "");
    obs_data_set_int(settings, "item_type", 0);
    obs_data_set_string(settings, "file_path", "");
    obs_data_set_string(settings, "image_file_path", "");
    obs_data_set_string(settings, "thumbnail_file_path", "");
}

// Has three outcomes: with no item stored it only signals the view, with a different item stored
// it does nothing, and with the deleted item stored it clears the keys, signals and runs the usual
// change step.
void WidgetInfo::VirtualBackgroundResourceDeleted(QString itemId)
{
    obs_data_t *settings = ownerView->settingsData;
    const QString stored = QString::fromUtf8(obs_data_get_string(settings, "item_id"));
    if (stored.isEmpty()) {
        emit ownerView->reloadOldSettings();
        return;
    }
    if (stored != itemId)
        return;
    // Clearing comes before the signal, so a directly connected slot that reads the settings no
    // longer finds the deleted item.
    ClearBackgroundItem(settings);
    emit ownerView->reloadOldSettings();
    ControlChanged();
}

void WidgetInfo::VirtualBackgroundMyResourceDeleteAll(QStringList itemIds)
{
    obs_data_t *settings = ownerView->settingsData;
    const QString stored = QString::fromUtf8(obs_data_get_string(settings, "item_id"));
    if (stored.isEmpty()) {
        emit ownerView->reloadOldSettings();
        return;
    }
    // An item outside the deleted list stays selected, and neither the signal nor the change step
    // runs.
    if (!itemIds.contains(stored))
        return;
    // The whole item goes, its thumbnail with it: a kept path would name a deleted file.
    ClearBackgroundItem(settings);
    emit ownerView->reloadOldSettings();
    ControlChanged();
}

// The editor does the storing; a widget of another type, or none, yields false, and ControlChanged
// then skips the follow-up.
bool WidgetInfo::FrameRatePropertyChanged(QWidget *widget, const char *name, obs_data_t *settings)
{
    auto *editor = qobject_cast<TVCFrameRatePropertyWidget *>(widget);
    return editor && editor->ApplyChange(name, settings);
}
