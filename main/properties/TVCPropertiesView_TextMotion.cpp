// The text-motion source's kinds: texts, tab frame, font, colour and motion groups, and the
// timer's family and weight row. Change handlers start from a copy of the whole group object, so
// keys they do not edit ("is-font", "is-font-size" and the source's own) survive a change.

#include "TVCPropertiesView.h"
#include "TVCPropertiesView_TextMotion.h"
#include "WidgetInfo.h"
#include "ITextMotionTemplateHelper.h"
#include "SliderIgnoreScroll.h"
#include "TVCColorDialogView.h"
#include "TVCComboBox.h"
#include "TVCSpinBox.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "tracelog.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const char kModule[] = "main/property";
const char kFile[] = "properties-view";
const int kMaxTextLength = 200;

void logStep(const char *text)
{
    tvc_ui_step(false, kModule, text, "Click", kFile, __LINE__);
}

// A new group object holding every key of the stored one; defaults of the listed keys are made
// explicit, as the source reads them from the stored group.
obs_data_t *copyGroup(obs_data_t *settings, const char *name, std::initializer_list<const char *> ints,
                      std::initializer_list<const char *> bools, std::initializer_list<const char *> strings)
{
    obs_data_t *copy = obs_data_create();
    OBSDataAutoRelease old = obs_data_get_obj(settings, name);
    if (!old)
        return copy;
    obs_data_apply(copy, old);
    for (const char *key : ints)
        obs_data_set_int(copy, key, obs_data_get_int(old, key));
    for (const char *key : bools)
        obs_data_set_bool(copy, key, obs_data_get_bool(old, key));
    for (const char *key : strings)
        obs_data_set_string(copy, key, obs_data_get_string(old, key));
    return copy;
}

QSpacerItem *fixedSpacer(int w, int h)
{
    return new QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor colorFromAbgr(long long value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, 255);
}

void showColorOnLabel(QLabel *label, const QColor &color)
{
    label->setFrameStyle(QFrame::Sunken | QFrame::Panel);
    label->setText(color.name(QColor::HexRgb));
    const QPalette palette(color);
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("font-weight: normal;background-color :%1; color: %2;")
                             .arg(palette.color(QPalette::Window).name(QColor::HexArgb))
                             .arg(palette.color(QPalette::WindowText).name(QColor::HexArgb)));
    label->setAutoFillBackground(true);
    tvc_flush_style(label);
}

int indexOf(QObject *control)
{
    const QVariant index = control ? control->property("index") : QVariant();
    return index.isValid() ? index.toInt() : -100;
}

} // namespace

long long ColorToAbgrInt(const QColor &color)
{
    return (long long)color.red() | ((long long)color.green() << 8) | ((long long)color.blue() << 16) |
           ((long long)color.alpha() << 24);
}

TMTextAlignBtn::TMTextAlignBtn(const QString &name, bool checked, bool toggleMode, QWidget *parent)
    : QPushButton(parent), ownChecked(checked)
{
    innerLabel = new QLabel(this);
    innerLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    innerLabel->setObjectName(QStringLiteral("Label_%1").arg(name));
    innerLabel->setProperty("checked", false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(innerLabel);
    setLayout(layout);
    if (toggleMode) {
        connect(this, &QPushButton::toggled, this, [this](bool on) { SetLabelState("checked", on); });
    } else {
        setChecked(ownChecked);
        connect(this, &QPushButton::clicked, this, [this]() {
            ownChecked = !ownChecked;
            SetLabelState("checked", ownChecked);
            setChecked(ownChecked);
        });
    }
}

void TMTextAlignBtn::SetLabelState(const char *name, bool on)
{
    innerLabel->setProperty(name, on);
    tvc_flush_style_recursive(innerLabel);
}

bool TMTextAlignBtn::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (isEnabled())
            innerLabel->setProperty("pressed", true);
        break;
    case QEvent::MouseButtonRelease:
        if (isEnabled())
            innerLabel->setProperty("pressed", false);
        break;
    case QEvent::EnabledChange: innerLabel->setProperty("enabled", isEnabled()); break;
    case QEvent::HoverEnter:
        if (isEnabled())
            innerLabel->setProperty("hovered", true);
        else
            setToolTip(LookupText("textmotion.align.tooltip"));
        break;
    case QEvent::HoverLeave:
        if (isEnabled())
            innerLabel->setProperty("hovered", false);
        break;
    default: break;
    }
    tvc_flush_style(innerLabel);
    return QPushButton::event(e);
}

bool TMCheckBox::event(QEvent *e)
{
    if (e->type() == QEvent::HoverEnter && !isEnabled() && !isChecked() &&
        objectName().compare(QStringLiteral("checkBox"), Qt::CaseInsensitive) == 0)
        setToolTip(LookupText("textmotion.background.tooltip"));
    return QCheckBox::event(e);
}

bool TVCPropertiesView::AddTextMotionKind(obs_property_t *prop, int kind, QFormLayout *form, QLabel *&label)
{
    switch (kind) {
    case TVC_PROPERTY_TM_TEXT_COUNT: AddTextMotionTextCountProperty(prop, form); return true;
    case TVC_PROPERTY_TM_TAB_FRAME: AddTextMotionTabFrameProperty(prop, form); return true;
    case TVC_PROPERTY_TM_TEMPLATE_LIST: AddTextMotionTemplateListProperty(prop, form); return true;
    case TVC_PROPERTY_TM_TEMPLATE_BUTTONS: AddTextMotionTemplateButtonsProperty(prop); return true;
    case TVC_PROPERTY_TM_FONT: AddTextMotionFontProperty(prop, form, label); return true;
    case TVC_PROPERTY_TM_COLOR: AddTextMotionColorProperty(prop, form, label); return true;
    case TVC_PROPERTY_TM_MOTION: AddTextMotionMotionProperty(prop, form, label); return true;
    case TVC_PROPERTY_FONT_FAMILY_WEIGHT: AddFontFamilyWeightProperty(prop, form, label); return true;
    default: return false;
    }
}

