#include "SourceTreeItem.h"

#include "SourceErrorTips.h"
#include "SourceTree.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCDpiHelper.h"
#include "TVCMessageBox.h"
#include "obs-ext-capture.h"
#include "obs-ext-mainview.h"
#include "qt-wrappers.h"
#include "tracelog.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QVariant>

#include <cstring>
#include <iterator>

namespace {

constexpr const char *kSourceModule = "main/source";

// The preset backgrounds of the colour menu, at 55 % opacity.
constexpr int kPresetAlpha = 140;
const QRgb kPresetColors[] = {qRgb(255, 68, 68), qRgb(255, 255, 68), qRgb(68, 255, 68),  qRgb(68, 255, 255),
                              qRgb(68, 68, 255), qRgb(255, 68, 255), qRgb(68, 68, 68), qRgb(255, 255, 255)};

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

void uiStep(const QString &controls, const char *action)
{
    const QByteArray text = controls.toUtf8();
    tvc_ui_step(false, kSourceModule, text.constData(), action, __FILE__, __LINE__);
}

// A widget not yet polished takes its properties with its first polish, when it is shown: only
// a polished one is styled again now.
void repolish(QWidget *widget)
{
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Invoked by name from libobs threads; the row may be gone by the time it runs.
void invokeQueued(QObject *receiver, const char *slot)
{
    QMetaObject::invokeMethod(receiver, slot, Qt::QueuedConnection);
}

} // namespace

SourceTreeItem::Background SourceTreeItem::backgroundFor(int mode, const QVariant &value)
{
    QColor color;
    if (mode == 2 && value.isValid())
        color = QColor(value.toString());
    else if (mode == 1)
        color = PresetColor(value.toInt());
    if (color.isValid())
        return Background{color, color, color};
    return Background{QColor(0x27, 0x27, 0x27), QColor(0x44, 0x44, 0x44), QColor(0x2d, 0x2d, 0x2d)};
}

// ---- SourceLabel

void SourceLabel::SetText(const QString &text)
{
    m_fullText = text;
    update();
}

void SourceLabel::paintEvent(QPaintEvent *event)
{
    const int indent = TVCDpiHelper::calculate(static_cast<QWidget *>(this), 5);
    const int room = width() - indent;
    const QFontMetrics metrics(font());
    const QString shown = m_fullText.isEmpty() || metrics.horizontalAdvance(m_fullText) <= room
                              ? m_fullText
                              : metrics.elidedText(m_fullText, Qt::ElideRight, room);
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(indent, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    QLabel::paintEvent(event);
}

void SourceLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    update();
}

// ---- connections

void SourceTreeItem::Connection::disconnect()
{
    if (handler)
        signal_handler_disconnect(handler, signal, callback, data);
    handler = nullptr;
    owner = nullptr;
}

void SourceTreeItem::connectSignal(Connection &slot, obs_source_t *source, const char *signal,
                                   signal_callback_t callback)
{
    slot.disconnect();
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    if (!handler)
        return;
    slot = Connection{handler, signal, callback, this, OBSSource(source)};
    signal_handler_connect(handler, signal, callback, this);
}

// ---- construction

SourceTreeItem::SourceTreeItem(SourceTree *tree, OBSSceneItem item, double dpi)
    : QWidget(tree ? tree->viewport() : nullptr), m_tree(tree), m_item(item)
{
    // Made in the list's viewport, where it stays. The row paints its own background: a style
    // sheet of its own would cost every row a style of its own.
    m_background = storedBackground();
    // The list tells its rows when its scroll bar shows and when the DPI changes.
    m_scrollVisible = tree && tree->ScrollBar() && tree->ScrollBar()->isVisible();
    m_selected = obs_sceneitem_selected(m_item);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);

