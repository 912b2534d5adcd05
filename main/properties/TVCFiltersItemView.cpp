/*
 * Shows one filter as a row with its name, an on/off box and a menu button that appear on hover,
 * and an in-place name editor. Switching the filter on or off goes straight to the source, while
 * selection, deletion and a finished rename are only emitted as signals for the owner to act on.
 * Changes come back through the source's "enable" and "rename" signals, which refresh the row
 * whoever caused them. The hoverEnabled flag is false while the editor is open; it keeps the hover
 * buttons away and tells the event filter that editor events count.
 */
#include "TVCFiltersItemView.h"

#include "ClearListWithItemWidgets.h"
#include "FilterTypeList.h"
#include "FocusList.h"
#include "TVCPropertiesView.h"
#include "VScrollArea.h"
#include "VisibilityCheckBox.h"
#include "TVCApplication.h"
#include "TVCDpiHelper.h"
#include "TVCPopupMenu.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>

namespace {

const char *kModule = "main/filters";

void uiStep(const QString &controls, const char *action = "Click")
{
    tvc_ui_step(false, kModule, controls.toUtf8().constData(), action, "TVCFiltersItemView", __LINE__);
}

} // namespace

TVCFiltersItemView::TVCFiltersItemView(OBSSource filter_, QWidget *parent) : QFrame(parent), filter(filter_)
{
    // Both callbacks receive a raw pointer to this row, so the connections must not outlive it;
    // the destructor cuts them first.
    signal_handler_t *handler = obs_source_get_signal_handler(filter);
    enableSignal.Connect(handler, "enable", OnEnable, this);
    renameSignal.Connect(handler, "rename", OnRename, this);

    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("TVCFiltersItemView"));
    }
    resize(410, 60);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    layout->addWidget(nameLabel);
    nameLineEdit = new QLineEdit(this);
    nameLineEdit->setObjectName(QStringLiteral("nameLineEdit"));
    layout->addWidget(nameLineEdit);
    layout->addItem(new QSpacerItem(8, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    visibleButton = new VisibilityCheckBox(this);
    visibleButton->setObjectName(QStringLiteral("visibleButton"));
    layout->addWidget(visibleButton);
    layout->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    advButton = new QPushButton(this);
    advButton->setObjectName(QStringLiteral("advButton"));
    layout->addWidget(advButton);
    layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    TVCDpiHelper().setCss(this, {TVCThemeManager::CssIndex(58)});

    visibleButton->hide();
    advButton->hide();
    nameLineEdit->hide();
    for (QWidget *widget : {static_cast<QWidget *>(nameLineEdit), static_cast<QWidget *>(nameLabel),
                            static_cast<QWidget *>(visibleButton), static_cast<QWidget *>(advButton)}) {
        widget->installEventFilter(this);
    }

    name = QString::fromUtf8(obs_source_get_name(filter));
    // The layout has not run yet, so the label's width is provisional here; its later Resize event
    // triggers another elision through eventFilter.
    ElideName();
    nameLabel->setToolTip(name);
    visibleButton->setChecked(obs_source_enabled(filter));
    UpdateNameStatus();

    // clicked fires for user clicks but not for setChecked, so updating the box from the source
    // never writes back to the source.
    connect(visibleButton, &QCheckBox::clicked, this, &TVCFiltersItemView::OnVisibilityButtonClicked);
    connect(advButton, &QPushButton::clicked, this, &TVCFiltersItemView::OnAdvButtonClicked);
}

TVCFiltersItemView::~TVCFiltersItemView()
{
    enableSignal.Disconnect();
    renameSignal.Disconnect();
}

// libobs calls this on whichever thread changed the source. Invoking by name runs the slot
// directly on the row's own thread and queues it from any other, so widgets are touched only on
// theirs.
void TVCFiltersItemView::OnEnable(void *data, calldata_t *params)
{
    QMetaObject::invokeMethod(static_cast<TVCFiltersItemView *>(data), "SourceEnabled",
                              Q_ARG(bool, calldata_bool(params, "enabled")));
}

void TVCFiltersItemView::OnRename(void *data, calldata_t *params)
{
    // The name is copied into a QString because params may be gone by the time a queued call runs.
    QMetaObject::invokeMethod(static_cast<TVCFiltersItemView *>(data), "SourceRenamed",
                              Q_ARG(QString, QString::fromUtf8(calldata_string(params, "new_name"))));
}

void TVCFiltersItemView::SetStatus(const char *status)
{
    // Qt does not re-evaluate stylesheet rules when a dynamic property changes, hence the flush
    // after it.
    setProperty("status", status);
    tvc_flush_style(this);
}

void TVCFiltersItemView::UpdateNameStatus()
{
    // Joins two independent states into one style value: an enabled filter that is not the current
    // row gives "visible.unselected". The enabled half is read from the source, not from the box.
    const QString status = QString::fromLatin1(obs_source_enabled(filter) ? "visible" : "invisible") +
                           QLatin1Char('.') + QString::fromLatin1(current ? "selected" : "unselected");
    nameLabel->setProperty("status", status);
    tvc_flush_style(nameLabel);
}

void TVCFiltersItemView::SetCurrent(bool current_)
{
    if (current == current_) {
        return;
    }
    current = current_;
    UpdateNameStatus();
}

void TVCFiltersItemView::SetName(const QString &name_)
{
    // The full name is kept apart from the label's text, which may be shortened; the rename editor
    // and the log use the full one.
    name = name_;
    ElideName();
}

void TVCFiltersItemView::ElideName()
{
    const QFontMetrics metrics(nameLabel->font());
    const int width = nameLabel->width();
    // With a 120 pixel label, a name 180 pixels wide is cut to fit and ends in an ellipsis, while
    // one exactly 120 wide is shown whole.
    nameLabel->setText(metrics.horizontalAdvance(name) > width ? metrics.elidedText(name, Qt::ElideRight, width) : name);
}

void TVCFiltersItemView::SourceEnabled(bool enabled)
{
    visibleButton->setChecked(enabled);
    UpdateNameStatus();
}

void TVCFiltersItemView::SourceRenamed(QString name_)
{
    SetName(name_);
    nameLabel->setToolTip(name_);
}

void TVCFiltersItemView::OnVisibilityButtonClicked(bool visible)
{
    uiStep(QStringLiteral("[%1 : %2] visibility button: %3")
               .arg(QString::fromUtf8(obs_source_get_id(filter)), name,
                    QString::fromLatin1(visible ? "checked" : "unchecked")));
    // The label is not restyled here; that follows when the source's "enable" signal reaches
    // SourceEnabled.
    obs_source_set_enabled(filter, visible);
}

void TVCFiltersItemView::OnAdvButtonClicked()
{
    ShowMenu();
}

void TVCFiltersItemView::ShowMenu()
{
    uiStep(name + QStringLiteral(" advance button"));
    QMenu actions;
    connect(actions.addAction(TVCApplication::LocaleText("Rename")), &QAction::triggered, this,
            &TVCFiltersItemView::BeginRename);
    connect(actions.addAction(TVCApplication::LocaleText("Delete")), &QAction::triggered, this,
            &TVCFiltersItemView::OnRemoveActionTriggered);
    TVCPopupMenu menu(&actions, this, TVCDpiHelper());
    menu.setObjectName(QStringLiteral("filterItemMenu"));
    menu.exec(QCursor::pos(), nullptr);
}

void TVCFiltersItemView::contextMenuEvent(QContextMenuEvent *event)
{
    ShowMenu();
    QFrame::contextMenuEvent(event);
}

void TVCFiltersItemView::OnRemoveActionTriggered()
{
    uiStep(name + QStringLiteral(" delete button"));
    emit FilterRemoveTriggered(this);
}

void TVCFiltersItemView::mousePressEvent(QMouseEvent *event)
{
    uiStep(name);
    SetStatus("pressed");
    emit CurrentItemChanged(this);
    QFrame::mousePressEvent(event);
    // Leaves the press unaccepted so that Qt also offers it to the parent widget.
    event->ignore();
}

void TVCFiltersItemView::mouseReleaseEvent(QMouseEvent *event)
{
    SetStatus("hover");
    QFrame::mouseReleaseEvent(event);
}

void TVCFiltersItemView::mouseDoubleClickEvent(QMouseEvent *event)
{
    uiStep(name, "DbClick");
    emit CurrentItemChanged(this);
    QFrame::mouseDoubleClickEvent(event);
}

void TVCFiltersItemView::enterEvent(QEvent *event)
{
    if (hoverEnabled) {
        visibleButton->show();
        advButton->show();
        SetStatus("hover");
    }
    QFrame::enterEvent(event);
}

void TVCFiltersItemView::leaveEvent(QEvent *event)
{
    SetStatus("normal");
    visibleButton->hide();
    advButton->hide();
    QFrame::leaveEvent(event);
}

void TVCFiltersItemView::BeginRename()
{
    // A second request while the editor is open would replace the half-typed text with the old
    // name.
    if (editing) {
        return;
    }
    hoverEnabled = false;
    uiStep(name + QStringLiteral(" rename button"));
    nameLineEdit->setContentsMargins(0, 0, 0, 0);
    nameLineEdit->setAlignment(Qt::AlignLeft);
    nameLineEdit->setText(name);
    nameLineEdit->show();
    nameLineEdit->setFocus(Qt::OtherFocusReason);
    nameLineEdit->selectAll();
    nameLabel->hide();
    visibleButton->hide();
    advButton->hide();
    SetStatus("normal");
    editing = true;
}

void TVCFiltersItemView::FinishRename(bool cancelled)
{
    // Must come before the editor is hidden: hiding it takes its focus away, and the resulting
    // FocusOut would otherwise enter this method again and emit the name twice.
    hoverEnabled = true;
    nameLineEdit->hide();
    nameLabel->show();
    ElideName();
    // Enter events were ignored during the edit, so a pointer already resting on the row would get
    // no buttons until it left and came back.
    if (rect().contains(mapFromGlobal(QCursor::pos()))) {
        visibleButton->show();
        advButton->show();
    }
    if (!cancelled) {
        // The text is passed on as typed, even if empty or unchanged. The row's own name stays as
        // it was until SetName or the source's "rename" signal updates it.
        emit FinishingEditName(nameLineEdit->text(), this);
    }
    // Cleared only after the signal, so BeginRename does nothing if called while directly
    // connected receivers run.
    editing = false;
}

bool TVCFiltersItemView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == nameLineEdit) {
        // Only while the editor is open: the focus-out after Escape or Return is not a second end.
        if (!hoverEnabled) {
            // Escape is swallowed on the press, so it goes no further than the editor.
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                FinishRename(true);
                return true;
            }
            if (event->type() == QEvent::KeyRelease) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter) {
                    FinishRename(false);
                    return true;
                }
            }
            // Clicking elsewhere commits the text rather than discarding it; only Escape cancels.
            if (event->type() == QEvent::FocusOut) {
                FinishRename(false);
                return true;
            }
        }
    } else if (watched == nameLabel && event->type() == QEvent::Resize) {
        // Queued because setting the text changes the label's size hint, which should not happen
        // in the middle of the layout pass that is resizing it.
        QMetaObject::invokeMethod(this, "ElideName", Qt::QueuedConnection);
        return true;
    } else if ((watched == visibleButton || watched == advButton) && event->type() == QEvent::MouseMove) {
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
