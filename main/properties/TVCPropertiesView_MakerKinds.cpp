// The widgets of the maker's control and group kinds of the properties view. Each control gets
// a record; its own write runs between the record's UserOperation and ControlChanged, which
// then runs the after-change step (button groups excepted).

#include "TVCPropertiesView.h"
#include "WidgetInfo.h"

#include "SliderIgnoreScroll.h"
#include "TVCComboBox.h"
#include "TVCRegionCapture.h"
#include "TVCLabel.h"
#include "TVCSpinBox.h"
#include "frontkit-callbacks.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "frontkit-channels.h"
#include "tracelog.h"
#include "tvc-frontend-api.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QDebug>
#include <QFormLayout>
#include <QFrame>
#include <QMouseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <QtPlugin>

#include <cstring>
#include <functional>

// The animated picture buttons play "apng" through the studio's static image plug-in.
Q_IMPORT_PLUGIN(ApngPlugin)

namespace {

// A style state set on a widget and all its children, then the style sheet applied again.
void setStateWithChildren(QWidget *widget, const char *name, bool value)
{
    // Setting a dynamic property does not make Qt evaluate the style sheet again, so the value
    // goes onto the widget and its children first and the restyle comes last. A restyle placed
    // earlier would still match the old value.
    widget->setProperty(name, value);
    // findChildren searches the whole subtree, so labels nested in inner layouts or widgets get
    // the state too and selectors written for them can match.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->setProperty(name, value);
    tvc_flush_style_recursive(widget);
}

const char *const kMakerModule = "main/property";
const char *const kMakerFile = "properties-view";

// The label is created without a parent and is adopted by the form when its row is added, so each
// caller has to add it to a layout. A null description gives an empty label, because
// QString::fromUtf8 accepts null.
QLabel *makerRowLabel(obs_property_t *prop)
{
    return new QLabel(QString::fromUtf8(obs_property_description(prop)));
}

// A clickable frame; "hovered" and "pressed" follow the mouse on it and its children.
class CameraVirtualBackgroundStateButton : public QFrame {
public:
    // The callback is kept by value and runs on a completed click. An empty function is allowed,
    // since event() tests it before the call.
    CameraVirtualBackgroundStateButton(const QString &text, QWidget *parent, std::function<void()> clicked)
        : QFrame(parent), onClicked(std::move(clicked))
    {
        setObjectName(QStringLiteral("cameraVirtualBackgroundButton"));
        // Without tracking, Qt sends move events only while a button is held. The two labels cover
        // most of the frame, so they need tracking as well: a move over a label is ignored there
        // and passed up to the frame with its position translated.
        setMouseTracking(true);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("icon"));
        icon->setMouseTracking(true);
        auto *caption = new QLabel(text, this);
        caption->setObjectName(QStringLiteral("text"));
        caption->setMouseTracking(true);
        row->addWidget(icon);
        row->addWidget(caption);
    }

protected:
    // Keeps two flags in step with the mouse and restyles when one of them changes. Each case
    // falls through to QFrame::event at the end, so the base class still sees the event and
    // decides whether it is accepted.
    bool event(QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (!pressed)
                setState("pressed", pressed = true);
            break;
        case QEvent::MouseButtonRelease:
            // A release counts only after a press seen here. The callback then needs the pointer
            // to be inside the frame still: press inside, drag out and release clears "pressed"
            // and calls nothing.
            if (pressed) {
                setState("pressed", pressed = false);
                if (rect().contains(static_cast<QMouseEvent *>(e)->pos()) && onClicked)
                    onClicked();
            }
            break;
        case QEvent::MouseMove: {
            // While a mouse button is held, moves keep arriving from outside the frame, so the
            // position has to be tested rather than taken as inside. Moves come in quick
            // succession, and comparing with the flag first avoids a recursive restyle for each of
            // them.
            const bool inside = rect().contains(static_cast<QMouseEvent *>(e)->pos());
            if (inside != hovered)
                setState("hovered", hovered = inside);
            break;
        }
        case QEvent::Enter:
            if (!hovered)
                setState("hovered", hovered = true);
            break;
        case QEvent::Leave:
            if (hovered)
                setState("hovered", hovered = false);
            break;
        default: break;
        }
        return QFrame::event(e);
    }

private:
    void setState(const char *name, bool value) { setStateWithChildren(this, name, value); }

    bool hovered = false;
    bool pressed = false;
    std::function<void()> onClicked;
};

// One chat style button: an icon over "Style N"; "pressed" and "hovered" follow the mouse.
class ChatTemplate : public QPushButton {
public:
    // Builds the button without a parent; the row it is added to adopts it. The style number
    // doubles as its id in the group, so the group's checkedId() is directly the value to store,
    // with no mapping between the two.
    ChatTemplate(QButtonGroup *group, int style, bool checked)
    {
        setObjectName(QStringLiteral("chatTemplateList_template"));
        // The "lang" and "style" values are dynamic properties, there for style sheet selectors to
        // match. They are set before the button is first shown, so no extra restyle is needed
        // here.
        setProperty("lang", tvc_get_current_language());
        setProperty("style", style);
        setCheckable(true);
        setChecked(checked);
        group->addButton(this, style);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("icon"));
        icon->setScaledContents(true);
        auto *text = new QLabel(QStringLiteral("Style %1").arg(style), this);
        text->setObjectName(QStringLiteral("text"));
        column->addWidget(icon, 1);
        column->addWidget(text);
        // Asks Qt for HoverEnter and HoverLeave events, which event() below relies on. Without the
        // attribute, hover delivery would depend on the widget style in use.
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Updates the look first and then lets QPushButton handle the event, so checking and the
    // clicked signal stay the button's own work. The children get the same state because the icon
    // and the text are separate labels.
    bool event(QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress: setState("pressed", true); break;
        case QEvent::MouseButtonRelease: setState("pressed", false); break;
        case QEvent::HoverEnter: setState("hovered", true); break;
        case QEvent::HoverLeave: setState("hovered", false); break;
        default: break;
        }
        return QPushButton::event(e);
    }

private:
    void setState(const char *name, bool value) { setStateWithChildren(this, name, value); }
};

// On the button itself "checked" is a real Qt property, so setProperty acts as setChecked there.
// On the child labels it becomes a dynamic property that exists for the style sheet. Callers pass
// the state the button already has, so the button does not toggle again and the labels simply
// follow it.
void setCheckedState(QWidget *button, bool checked)
{
    button->setProperty("checked", checked);
    for (QWidget *child : button->findChildren<QWidget *>())
        child->setProperty("checked", checked);
    tvc_flush_style_recursive(button);
}

// Shared last step of the three picture button classes. It marks the children that exist at the
// time of the call, so a subclass with inner labels has to create them first; a label added later
// would miss the "checked" state.
void setupImageButton(QPushButton *button, QButtonGroup *group, int style, int id, bool checked)
{
    button->setObjectName(QStringLiteral("imageGroupBtn"));
    // "type" and "id" have to be in place before the restyle inside setCheckedState, because the
    // selector built by BorderImageButton matches on both of them.
    button->setProperty("type", style);
    button->setProperty("id", id);
    // Checkable comes first: Qt ignores setChecked(true) on a button that is not checkable.
    button->setCheckable(true);
    button->setChecked(checked);
    setCheckedState(button, checked);
    group->addButton(button, id);
}