    obs_source_t *source = obs_sceneitem_get_source(m_item);
    // Declared here so that the row hears the first report too.
    obs_source_declare_capture_state(source);
    obs_source_declare_rename_ext(source);
    if (source && tree) {
        // The list's handler, with the list as its data.
        m_captureState = Connection{obs_source_get_signal_handler(source), "capture_state",
                                    SourceTree::OnCaptureStateSignal, tree, OBSSource(source)};
        signal_handler_connect(m_captureState.handler, "capture_state", SourceTree::OnCaptureStateSignal, tree);
    }

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("sourceIconLabel"));
    m_label = new SourceLabel(this);
    m_label->setObjectName(QStringLiteral("sourceNameLabel"));
    m_label->SetText(displayName());
    // Names come from users and phones: shown as typed, never as markup.
    m_label->setToolTip(Qt::convertFromPlainText(displayName()));
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setAttribute(Qt::WA_TranslucentBackground);

    if (dpi <= 0)
        dpi = TVCDpiHelper::getDpi(tree ? static_cast<QWidget *>(tree) : this);
    m_dpi = dpi;
    m_lineHeight = TVCDpiHelper::calculate(dpi, 1);

    m_box = new QHBoxLayout();
    m_nameSpacer = new QSpacerItem(TVCDpiHelper::calculate(dpi, 5), 1, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_toggleSpacer = new QSpacerItem(TVCDpiHelper::calculate(dpi, 10), 1, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_endSpacer = new QSpacerItem(TVCDpiHelper::calculate(dpi, 20), 1, QSizePolicy::Minimum, QSizePolicy::Minimum);
    TVCDpiHelper::setDynamicSpacerItem(m_box, m_nameSpacer, true);
    TVCDpiHelper::setDynamicSpacerItem(m_box, m_toggleSpacer, true);
    TVCDpiHelper::setDynamicSpacerItem(m_box, m_endSpacer, true);
    m_box->setContentsMargins(18, 0, 0, 0);
    m_box->setSpacing(0);
    m_box->addWidget(m_iconLabel);
    m_box->addWidget(m_label);
    m_box->addItem(m_nameSpacer);
    m_box->addItem(m_toggleSpacer);
    m_box->addItem(m_endSpacer);

    // The drop lines are painted into the row's top and bottom margins.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, m_lineHeight, 0, m_lineHeight);
    m_column->setSpacing(0);
    m_column->addLayout(m_box);

    // A new row reports no selection: the list reports once for all its rows.
    UpdateIcon();
    UpdateNameColor(m_selected, obs_sceneitem_visible(m_item));
    RefreshKind(false);
    SetItemState(QStringLiteral("normal"));
}

void SourceTreeItem::ApplyDpi(double dpi)
{
    m_dpi = dpi;
    UpdateButtonSpacing();
    m_lineHeight = TVCDpiHelper::calculate(dpi, 1);
    m_column->setContentsMargins(0, m_lineHeight, 0, m_lineHeight);
    update();
}

SourceTreeItem::~SourceTreeItem()
{
    releaseAll();
}

void SourceTreeItem::releaseAll()
{
    m_captureState.disconnect();
    DisconnectSourceSignals();
    m_reorder.disconnect();
    m_item = nullptr;
}

QString SourceTreeItem::displayName() const
{
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    if (!source)
        return QString();
    return QString::fromUtf8(obs_source_get_name(source)) + QString::fromUtf8(obs_source_get_name_ext(source));
}

// ---- libobs connections

// The scene's signals (removal, visibility, lock, deselect) reach the row through the list.
void SourceTreeItem::ConnectSourceSignals()
{
    if (!m_item)
        return;
    DisconnectSourceSignals();
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    if (obs_sceneitem_is_group(m_item))
        connectSignal(m_reorder, source, "reorder", OnGroupReorderSignal);
    connectSignal(m_sourceSignals[0], source, "rename", OnRenamedSignal);
    connectSignal(m_sourceSignals[1], source, "rename_ext", OnRenamedExtSignal);
}

void SourceTreeItem::DisconnectSourceSignals()
{
    for (Connection &connection : m_sourceSignals)
        connection.disconnect();
}

void SourceTreeItem::OnGroupReorderSignal(void *data, calldata_t *)
{
    invokeQueued(static_cast<SourceTreeItem *>(data)->m_tree, "ReorderItems");
}

void SourceTreeItem::OnRenamedSignal(void *data, calldata_t *params)
{
    const char *name = calldata_string(params, "new_name");
    QMetaObject::invokeMethod(static_cast<SourceTreeItem *>(data), "Renamed", Qt::AutoConnection,
                              Q_ARG(QString, QString::fromUtf8(name)));
}

void SourceTreeItem::OnRenamedExtSignal(void *data, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<SourceTreeItem *>(data), "RenamedExt", Qt::AutoConnection);
}

