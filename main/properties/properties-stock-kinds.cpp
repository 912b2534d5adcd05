// The widgets of the stock property kinds of the properties view.

#include "TVCPropertiesView.h"
#include "WidgetInfo.h"

#include "DoubleSlider.h"
#include "SliderIgnoreScroll.h"
#include "obs-ext-camera-keys.h"
#include "TVCComboBox.h"
#include "TVCSpinBox.h"
#include "frontkit.h"
#include "obs-ext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTextCursor>

#include <cstring>

namespace {

// Builds the Qt controls for the stock property kinds, fills them from the settings and ties them
// to WidgetInfo records. Some builders hand their control to RegisterControl and return it; others
// create the record, set the label and add the row themselves, and those that return a widget give
// null in that case. Stored values are generally put into a control before its signals are
// connected, so that showing them is not taken for an edit. Where both slots are connected here,
// UserOperation comes before ControlChanged, and Qt calls them in that order.
bool isId(const char *id, const char *expected)
{
    return id && std::strcmp(id, expected) == 0;
}

QString longDescription(obs_property_t *prop)
{
    return QString::fromUtf8(obs_property_long_description(prop));
}

QLabel *rowLabel(obs_property_t *prop)
{
    return new QLabel(QString::fromUtf8(obs_property_description(prop)));
}

// Limits from 1 to 99999 count as given; the rest, including 0 for a property without a limit,
// become 100000. So 500 stays 500, while 0 and 250000 both give 100000.
int effectiveLimit(obs_property_t *prop)
{
    const int limit = obs_property_get_length_limit(prop);
    return limit >= 1 && limit <= 99999 ? limit : 100000;
}

} // namespace

// Lays the stored font over the one passed in, so whatever the data leaves out keeps the caller's
// value. The style name is read only together with a face.
void FontFromData(obs_data_t *font_obj, QFont &font, bool capSize)
{
    const char *face = obs_data_get_string(font_obj, "face");
    if (face && *face) {
        font.setFamily(QString::fromUtf8(face));
        font.setStyleName(QString::fromUtf8(obs_data_get_string(font_obj, "style")));
    }
    int size = static_cast<int>(obs_data_get_int(font_obj, "size"));
    if (size) {
        // The cap is the larger of 28 and the font's present size, meant for previews. With a 9
        // point font a stored 72 becomes 28 and a stored 20 stays 20; with a 36 point font the 72
        // becomes 36.
        if (capSize)
            size = std::min(size, std::max(font.pointSize(), 28));
        font.setPointSize(size);
    }
    // The flags only switch attributes on: 5 gives bold and underline, while a font that arrives
    // italic remains italic with flags 0.
    const long long flags = obs_data_get_int(font_obj, "flags");
    if (flags & 0x1)
        font.setWeight(QFont::Bold);
    if (flags & 0x2)
        font.setItalic(true);
    if (flags & 0x4)
        font.setUnderline(true);
    if (flags & 0x8)
        font.setStrikeOut(true);
}

// Gives the stored value as text, so that AddListProperty can compare values of different formats
// in one way. Floats get six decimals, so 0.5 reads "0.500000"; an item must be printed with the
// same pattern before the two are compared. Other formats give a null string.
QString ListValueToString(obs_data_t *settings, const char *name, obs_combo_format format)
{
    switch (format) {
    case OBS_COMBO_FORMAT_INT: return QString::number(obs_data_get_int(settings, name));
    case OBS_COMBO_FORMAT_FLOAT: return QString::asprintf("%f", obs_data_get_double(settings, name));
    case OBS_COMBO_FORMAT_STRING: return QString::fromUtf8(obs_data_get_string(settings, name));
    default: return QString();
    }
}

// The counterpart of ListValueToString for the autoselect value, with the same text forms, so its
// result can be looked up among the items in the same way.
QString ListAutoselectValueToString(obs_data_t *settings, const char *name, obs_combo_format format)
{
    switch (format) {
    case OBS_COMBO_FORMAT_INT: return QString::number(obs_data_get_autoselect_int(settings, name));
    case OBS_COMBO_FORMAT_FLOAT: return QString::asprintf("%f", obs_data_get_autoselect_double(settings, name));
    case OBS_COMBO_FORMAT_STRING: return QString::fromUtf8(obs_data_get_autoselect_string(settings, name));
    default: return QString();
    }
}