// A picture button; the picture is a local file.
class ImageButton : public QPushButton {
public:
    // A picture that cannot be loaded leaves a usable button: it keeps its id and its place in the
    // group, and paintEvent skips the picture part.
    ImageButton(QButtonGroup *group, int style, const QString &url, int id, bool checked)
    {
        setupImageButton(this, group, style, id, checked);
        if (!picture.load(url)) {
            // Logs the file name without its folder, cut to 256 bytes so a very long name cannot
            // flood the log line.
            const QByteArray file = QFileInfo(url).fileName().toUtf8().left(256);
            tvc_info(false, kMakerModule, kMakerFile, __LINE__, 1, "Load pixmap [%s] failed", file.constData());
        }
    }

protected:
    // Draws the picture beneath the normal button painting, stretched to the button's current size
    // without keeping its proportions. Scaling starts from the loaded original at each paint, so
    // resizing back and forth does not lose quality.
    void paintEvent(QPaintEvent *event) override
    {
        if (!picture.isNull()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            const double radius = TVCDpiHelper::calculate(this, 0.0);
            path.addRoundedRect(rect(), radius, radius);
            painter.setClipPath(path);
            painter.drawPixmap(path.boundingRect().toRect(),
                               picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            painter.setPen(Qt::NoPen);
            painter.drawPath(path);
        }
        // The painter above is closed at the end of its block. This has to stay so, as the base
        // class opens its own painter on the same widget and Qt allows one active painter per
        // widget. Running last also puts the styled border and text on top of the picture.
        QPushButton::paintEvent(event);
    }

private:
    QPixmap picture;
};

// An animated picture button.
class ImageAPNGButton : public QPushButton {
public:
    // Stacks a border label over the movie label by giving the movie label a layout of its own, so
    // the border is drawn above the animation and takes its size. The movie is a child of the
    // button, and the unscaled size is kept for later DPI changes.
    ImageAPNGButton(QButtonGroup *group, int style, const QString &url, int id, bool checked, const QString &,
                    double dpi, QSize base)
        : baseSize(base)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *movieLabel = new QLabel(QString(), this);
        movieLabel->setObjectName(QStringLiteral("movieLabel"));
        movie = new QMovie(url, "apng", this);
        movie->setScaledSize(QSize(TVCDpiHelper::calculate(dpi, base.width()), TVCDpiHelper::calculate(dpi, base.height())));
        movieLabel->setMovie(movie);
        movie->start();
        row->addWidget(movieLabel);
        auto *inner = new QHBoxLayout(movieLabel);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        auto *border = new QLabel(movieLabel);
        border->setObjectName(QStringLiteral("movieBorderLabel"));
        inner->addWidget(border);
        setAutoExclusive(true);
        // Comes after both labels are created, so that they receive the "checked" state as well.
        setupImageButton(this, group, style, id, checked);
    }
    ~ImageAPNGButton() override
    {
        // The movie is still alive at this point, because Qt deletes an object's children after
        // the destructor body has run. The guarded pointer also covers a movie that was deleted
        // earlier.
        if (movie)
            movie->stop();
    }

    // The animation at the base size for this DPI; false without one.
    bool rescale(double dpi)
    {
        // Scales from the stored base size and not from the size now shown, so going from one DPI
        // to another and back gives the first size again instead of adding up rounding.
        if (!movie)
            return false;
        movie->setScaledSize(QSize(TVCDpiHelper::calculate(dpi, baseSize.width()), TVCDpiHelper::calculate(dpi, baseSize.height())));
        return true;
    }
    QMovie *animation() const { return movie; }

private:
    QSize baseSize;
    QPointer<QMovie> movie;
};

// A picture button drawn by its own style sheet.
class BorderImageButton : public QPushButton {
public:
    // The picture comes from a style rule instead of a paint event. For id 2 the rule starts with
    // TVCPropertiesView #imageGroupBtn[type="3"][id="2"], so it matches only while the button sits
    // inside the view. The literal 3 is the group style for which AddImageGroupProperty creates
    // this class; change both together.
    BorderImageButton(QButtonGroup *group, int style, const QString &url, int id, bool checked, const QString &)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        inner = new QLabel(this);
        inner->setObjectName(QStringLiteral("boderLabel"));
        row->addWidget(inner);
        // All three values go into one arg() call, which replaces the markers in a single pass.
        // With chained calls, a percent sign followed by a digit in the path could be taken for
        // another marker.
        setStyleSheet(QStringLiteral("TVCPropertiesView #%1[type=\"3\"][id=\"%2\"] {image:url(%3);}")
                          .arg(QStringLiteral("imageGroupBtn"), QString::number(id), url));
        setAutoExclusive(true);
        setupImageButton(this, group, style, id, checked);
    }

private:
    QLabel *inner = nullptr;
};

// Decides whether the labels of button and checkbox groups wrap. The id is null when the view has
// no source to show, and the answer is then false.
bool timerSource(const char *id)
{
    return id && std::strcmp(id, "talvo_timer_source") == 0;
}

} // namespace

// The list and colour rows shared with the stock kinds.
QString ListValueToString(obs_data_t *settings, const char *name, obs_combo_format format);
void InsertListItem(QComboBox *combo, obs_property_t *prop, obs_combo_format format, size_t idx);
void UpdateComboItemStatus(QComboBox *combo, int idx);
void AddColorButtonRow(TVCPropertiesView *view, obs_property_t *prop, QLabel *swatch, QPushButton *button,
                       QHBoxLayout *row, std::vector<std::shared_ptr<WidgetInfo>> &records);

// The records list shares ownership, and the raw pointer returned here is valid as long as the
// list holds the record. Callers use it as receiver or context of their connections, so those end
// with the record. A group property gets several records with the same property; the handlers tell
// them apart by values stored on the control, such as "idx" or "child_name".
WidgetInfo *TVCPropertiesView::AddMakerRecord(obs_property_t *prop, QObject *control)
{
    auto info = std::make_shared<WidgetInfo>(this, prop, control);
    records.push_back(info);
    return info.get();
}

// Two sorts of builder meet here. Those given the form add their own row and do nothing when the
// form is null, yet the kind still counts as handled. The others return a bare widget through the
// reference and leave the row, the label and the spacing to the caller.
bool TVCPropertiesView::AddMakerKind(obs_property_t *prop, int kind, QFormLayout *form, QLabel *&label,
                                     QWidget *&widget)
{
    switch (kind) {
    case TVC_PROPERTY_BUTTON_GROUP: AddButtonGroupProperty(prop, form); return true;
    case TVC_PROPERTY_CUSTOM_GROUP: AddCustomGroupProperty(prop, form, label); return true;
    case TVC_PROPERTY_SEPARATOR: AddSeparatorProperty(prop, form); return true;
    case TVC_PROPERTY_SWITCH: widget = AddSwitchProperty(prop); return true;
    case TVC_PROPERTY_TEXT_BUTTON: widget = AddTextWithButtonProperty(prop); return true;
    case TVC_PROPERTY_RESOLUTION_TEXT: widget = AddResolutionTextProperty(prop); return true;
    case TVC_PROPERTY_CHECKBOX_GROUP: AddCheckboxGroupProperty(prop, form); return true;
    case TVC_PROPERTY_INT_GROUP: AddIntGroupProperty(prop, form, label); return true;
    case TVC_PROPERTY_TIP_LABEL: AddTipLabelProperty(prop, form); return true;
    case TVC_PROPERTY_REGION_CAPTURE: widget = AddRegionCaptureButtonProperty(prop); return true;
    case TVC_PROPERTY_CAMERA_VB_STATE: AddCameraVirtualBackgroundStateProperty(prop, form, label); return true;
    case TVC_PROPERTY_CHAT_FONT_SIZE: AddChatFontSizeProperty(prop, form); return true;
    case TVC_PROPERTY_MUSIC_LIST: AddMusicListProperty(prop, form); return true;
    case TVC_PROPERTY_SONG_TIPS: AddSongTipsProperty(prop, form); return true;
    case TVC_PROPERTY_CHAT_TEMPLATE_LIST: AddChatTemplateListProperty(prop, form); return true;
    case TVC_PROPERTY_IMAGE_GROUP: AddImageGroupProperty(prop, form, label); return true;
    case TVC_PROPERTY_OBJECT_CHECKBOX: AddObjectCheckboxProperty(prop, form); return true;
    case TVC_PROPERTY_LIST_LISTEN: AddListWithListenButtonProperty(prop, form, label); return true;
    case TVC_PROPERTY_AUDIO_METER: widget = AddAudioMeterProperty(prop); return true;
    case TVC_PROPERTY_MOBILE_GUIDE: AddMobileGuideProperty(prop, form); return true;
    case TVC_PROPERTY_MOBILE_HELP: AddMobileHelpProperty(prop, form); return true;
    case TVC_PROPERTY_MOBILE_STATUS: widget = AddMobileStatusProperty(); return true;
    // The resource picker needs the box-layout mode; a form gets nothing.
    case TVC_PROPERTY_VB_RESOURCE: return form != nullptr;
    // False leaves both references untouched, so the caller can go on and try the kind elsewhere.
    default: return false;
    }
}