// ---- slots

void SourceTreeItem::Clear()
{
    DisconnectSourceSignals();
    m_item = nullptr;
}

void SourceTreeItem::VisibilityChanged(bool visible)
{
    UpdateIcon();
    UpdateNameColor(m_selected, visible);
    if (m_tree)
        m_tree->OnVisibleItemChanged(m_item, visible);
    if (m_visible)
        m_visible->setChecked(visible);
}

void SourceTreeItem::LockedChanged(bool locked)
{
    if (m_lock)
        m_lock->setChecked(locked);
}

void SourceTreeItem::Renamed(QString name)
{
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    if (!source)
        return;
    const QString text = name + QString::fromUtf8(obs_source_get_name_ext(source));
    m_label->SetText(text);
    m_label->setToolTip(Qt::convertFromPlainText(text));
}

void SourceTreeItem::RenamedExt()
{
    if (obs_source_t *source = obs_sceneitem_get_source(m_item))
        Renamed(QString::fromUtf8(obs_source_get_name(source)));
}

void SourceTreeItem::ExpandClicked(bool checked)
{
    uiStep(QStringLiteral("group[%1] item expand").arg(m_label->FullText()), "Click");
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(m_item);
    obs_data_set_bool(settings, "collapsed", checked);
    if (!m_tree)
        return;
    if (checked)
        m_tree->GetStm()->RemoveGroupMembers(m_item);
    else
        m_tree->GetStm()->InsertGroupMembers(m_item);
}

void SourceTreeItem::Deselect()
{
    if (m_tree)
        m_tree->SelectItem(m_item, false);
}

void SourceTreeItem::OnSourceScrollShow(bool isShow)
{
    m_scrollVisible = isShow;
    UpdateButtonSpacing();
}

void SourceTreeItem::UpdateNameColor(bool selected, bool visible)
{
    m_label->setProperty("status", QStringLiteral("%1.%2").arg(visible ? QStringLiteral("visible") : QStringLiteral("invisible"),
                                                              selected ? QStringLiteral("select") : QStringLiteral("unselect")));
    repolish(m_label);
}

void SourceTreeItem::UpdateIcon()
{
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    const char *id = source ? obs_source_get_id(source) : nullptr;
    if (!id)
        return;
    const QString visible = obs_sceneitem_visible(m_item) ? QStringLiteral("visible") : QStringLiteral("invisible");
    const QString selected = m_selected ? QStringLiteral("select") : QStringLiteral("unselect");
    QString type;
    if (strcmp(id, "scene") == 0 || strcmp(id, "group") == 0) {
        type = QStringLiteral("%1.%2.%3").arg(visible, selected, QString::fromLatin1(id));
    } else {
        int code = 0;
        const bool valid = obs_source_get_capture_valid(source, &code);
        const QString icon = SourceIconName(int(obs_source_get_icon_type(id)));
        type = QStringLiteral("%1.%2.%3.%4")
                   .arg(visible, valid ? QStringLiteral("valid") : QStringLiteral("invalid"), selected, icon);
        m_iconLabel->setToolTip(valid ? QString() : GetSourceErrorTip(id, code));
    }
    m_iconLabel->setProperty("type", type);
    repolish(m_iconLabel);
}