// Appends one property item with its value as item data, typed by the list's format. String values
// are kept as UTF-8 byte arrays, which is why the lookups in this code convert with toUtf8()
// before calling findData. A format outside the three leaves the data invalid.
void InsertListItem(QComboBox *combo, obs_property_t *prop, obs_combo_format format, size_t idx)
{
    QVariant data;
    switch (format) {
    case OBS_COMBO_FORMAT_INT: data = QVariant::fromValue<long long>(obs_property_list_item_int(prop, idx)); break;
    case OBS_COMBO_FORMAT_FLOAT: data = obs_property_list_item_float(prop, idx); break;
    case OBS_COMBO_FORMAT_STRING: data = QByteArray(obs_property_list_item_string(prop, idx)); break;
    default: break;
    }
    combo->addItem(QIcon(), QString::fromUtf8(obs_property_list_item_name(prop, idx)), data);
    const char *tips = obs_property_list_item_get_tips(prop, idx);
    // addItem appends, so count() - 1 is the new item; a missing tip becomes an empty one.
    combo->setItemData(combo->count() - 1, tips ? QString::fromUtf8(tips) : QString(), Qt::ToolTipRole);
    if (obs_property_list_item_disabled(prop, idx)) {
        // Clearing all flags greys the item out and makes it unselectable. It is also the mark by
        // which UpdateComboItemStatus and AddListProperty recognise a disabled item later.
        if (auto *model = qobject_cast<QStandardItemModel *>(combo->model()))
            model->item(combo->count() - 1)->setFlags(Qt::NoItemFlags);
    }
}

// Marks the combo "error" when the item at idx is disabled and "normal" otherwise. A null combo,
// index -1 or an index without an item leaves the old status in place.
void UpdateComboItemStatus(QComboBox *combo, int idx)
{
    if (!combo || idx == -1)
        return;
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    if (!model || !model->item(idx))
        return;
    combo->setProperty("status", model->item(idx)->flags() != Qt::NoItemFlags ? "normal" : "error");
    // Qt does not reevaluate style sheet rules when a dynamic property changes, so the style has
    // to be refreshed for the new status to show.
    tvc_flush_style(combo);
}

// Must run after the items were inserted, because the placeholder and its style apply only to a
// list that is still empty.
static void SetupEditableCombo(QComboBox *combo, obs_property_t *prop, const TVCDpiHelper &dpiHelper)
{
    combo->setEditable(true);
    // A combo box has no line edit until it is made editable, so this pointer would be null if the
    // call above came later.
    QLineEdit *edit = combo->lineEdit();
    edit->setReadOnly(obs_property_list_readonly(prop));
    const char *placeholder = obs_property_placeholder(prop);
    if (combo->count() == 0 && placeholder && *placeholder) {
        edit->setPlaceholderText(QString::fromUtf8(placeholder));
        dpiHelper.setStyleSheet(edit, QStringLiteral("QLineEdit:focus { border: none; }QLineEdit { background-color: "
                                                     "#1e1e1e; border: none; min-height: /*hdpi*/ 40px; max-height: "
                                                     "/*hdpi*/ 40px; }"));
    }
}

// Applies the exceptions of two source types. An NDI list with items is enabled; an empty one is
// enabled only if the user has stored a value, and is otherwise disabled. For a camera source the
// combo is left alone and only cameraFlag is raised, provided tracking is on; in all other cases
// the flag keeps the caller's value.
static void AdjustListForSource(QComboBox *combo, obs_source_t *source, obs_data_t *settings, const char *name,
                                const QString &value, int count, bool trackCamera, bool &cameraFlag)
{
    const char *id = obs_source_get_id(source);
    if (isId(id, "ndi_source")) {
        if (count > 0) {
            combo->setEnabled(true);
        } else if (obs_data_has_user_value(settings, name)) {
            combo->setEnabled(true);
            // The stored value becomes an entry of its own although it is not offered now.
            // AddListProperty then finds it, and a fixed list does not replace it with another
            // item.
            if (!value.isEmpty() && combo->findData(value.toUtf8()) == -1)
                combo->addItem(value, value.toUtf8());
        } else {
            combo->setEnabled(false);
        }
    } else if (isId(id, "dshow_input") && trackCamera) {
        cameraFlag = true;
    }
}