// Gives every button its own record and stores the item's position in "idx", which
// ButtonGroupPropertyChanged reads back to know which item was clicked. The row label stays local,
// so unlike the builders with a label reference this one hands nothing to the caller for label
// treatment.
void TVCPropertiesView::AddButtonGroupProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    const size_t count = obs_property_button_group_item_count(prop);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(0, 0, 0, 0);
    const bool fixedNames = obs_property_get_flags(prop) & TVC_PROPERTY_FLAG_FIXED_NAMES;
    for (size_t i = 0; i < count; i++) {
        auto *button = new TVCPushButton(QString::fromUtf8(obs_property_button_group_item_text(prop, i)), this);
        button->setEnabled(obs_property_button_group_item_enable(prop, i));
        WidgetInfo *info = AddMakerRecord(prop, button);
        // Qt calls the slots of a signal in the order they were connected, so UserOperation runs
        // before ControlChanged. Keep the two lines in this order, here and in the other builders.
        connect(button, &QPushButton::clicked, info, &WidgetInfo::UserOperation);
        connect(button, &QPushButton::clicked, info, &WidgetInfo::ControlChanged);
        button->setProperty("themeID", QStringLiteral("settingsButtons"));
        button->setProperty("idx", static_cast<qulonglong>(i));
        button->setProperty("yellowText", obs_property_button_group_get_item_highlight(prop, i));
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        // With the flag set all buttons share one object name and so one style. Otherwise names
        // count from one: item 0 is "button1" and item 2 is "button3".
        button->setObjectName(fixedNames ? QStringLiteral("FixedButton")
                                         : QStringLiteral("button") + QString::number(i + 1));
        row->addWidget(button);
    }
    AddRowSpacing(TVC_PROPERTY_BUTTON_GROUP, layout);
    QLabel *label = makerRowLabel(prop);
    label->setObjectName(QStringLiteral("formLabel"));
    label->setWordWrap(timerSource(GetSourceId()));
    layout->addRow(label, row);
}

// Builds one number cell of a custom group. The value lives under the cell's own name, not under
// the property's name. The caller must still set "child_type" and "child_name" on the returned
// box, since CustomGroupPropertyChanged writes nothing without type 1 and takes its key from the
// name.
QWidget *TVCPropertiesView::AddCustomGroupIntItem(obs_property_t *prop, size_t idx)
{
    auto *spin = new TVCSpinBox(this);
    spin->setObjectName(QStringLiteral("spinBox"));
    spin->setEnabled(obs_property_enabled(prop));
    const char *cell = obs_property_custom_group_item_name(prop, idx);
    const int value = cell ? static_cast<int>(obs_data_get_int(settingsData, cell)) : 0;
    if (const char *suffix = obs_property_custom_group_int_suffix(prop, idx))
        spin->setSuffix(QString::fromUtf8(suffix));
    int minimum = 0, maximum = 0, step = 0;
    obs_properties_custom_group_int_params(prop, &minimum, &maximum, &step, idx);
    // The range goes in before the value. A new spin box covers 0 to 99, so a stored 250 set first
    // would be cut to 99 even if the item allows 500.
    spin->setMinimum(minimum);
    spin->setMaximum(maximum);
    spin->setSingleStep(step);
    spin->setToolTip(QString::fromUtf8(obs_property_long_description(prop)));
    // Set before the signals are connected, so loading the form is not mistaken for an edit. A
    // stored value outside the range is shown clamped, while the settings keep the old number
    // until the user changes it.
    spin->setValue(value);
    WidgetInfo *info = AddMakerRecord(prop, spin);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), info, &WidgetInfo::UserOperation);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), info, &WidgetInfo::ControlChanged);
    // Connected after the record's slots, so the setting has been written by the time the view's
    // own slot hears of the new value.
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &TVCPropertiesView::OnIntValueChanged);
    return spin;
}

// Lays the items out row by row, each as a caption with an optional control. The spacing row goes
// into the form before the grid, because AddRowSpacing appends at the form's current end.
void TVCPropertiesView::AddCustomGroupProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    if (!layout)
        return;
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setContentsMargins(0, 0, 0, 0);
    int rows = 1, columns = 1;
    obs_property_custom_group_row_column(prop, &rows, &columns);
    // The column count is a divisor below, so zero or a negative number becomes one column.
    if (columns <= 0)
        columns = 1;
    const size_t count = obs_property_custom_group_item_count(prop);
    for (size_t i = 0; i < count; i++) {
        auto *cell = new QHBoxLayout;
        cell->setContentsMargins(0, 0, 0, 0);
        cell->setSpacing(20);
        auto *sub = new QLabel(QString::fromUtf8(obs_property_custom_group_item_desc(prop, i)), this);
        sub->setObjectName(QStringLiteral("subLabel"));
        cell->addWidget(sub);
        // Type 1 is the one item type that gets a control here; other types show just their
        // caption. The properties set on the box are the link to the change handler, which has no
        // other way to know the cell.
        if (obs_property_custom_group_item_type(prop, i) == 1) {
            QWidget *spin = AddCustomGroupIntItem(prop, i);
            spin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            spin->setProperty("idx", static_cast<qulonglong>(i));
            spin->setProperty("child_type", 1);
            spin->setProperty("child_name", QString::fromUtf8(obs_property_custom_group_item_name(prop, i)));
            cell->addWidget(spin);
        }
        // The position follows from the column count alone: with 2 columns, item 3 lands in row 1,
        // column 1, counting from zero.
        grid->addLayout(cell, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    AddRowSpacing(TVC_PROPERTY_CUSTOM_GROUP, layout);
    // Without a label the grid spans both form columns, and the label reference stays as the
    // caller passed it.
    if (obs_property_get_flags(prop) & TVC_PROPERTY_FLAG_NO_LABEL) {
        layout->addRow(grid);
        return;
    }
    label = makerRowLabel(prop);
    layout->addRow(label, grid);
}

void TVCPropertiesView::AddSeparatorProperty(obs_property_t *, QFormLayout *layout)
{
    if (!layout)
        return;
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("horiLine"));
    AddRowSpacing(TVC_PROPERTY_SEPARATOR, layout);
    layout->addRow(line);
}

// Returns a container, so the box keeps its natural size at the left instead of being stretched
// over the field. The record is made for the box, not the container, and after setChecked, so
// filling in the stored state does not count as a change.
QWidget *TVCPropertiesView::AddSwitchProperty(obs_property_t *prop)
{
    auto *container = new QWidget(this);
    auto *row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *box = new QCheckBox(container);
    box->setObjectName(QStringLiteral("switch"));
    box->setChecked(obs_data_get_bool(settingsData, obs_property_name(prop)));
    box->setEnabled(obs_property_enabled(prop));
    row->addWidget(box, 0, Qt::AlignLeft | Qt::AlignVCenter);
    RegisterControl(prop, box, SIGNAL(stateChanged(int)));
    return container;
}

// Shows a text that is not a setting: it is read from the source's private data under the
// property's name. The line is for display and stays disabled. Without a source the data object is
// empty, so the placeholder appears and the button cannot be pressed.
QWidget *TVCPropertiesView::AddTextWithButtonProperty(obs_property_t *prop)
{
    OBSDataAutoRelease query = obs_data_create();
    if (OBSSource source = GetSource())
        obs_source_get_private_data(source, query.Get());
    const QString text = QString::fromUtf8(obs_data_get_string(query, obs_property_name(prop)));
    const bool hasText = !text.isEmpty();

    auto *container = new QWidget(this);
    auto *row = new QHBoxLayout(container);
    row->setAlignment(Qt::AlignLeft);
    row->setSpacing(10);
    row->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(container);
    edit->setObjectName(QStringLiteral("lineedit"));
    edit->setEnabled(false);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    edit->setToolTip(QString::fromUtf8(obs_property_long_description(prop)));
    if (hasText) {
        edit->setText(text);
        edit->setStyleSheet(QStringLiteral("padding-left: /*hdpi*/ 12px; color: white;"));
    } else {
        edit->setText(QString::fromUtf8(obs_property_placeholder(prop)));
        edit->setStyleSheet(QStringLiteral("padding-left: /*hdpi*/ 12px; color: #666666;"));
    }
    auto *button = new QPushButton(QString::fromUtf8(obs_property_text_button_text(prop)), this);
    button->setEnabled(hasText);
    TVCDpiHelper().setFixedSize(button, QSize(128, 40));
    // The record belongs to the button, since the line edit cannot be edited. A click leads to
    // TextWithButtonPropertyChanged.
    WidgetInfo *info = AddMakerRecord(prop, button);
    connect(button, &QPushButton::clicked, info, &WidgetInfo::UserOperation);
    connect(button, &QPushButton::clicked, info, &WidgetInfo::ControlChanged);
    row->addWidget(edit);
    row->addWidget(button);
    return container;
}