bool SourceTreeItem::isDshowSourceChangedState(const obs_source_t *source)
{
    const char *id = source ? obs_source_get_id(source) : nullptr;
    return id && strcmp(id, "dshow_input") == 0;
}

void SourceTreeItem::OnVisibleClicked(bool visible)
{
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    uiStep(QStringLiteral("[%1 : %2] %3")
               .arg(QString::fromUtf8(obs_source_get_id(source)), QString::fromUtf8(obs_source_get_name(source)),
                    visible ? QStringLiteral("visible") : QStringLiteral("invisible")),
           "Click");
    const QSignalBlocker blocker(this);
    obs_sceneitem_set_visible(m_item, visible);
}

void SourceTreeItem::onLockClicked(bool checked)
{
    uiStep(QStringLiteral("source[%1] lock %2")
               .arg(m_label->FullText(), checked ? QStringLiteral("checked") : QStringLiteral("unchecked")),
           "Click");
    const QSignalBlocker blocker(this);
    obs_sceneitem_set_locked(m_item, checked);
}

// ---- state, colour, lines, kind

void SourceTreeItem::SetSelected(bool selected)
{
    m_selected = selected;
    UpdateIcon();
    UpdateNameColor(m_selected, obs_sceneitem_visible(m_item));
    // After the list finished its own update.
    if (m_tree)
        QMetaObject::invokeMethod(m_tree, "OnSelectItemChanged", Qt::QueuedConnection, Q_ARG(OBSSceneItem, m_item),
                                  Q_ARG(bool, m_selected));
}

void SourceTreeItem::SetItemState(QWidget *row, const QString &state)
{
    if (auto *item = qobject_cast<SourceTreeItem *>(row)) {
        item->SetItemState(state);
    } else if (row) {
        row->setProperty("status", state);
        repolish(row);
    }
}

void SourceTreeItem::SetItemState(const QString &state)
{
    m_buttonsHidden = state == QLatin1String("normal");
    if (!m_buttonsHidden)
        ensureToggles();
    if (m_visible) {
        m_visible->setVisible(!m_buttonsHidden);
        m_lock->setVisible(!m_buttonsHidden);
    }
    UpdateButtonSpacing();
    setProperty("status", state);
    update();
}

void SourceTreeItem::ensureToggles()
{
    if (m_visible)
        return;
    m_visible = new VisibilityCheckBox(this);
    m_visible->setObjectName(QStringLiteral("sourceIconViewCheckbox"));
    m_visible->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_visible->setChecked(obs_sceneitem_visible(m_item));
    m_lock = new LockedCheckBox(this);
    m_lock->setObjectName(QStringLiteral("sourceLockCheckbox"));
    m_lock->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_lock->setChecked(obs_sceneitem_locked(m_item));
    m_box->insertWidget(m_box->indexOf(m_nameSpacer) + 1, m_visible);
    m_box->insertWidget(m_box->indexOf(m_toggleSpacer) + 1, m_lock);
    connect(m_visible, &QCheckBox::clicked, this, &SourceTreeItem::OnVisibleClicked);
    connect(m_lock, &QCheckBox::clicked, m_lock, [this](bool checked) { onLockClicked(checked); }, Qt::DirectConnection);
}

void SourceTreeItem::UpdateButtonSpacing()
{
    const double dpi = m_dpi;
    auto px = [dpi](int n) { return TVCDpiHelper::calculate(dpi, n); };
    const auto policy = QSizePolicy::Minimum;
    if (m_buttonsHidden) {
        m_nameSpacer->changeSize(0, 0, policy, policy);
        m_toggleSpacer->changeSize(0, 0, policy, policy);
        m_endSpacer->changeSize(px(m_scrollVisible ? 10 : 20), 1, policy, policy);
    } else {
        m_nameSpacer->changeSize(px(5), 1, policy, policy);
        m_toggleSpacer->changeSize(px(10), 1, policy, policy);
        m_endSpacer->changeSize(px(m_scrollVisible ? 20 : 30), 1, policy, policy);
    }
    m_box->invalidate();
}