// Shared by the plain color kind and the object checkbox kind. The click comes from the button,
// but the record's control is the swatch, since that is the widget showing the value.
void AddColorButtonRow(TVCPropertiesView *view, obs_property_t *prop, QLabel *swatch, QPushButton *button,
                       QHBoxLayout *row, std::vector<std::shared_ptr<WidgetInfo>> &records)
{
    swatch->setObjectName(QStringLiteral("baseColorLabel"));
    const char *name = obs_property_name(prop);
    obs_data_t *settings = view->GetSettings();
    long long value = 0;
    // The object checkbox keeps its color inside a nested object, the plain kind directly under
    // the property name.
    if (tvc_property_get_type(prop) == TVC_PROPERTY_OBJECT_CHECKBOX) {
        OBSDataAutoRelease object = obs_data_get_obj(settings, name);
        value = obs_data_get_int(object, "color_val");
    } else {
        value = obs_data_get_int(settings, name);
    }
    // The stored number holds red in its lowest byte, then green, blue and alpha. 0xFF0080FF gives
    // red 255, green 128 and blue 0, shown as #ff8000.
    QColor color(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, (value >> 24) & 0xFF);
    button->setProperty("themeID", "settingsButtons");
    button->setText(LookupText("Basic.PropertiesWindow.SelectColor"));
    button->setToolTip(longDescription(prop));
    button->setStyleSheet(QStringLiteral("font-weight:bold;"));
    // Only the preview is made opaque, so that a color with low alpha can still be seen; the
    // settings are not touched here.
    color.setAlpha(255);
    swatch->setFrameStyle(QFrame::Sunken | QFrame::Panel);
    swatch->setText(color.name(QColor::HexRgb));
    // A palette built from one color uses it as the window color and derives a contrasting text
    // color, which keeps the hex code readable on dark and light swatches alike.
    QPalette palette(color);
    swatch->setPalette(palette);
    swatch->setStyleSheet(QStringLiteral("background-color :%1; color: %2;")
                              .arg(palette.color(QPalette::Window).name(QColor::HexRgb))
                              .arg(palette.color(QPalette::WindowText).name(QColor::HexRgb)));
    swatch->setAutoFillBackground(true);
    swatch->setAlignment(Qt::AlignCenter);
    swatch->setToolTip(longDescription(prop));
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(swatch);
    row->addSpacing(10);
    row->addWidget(button);
    auto info = std::make_shared<WidgetInfo>(view, prop, swatch);
    QObject::connect(button, &QPushButton::clicked, info.get(), &WidgetInfo::UserOperation);
    QObject::connect(button, &QPushButton::clicked, info.get(), &WidgetInfo::ControlChanged);
    records.push_back(info);
}

QWidget *TVCPropertiesView::AddBoolProperty(obs_property_t *prop, QFormLayout *, bool variant)
{
    const char *name = obs_property_name(prop);
    auto *box = new QCheckBox(QString::fromUtf8(obs_property_description(prop)), this);
    box->setObjectName(QStringLiteral("checkbox"));
    // The box is not yet connected, so showing the stored state does not count as a change.
    box->setChecked(obs_data_get_bool(settingsData, name));
    if (variant) {
        // Right-to-left direction puts the check mark to the right of its text.
        box->setLayoutDirection(Qt::RightToLeft);
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        box->setObjectName(QStringLiteral("formLabel"));
    }
    // This check comes last, so for this source the name set here replaces both earlier ones.
    if (isId(GetSourceId(), "talvo_audio_visualizer_source"))
        box->setObjectName(QStringLiteral("tmLabel"));
    return RegisterControl(prop, box, SIGNAL(stateChanged(int)));
}

// Shows one integer setting as a row of radio buttons, where the value is the position of the
// chosen button. Without items or without a layout nothing is created. The buttons get one record
// each, all for the same property.
void TVCPropertiesView::AddBoolGroupProperty(obs_property_t *prop, QFormLayout *layout)
{
    const size_t count = obs_property_bool_group_item_count(prop);
    if (!count || !layout)
        return;
    const char *name = obs_property_name(prop);
    const bool timer = isId(GetSourceId(), "talvo_timer_source");
    auto *row = new QHBoxLayout;
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->setSpacing(20);
    row->setContentsMargins(0, 0, 0, 0);
    // Radio buttons under one parent exclude each other by default. The group limits that to this
    // row, so choosing here does not clear the choice of another property.
    auto *group = new QButtonGroup(row);
    const long long stored = obs_data_get_int(settingsData, name);
    for (size_t i = 0; i < count; i++) {
        auto *button = new QRadioButton(QString::fromUtf8(obs_property_bool_group_item_text(prop, i)), this);
        group->addButton(button);
        // A stored value outside the positions, such as 3 with three buttons, leaves all of them
        // unchecked.
        button->setChecked(static_cast<long long>(i) == stored);
        // The position travels with the button, since the record holds no index of its own.
        button->setProperty("idx", static_cast<int>(i));
        button->setEnabled(obs_property_bool_group_item_enabled(prop, i));
        if (const char *tip = obs_property_bool_group_item_tooltip(prop, i)) {
            button->setToolTip(QString::fromUtf8(tip));
            button->setAttribute(Qt::WA_AlwaysShowToolTips, !button->isEnabled());
        }
        auto info = std::make_shared<WidgetInfo>(this, prop, button);
        // clicked comes only from the user and only from the button pressed, whereas toggled would
        // also fire for the button that loses its check.
        connect(button, &QRadioButton::clicked, info.get(), &WidgetInfo::UserOperation);
        connect(button, &QRadioButton::clicked, info.get(), &WidgetInfo::ControlChanged);
        records.push_back(info);
        row->addWidget(button);
    }
    if (timer)
        layout->addItem(new QSpacerItem(10, 5, QSizePolicy::Fixed, QSizePolicy::Fixed));
    AddRowSpacing(TVC_PROPERTY_BOOL_GROUP, layout);
    QLabel *label = rowLabel(prop);
    label->setObjectName(QStringLiteral("formLabel"));
    label->setWordWrap(timer);
    layout->addRow(label, row);
}