// The text comes from the fixed key "resolution" in the source's private data, so the property
// argument is not used. No record is made here; following edits of the field is left to the
// caller.
QWidget *TVCPropertiesView::AddResolutionTextProperty(obs_property_t *)
{
    OBSDataAutoRelease query = obs_data_create();
    if (OBSSource source = GetSource())
        obs_source_get_private_data(source, query.Get());
    auto *edit = new QLineEdit(QString::fromUtf8(obs_data_get_string(query, "resolution")), this);
    edit->setObjectName(QStringLiteral("lineedit"));
    edit->setStyleSheet(QStringLiteral("padding-left: /*hdpi*/ 12px"));
    return edit;
}

// Builds one box per item. Each box has two identities: its position in "idx" and the item id,
// which is the settings key of its state. An item without an id starts unchecked.
void TVCPropertiesView::AddCheckboxGroupProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    auto *row = new QHBoxLayout;
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->setSpacing(20);
    row->setContentsMargins(0, 0, 0, 0);
    const size_t count = obs_property_checkbox_group_item_count(prop);
    for (size_t i = 0; i < count; i++) {
        auto *box = new QCheckBox(QString::fromUtf8(obs_property_checkbox_group_item_text(prop, i)), this);
        box->setProperty("idx", static_cast<qulonglong>(i));
        box->setEnabled(obs_property_checkbox_group_item_enabled(prop, i));
        const char *id = obs_property_checkbox_group_item_id(prop, i);
        box->setChecked(id && obs_data_get_bool(settingsData, id));
        const char *tip = obs_property_checkbox_group_item_tooltip(prop, i);
        if (tip && *tip) {
            box->setToolTip(QString::fromUtf8(tip));
            box->setAttribute(Qt::WA_AlwaysShowToolTips, !box->isEnabled());
        }
        WidgetInfo *info = AddMakerRecord(prop, box);
        // clicked is sent for user clicks and not for setChecked, so state set from code does not
        // reach the record.
        connect(box, &QCheckBox::clicked, info, &WidgetInfo::UserOperation);
        connect(box, &QCheckBox::clicked, info, &WidgetInfo::ControlChanged);
        row->addWidget(box);
    }
    QLabel *label = makerRowLabel(prop);
    label->setObjectName(QStringLiteral("formLabel"));
    label->setWordWrap(timerSource(GetSourceId()));
    layout->addRow(label, row);
}

// Each number has its own settings key, kept on the box as "child_name". IntGroupPropertyChanged
// reads it back and passes it to the ordinary integer handler, so the property's own name is not
// used for the value.
void TVCPropertiesView::AddIntGroupProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    if (!layout)
        return;
    auto *row = new QHBoxLayout;
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->setSpacing(7);
    row->setContentsMargins(0, 0, 0, 0);
    const size_t count = obs_property_int_group_item_count(prop);
    for (size_t i = 0; i < count; i++) {
        const char *name = "";
        const char *sub = "";
        int minimum = 0, maximum = 0, step = 0;
        obs_property_int_group_item_params(prop, &name, &sub, &minimum, &maximum, &step, i);
        // The call above may hand back null for the name or the caption. Both are replaced before
        // use, here and where the caption label is built.
        if (!name)
            name = "";
        auto *spin = new TVCSpinBox(this);
        SetChildLineEditMargins(spin);
        spin->setObjectName(QStringLiteral("spinBox"));
        spin->setSuffix(QString());
        spin->setMinimum(minimum);
        spin->setMaximum(maximum);
        spin->setSingleStep(step);
        spin->setToolTip(QString::fromUtf8(obs_property_long_description(prop)));
        // Follows the range calls, so the value is clamped to the item's limits and not to the
        // spin box defaults, and precedes the connections, so loading writes nothing.
        spin->setValue(static_cast<int>(obs_data_get_int(settingsData, name)));
        spin->setProperty("child_name", QString::fromUtf8(name));
        WidgetInfo *info = AddMakerRecord(prop, spin);
        row->addWidget(spin);
        auto *subLabel = new QLabel(QString::fromUtf8(sub ? sub : ""), this);
        subLabel->setObjectName(QStringLiteral("spinSubLabel"));
        row->addWidget(subLabel);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), info, &WidgetInfo::UserOperation);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), info, &WidgetInfo::ControlChanged);
    }
    AddRowSpacing(TVC_PROPERTY_INT_GROUP, layout);
    label = makerRowLabel(prop);
    layout->addRow(label, row);
}

void TVCPropertiesView::AddTipLabelProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    auto *row = new QHBoxLayout;
    row->setAlignment(Qt::AlignLeft);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(0);
    auto *tip = new QLabel(QString::fromUtf8(obs_property_description(prop)), this);
    tip->setObjectName(QStringLiteral("tipLabel"));
    row->addWidget(tip);
    AddRowSpacing(TVC_PROPERTY_TIP_LABEL, layout);
    // An empty label text still makes a two-column row, so the tip lines up with the fields of the
    // other rows rather than starting at the left edge.
    layout->addRow(QString(), row);
}

// Edits one settings object with an on/off flag and a colour. The box sits in the label column and
// the colour row in the field column. AddColorButtonRow is given the record list for its own
// controls, and the box gets its record further down.
void TVCPropertiesView::AddObjectCheckboxProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    const char *name = obs_property_name(prop);
    auto *button = new QPushButton(this);
    auto *swatch = new QLabel(this);
    auto *box = new QCheckBox(QString::fromUtf8(obs_property_description(prop)), this);
    auto *row = new QHBoxLayout;
    AddColorButtonRow(this, prop, swatch, button, row, records);
    box->setEnabled(true);
    // Right-to-left layout puts the tick box after its text, next to the colour row.
    box->setLayoutDirection(Qt::RightToLeft);
    // ObjectCheckboxPropertyChanged recognises the box by this name and treats any other control
    // as part of the colour row. Renaming it here alone would send clicks on the box to the colour
    // handler.
    box->setObjectName(QStringLiteral("formCheckBox"));
    // obs_data_get_obj returns a new reference, which the wrapper releases. If the object has not
    // been stored yet the result is null, and libobs then reads the flag as false, so the row
    // starts switched off.
    OBSDataAutoRelease object = obs_data_get_obj(settingsData, name);
    const bool enabled = obs_data_get_bool(object, "is_enable");
    swatch->setEnabled(enabled);
    button->setEnabled(enabled);
    box->setChecked(enabled);
    QPointer<QLabel> swatchGuard = swatch;
    QPointer<QPushButton> buttonGuard = button;
    // Follows stateChanged, so the colour controls also track a state set from code, while writing
    // the setting hangs on clicked. The guarded pointers make the lambda harmless once a control
    // has been deleted. The first state was set by hand above because the connection did not exist
    // yet.
    connect(box, &QCheckBox::stateChanged, this, [swatchGuard, buttonGuard](int state) {
        if (swatchGuard)
            swatchGuard->setEnabled(state == Qt::Checked);
        if (buttonGuard)
            buttonGuard->setEnabled(state == Qt::Checked);
    });
    AddRowSpacing(TVC_PROPERTY_OBJECT_CHECKBOX, layout);
    layout->addRow(box, row);
    // The box and the colour records share one change handler.
    WidgetInfo *info = AddMakerRecord(prop, box);
    connect(box, &QCheckBox::clicked, info, &WidgetInfo::UserOperation);
    connect(box, &QCheckBox::clicked, info, &WidgetInfo::ControlChanged);
}