std::shared_ptr<WidgetInfo> TVCPropertiesView::AddTextMotionRecord(obs_property_t *prop, QObject *control)
{
    auto record = std::make_shared<WidgetInfo>(this, prop, control);
    records.push_back(record);
    return record;
}

// ---- texts (5006)

void TVCPropertiesView::AddTextMotionTextCountProperty(obs_property_t *prop, QFormLayout *form)
{
    if (!form)
        return;
    OBSDataAutoRelease group = obs_data_get_obj(settingsData, obs_property_name(prop));
    const int count = (int)obs_data_get_int(group, "text-count");
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    AddTextMotionTextEdits(prop, count, group, row);
    form->addRow(row);
    form->addItem(fixedSpacer(10, 5));
}

void TVCPropertiesView::AddTextMotionTextEdits(obs_property_t *prop, int count, obs_data_t *group, QHBoxLayout *row)
{
    bool allFilled = true;
    for (int i = 1; i <= count; i++) {
        const QString text =
            QString::fromUtf8(obs_data_get_string(group, QStringLiteral("text-content-%1").arg(i).toUtf8()));
        auto *edit = new QPlainTextEdit(text);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setObjectName(QStringLiteral("%1_%2").arg(QStringLiteral("plainTextEdit")).arg(i));
        edit->setFrameShape(QFrame::NoFrame);
        auto record = AddTextMotionRecord(prop, edit);
        connect(edit, &QPlainTextEdit::textChanged, record.get(),
                [this, edit, record = record.get()]() { TextMotionTextEdited(edit, record); });
        row->addWidget(edit);
        allFilled = allFilled && !text.trimmed().isEmpty();
    }
    QMetaObject::invokeMethod(this, [this, allFilled]() { emit okButtonControl(allFilled); }, Qt::QueuedConnection);
}

void TVCPropertiesView::TextMotionTextEdited(QPlainTextEdit *edit, WidgetInfo *record)
{
    if (edit->toPlainText().size() > kMaxTextLength) {
        const QSignalBlocker blocker(edit);
        edit->setPlainText(edit->toPlainText().left(kMaxTextLength));
        edit->moveCursor(QTextCursor::End);
    }
    OBSDataAutoRelease group = obs_data_get_obj(settingsData, obs_property_name(record->Property()));
    const char *otherKey = nullptr;
    if (edit->objectName() == QLatin1String("plainTextEdit_1") && obs_data_get_int(group, "text-count") == 2)
        otherKey = "text-content-2";
    else if (edit->objectName() == QLatin1String("plainTextEdit_2") && edit->isVisible())
        otherKey = "text-content-1";
    const bool enable = (!otherKey || *obs_data_get_string(group, otherKey)) &&
                        !edit->toPlainText().trimmed().isEmpty();
    emit okButtonControl(enable);
    record->ControlChanged();
}

// ---- tab frame (5007)

void TVCPropertiesView::AddTextMotionTabFrameProperty(obs_property_t *prop, QFormLayout *form)
{
    if (!form)
        return;
    const char *name = obs_property_name(prop);
    const int value = (int)obs_data_get_int(settingsData, name);
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("TMTabFrame"));
    auto *layout = new QHBoxLayout(frame);
    layout->setAlignment(Qt::AlignLeft);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const char *id = GetSourceId();
    const bool visualizer = id && strcmp(id, "talvo_audio_visualizer_source") == 0;
    const bool timer = id && strcmp(id, "talvo_timer_source") == 0;
    if (timer)
        frame->setProperty("height_timer", true);
    auto *group = new QButtonGroup(frame);
    const char *tabs[] = {"textmotion.select.template", "textmotion.detailed.settings"};
    for (int i = 0; i < 2; i++) {
        auto *button = new QPushButton(LookupText(tabs[i]));
        button->setObjectName(QStringLiteral("TMTabButton"));
        group->addButton(button, i);
        button->setAutoExclusive(true);
        button->setCheckable(true);
        button->setChecked(value == i);
        layout->addWidget(button);
    }
    if (!group->button(value)) {
        delete frame;
        return;
    }
    group->button(value)->setChecked(true);
    auto record = AddTextMotionRecord(prop, group);
    connect(group, &QButtonGroup::idClicked, record.get(), [this, record = record.get()](int) {
        record->ControlChanged();
        templateRebuildPending = true;
    });
    if (visualizer) {
        form->addItem(fixedSpacer(10, 10));
        form->addRow(frame);
        form->addItem(value != 0 ? fixedSpacer(10, 10) : fixedSpacer(10, 5));
    } else if (timer) {
        form->addItem(fixedSpacer(10, 6));
        previousKind = TVC_PROPERTY_TM_TAB_FRAME;
        form->addRow(frame);
    } else {
        AddRowSpacing(TVC_PROPERTY_TM_TAB_FRAME, form);
        form->addRow(frame);
    }
}

// ---- templates (5008, 5009); the buttons and their groups belong to the template helper

int TVCPropertiesView::ChosenTemplateId(int stored)
{
    if (stored == 0 && textMotionHelper && textMotionHelper->defaultTemplateId() != 0)
        return textMotionHelper->defaultTemplateId();
    return stored;
}