// Builds a spin box, with a slider in front of it for the slider type. Only the spin box is tied
// to the record, so dragging the slider is reported once, through the spin box it moves.
void TVCPropertiesView::AddIntProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    const char *name = obs_property_name(prop);
    const int value = static_cast<int>(obs_data_get_int(settingsData, name));
    const bool slider = obs_property_int_type(prop) == OBS_NUMBER_SLIDER;
    // In color filter mode with the original chosen, the controls are disabled and show 0 instead
    // of the stored value, and the record is created with writing suppressed.
    const bool bypass = colorFilterMode && colorFilterOriginal;
    auto *row = new QHBoxLayout;

    auto *spin = new TVCSpinBox(this);
    // Overwritten for every int property, as is colorFilterRecord below, so afterwards both refer
    // to the last one built.
    colorFilterSpinBox = spin;
    SetChildLineEditMargins(spin);
    spin->setObjectName(QStringLiteral("spinBox"));
    spin->setEnabled(obs_property_enabled(prop));
    spin->setSuffix(colorFilterMode ? QStringLiteral("%") : QString::fromUtf8(obs_property_int_suffix(prop)));
    // The range must be set before the value, because a spin box cuts values to its current range.
    // With the default upper bound of 99, a stored 250 would turn into 99 even if the property
    // allows 300.
    spin->setMinimum(obs_property_int_min(prop));
    spin->setMaximum(obs_property_int_max(prop));
    spin->setSingleStep(obs_property_int_step(prop));
    spin->setToolTip(longDescription(prop));
    if (bypass) {
        spin->setEnabled(false);
        spin->setValue(0);
        spin->setProperty("handle", false);
    } else {
        spin->setValue(value);
    }
    auto info = std::make_shared<WidgetInfo>(this, prop, spin, bypass);
    colorFilterRecord = info.get();
    records.push_back(info);

    if (slider) {
        auto *bar = new SliderIgnoreScroll(this);
        colorFilterSlider = bar;
        bar->setObjectName(QStringLiteral("slider"));
        bar->setMinimum(obs_property_int_min(prop));
        bar->setMaximum(obs_property_int_max(prop));
        bar->setPageStep(obs_property_int_step(prop));
        bar->setOrientation(Qt::Horizontal);
        bar->setEnabled(obs_property_enabled(prop));
        row->addWidget(bar);
        row->addSpacing(20);
        if (bypass) {
            bar->setProperty("handle", false);
            bar->setEnabled(false);
            bar->setValue(0);
        } else {
            bar->setValue(value);
        }
        // The two controls drive each other without looping, because setValue emits nothing when
        // the value is unchanged. Both already hold their starting value here, so connecting them
        // triggers no write.
        connect(bar, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), bar, &QSlider::setValue);
    }
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), info.get(), &WidgetInfo::UserOperation);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), info.get(), &WidgetInfo::ControlChanged);
    // Connected last, so the view is told after the record's own two slots have run.
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &TVCPropertiesView::OnIntValueChanged);
    row->addWidget(spin);

    label = rowLabel(prop);
    AddRowSpacing(TVC_PROPERTY_INT, layout);
    if (layout)
        layout->addRow(label, row);
}