QColor SourceTreeItem::PresetColor(int index)
{
    if (index < 0 || index >= int(std::size(kPresetColors)))
        return QColor();
    QColor color(kPresetColors[index]);
    color.setAlpha(kPresetAlpha);
    return color;
}

void SourceTreeItem::SetBgColor(QWidget *row, int mode, const QVariant &value)
{
    if (auto *item = qobject_cast<SourceTreeItem *>(row))
        item->SetBgColor(mode, value);
}

void SourceTreeItem::SetBgColor(int mode, const QVariant &value)
{
    m_background = backgroundFor(mode, value);
    SetItemState(QStringLiteral("normal"));
}

SourceTreeItem::Background SourceTreeItem::storedBackground() const
{
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(m_item);
    const long long preset = obs_data_get_int(settings, "color-preset");
    if (preset == 1)
        return backgroundFor(2, QString::fromUtf8(obs_data_get_string(settings, "color")));
    if (preset >= 2)
        return backgroundFor(1, int(preset - 2));
    return backgroundFor(0, QVariant());
}

void SourceTreeItem::ApplyStoredColor(QWidget *row)
{
    if (auto *item = qobject_cast<SourceTreeItem *>(row)) {
        item->m_background = item->storedBackground();
        item->SetItemState(QStringLiteral("normal"));
    }
}

QColor SourceTreeItem::BackgroundColor() const
{
    const QString state = property("status").toString();
    if (state == QLatin1String("hover"))
        return m_background.hover;
    if (state == QLatin1String("pressed"))
        return m_background.pressed;
    return m_background.normal;
}

void SourceTreeItem::SetDropLine(int where)
{
    if (m_dropLine == where)
        return;
    m_dropLine = where;
    update();
}