void TVCPropertiesView::AddTextMotionTemplateListProperty(obs_property_t *prop, QFormLayout *form)
{
    if (!form || !textMotionHelper)
        return;
    const int tab = (int)obs_data_get_int(settingsData, obs_property_name(prop));
    obs_property_t *next = prop;
    const int id = obs_property_next(&next) && next
                       ? ChosenTemplateId((int)obs_data_get_int(settingsData, obs_property_name(next)))
                       : -1;
    if (tab < 0 || id < 0)
        return;
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 15, 0, 0);
    column->setSpacing(15);
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("TMTabTemplistFrame"));
    auto *tabsRow = new QHBoxLayout(frame);
    tabsRow->setSpacing(0);
    tabsRow->setContentsMargins(31, 0, 31, 0);
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    grid->setAlignment(Qt::AlignLeft);
    auto *tabs = new QButtonGroup(frame);
    const QString current = textMotionHelper->findTemplateGroupName(id);
    const QStringList names = {QStringLiteral("TITLE"), QStringLiteral("SOCIAL"), QStringLiteral("CAPTION"),
                               QStringLiteral("ELEMENT")};
    for (int i = 0; i < names.size(); i++) {
        auto *button = new QPushButton(names[i].toUpper());
        button->setObjectName(QStringLiteral("TMTabTemplistBtn"));
        tabs->addButton(button, i);
        button->setAutoExclusive(true);
        button->setCheckable(true);
        button->setChecked(templateTabChosen ? tab == i : names[i].compare(current, Qt::CaseInsensitive) == 0);
        tabsRow->addWidget(button);
        if (i + 1 < names.size())
            tabsRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Fixed));
    }
    if (templateTabChosen)
        FillTemplateGrid(tab, tab < names.size() ? names[tab].toLower() : QString(), grid);
    else
        FillTemplateGrid(tab, current.toLower(), grid);
    auto record = AddTextMotionRecord(prop, tabs);
    connect(tabs, &QButtonGroup::idClicked, record.get(), &WidgetInfo::ControlChanged);
    connect(tabs, &QButtonGroup::idClicked, frame, [this, tabs, grid](int clicked) {
        if (clicked < 0)
            return;
        FillTemplateGrid(clicked, tabs->button(clicked)->text().toLower(), grid);
        templateTabChosen = true;
    });
    column->addWidget(frame);
    column->addLayout(grid, 1);
    form->addRow(column);
}

void TVCPropertiesView::FillTemplateGrid(int, const QString &category, QGridLayout *grid)
{
    while (QLayoutItem *item = grid->takeAt(0)) {
        if (item->widget())
            item->widget()->setParent(nullptr);
        delete item;
    }
    QButtonGroup *group = textMotionHelper ? textMotionHelper->getTemplateButtonGroup(category) : nullptr;
    if (!group)
        return;
    const auto buttons = group->buttons();
    for (int k = 0; k < buttons.size(); k++) {
        group->setId(buttons[k], buttons[k]->property("ID").toInt());
        grid->addWidget(buttons[k], k / 4, k % 4);
    }
}

void TVCPropertiesView::AddTextMotionTemplateButtonsProperty(obs_property_t *prop)
{
    if (!textMotionHelper)
        return;
    const int stored = (int)obs_data_get_int(settingsData, obs_property_name(prop));
    if (stored < 0)
        return;
    const int id = ChosenTemplateId(stored);
    if (QButtonGroup *group =
            textMotionHelper->getTemplateButtonGroup(textMotionHelper->findTemplateGroupName(id))) {
        textMotionHelper->resetTemplateButtons();
        if (QAbstractButton *button = group->button(id))
            button->setChecked(true);
    }
    for (const QString &name : textMotionHelper->getTemplateGroups()) {
        QButtonGroup *group = textMotionHelper->getTemplateButtonGroup(name.toLower());
        if (!group)
            continue;
        auto record = AddTextMotionRecord(prop, group);
        connect(group, &QButtonGroup::idClicked, record.get(), &WidgetInfo::ControlChanged);
    }
}

// ---- the group frame and rows of the style kinds

QLabel *TVCPropertiesView::AddTextMotionTitle(const char *key)
{
    auto *title = new QLabel(LookupText(key));
    title->setObjectName(QStringLiteral("subLabel"));
    textMotionLabels.append(title);
    return title;
}

void TVCPropertiesView::CloseTextMotionGroup(QFormLayout *form, QLayout *inner, QLabel *label)
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("horiLine"));
    if (auto *innerForm = qobject_cast<QFormLayout *>(inner)) {
        innerForm->addItem(fixedSpacer(10, 0));
        innerForm->addRow(line);
    } else if (auto *grid = qobject_cast<QGridLayout *>(inner)) {
        const int row = grid->rowCount();
        grid->addItem(fixedSpacer(10, 10), row, 0);
        grid->addWidget(line, row + 1, 0, 1, grid->columnCount());
    }
    form->addItem(fixedSpacer(10, 20));
    form->addRow(label);
    form->addItem(fixedSpacer(10, 27));
    form->addRow(inner);
}

void TVCPropertiesView::AddTextMotionSliderRow(obs_property_t *prop, int index, int min, int max, int step,
                                                int value, QBoxLayout *layout, bool percent, bool icons,
                                                const QString &title)
{
    auto *inner = new QHBoxLayout;
    inner->setSpacing(6);
    if (!title.isEmpty()) {
        auto *titleLabel = new QLabel(title);
        titleLabel->setObjectName(QStringLiteral("sliderLabel"));
        layout->addWidget(titleLabel);
    }
    if (icons) {
        auto *icon = new QLabel;
        icon->setObjectName(QStringLiteral("leftSliderIcon"));
        inner->addWidget(icon);
    }
    auto *slider = new SliderIgnoreScroll(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setProperty("index", index);
    slider->setMinimum(min);
    slider->setMaximum(max);
    slider->setPageStep(step);
    slider->setValue(value);
    inner->addWidget(slider);
    if (icons) {
        auto *icon = new QLabel;
        icon->setObjectName(QStringLiteral("rightSliderIcon"));
        inner->addWidget(icon);
    }
    auto *spin = new TVCSpinBox;
    spin->setObjectName(QStringLiteral("spinBox"));
    spin->setProperty("index", index);
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setValue(value);
    if (percent)
        spin->setSuffix(QStringLiteral("%"));
    layout->addLayout(inner, 1);
    layout->addWidget(spin);
    connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
    auto sliderRecord = AddTextMotionRecord(prop, slider);
    connect(slider, &QSlider::valueChanged, sliderRecord.get(), &WidgetInfo::ControlChanged);
    auto spinRecord = AddTextMotionRecord(prop, spin);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), spinRecord.get(), &WidgetInfo::ControlChanged);
}