// Builds a list and a toggle that belong to one property but write different keys: the list writes
// the property's name, the button "listen_list_btn". Both records lead to the same change handler,
// which tells them apart by object name.
void TVCPropertiesView::AddListWithListenButtonProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    if (!layout)
        return;
    const char *name = obs_property_name(prop);
    auto *combo = new TVCComboBox(this);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // ListWithListenButtonPropertyChanged compares against this name and treats a control with
    // another name as the listen button.
    combo->setObjectName(QStringLiteral("combobox"));
    const obs_combo_type type = obs_property_list_type(prop);
    const obs_combo_format format = obs_property_list_format(prop);
    const size_t count = obs_property_list_item_count(prop);
    for (size_t i = 0; i < count; i++)
        InsertListItem(combo, prop, format, i);
    combo->setToolTip(QString::fromUtf8(obs_property_long_description(prop)));
    const QString value = ListValueToString(settingsData, name, format);
    // String items are compared as UTF-8 byte arrays, so the stored text is converted to the same
    // type before it is looked up or compared.
    const QVariant wanted = format == OBS_COMBO_FORMAT_STRING ? QVariant(value.toUtf8()) : QVariant(value);
    int found = -1;
    if (type == OBS_COMBO_TYPE_EDITABLE && format == OBS_COMBO_FORMAT_STRING) {
        combo->setEditable(true);
        // A stored text that is not among the items gives index -1. The line edit is filled
        // afterwards because changing the index replaces its text, so a custom value stays
        // visible.
        combo->setCurrentIndex(combo->findData(wanted, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
        combo->lineEdit()->setText(value);
    } else {
        // Numbers are compared as text, in the form used for the stored value: an integer item 30
        // becomes "30", and a float item 0.5 becomes "0.500000". The search ends at the first
        // match, so of two equal items the earlier one is shown.
        for (int i = 0; i < combo->count() && found == -1; i++) {
            const QVariant data = combo->itemData(i);
            if (format == OBS_COMBO_FORMAT_INT ? QString::number(data.value<long long>()) == value
                : format == OBS_COMBO_FORMAT_FLOAT ? QString::asprintf("%f", data.toDouble()) == value
                                                    : data == wanted)
                found = i;
        }
        if (found != -1) {
            UpdateComboItemStatus(combo, found);
            combo->setCurrentIndex(found);
        }
    }
    WidgetInfo *comboInfo = AddMakerRecord(prop, combo);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), comboInfo, &WidgetInfo::UserOperation);
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), comboInfo, &WidgetInfo::ControlChanged);
    // The stored value is not offered: the shown item becomes the value.
    if (found == -1 && combo->count() > 0 && type != OBS_COMBO_TYPE_EDITABLE) {
        // This must come after the connections. With nothing selected, setting index 0 sends the
        // change signal and the record writes the value. Qt selects the first inserted item by
        // itself, however, and setting the same index again would send nothing, so in that case
        // ControlChanged is called directly. That call skips UserOperation, as no user acted.
        if (combo->currentIndex() == -1)
            combo->setCurrentIndex(0);
        else
            comboInfo->ControlChanged();
    }

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *listen = new QPushButton(this);
    listen->setObjectName(QStringLiteral("listenBtn"));
    // A square button with its picture beside the list, which takes the rest of the row.
    listen->setFixedSize(TVCDpiHelper::calculate(this, 32), TVCDpiHelper::calculate(this, 28));
    const bool selected = obs_data_get_bool(settingsData, "listen_list_btn");
    listen->setProperty("selected", selected);
    listen->setEnabled(obs_property_enabled(prop));
    listen->setToolTip(selected ? tr("timer.source.listen.btn.checked.tip")
                                : tr("timer.source.listen.btn.no.checked.tip"));
    WidgetInfo *listenInfo = AddMakerRecord(prop, listen);
    connect(listen, &QPushButton::clicked, listenInfo, &WidgetInfo::UserOperation);
    connect(listen, &QPushButton::clicked, listenInfo, &WidgetInfo::ControlChanged);
    // The button first: the list takes the rest of the row, which may reach under the scroll bar.
    row->addWidget(listen);
    row->addWidget(combo, 1);
    label = makerRowLabel(prop);
    AddRowSpacing(TVC_PROPERTY_LIST_LISTEN, layout);
    layout->addRow(label, row);
}

// Turns the stored pointer into a held source reference by looking it up rather than casting it.
// Null is returned when there is no source, no callback table or no meter, and the caller has to
// cope with having no widget.
QWidget *TVCPropertiesView::AddAudioMeterProperty(obs_property_t *)
{
    OBSSource source = tvc_get_source_by_pointer_address(GetSourceObject());
    tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
    if (!source || !callbacks)
        return nullptr;
    TVCAudioMeterWrapper *meter = callbacks->tvc_create_audio_meter(this, source);
    return meter ? meter->meterWidget() : nullptr;
}

void TVCPropertiesView::AddMobileGuideProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    const char *desc = obs_property_description(prop);
    QString text = QString::fromUtf8(desc);
    // The fallback is for a null description, not an empty one. An empty text counts as given and
    // is shown as it is; null takes the text from the source's private data under the property's
    // name.
    if (!desc) {
        OBSDataAutoRelease query = obs_data_create();
        if (OBSSource source = GetSource())
            obs_source_get_private_data(source, query.Get());
        text = QString::fromUtf8(obs_data_get_string(query, obs_property_name(prop)));
    }
    auto *guide = new QLabel(text, this);
    guide->setObjectName(QStringLiteral("talvoMobileLabelGuide"));
    layout->addRow(QString(), guide);
}

// The button opens the help through the front end and changes no setting, so it has no record and
// skips the whole change path. Without a callback table a click does nothing.
void TVCPropertiesView::AddMobileHelpProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    auto *row = new QHBoxLayout;
    row->setAlignment(Qt::AlignLeft);
    row->setSpacing(5);
    row->setContentsMargins(0, 0, 0, 0);
    auto *help = new QLabel(QString::fromUtf8(obs_property_description(prop)), this);
    help->setObjectName(QStringLiteral("talvoMobileLabelHelp"));
    help->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto *button = new QPushButton(this);
    button->setObjectName(QStringLiteral("talvoMobileButtonHelp"));
    connect(button, &QPushButton::clicked, this, []() {
        if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks())
            callbacks->tvc_show_mobile_source_help();
    });
    row->addWidget(help);
    row->addWidget(button);
    AddRowSpacing(TVC_PROPERTY_MOBILE_HELP, layout);
    layout->addRow(row);
}

// Reads the icon and the text from fixed keys in the private data, and leaves out whichever is
// empty. When both are missing, the result is an empty widget and not null, so the caller still
// gets something to place.
QWidget *TVCPropertiesView::AddMobileStatusProperty()
{
    OBSDataAutoRelease query = obs_data_create();
    if (OBSSource source = GetSource())
        obs_source_get_private_data(source, query.Get());
    const QString icon = QString::fromUtf8(obs_data_get_string(query, "statusImage"));
    const QString text = QString::fromUtf8(obs_data_get_string(query, "statusText"));
    auto *status = new QWidget(this);
    auto *row = new QHBoxLayout(status);
    row->setAlignment(Qt::AlignLeft);
    row->setSpacing(5);
    row->setContentsMargins(0, 0, 0, 0);
    if (!icon.isEmpty()) {
        auto *image = new QLabel(status);
        // One function does both the first load and each DPI change, so the icon is rendered again
        // from the drawing at the new size instead of being stretched. It holds its own copy of
        // the icon name and is registered for the label it captures.
        auto load = [image, icon](double dpi) {
            const int side = TVCDpiHelper::calculate(dpi, 18);
            if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks())
                image->setPixmap(callbacks->tvc_load_svg(icon, QSize(side, side)));
            image->setFixedSize(side, side);
        };
        load(TVCDpiHelper::getDpi(image));
        TVCDpiHelper().notifyDpiChanged(image, load);
        row->addWidget(image);
    }
    if (!text.isEmpty()) {
        auto *label = new QLabel(text, status);
        label->setObjectName(QStringLiteral("talvoMobileLabelStatus"));
        row->addWidget(label);
    }
    return status;
}