// Follows the int builder without its color filter handling. The record again listens to the spin
// box alone, and a slider reaches it through the spin box.
void TVCPropertiesView::AddFloatProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    const char *name = obs_property_name(prop);
    const double value = obs_data_get_double(settingsData, name);
    auto *row = new QHBoxLayout;
    auto *spin = new TVCDoubleSpinBox(this);
    spin->setObjectName(QStringLiteral("spinBox"));
    spin->setEnabled(obs_property_enabled(prop));
    spin->setMinimum(obs_property_float_min(prop));
    spin->setMaximum(obs_property_float_max(prop));
    spin->setSingleStep(obs_property_float_step(prop));
    spin->setToolTip(longDescription(prop));
    spin->setSuffix(QString::fromUtf8(obs_property_float_suffix(prop)));
    spin->setValue(value);
    auto info = std::make_shared<WidgetInfo>(this, prop, spin);
    records.push_back(info);
    if (obs_property_float_type(prop) == OBS_NUMBER_SLIDER) {
        auto *bar = new DoubleSlider(this);
        bar->setObjectName(QStringLiteral("slider"));
        // The slider takes its limits, step and starting value in one call, before it is
        // connected, so setting it up does not move the spin box.
        bar->setDoubleLimits(obs_property_float_min(prop), obs_property_float_max(prop),
                             obs_property_float_step(prop), value);
        bar->setOrientation(Qt::Horizontal);
        bar->setEnabled(obs_property_enabled(prop));
        row->addWidget(bar);
        connect(bar, &DoubleSlider::doubleValChanged, spin, &QDoubleSpinBox::setValue);
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), bar, &DoubleSlider::setDoubleVal);
        row->addSpacing(20);
    }
    connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), info.get(), &WidgetInfo::UserOperation);
    connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), info.get(), &WidgetInfo::ControlChanged);
    row->addWidget(spin);
    label = rowLabel(prop);
    AddRowSpacing(TVC_PROPERTY_FLOAT, layout);
    if (layout)
        layout->addRow(label, row);
}

// Multiline and plain text return their registered control. The password kind builds its own row
// with a Show button, sets the label itself and returns null.
QWidget *TVCPropertiesView::AddTextProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    const char *name = obs_property_name(prop);
    const QString value = QString::fromUtf8(obs_data_get_string(settingsData, name));
    const int type = tvc_property_text_type(prop);
    if (type == OBS_TEXT_MULTILINE) {
        auto *edit = new QPlainTextEdit(value);
        edit->setObjectName(QStringLiteral("plainTextEdit"));
        edit->setFrameShape(QFrame::NoFrame);
        const int limit = effectiveLimit(prop);
        // The queued handler belongs to the view, not to the edit, so it can still run after the
        // edit was destroyed; the guarded pointer then ends it.
        QPointer<QPlainTextEdit> guarded = edit;
        connect(
            edit, &QPlainTextEdit::textChanged, this,
            [guarded, limit]() {
                // The length is checked after the change, so typing and pasting are both covered.
                // With a limit of 10, a pasted text of 12 is cut to its first 10 characters.
                if (!guarded || guarded->toPlainText().size() <= limit)
                    return;
                // Replacing the text would emit textChanged again and queue this handler once
                // more. The earlier blocking state is put back instead of simply unblocking.
                const bool blocked = guarded->blockSignals(true);
                guarded->setPlainText(guarded->toPlainText().left(limit));
                guarded->blockSignals(blocked);
                // setPlainText moves the cursor to the start, so it is sent to the end to let
                // typing go on there.
                guarded->moveCursor(QTextCursor::End);
            },
            Qt::QueuedConnection);
        return RegisterControl(prop, edit, SIGNAL(textChanged()));
    }
    if (type == OBS_TEXT_PASSWORD) {
        auto *row = new QHBoxLayout;
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("lineedit"));
        edit->setText(value);
        edit->setEchoMode(QLineEdit::Password);
        auto *show = new QPushButton(LookupText("Show"));
        show->setCheckable(true);
        row->addWidget(edit);
        row->addWidget(show);
        auto info = std::make_shared<WidgetInfo>(this, prop, edit);
        records.push_back(info);
        QPointer<QPushButton> button = show;
        // The record is the context object, so the raw pointer in the lambda is not used after the
        // record is gone: Qt removes the connection with it.
        connect(show, &QPushButton::toggled, info.get(), [info = info.get(), button](bool checked) {
            info->SetPasswordVisible(checked);
            if (button)
                button->setText(checked ? LookupText("Hide") : LookupText("Show"));
        });
        label = rowLabel(prop);
        if (layout)
            layout->addRow(label, row);
        AddRowSpacing(TVC_PROPERTY_TEXT, layout);
        edit->setToolTip(longDescription(prop));
        // textEdited reports typing only, not setText, so filling the field from code does not
        // write the setting.
        connect(edit, &QLineEdit::textEdited, info.get(), &WidgetInfo::ControlChanged);
        return nullptr;
    }
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("lineedit"));
    edit->setText(value);
    edit->setToolTip(longDescription(prop));
    if (isId(GetSourceId(), "talvo_timer_source"))
        SetTimerEditPalette(edit);
    const char *placeholder = obs_property_placeholder(prop);
    if (placeholder && *placeholder)
        edit->setPlaceholderText(QString::fromUtf8(placeholder));
    return RegisterControl(prop, edit, SIGNAL(textEdited(const QString &)));
}