void TVCPropertiesView::AddTextMotionButtons(int count, QBoxLayout *layout, QButtonGroup *group, int type,
                                              const QStringList &names, bool setText)
{
    const bool named = names.size() == count;
    for (int i = 0; i < count; i++) {
        const QString name = named ? names[i] : QString();
        QAbstractButton *button = nullptr;
        if (type == 0)
            button = new QRadioButton;
        else
            button = new TMTextAlignBtn(name, false, type == 2);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        if (named) {
            button->setObjectName(name);
            if (setText)
                button->setText(name);
        }
        group->addButton(button, i);
        layout->addWidget(button);
    }
}

void TVCPropertiesView::SetLayoutWidgetsEnabled(QLayout *layout, bool enabled)
{
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); i++) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget())
            item->widget()->setEnabled(enabled);
        else if (item->layout())
            SetLayoutWidgetsEnabled(item->layout(), enabled);
    }
}

void TVCPropertiesView::FillFontWeights(const QString &family, QComboBox *combo)
{
    if (!combo)
        return;
    combo->clear();
    QStringList styles = fontDatabase.styles(family);
    // A family that is not installed draws in the font the system puts in its place.
    if (styles.isEmpty() && !family.isEmpty())
        styles = fontDatabase.styles(QFontInfo(QFont(family)).family());
    combo->addItems(styles);
}

// Family box of the given name with the stored family; every family arrives once the form stands.
QComboBox *TVCPropertiesView::AddFamilyBox(const char *objectName, const QString &family)
{
    auto *box = new TVCComboBox;
    box->setObjectName(QString::fromLatin1(objectName));
    box->addItem(family);
    box->setCurrentText(family);
    QPointer<QComboBox> guard(box);
    QMetaObject::invokeMethod(
        this,
        [this, guard, family]() {
            if (!guard)
                return;
            const QSignalBlocker blocker(guard.data());
            guard->clear();
            const QStringList families = fontDatabase.families();
            guard->addItems(families);
            // A stored family that is not installed stays shown, so the setting is not changed unseen.
            if (!family.isEmpty() && !families.contains(family))
                guard->insertItem(0, family);
            guard->setCurrentText(family);
        },
        Qt::QueuedConnection);
    return box;
}

// ---- font (5010)