// The record is tied to the container, though the button sends the signals. That works because the
// handler for this kind does not read its control; it needs the property and its name alone.
QWidget *TVCPropertiesView::AddRegionCaptureButtonProperty(obs_property_t *prop)
{
    auto *container = new QWidget(this);
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(12);
    auto *button = new QPushButton(LookupText("Basic.PropertiesView.Capture.selectRegion"), container);
    button->setObjectName(QStringLiteral("selectRegionBtn"));
    WidgetInfo *info = AddMakerRecord(prop, container);
    connect(button, &QPushButton::clicked, info, &WidgetInfo::UserOperation);
    connect(button, &QPushButton::clicked, info, &WidgetInfo::ControlChanged);
    auto *tip = new QLabel(LookupText("Basic.PropertiesView.Capture.tips"), container);
    tip->setObjectName(QStringLiteral("selectCaptureRegionTip"));
    column->addWidget(button);
    column->addWidget(tip);
    return container;
}

// Shows whether a virtual background is in use, from the source's private settings and not from
// the settings this view edits. The button opens the background window and writes nothing itself.
void TVCPropertiesView::AddCameraVirtualBackgroundStateProperty(obs_property_t *prop, QFormLayout *layout,
                                                                QLabel *&label)
{
    if (!layout)
        return;
    label = makerRowLabel(prop);
    auto *field = new QWidget(this);
    field->setObjectName(QStringLiteral("cameraVirtualBackground"));
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    auto *state = new QLabel(field);
    state->setObjectName(QStringLiteral("cameraVirtualBackgroundState"));
    // Copied into a string so the lambda, which runs again long after this call, owns the key it
    // reads with.
    const std::string name = obs_property_name(prop) ? obs_property_name(prop) : "";
    auto refresh = [this, state, name]() {
        long long inUse = 0;
        if (OBSSource source = GetSource()) {
            OBSDataAutoRelease privateSettings = obs_source_get_private_settings(source);
            inUse = obs_data_get_int(privateSettings, name.c_str());
        }
        state->setText(inUse ? tr("CameraProperties.VirtualBackgroundState.State.Using")
                             : tr("CameraProperties.VirtualBackgroundState.State.None"));
    };
    refresh();
    auto *button = new CameraVirtualBackgroundStateButton(
        tr("CameraProperties.VirtualBackgroundState.State.Button"), field, []() {
            if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks())
                callbacks->tvc_show_virtual_background();
        });
    row->addWidget(state);
    row->addWidget(button);
    row->addStretch(1);
    WidgetInfo *info = AddMakerRecord(prop, field);
    // Reads the state again when the record reports an update. With the label as context, the
    // connection ends when the label is deleted, so the raw pointer in the lambda is not used
    // after that.
    connect(info, &WidgetInfo::PropertyUpdateNotify, state, refresh);
    AddRowSpacing(TVC_PROPERTY_CAMERA_VB_STATE, layout);
    layout->addRow(label, field);
}

// Pairs a slider and a spin box over one value. Both get the range before the value and the value
// before any connection, so building the row writes nothing.
void TVCPropertiesView::AddChatFontSizeProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("chatFontSize"));
    auto *outer = new QHBoxLayout(container);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(20);
    auto *label = new QLabel(QString::fromUtf8(obs_property_description(prop)), container);
    label->setObjectName(QStringLiteral("label"));
    auto *inner = new QHBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    const int minimum = obs_property_chat_font_size_min(prop);
    const int maximum = obs_property_chat_font_size_max(prop);
    const int step = obs_property_chat_font_size_step(prop);
    const int value = static_cast<int>(obs_data_get_int(settingsData, obs_property_name(prop)));
    auto *slider = new SliderIgnoreScroll(Qt::Horizontal, container);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setMinimum(minimum);
    slider->setMaximum(maximum);
    slider->setPageStep(step);
    slider->setValue(value);
    auto *spin = new TVCSpinBox(container);
    spin->setObjectName(QStringLiteral("spinBox"));
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setValue(value);
    inner->addWidget(slider, 1);
    inner->addWidget(spin, 0);
    outer->addWidget(label);
    outer->addLayout(inner, 1);
    AddRowSpacing(TVC_PROPERTY_CHAT_FONT_SIZE, layout);
    layout->addRow(container);
    // The two controls update each other, and the loop ends because setting an unchanged value
    // sends no signal: the slider moves to 30, the spin box takes 30, the slider already has 30,
    // and it stops.
    connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
    // Just the spin box has a record. A slider move reaches it through the spin box, so one move
    // leads to one write. The write comes before ControlChanged so that the later steps see the
    // new number.
    WidgetInfo *info = AddMakerRecord(prop, spin);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), info, [this, info, prop](int v) {
        obs_data_set_int(settingsData, obs_property_name(prop), v);
        info->ControlChanged();
    });
}

// Shows the tracks for viewing and selecting. The record hears UserOperation but not
// ControlChanged, so picking a row writes no setting.
void TVCPropertiesView::AddMusicListProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frameContianer"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 3, 0, 3);
    column->setSpacing(0);
    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("propertyMusicList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setContentsMargins(0, 0, 0, 0);
    WidgetInfo *info = AddMakerRecord(prop, list);
    connect(list, &QListWidget::currentRowChanged, info, &WidgetInfo::UserOperation);
    const size_t count = obs_property_music_group_item_count(prop);
    for (size_t i = 0; i < count; i++) {
        const QString title = QString::fromUtf8(obs_property_music_group_item_name(prop, i));
        const QString producer = QString::fromUtf8(obs_property_music_group_item_producer(prop, i));
        // Tracks without a title or a producer are left out, so a row number can differ from the
        // property's item index: if item 1 is skipped, item 2 stands in row 1.
        if (title.isEmpty() || producer.isEmpty())
            continue;
        const QString text = title + QStringLiteral(" - ") + producer;
        // The record is already connected, and adding entries can change the current row. Blocking
        // the signals keeps the filling from being reported as a user's action.
        const QSignalBlocker blocker(list);
        auto *entry = new QListWidgetItem(text, list);
        entry->setToolTip(text);
        list->setStyleSheet(QStringLiteral("font-weight: bold;"));
    }
    AddRowSpacing(TVC_PROPERTY_MUSIC_LIST, layout);
    column->addWidget(list);
    layout->addRow(frame);
}

// Here the property's name is itself a text to show, placed in front of the tips from the
// description. Either label is left out when its text is null or empty.
void TVCPropertiesView::AddSongTipsProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(frame);
    row->setAlignment(Qt::AlignLeft);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const char *name = obs_property_name(prop);
    const char *desc = obs_property_description(prop);
    const uint32_t flags = obs_property_get_flags(prop);
    if (name && *name) {
        auto *count = new QLabel(QString::fromUtf8(name), this);
        count->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        const char *id = GetSourceId();
        const bool visualizer = id && std::strcmp(id, "talvo_audio_visualizer_source") == 0;
        count->setObjectName(visualizer ? QStringLiteral("tmLabel") : QStringLiteral("songCountLabel"));
        row->addWidget(count);
    }
    if (desc && *desc) {
        auto *tips = new TVCLabel(this, true, !(flags & TVC_PROPERTY_FLAG_WRAP));
        if (flags & TVC_PROPERTY_FLAG_WRAP)
            tips->setWordWrap(true);
        tips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        tips->SetText(QString::fromUtf8(desc));
        tips->setObjectName(QStringLiteral("songTipsLabel"));
        row->addWidget(tips);
    }
    AddRowSpacing(TVC_PROPERTY_SONG_TIPS, layout);
    // Either flag, on the settings or on the property, makes the frame span the whole row.
    // Otherwise it stands in the field column beside an empty label.
    if ((obs_data_get_flags(settingsData) & TVC_DATA_FLAG_NO_LABEL) || (flags & TVC_PROPERTY_FLAG_NO_LABEL))
        layout->addRow(frame);
    else
        layout->addRow(QString(), frame);
}