void TVCPropertiesView::SetTimerEditPalette(QWidget *edit)
{
    QPalette palette = edit->palette();
    // A palette keeps separate colors for active, inactive and disabled widgets; setting one group
    // alone would let the placeholder change color as the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::PlaceholderText, QColor(QStringLiteral("#666666")));
    edit->setPalette(palette);
}

// The path field is read-only and serves as display, so a new path comes in through the button.
// The record is tied to the field, while the button's click drives its slots.
void TVCPropertiesView::AddPathProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    const char *name = obs_property_name(prop);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("lineedit"));
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    edit->setText(QString::fromUtf8(obs_data_get_string(settingsData, name)));
    edit->setReadOnly(true);
    edit->setToolTip(longDescription(prop));
    edit->setStyleSheet(QStringLiteral("border:none;"));
    auto *button = new QPushButton(LookupText("Browse"), this);
    TVCDpiHelper().setFixedSize(button, QSize(136, 40));
    button->setObjectName(QStringLiteral("browse"));
    button->setProperty("themeID", "settingsButtons");
    // Both widgets are disabled, as a disabled field alone would leave the button working.
    if (!obs_property_enabled(prop)) {
        edit->setEnabled(false);
        button->setEnabled(false);
    }
    row->addWidget(edit);
    row->addWidget(button);
    auto info = std::make_shared<WidgetInfo>(this, prop, edit);
    connect(button, &QPushButton::clicked, info.get(), &WidgetInfo::UserOperation);
    connect(button, &QPushButton::clicked, info.get(), &WidgetInfo::ControlChanged);
    records.push_back(info);
    AddRowSpacing(TVC_PROPERTY_PATH, layout);
    label = rowLabel(prop);
    if (layout)
        layout->addRow(label, row);
}