void TVCPropertiesView::AddTextMotionFontProperty(obs_property_t *prop, QFormLayout *form, QLabel *&label)
{
    if (!form)
        return;
    const char *name = obs_property_name(prop);
    OBSDataAutoRelease group = obs_data_get_obj(settingsData, name);
    const int align = (int)obs_data_get_int(group, "h-aligin");
    if (align < 0 || align > 2)
        return;
    label = new QLabel(QString::fromUtf8(obs_property_description(prop)));
    auto *inner = new QFormLayout;
    inner->setHorizontalSpacing(20);
    inner->setVerticalSpacing(10);

    const QString family = QString::fromUtf8(obs_data_get_string(group, "font-family"));
    auto *fontRow = new QHBoxLayout;
    fontRow->setContentsMargins(0, 0, 0, 0);
    fontRow->setSpacing(10);
    QComboBox *familyBox = AddFamilyBox("tmFontBox", family);
    auto *weightBox = new TVCComboBox;
    FillFontWeights(family, weightBox);
    weightBox->setCurrentText(QString::fromUtf8(obs_data_get_string(group, "font-weight")));
    weightBox->setObjectName(QStringLiteral("tmFontStyleBox"));
    connect(familyBox, &QComboBox::currentTextChanged, this,
            [this, weightBox](const QString &text) { FillFontWeights(text, weightBox); });
    fontRow->addWidget(familyBox, 292);
    fontRow->addWidget(weightBox, 210);
    inner->addRow(AddTextMotionTitle("textmotion.font"), fontRow);
    for (QComboBox *box : {familyBox, static_cast<QComboBox *>(weightBox)}) {
        auto record = AddTextMotionRecord(prop, box);
        connect(box, &QComboBox::currentTextChanged, record.get(), &WidgetInfo::ControlChanged);
    }

    auto *sizeRow = new QHBoxLayout;
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(20);
    AddTextMotionSliderRow(prop, 0, obs_property_tm_text_min(prop, TVC_PROPERTY_TM_FONT),
                           obs_property_tm_text_max(prop, TVC_PROPERTY_TM_FONT),
                           obs_property_tm_text_step(prop, TVC_PROPERTY_TM_FONT),
                           (int)obs_data_get_int(group, "font-size"), sizeRow, false, false, QString());
    inner->addRow(AddTextMotionTitle("textmotion.size"), sizeRow);

    auto *boxRow = new QHBoxLayout;
    boxRow->setSpacing(16);
    boxRow->setContentsMargins(0, 0, 0, 0);
    AddTextMotionSliderRow(prop, 1, 0, 5000, 1, (int)obs_data_get_int(settingsData, "width"), boxRow, false, false,
                           LookupText("textmotion.text.box.width"));
    AddTextMotionSliderRow(prop, 2, 0, 5000, 1, (int)obs_data_get_int(settingsData, "height"), boxRow, false,
                           false, LookupText("textmotion.text.box.height"));
    inner->addRow(AddTextMotionTitle("textmotion.text.box.size"), boxRow);

    auto *alignRow = new QHBoxLayout;
    alignRow->setContentsMargins(0, 0, 0, 0);
    alignRow->setSpacing(1);
    auto *alignGroup = new QButtonGroup(label);
    alignGroup->setObjectName(QStringLiteral("group"));
    AddTextMotionButtons(3, alignRow, alignGroup, 2,
                         {QStringLiteral("TMHLButton"), QStringLiteral("TMHCButton"), QStringLiteral("TMHRButton")},
                         false);
    alignGroup->button(align)->setChecked(true);
    const bool alignUsable = obs_data_get_bool(group, "is-h-aligin");
    for (QAbstractButton *button : alignGroup->buttons())
        button->setEnabled(alignUsable);

    // Letter case: each button switches itself; checking one turns the other off.
    auto *letterGroup = new QButtonGroup(label);
    letterGroup->setObjectName(QStringLiteral("group2"));
    letterGroup->setExclusive(false);
    alignRow->addSpacing(20);
    for (int i = 0; i < 2; i++) {
        const QString letterName = i == 0 ? QStringLiteral("AA") : QStringLiteral("aa");
        auto *button = new TMTextAlignBtn(letterName, obs_data_get_int(group, "letter") == i, false);
        button->setObjectName(letterName);
        button->setCheckable(true);
        button->setChecked(obs_data_get_int(group, "letter") == i);
        letterGroup->addButton(button, i);
        alignRow->addWidget(button);
    }
    connect(letterGroup, &QButtonGroup::idClicked, this, [letterGroup](int id) {
        if (!letterGroup->button(id)->isChecked())
            return;
        auto *other = qobject_cast<TMTextAlignBtn *>(letterGroup->button(1 - id));
        if (other && other->isChecked())
            other->click();
    });
    alignRow->addStretch();
    inner->addRow(AddTextMotionTitle("textmotion.align.transform"), alignRow);
    for (QButtonGroup *buttons : {alignGroup, letterGroup}) {
        auto record = AddTextMotionRecord(prop, buttons);
        connect(buttons, &QButtonGroup::idClicked, record.get(), &WidgetInfo::ControlChanged);
    }

    CloseTextMotionGroup(form, inner, label);
    fontRow->setEnabled(obs_data_get_bool(group, "is-font"));
    alignRow->setEnabled(alignUsable);
    sizeRow->setEnabled(obs_data_get_bool(group, "is-font-size"));
}

// ---- colour (5011)

void TVCPropertiesView::AddTextMotionColorProperty(obs_property_t *prop, QFormLayout *form, QLabel *&label)
{
    if (!form)
        return;
    OBSDataAutoRelease group = obs_data_get_obj(settingsData, obs_property_name(prop));
    label = new QLabel(QString::fromUtf8(obs_property_description(prop)));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    grid->addWidget(AddTextMotionTitle("textmotion.text"), 0, 0);
    AddTextMotionColorRow(prop, grid, nullptr, LookupText("textmotion.opacity"), 0, true);

    auto *colorFrame = new QFrame;
    colorFrame->setObjectName(QStringLiteral("colorFrame"));
    QCheckBox *bk = AddTextMotionColorCheckBox(
        prop, colorFrame, 1, LookupText("textmotion.background"), obs_data_get_bool(group, "is-bk-color"),
        obs_data_get_bool(group, "is-bk-color-on") && !obs_data_get_bool(group, "is-bk-init-color"));
    grid->addWidget(colorFrame, 1, 0);
    AddTextMotionColorRow(prop, grid, bk, LookupText("textmotion.opacity"), 1, true);

    auto *outlineFrame = new QFrame;
    outlineFrame->setObjectName(QStringLiteral("outLineFrame"));
    QCheckBox *outline =
        AddTextMotionColorCheckBox(prop, outlineFrame, 2, LookupText("textmotion.outline"),
                                   obs_data_get_bool(group, "is-outline-color"),
                                   obs_data_get_bool(group, "is-outline-color-on"));
    grid->addWidget(outlineFrame, 2, 0);
    AddTextMotionColorRow(prop, grid, outline, LookupText("textmotion.thickness"), 2, false);
    CloseTextMotionGroup(form, grid, label);
}

QCheckBox *TVCPropertiesView::AddTextMotionColorCheckBox(obs_property_t *prop, QFrame *frame, int index,
                                                         const QString &title, bool checked, bool usable)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("bk_outlineLabel"));
    layout->addWidget(titleLabel);
    auto *box = new TMCheckBox;
    box->setObjectName(QStringLiteral("checkBox"));
    box->setProperty("index", index);
    box->setChecked(checked);
    box->setEnabled(usable);
    layout->addWidget(box);
    auto record = AddTextMotionRecord(prop, box);
    connect(box, &QCheckBox::stateChanged, record.get(), &WidgetInfo::ControlChanged);
    frame->setLayout(layout);
    return box;
}