// Offers the four fixed styles as an exclusive group. The long description is shown only when no
// stream is running at the time the form is built; it does not change until the next rebuild.
void TVCPropertiesView::AddChatTemplateListProperty(obs_property_t *prop, QFormLayout *layout)
{
    if (!layout)
        return;
    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("chatTemplateList"));
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(10);
    auto *name = new QLabel(QString::fromUtf8(obs_property_description(prop)), container);
    name->setObjectName(QStringLiteral("chatTemplateList_nameLabel"));
    top->addWidget(name);
    if (!obs_frontend_streaming_active()) {
        auto *desc = new QLabel(QString::fromUtf8(obs_property_long_description(prop)), container);
        desc->setObjectName(QStringLiteral("chatTemplateList_descLabel"));
        top->addWidget(desc, 1);
    }
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(10);
    const int stored = static_cast<int>(obs_data_get_int(settingsData, obs_property_name(prop)));
    auto *group = new QButtonGroup(container);
    group->setExclusive(true);
    // Remembers the choice last written, so the click handler can tell a new choice from a
    // repeated one and knows which button to restyle.
    group->setProperty("selected", stored);
    // Ids run from 1 to 4. A stored value outside that range, such as 0 for nothing stored, leaves
    // all four buttons unchecked.
    for (int style = 1; style <= 4; style++)
        bottom->addWidget(new ChatTemplate(group, style, stored == style));
    column->addLayout(top, 0);
    column->addLayout(bottom, 1);
    AddRowSpacing(TVC_PROPERTY_CHAT_TEMPLATE_LIST, layout);
    layout->addRow(container);
    WidgetInfo *info = AddMakerRecord(prop, group);
    // Clicking the style already chosen stops early and writes nothing. With 1 stored and 3
    // clicked, 3 becomes the remembered and the stored value, the after-change step runs, and
    // buttons 1 and 3 are restyled. The log entry is written here because UserOperation is not
    // connected for this group.
    connect(group, &QButtonGroup::idClicked, info, [this, info, group, prop](int clicked) {
        const int old = group->property("selected").toInt();
        if (clicked == old)
            return;
        group->setProperty("selected", clicked);
        obs_data_set_int(settingsData, obs_property_name(prop), group->checkedId());
        info->ControlChanged();
        const QString step = QStringLiteral("property-window: chat theme button %1").arg(clicked);
        tvc_ui_step(false, kMakerModule, step.toUtf8().constData(), "Click", kMakerFile, __LINE__);
        // If the old value belongs to no button, the lookup gives null and just the new button is
        // restyled.
        for (int id : {old, clicked})
            if (QAbstractButton *button = group->button(id))
                tvc_flush_style_recursive(button);
    });
}

// Stores the index of the chosen picture. The index is also the button's id in the group, so the
// stored number, the id and the grid position all come from the same counter.
void TVCPropertiesView::AddImageGroupProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    if (!layout)
        return;
    const int chosen = static_cast<int>(obs_data_get_int(settingsData, obs_property_name(prop)));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setContentsMargins(0, 0, 0, 0);
    // The group is a child of the grid and goes away with it. The guarded pointer lets the click
    // handler notice that instead of using a deleted group.
    QPointer<QButtonGroup> group = new QButtonGroup(grid);
    const size_t count = obs_property_image_group_item_count(prop);
    int rows = 0, columns = 0, style = 0;
    obs_property_image_group_params(prop, &rows, &columns, &style);
    // Guards the division below. With 3 columns, item 4 goes to row 1, column 1, counting from
    // zero.
    if (columns <= 0)
        columns = 1;
    switch (style) {
    case 0: case 4: grid->setHorizontalSpacing(12); grid->setVerticalSpacing(20); break;
    case 1: grid->setHorizontalSpacing(8); break;
    case 2: grid->setHorizontalSpacing(9); break;
    case 3: grid->setHorizontalSpacing(6); grid->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    default: break;
    }
    for (size_t i = 0; i < count; i++) {
        const QString url = QString::fromUtf8(obs_property_image_group_item_url(prop, i));
        const QString name = QString::fromUtf8(obs_property_image_group_item_name(prop, i));
        const int id = static_cast<int>(i);
        QPushButton *button = nullptr;
        if (style == 3) {
            button = new BorderImageButton(group, style, url, id, chosen == id, name);
        } else if (style == 4) {
            button = new ImageAPNGButton(group, style, url, id, chosen == id, name, TVCDpiHelper::getDpi(this),
                                         QSize(157, 88));
            // Kept so that UpdateWidgetsForDpi can resize the animations later; the other two
            // button classes need no entry there.
            imageButtons.append(button);
        } else {
            button = new ImageButton(group, style, url, id, chosen == id);
        }
        grid->addWidget(button, id / columns, id % columns);
    }
    WidgetInfo *info = AddMakerRecord(prop, group.data());
    connect(group.data(), &QButtonGroup::idClicked, info, &WidgetInfo::UserOperation);
    // Takes the steps in a fixed order: store the new index, bring every button and its labels in
    // line with the group, tell the property, then run the after-change step. The property's
    // callback therefore runs when the setting already holds the new value.
    connect(group.data(), &QButtonGroup::idClicked, info, [this, info, group, prop]() {
        if (!group)
            return;
        const int checkedId = group->checkedId();
        obs_data_set_int(settingsData, obs_property_name(prop), checkedId);
        for (QAbstractButton *button : group->buttons())
            setCheckedState(button, button == group->checkedButton());
        // A true result asks for a rebuild. It is queued because a rebuild deletes the button
        // whose click is still being handled; the ControlChanged call below thus runs first, on
        // widgets that still exist.
        if (obs_property_image_group_clicked(prop, GetSourceObject(), checkedId))
            QMetaObject::invokeMethod(this, "RefreshProperties", Qt::QueuedConnection);
        info->ControlChanged();
    });
    AddRowSpacing(TVC_PROPERTY_IMAGE_GROUP, layout);
    if (obs_property_get_flags(prop) & TVC_PROPERTY_FLAG_NO_LABEL) {
        layout->addRow(grid);
        return;
    }
    label = makerRowLabel(prop);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addRow(label, grid);
}

// Creates the picker without a parent and lets the layout adopt it. The connections are made in a
// callback that receives the created widget; the guarded view pointer makes that callback do
// nothing if the view has gone by then.
void TVCPropertiesView::AddVirtualBackgroundResourceProperty(obs_property_t *prop, QBoxLayout *layout)
{
    const bool motionOn = obs_data_get_bool(settingsData, "motion_enabled");
    const QString item = QString::fromUtf8(obs_data_get_string(settingsData, "item_id"));
    const bool justAdded = VirtualBackgroundFlag();
    QPointer<TVCPropertiesView> view(this);
    QWidget *picker = tvc_create_virtual_background_resource_widget(
        nullptr,
        [view, prop](QWidget *created) {
            if (!view)
                return;
            // The picker is known here as a plain QWidget, so the connections use signature texts,
            // which Qt checks at run time. A changed parameter list on either side still compiles
            // but leaves the signal unconnected, with just a warning in the log.
            connect(created, SIGNAL(filterButtonClicked()), view, SLOT(OnVirtualBackgroundResourceOpenFilter()));
            WidgetInfo *info = view->AddMakerRecord(prop, created);
            connect(created, SIGNAL(checkState(bool)), info, SLOT(VirtualBackgroundResourceMotionDisabledChanged(bool)));
            connect(created,
                    SIGNAL(currentResourceChanged(QString, int, QString, QString, QString, bool, QString, QString, int)),
                    info, SLOT(VirtualBackgroundResourceSelected(QString, int, QString, QString, QString, bool, QString, QString, int)));
            connect(created, SIGNAL(deleteCurrentResource(QString)), info, SLOT(VirtualBackgroundResourceDeleted(QString)));
            connect(created, SIGNAL(removeAllMyResource(QStringList)), info,
                    SLOT(VirtualBackgroundMyResourceDeleteAll(QStringList)));
        },
        true, item, !motionOn, justAdded);
    if (picker)
        layout->addWidget(picker, 1);
}