// Fills a combo box, finds the item for the stored value and registers it. An editable list is
// free text and reports through editTextChanged. A fixed list reports index changes, may mark a
// disabled choice through warning, and must end up with a value that it offers. For an editable
// list warning is left as the caller set it.
QWidget *TVCPropertiesView::AddListProperty(obs_property_t *prop, bool &warning)
{
    const char *name = obs_property_name(prop);
    auto *combo = new TVCComboBox(this);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setObjectName(QStringLiteral("combobox"));
    const obs_combo_type type = obs_property_list_type(prop);
    const obs_combo_format format = obs_property_list_format(prop);
    const size_t count = obs_property_list_item_count(prop);
    for (size_t i = 0; i < count; i++)
        InsertListItem(combo, prop, format, i);
    const bool editable = type == OBS_COMBO_TYPE_EDITABLE;
    // Runs once the items are in, since the setup asks whether the list is empty.
    if (editable)
        SetupEditableCombo(combo, prop, TVCDpiHelper());
    combo->setToolTip(longDescription(prop));
    const QString value = ListValueToString(settingsData, name, format);

    bool cameraFlag = false;
    OBSSource source = GetSource();
    if (source)
        AdjustListForSource(combo, source, settingsData, name, value, static_cast<int>(count), trackCameraResolution,
                            cameraFlag);

    int found = -1;
    if (editable && format == OBS_COMBO_FORMAT_STRING) {
        combo->setCurrentIndex(combo->findData(value.toUtf8()));
        // The text is set after the index because index -1 clears the field. A stored value that
        // is not among the items therefore still shows as typed.
        combo->lineEdit()->setText(value);
    } else {
        found = combo->findData(format == OBS_COMBO_FORMAT_STRING ? QVariant(value.toUtf8()) : QVariant(value),
                                Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The value is text while the item data are integers, so a failed direct lookup is
        // repeated with the data printed in the same form. A stored 2 then matches the item whose
        // data prints as "2".
        if (format == OBS_COMBO_FORMAT_INT && found == -1) {
            for (int i = 0; i < combo->count() && found == -1; i++)
                if (QString::number(combo->itemData(i).value<long long>()) == value)
                    found = i;
        }
        // Both sides are compared with six decimals, so numbers that differ only beyond the sixth
        // count as the same item.
        if (format == OBS_COMBO_FORMAT_FLOAT && found == -1) {
            for (int i = 0; i < combo->count() && found == -1; i++)
                if (QString::asprintf("%f", combo->itemData(i).toDouble()) == value)
                    found = i;
        }
    }

    bool asEditable = editable;
    if (trackCameraResolution && isId(name, TVC_CAMERA_RESOLUTION) && combo->currentIndex() == -1 && combo->count() > 0) {
        if (editable && format == OBS_COMBO_FORMAT_STRING) {
            // Only an editable string list gets here. It is not yet registered, so selecting the
            // first item would not be noticed and its text is written to the settings directly.
            combo->setCurrentIndex(0);
            obs_data_set_string(settingsData, name, combo->currentText().toUtf8().constData());
        }
    }
    if (!asEditable) {
        if (found != -1) {
            // The index is set before the connections below, so showing the stored item causes no
            // write and no rebuild.
            UpdateComboItemStatus(combo, found);
            combo->setCurrentIndex(found);
        }
        if (obs_data_has_autoselect_value(settingsData, name)) {
            const QString autoValue = ListAutoselectValueToString(settingsData, name, format);
            const int a = combo->findData(format == OBS_COMBO_FORMAT_STRING ? QVariant(autoValue.toUtf8())
                                                                              : QVariant(autoValue));
            const int current = combo->currentIndex();
            if (a != -1 && current != -1 && a != current) {
                // When the autoselect value belongs to a different item, the current item's text
                // is extended with that item's text. Only the label changes; the data behind it
                // still holds the stored value.
                combo->setItemText(current, LookupText("Basic.PropertiesWindow.AutoSelectFormat")
                                                .arg(combo->itemText(current), combo->itemText(a)));
            }
        }
        if (auto *model = qobject_cast<QStandardItemModel *>(combo->model())) {
            const int current = combo->currentIndex();
            // The caller is warned when the stored value is in the list but its item is disabled.
            warning = found != -1 && current != -1 && model->item(current) && model->item(current)->flags() == Qt::NoItemFlags;
        }
        auto info = std::make_shared<WidgetInfo>(this, prop, combo);
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), info.get(), &WidgetInfo::UserOperation);
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), info.get(),
                &WidgetInfo::ControlChanged);
        records.push_back(info);
        // cameraFlag is raised only for a tracked camera source. The connection is made after the
        // stored item was shown, so that step alone does not mark the resolution as edited.
        if (cameraFlag && (isId(name, TVC_CAMERA_RESOLUTION) || isId(name, TVC_CAMERA_RES_TYPE)))
            connect(combo, &QComboBox::currentTextChanged, this, [this]() { resolutionEdited = true; });
        // An empty list is left out, so the stored value survives while no items are available.
        if (found == -1 && combo->count() > 0) {
            // The stored value is not offered: the shown item becomes the value.
            if (combo->currentIndex() == -1)
                combo->setCurrentIndex(0);
            // Adding the first item to an empty fixed combo already selects index 0, so usually no
            // change signal fires here and the record has to be called directly.
            info->ControlChanged();
        }
        return combo;
    }
    // Connected once the text is in place; the signal covers typing as well as picking an item.
    return RegisterControl(prop, combo, SIGNAL(editTextChanged(const QString &)));
}

void TVCPropertiesView::AddColorProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    auto *button = new QPushButton;
    auto *swatch = new QLabel;
    auto *row = new QHBoxLayout;
    if (!obs_property_enabled(prop)) {
        button->setEnabled(false);
        swatch->setEnabled(false);
    }
    // The helper also creates the record, so this method pushes none of its own.
    AddColorButtonRow(this, prop, swatch, button, row, records);
    label = rowLabel(prop);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    AddRowSpacing(TVC_PROPERTY_COLOR, layout);
    if (layout)
        layout->addRow(label, row);
}

QWidget *TVCPropertiesView::AddButtonProperty(obs_property_t *prop, QFormLayout *layout)
{
    const char *name = obs_property_name(prop);
    auto *button = new QPushButton(QString::fromUtf8(obs_property_description(prop)), this);
    button->setProperty("themeID", "settingsButtons");
    button->setObjectName(QStringLiteral("button"));
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    // The button with this name takes a whole row without a label. It is registered and placed
    // here, and null is returned since no widget is left to place.
    if (isId(name, "open_button")) {
        button->setObjectName(QStringLiteral("open_button"));
        RegisterControl(prop, button, SIGNAL(clicked()));
        AddRowSpacing(TVC_PROPERTY_BUTTON, layout);
        if (layout)
            layout->addRow(button);
        return nullptr;
    }
    return RegisterControl(prop, button, SIGNAL(clicked()));
}