void TVCPropertiesView::AddTextMotionColorRow(obs_property_t *prop, QGridLayout *grid, QCheckBox *box,
                                               const QString &title, int index, bool percent)
{
    static const char *const keys[3][3] = {{"is-color", "text-color", "text-color-alpha"},
                                           {"is-bk-color", "bk-color", "bk-color-alpha"},
                                           {"is-outline-color", "outline-color", "outline-color-line"}};
    OBSDataAutoRelease group = obs_data_get_obj(settingsData, obs_property_name(prop));
    const bool on = obs_data_get_bool(group, keys[index][0]);

    auto *colorCell = new QHBoxLayout;
    colorCell->setSpacing(0);
    auto *colorLabel = new QLabel;
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    colorLabel->setProperty("index", index);
    colorLabel->setAlignment(Qt::AlignCenter);
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("textColorBtn"));
    colorCell->addWidget(colorLabel);
    colorCell->addWidget(button);
    SetTextMotionColorLabel(colorLabel, obs_data_get_int(group, keys[index][1]));
    auto record = AddTextMotionRecord(prop, colorLabel);
    connect(button, &QPushButton::clicked, record.get(), &WidgetInfo::ControlChanged);
    grid->addLayout(colorCell, index, 1);

    auto *sliderTitle = new QLabel(title);
    sliderTitle->setObjectName(QStringLiteral("sliderLabel"));
    grid->addWidget(sliderTitle, index, 2);

    int min = 1, max = 20, step = 1;
    if (index != 2) {
        min = obs_property_tm_text_min(prop, TVC_PROPERTY_TM_COLOR);
        max = obs_property_tm_text_max(prop, TVC_PROPERTY_TM_COLOR);
        step = obs_property_tm_text_step(prop, TVC_PROPERTY_TM_COLOR);
    }
    auto *sliderCell = new QHBoxLayout;
    sliderCell->setSpacing(20);
    sliderCell->setContentsMargins(0, 0, 0, 0);
    AddTextMotionSliderRow(prop, index, min, max, step, (int)obs_data_get_int(group, keys[index][2]), sliderCell,
                           percent, false, QString());
    grid->addLayout(sliderCell, index, 3);

    auto setRowEnabled = [this, colorCell, sliderCell, sliderTitle](bool enabled) {
        SetLayoutWidgetsEnabled(colorCell, enabled);
        SetLayoutWidgetsEnabled(sliderCell, enabled);
        sliderTitle->setEnabled(enabled);
    };
    setRowEnabled(on);
    if (box)
        connect(box, &QCheckBox::stateChanged, sliderTitle,
                [setRowEnabled](int state) { setRowEnabled(state == Qt::Checked); });
}

void TVCPropertiesView::SetTextMotionColorLabel(QLabel *label, long long color)
{
    showColorOnLabel(label, colorFromAbgr(color));
}

// ---- motion (5012)

void TVCPropertiesView::AddTextMotionMotionProperty(obs_property_t *prop, QFormLayout *form, QLabel *&label)
{
    if (!form)
        return;
    OBSDataAutoRelease group = obs_data_get_obj(settingsData, obs_property_name(prop));
    label = new QLabel(QString::fromUtf8(obs_property_description(prop)));
    auto *inner = new QFormLayout;
    inner->setHorizontalSpacing(20);
    inner->setVerticalSpacing(10);

    auto *buttonsRow = new QHBoxLayout;
    buttonsRow->setAlignment(Qt::AlignLeft);
    buttonsRow->setContentsMargins(0, 0, 0, 0);
    buttonsRow->setSpacing(20);
    auto *motionGroup = new QButtonGroup(label);
    motionGroup->setObjectName(QStringLiteral("group2"));
    AddTextMotionButtons(2, buttonsRow, motionGroup, 0,
                         {LookupText("textmotion.repeat.motion.on"), LookupText("textmotion.retpeat.motion.off")},
                         true);
    inner->addRow(AddTextMotionTitle("textmotion.repeat.off"), buttonsRow);

    auto *speedRow = new QHBoxLayout;
    speedRow->setContentsMargins(0, 0, 0, 0);
    speedRow->setSpacing(20);
    AddTextMotionSliderRow(prop, -1, obs_property_tm_text_min(prop, TVC_PROPERTY_TM_MOTION),
                           obs_property_tm_text_max(prop, TVC_PROPERTY_TM_MOTION),
                           obs_property_tm_text_step(prop, TVC_PROPERTY_TM_MOTION),
                           (int)obs_data_get_int(group, "text-motion-speed"), speedRow, true, true, QString());
    connect(motionGroup, &QButtonGroup::idToggled, label, [this, motionGroup, speedRow](int, bool) {
        SetLayoutWidgetsEnabled(speedRow, motionGroup->checkedId() == 0);
    });
    motionGroup->button(obs_data_get_int(group, "text-motion") == 1 ? 0 : 1)->setChecked(true);
    auto record = AddTextMotionRecord(prop, motionGroup);
    connect(motionGroup, &QButtonGroup::idClicked, record.get(), &WidgetInfo::ControlChanged);
    inner->addRow(AddTextMotionTitle("textmotion.speed"), speedRow);
    speedRow->setEnabled(obs_data_get_bool(group, "is-text-motion-speed"));
    CloseTextMotionGroup(form, inner, label);
}

// ---- font family and weight (5028)

void TVCPropertiesView::AddFontFamilyWeightProperty(obs_property_t *prop, QFormLayout *form, QLabel *&label)
{
    if (!form)
        return;
    OBSDataAutoRelease group = obs_data_get_obj(settingsData, obs_property_name(prop));
    const QString family = QString::fromUtf8(obs_data_get_string(group, "font-family"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QComboBox *familyBox = AddFamilyBox("FontCheckedFamilyBox", family);
    auto *weightBox = new TVCComboBox;
    weightBox->setObjectName(QStringLiteral("FontCheckedWidgetBox"));
    {
        const QSignalBlocker blocker(weightBox);
        FillFontWeights(family, weightBox);
        weightBox->setCurrentText(QString::fromUtf8(obs_data_get_string(group, "font-weight")));
    }
    connect(familyBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, familyBox, weightBox](int i) {
                const QSignalBlocker blocker(weightBox);
                FillFontWeights(familyBox->itemText(i), weightBox);
            });
    row->addWidget(familyBox, 292);
    row->addWidget(weightBox, 210);
    label = new QLabel(QString::fromUtf8(obs_property_description(prop)));
    AddRowSpacing(TVC_PROPERTY_FONT_FAMILY_WEIGHT, form);
    form->addRow(label, row);
    for (QComboBox *box : {familyBox, static_cast<QComboBox *>(weightBox)}) {
        auto record = AddTextMotionRecord(prop, box);
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), record.get(),
                &WidgetInfo::ControlChanged);
        box->setEnabled(obs_property_enabled(prop));
    }
}