// Does something for two source types and nothing for others, nor when the id is null. Deleted
// widgets are skipped through their guarded pointers, so the lists may hold stale entries.
void TVCPropertiesView::UpdateWidgetsForDpi(double dpi)
{
    const char *id = GetSourceId();
    auto isId = [id](const char *other) { return id && std::strcmp(id, other) == 0; };
    if (isId("talvo_text_motion_source")) {
        // The title columns of the three text-motion groups line up.
        int widest = 0;
        // Two passes are needed, as the widest label must be known before any is changed: widths
        // of 80, 110 and 95 give all three a minimum of 110.
        for (const QPointer<QWidget> &label : qAsConst(textMotionLabels))
            if (label)
                widest = qMax(widest, label->width());
        for (const QPointer<QWidget> &label : qAsConst(textMotionLabels))
            if (label)
                label->setMinimumWidth(widest);
    } else if (isId("talvo_timer_source")) {
        // ImageAPNGButton has no Q_OBJECT macro, so qobject_cast cannot be used for it.
        // dynamic_cast also gives null for a button that has been deleted.
        for (const QPointer<QWidget> &button : qAsConst(imageButtons))
            if (auto *animated = dynamic_cast<ImageAPNGButton *>(button.data()))
                animated->rescale(dpi);
    }
}

// ---- change handlers of the maker kinds

void WidgetInfo::ButtonGroupPropertyChanged()
{
    // Runs the clicked item's callback and writes no setting. The position comes from the "idx"
    // value that AddButtonGroupProperty put on the button.
    auto *button = qobject_cast<QPushButton *>(controlWidget.data());
    if (!button)
        return;
    const size_t idx = button->property("idx").toULongLong();
    TVCPropertiesView *view = ownerView;
    // The object may be treated as a source only in the object variant, which has no type id. In
    // the type variant the callback gets null.
    obs_source_t *source = view->typeId.empty() ? static_cast<obs_source_t *>(view->GetSourceObject()) : nullptr;
    if (tvc_property_button_group_click(prop, source, idx)) {
        // The rebuild is queued because it would delete the button that is sending the signal. The
        // caption is read again at once, so a text changed by the callback shows before the
        // rebuild takes place.
        QMetaObject::invokeMethod(view, "RefreshProperties", Qt::QueuedConnection);
        button->setText(QString::fromUtf8(obs_property_button_group_item_text(prop, idx)));
    }
}

void WidgetInfo::RegionCaptureButtonPropertyChanged(const char *setting)
{
    // Opens the selector and returns without a result; the setting is written later, when a region
    // has been chosen. The selector deletes itself on closing and blocks the application's other
    // windows while it is open.
    const int largest = gs_texture_get_max_size();
    TVCPropertiesView *view = ownerView;
    auto *capture = new TVCRegionCapture(view);
    capture->setAttribute(Qt::WA_DeleteOnClose);
    capture->setWindowModality(Qt::ApplicationModal);
    // This record is the context: a rebuild while the selector is open drops the answer.
    const std::string name = setting ? setting : "";
    connect(capture, &TVCRegionCapture::selectedRegion, this, [this, name](QRect rect) {
        qInfo() << "user selected a new region=" << rect;
        OBSDataAutoRelease region = obs_data_create();
        // Stores position and size rather than corners: a region 640 by 360 at 100, 50 is saved as
        // left 100, top 50, width 640, height 360. The settings take their own reference to the
        // object, so the local one can be released.
        obs_data_set_int(region, "left", rect.left());
        obs_data_set_int(region, "top", rect.top());
        obs_data_set_int(region, "width", rect.width());
        obs_data_set_int(region, "height", rect.height());
        obs_data_set_obj(ownerView->settingsData, name.c_str(), region);
        // Called here because the answer comes after the click's own ControlChanged has finished,
        // when nothing else would report the new value.
        ownerView->AfterPropertyChange(prop);
    });
    capture->startCapture(largest, largest);
}

void WidgetInfo::CustomGroupPropertyChanged(const char *)
{
    // Cells of another type, or a control already deleted, write nothing. The argument is ignored
    // because a cell's key is its own name, not that of the group.
    if (!controlWidget || controlWidget->property("child_type").toInt() != 1)
        return;
    // Held in a local variable so the pointer passed on stays valid during the call. Converting
    // the stored text to a byte array gives UTF-8, which libobs expects for keys.
    const QByteArray child = controlWidget->property("child_name").toByteArray();
    CustomGroupIntChanged(child.constData());
}

void WidgetInfo::CustomGroupIntChanged(const char *name)
{
    if (auto *spin = qobject_cast<QSpinBox *>(controlWidget.data()))
        obs_data_set_int(ownerView->settingsData, name, spin->value());
}

void WidgetInfo::TextWithButtonPropertyChanged(const char *)
{
    // The click goes to the property's callback and changes no setting here. A true result means
    // the form must be built again, queued so that the clicked button outlives its own signal.
    if (obs_property_text_button_clicked(prop, ownerView->GetSourceObject()))
        QMetaObject::invokeMethod(ownerView, "RefreshProperties", Qt::QueuedConnection);
}

// Writes two values for one click: the item's position under the property's name and the new state
// under the item's id. Ticking the third box stores 2 and then true. The property's callback runs
// after both writes.
void WidgetInfo::CheckboxGroupPropertyChanged(const char *setting)
{
    auto *box = qobject_cast<QCheckBox *>(controlWidget.data());
    if (!box)
        return;
    obs_data_t *settings = ownerView->settingsData;
    const size_t idx = box->property("idx").toULongLong();
    const bool checked = box->isChecked();
    obs_data_set_int(settings, setting, static_cast<long long>(idx));
    if (const char *itemId = obs_property_checkbox_group_item_id(prop, idx))
        obs_data_set_bool(settings, itemId, checked);
    obs_property_checkbox_group_clicked(prop, ownerView->GetSourceObject(), idx, checked);
    tvc_info(false, kMakerModule, kMakerFile, __LINE__, 2, "PropertyOperation %s: %d", setting,
             static_cast<int>(idx));
}

void WidgetInfo::IntGroupPropertyChanged(const char *)
{
    if (!controlWidget)
        return;
    // The group's boxes share one property, so the key comes from the box. The ordinary integer
    // handler then does the write.
    const QByteArray child = controlWidget->property("child_name").toByteArray();
    IntPropertyChanged(child.constData());
}

// Serves the box and the colour controls of one row. Each branch runs the after-change step
// itself, so a new branch has to do the same.
void WidgetInfo::ObjectCheckboxPropertyChanged(const char *setting)
{
    // The colour row's swatch: the colour handler writes "color_val" and runs the after-change step.
    if (!controlWidget || controlWidget->objectName() != QLatin1String("formCheckBox")) {
        ColorPropertyChanged(setting);
        return;
    }
    auto *box = qobject_cast<QCheckBox *>(controlWidget.data());
    if (!box)
        return;
    obs_data_t *settings = ownerView->settingsData;
    // The stored object is changed in place of being replaced, so switching the box off and on
    // keeps the colour saved beside the flag. A new object is made only when none has been stored.
    OBSDataAutoRelease item = obs_data_get_obj(settings, setting);
    if (!item)
        item = obs_data_create();
    obs_data_set_bool(item, "is_enable", box->isChecked());
    obs_data_set_obj(settings, setting, item);
    ownerView->AfterPropertyChange(prop);
}

// The flag is read before anything is written, so both branches work from the state before the
// click. For the button it is simply inverted.
void WidgetInfo::ListWithListenButtonPropertyChanged(const char *setting)
{
    obs_data_t *settings = ownerView->settingsData;
    const bool listen = obs_data_get_bool(settings, "listen_list_btn");
    if (!controlWidget || controlWidget->objectName() != QLatin1String("combobox")) {
        obs_data_set_bool(settings, "listen_list_btn", !listen);
        return;
    }
    // The list value is written first, then the flag is cleared if it was set. Picking an item
    // while the flag is off leaves the flag untouched.
    ListPropertyChanged(setting);
    // Another item ends the listening.
    if (listen)
        obs_data_set_bool(settings, "listen_list_btn", false);
}