void SourceTreeItem::RefreshKind(bool force)
{
    Kind kind = Kind::Member;
    if (obs_sceneitem_is_group(m_item))
        kind = Kind::Group;
    else if (!m_tree || obs_sceneitem_get_scene(m_item) == m_tree->CurrentScene())
        kind = Kind::Item;
    if (!force && kind == m_kind)
        return;
    ConnectSourceSignals();
    if (m_leadSpacer) {
        TVCDpiHelper::dynamicDeleteSpacerItem(m_box, m_leadSpacer);
        m_leadSpacer = nullptr;
    }
    if (m_kind == Kind::Group && m_expand) {
        m_box->removeWidget(m_expand);
        m_expand->deleteLater();
        m_expand = nullptr;
    }
    m_kind = kind;
    if (kind == Kind::Group) {
        m_expand = new SourceTreeSubItemCheckBox(this);
        m_expand->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        m_box->insertWidget(0, m_expand);
        m_box->setContentsMargins(7, 0, 0, 0);
        OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(m_item);
        {
            const QSignalBlocker blocker(m_expand);
            m_expand->setChecked(obs_data_get_bool(settings, "collapsed"));
        }
        connect(m_expand, &QCheckBox::toggled, this, &SourceTreeItem::ExpandClicked);
    } else {
        m_leadSpacer = new QSpacerItem(kind == Kind::Item ? 3 : 16, 1, QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_box->insertSpacerItem(0, m_leadSpacer);
    }
}

// ---- renaming

void SourceTreeItem::EnterEditMode()
{
    SetItemState(QStringLiteral("normal"));
    uiStep(QStringLiteral("enter rename source"), "Click");
    setFocusPolicy(Qt::StrongFocus);
    m_box->removeWidget(m_label);
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    m_editor = new QLineEdit(source ? QString::fromUtf8(obs_source_get_name(source)) : QString(), this);
    m_editor->selectAll();
    m_editor->installEventFilter(this);
    m_editor->setObjectName(QStringLiteral("sourceRenameEditor"));
    m_box->insertWidget(2, m_editor);
    setFocusProxy(m_editor);
}

void SourceTreeItem::ExitEditMode(bool save)
{
    if (!m_editor)
        return;
    uiStep(QStringLiteral("exit rename source"), "Click");
    const QString newName = m_editor->text().simplified();
    setFocusProxy(nullptr);
    m_box->removeWidget(m_editor);
    m_editor->removeEventFilter(this);
    m_editor->deleteLater();
    m_editor = nullptr;
    setFocusPolicy(Qt::NoFocus);
    m_box->insertWidget(2, m_label);
    if (!save)
        return;
    QWidget *main = m_tree ? static_cast<QWidget *>(m_tree->MainWindow()) : TVCMainWindow::Get();
    if (newName.isEmpty()) {
        TVCMessageBox::information(main, T("NoNameEntered.Title"), T("NoNameEntered.Text"));
        return;
    }
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    const char *current = source ? obs_source_get_name(source) : nullptr;
    const QByteArray name = newName.toUtf8();
    if (!current || name == current)
        return;
    OBSSourceAutoRelease holder = obs_get_source_by_name(name.constData());
    if (holder) {
        TVCMessageBox::information(main, T("NameExists.Title"), T("NameExists.Text"));
        return;
    }
    const QSignalBlocker blocker(this);
    obs_source_set_name(source, name.constData());
    const QString text = newName + QString::fromUtf8(obs_source_get_name_ext(source));
    m_label->SetText(text);
    m_label->setToolTip(Qt::convertFromPlainText(text));
}

bool SourceTreeItem::eventFilter(QObject *object, QEvent *event)
{
    if (!m_editor || object != m_editor)
        return false;
    if (IsEscapeKeyPress(event)) {
        QMetaObject::invokeMethod(this, "ExitEditMode", Qt::QueuedConnection, Q_ARG(bool, false));
        return true;
    }
    if (IsEditingFinishedEvent(event)) {
        QMetaObject::invokeMethod(this, "ExitEditMode", Qt::QueuedConnection, Q_ARG(bool, true));
        return true;
    }
    return false;
}

// ---- mouse and painting

void SourceTreeItem::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    if (!IsRenaming())
        SetItemState(QStringLiteral("hover"));
}

void SourceTreeItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    SetItemState(QStringLiteral("normal"));
}

void SourceTreeItem::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    const QString step = QStringLiteral("source[%1] item").arg(m_label->FullText());
    if (event->buttons() & Qt::LeftButton)
        uiStep(step, "Mouse Left Button Click");
    else if (event->buttons() & Qt::RightButton)
        uiStep(step, "Mouse Right Button Click");
    if (!IsRenaming())
        SetItemState(QStringLiteral("pressed"));
}

void SourceTreeItem::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (!IsRenaming())
        SetItemState(QStringLiteral("hover"));
}

void SourceTreeItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (m_expand) {
        uiStep(QStringLiteral("group[%1] item").arg(m_label->FullText()), "DbClick");
        m_expand->toggle();
        return;
    }
    uiStep(QStringLiteral("source[%1] item").arg(m_label->FullText()), "DbClick");
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    TVCMainWindow *main = m_tree ? m_tree->MainWindow() : TVCMainWindow::Get();
    if (source && main)
        main->CreatePropertiesWindow(OBSSource(source), false, main, 0);
}

void SourceTreeItem::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.fillRect(rect(), BackgroundColor());
    if (m_dropLine == 1 || m_dropLine == 2) {
        const int y = m_dropLine == 1 ? 0 : height() - m_lineHeight;
        painter.fillRect(QRect(0, y, width(), m_lineHeight), QColor(0xef, 0xfc, 0x35));
    }
    painter.end();
    QWidget::paintEvent(event);
}