// ---- change handlers

bool WidgetInfo::TextMotionTextCountPropertyChanged(const char *setting)
{
    auto *edit = qobject_cast<QPlainTextEdit *>(controlObject.data());
    if (!edit)
        return false;
    obs_data_t *settings = ownerView->settingsData;
    OBSDataAutoRelease group = copyGroup(settings, setting, {"text-count"},
                                         {"text-content-change-1", "text-content-change-2"},
                                         {"text-content-1", "text-content-2"});
    const QString controlName = edit->objectName();
    const QByteArray text = edit->toPlainText().trimmed().toUtf8();
    for (int i : {1, 2}) {
        if (controlName != QStringLiteral("plainTextEdit_%1").arg(i))
            continue;
        obs_data_set_string(group, QStringLiteral("text-content-%1").arg(i).toUtf8(), text);
        obs_data_set_bool(group, QStringLiteral("text-content-change-%1").arg(i).toUtf8(), true);
    }
    obs_data_set_obj(settings, setting, group);
    return true;
}

bool WidgetInfo::TextMotionTabFramePropertyChanged(const char *setting)
{
    auto *group = qobject_cast<QButtonGroup *>(controlObject.data());
    if (!group)
        return false;
    obs_data_set_int(ownerView->settingsData, setting, group->checkedId());
    logStep(("property window:" + std::string(setting)).c_str());
    return true;
}

void WidgetInfo::TextMotionTemplateListPropertyChanged(const char *setting)
{
    auto *group = qobject_cast<QButtonGroup *>(controlObject.data());
    if (group && group->checkedId() >= 0)
        obs_data_set_int(ownerView->settingsData, setting, group->checkedId());
    logStep(("property window:" + std::string(setting)).c_str());
}

void WidgetInfo::TextMotionTemplateButtonsPropertyChanged(const char *setting)
{
    // The clicked category's group holds the chosen template's id.
    auto *group = qobject_cast<QButtonGroup *>(controlObject.data());
    if (group && group->checkedId() >= 0)
        obs_data_set_int(ownerView->settingsData, setting, group->checkedId());
    logStep(("property window:" + std::string(setting)).c_str());
}

bool TVCPropertiesView::TextMotionKindChanged(WidgetInfo &record, const char *setting, int kind)
{
    QObject *control = record.controlObject;
    const QString controlName = control ? control->objectName() : QString();
    switch (kind) {
    case TVC_PROPERTY_TM_TEXT_COUNT:
        if (!record.TextMotionTextCountPropertyChanged(setting))
            return true;
        break;
    case TVC_PROPERTY_TM_TAB_FRAME:
        if (!record.TextMotionTabFramePropertyChanged(setting))
            return true;
        break;
    case TVC_PROPERTY_TM_TEMPLATE_LIST: record.TextMotionTemplateListPropertyChanged(setting); break;
    case TVC_PROPERTY_TM_TEMPLATE_BUTTONS: record.TextMotionTemplateButtonsPropertyChanged(setting); break;
    case TVC_PROPERTY_TM_FONT: TextMotionFontChanged(control, setting); break;
    case TVC_PROPERTY_TM_COLOR:
        if (!TextMotionColorChanged(record, setting))
            return true;
        break;
    case TVC_PROPERTY_TM_MOTION: {
        OBSDataAutoRelease group =
            copyGroup(settingsData, setting, {"text-motion", "text-motion-speed"}, {"is-text-motion-speed"}, {});
        if (auto *spin = qobject_cast<QSpinBox *>(control)) {
            obs_data_set_int(group, "text-motion-speed", spin->value());
        } else if (auto *slider = qobject_cast<QSlider *>(control)) {
            obs_data_set_int(group, "text-motion-speed", slider->value());
            logStep("property window:text-motion-speed ");
        } else if (auto *buttons = qobject_cast<QButtonGroup *>(control)) {
            if (buttons->checkedId() >= 0)
                obs_data_set_int(group, "text-motion", 1 - buttons->checkedId());
            logStep("property window:text-motion ");
        }
        obs_data_set_obj(settingsData, setting, group);
        break;
    }
    case TVC_PROPERTY_FONT_FAMILY_WEIGHT: {
        OBSDataAutoRelease group = obs_data_get_obj(settingsData, setting);
        if (!group)
            tvc_warn(false, kModule, kFile, __LINE__, 0, "property window:font checked, the font_obj is nil");
        auto *box = qobject_cast<QComboBox *>(control);
        if (box && controlName == QLatin1String("FontCheckedFamilyBox")) {
            const QString family = box->currentText();
            const QStringList styles = fontDatabase.styles(family);
            obs_data_set_string(group, "font-family", family.toUtf8().constData());
            obs_data_set_string(group, "font-weight", styles.isEmpty() ? "" : styles.first().toUtf8().constData());
            logStep("property window:family");
        } else if (box && controlName == QLatin1String("FontCheckedWidgetBox")) {
            obs_data_set_string(group, "font-weight", box->currentText().toUtf8().constData());
            logStep("property window:font-weight ");
        }
        if (group)
            obs_data_set_obj(settingsData, setting, group);
        break;
    }
    default: return false;
    }
    AfterPropertyChange(record.prop);
    return true;
}