// Previews the stored font in a label beside a select button. The record's control is the label,
// which shows the current choice, while the button only starts the change.
void TVCPropertiesView::AddFontProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    const char *name = obs_property_name(prop);
    OBSDataAutoRelease fontObj = obs_data_get_obj(settingsData, name);
    const QString face = QString::fromUtf8(obs_data_get_string(fontObj, "face"));
    const QString style = QString::fromUtf8(obs_data_get_string(fontObj, "style"));
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("fontButton"));
    button->setProperty("themeID", "settingsButtons");
    button->setText(LookupText("Basic.PropertiesWindow.SelectFont"));
    button->setToolTip(longDescription(prop));
    auto *fontLabel = new QLabel(this);
    fontLabel->setObjectName(QStringLiteral("fontLabel"));
    if (!obs_property_enabled(prop)) {
        button->setEnabled(false);
        fontLabel->setEnabled(false);
    }
    QFont font = fontLabel->font();
    // Starts from the label's own font, so missing data keep its look, and caps the size so that a
    // large stored font does not stretch the row.
    FontFromData(fontObj, font, true);
    fontLabel->setFrameStyle(QFrame::Sunken | QFrame::Panel);
    fontLabel->setFont(font);
    // A style sheet size overrides the size from setFont, so the capped number is repeated here,
    // in pixels. A stored 72 on a 9 point label gives 28px.
    fontLabel->setStyleSheet(QStringLiteral("font-size:%1px;").arg(font.pointSize()));
    // Both parts are filled in by one arg() call, so a percent sign in the face name is not taken
    // for the second marker.
    fontLabel->setText(QStringLiteral("%1 %2").arg(face, style));
    fontLabel->setAlignment(Qt::AlignCenter);
    fontLabel->setToolTip(longDescription(prop));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(fontLabel);
    row->addSpacing(10);
    row->addWidget(button);
    auto info = std::make_shared<WidgetInfo>(this, prop, fontLabel);
    connect(button, &QPushButton::clicked, info.get(), &WidgetInfo::UserOperation);
    connect(button, &QPushButton::clicked, info.get(), &WidgetInfo::ControlChanged);
    records.push_back(info);
    label = rowLabel(prop);
    AddRowSpacing(TVC_PROPERTY_FONT, layout);
    if (layout)
        layout->addRow(label, row);
}

// Puts the group's own properties into a form inside a group box by calling AddProperty for them,
// which may come back here for a nested group. Without an outer layout nothing is built, the inner
// properties included.
void TVCPropertiesView::AddGroupProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    const char *name = obs_property_name(prop);
    // The gap separates the group from what precedes it; a previousKind of 0 means that it opens
    // its form and needs none.
    if (previousKind != 0)
        layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    auto *group = new QGroupBox(QString::fromUtf8(obs_property_description(prop)));
    const bool checkable = obs_property_group_type(prop) == OBS_GROUP_CHECKABLE;
    group->setCheckable(checkable);
    // Only a checkable group has a stored state; a plain one is treated as checked.
    group->setChecked(checkable ? obs_data_get_bool(settingsData, name) : true);
    group->setAccessibleName(QStringLiteral("group"));
    group->setEnabled(obs_property_enabled(prop));
    auto *inner = new QFormLayout;
    inner->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    group->setLayout(inner);
    // The spacing state is one member shared by all nesting levels, so the outer value is saved
    // before the inner form uses it and restored afterwards.
    const int saved = previousKind;
    obs_properties_t *content = obs_property_group_content(prop);
    for (obs_property_t *p = obs_properties_first(content); p; obs_property_next(&p)) {
        // Reset before every inner property, so each is spaced as if it were the first in its
        // form.
        previousKind = 0;
        AddProperty(p, inner);
    }
    previousKind = saved;
    // rowCount() is the next free row, and the spanning role lets the box cover both the label and
    // the field column.
    layout->setWidget(layout->rowCount(), QFormLayout::SpanningRole, group);
    AddRowSpacing(TVC_PROPERTY_GROUP, layout);
    auto info = std::make_shared<WidgetInfo>(this, prop, group);
    // Connected after setChecked, so restoring the stored state is not reported. The record is
    // pushed after those of the inner properties.
    connect(group, &QGroupBox::toggled, info.get(), &WidgetInfo::ControlChanged);
    records.push_back(info);
}