void TVCPropertiesView::TextMotionFontChanged(QObject *control, const char *setting)
{
    OBSDataAutoRelease group = copyGroup(settingsData, setting, {"font-size", "h-aligin", "letter"},
                                         {"is-h-aligin"}, {"font-family", "font-weight"});
    const QString name = control ? control->objectName() : QString();
    auto *box = qobject_cast<QComboBox *>(control);
    if (box && name == QLatin1String("tmFontBox")) {
        const QStringList styles = fontDatabase.styles(box->currentText());
        obs_data_set_string(group, "font-family", box->currentText().toUtf8().constData());
        obs_data_set_string(group, "font-weight", styles.isEmpty() ? "" : styles.first().toUtf8().constData());
        logStep("property window:family ");
    } else if (box && name == QLatin1String("tmFontStyleBox")) {
        obs_data_set_string(group, "font-weight", box->currentText().toUtf8().constData());
        logStep("property window:font-weight ");
    } else if (name == QLatin1String("spinBox") || name == QLatin1String("slider")) {
        const int value = name == QLatin1String("spinBox") ? qobject_cast<QSpinBox *>(control)->value()
                                                            : qobject_cast<QSlider *>(control)->value();
        const bool log = name == QLatin1String("spinBox");
        switch (indexOf(control)) {
        case 0:
            obs_data_set_int(group, "font-size", value);
            if (log)
                logStep("property window:font-size ");
            break;
        case 1:
            obs_data_set_int(settingsData, "width", value);
            if (log)
                logStep("property window:box width ");
            break;
        case 2:
            obs_data_set_int(settingsData, "height", value);
            if (log)
                logStep("property window:box height ");
            break;
        default: break;
        }
    } else if (auto *buttons = qobject_cast<QButtonGroup *>(control)) {
        if (name == QLatin1String("group")) {
            if (buttons->checkedId() >= 0)
                obs_data_set_int(group, "h-aligin", buttons->checkedId());
            logStep("property window:h-aligin ");
        } else if (name == QLatin1String("group2")) {
            int letter = -1;
            for (QAbstractButton *button : buttons->buttons())
                if (button->isChecked())
                    letter = buttons->id(button);
            obs_data_set_int(group, "letter", letter);
            logStep("property window:letter ");
        }
    }
    obs_data_set_obj(settingsData, setting, group);
}

bool TVCPropertiesView::TextMotionColorChanged(WidgetInfo &record, const char *setting)
{
    static const char *const valueKeys[] = {"text-color-alpha", "bk-color-alpha", "outline-color-line"};
    static const char *const colorKeys[] = {"text-color", "bk-color", "outline-color"};
    QObject *control = record.controlObject;
    const QString name = control ? control->objectName() : QString();
    const int index = indexOf(control);
    const std::string key = setting;

    QColor picked;
    if (name != QLatin1String("spinBox") && name != QLatin1String("slider") && name != QLatin1String("checkBox")) {
        // The dialog runs its own loop: a refresh meanwhile may free the label and the property.
        std::shared_ptr<WidgetInfo> self = record.shared_from_this();
        QPointer<TVCPropertiesView> view = this;
        QPointer<QLabel> label = qobject_cast<QLabel *>(control);
        if (!label || index < 0 || index > 2)
            return false;
        picked = TVCColorDialogView::getColor(QColor(label->text()), parentWidget(),
                                              QString::fromUtf8(obs_property_description(record.prop)));
        if (!view || !picked.isValid())
            return false;
        picked.setAlpha(255);
        if (label)
            showColorOnLabel(label, picked);
    }

    OBSDataAutoRelease group = copyGroup(
        settingsData, key.c_str(),
        {"text-color", "text-color-alpha", "bk-color", "bk-color-alpha", "outline-color", "outline-color-line"},
        {"text-color-change", "is-color", "is-text-color-alpha", "is-bk-color-on", "is-bk-color", "is-bk-init-color",
         "is-bk-color-alpha", "is-outline-color-on", "is-outline-color"},
        {});
    if (name == QLatin1String("spinBox") || name == QLatin1String("slider")) {
        if (index < 0 || index > 2)
            return false;
        const int value = name == QLatin1String("spinBox") ? qobject_cast<QSpinBox *>(control)->value()
                                                            : qobject_cast<QSlider *>(control)->value();
        obs_data_set_int(group, valueKeys[index], value);
        if (name == QLatin1String("spinBox"))
            logStep(("property window:" + std::string(valueKeys[index]) + " ").c_str());
    } else if (name == QLatin1String("checkBox")) {
        if (index != 1 && index != 2)
            return false;
        const char *flag = index == 1 ? "is-bk-color" : "is-outline-color";
        obs_data_set_bool(group, flag, qobject_cast<QCheckBox *>(control)->isChecked());
        logStep(("property window:" + std::string(flag) + " ").c_str());
    } else {
        if (index == 0)
            obs_data_set_bool(group, "text-color-change", true);
        obs_data_set_int(group, colorKeys[index], ColorToAbgrInt(picked));
        logStep(("property window:" + std::string(colorKeys[index]) + " ").c_str());
    }
    obs_data_set_obj(settingsData, key.c_str(), group);
    // A refresh during the dialog replaced the record: finish with the current property.
    if (std::find(records.begin(), records.end(), record.shared_from_this()) == records.end()) {
        obs_property_t *current = propertyList ? obs_properties_get(propertyList, key.c_str()) : nullptr;
        if (current)
            AfterPropertyChange(current);
        return false;
    }
    return true;
}
