/*
 * Builds two bodies for one scene, a thumbnail with a name bar and a text row, and shows the one
 * that m_method selects. Current, hover and editing states are kept in members and passed to the
 * style sheets as widget properties, mostly through flushState. Clicks, deletions and finished
 * edits are only emitted as signals carrying the tile; the receiver decides what happens to the
 * scene. A rename runs from OnRenameOperation through eventFilter to OnFinishingEditName. A grid
 * drag waits for a captured picture before StartDrag, while a text row drags at once. Reuse needs
 * the order Release, Rebind, RestyleAfterRelease.
 */
#include "TVCSceneItemView.h"

#include "ChannelDefines.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCDpiHelper.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneDisplay.h"
#include "TVCScrollAreaContent.h"
#include "frontkit.h"

#include <tracelog.h>

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr const char *kSceneModule = "main/scene";

void step(const QString &control, const char *action)
{
    tvc_ui_step(false, kSceneModule, control.toUtf8().constData(), action, __FILE__, __LINE__);
}

// Starting and stopping count as live too, so the badge does not flicker off while the stream
// changes state.
bool inLiveState(int state)
{
    return state == ChannelData::StreamStarting || state == ChannelData::StreamStarted ||
           state == ChannelData::StreamStopping;
}

// Measures with the label's own font and present width, so the result holds only until either
// changes. A name 80 pixels wide in an 80 pixel label stays whole; at 81 it is cut and ends in an
// ellipsis.
QString elidedFor(const QLabel *label, const QString &name)
{
    const QFontMetrics metrics(label->font());
    if (metrics.horizontalAdvance(name) > label->width())
        return metrics.elidedText(name, Qt::ElideRight, label->width());
    return name;
}

bool inRecordState(int state)
{
    return state == ChannelData::RecordStarting || state == ChannelData::RecordStarted ||
           state == ChannelData::RecordStopping;
}

// A state property the sheets may select on; the widget is styled again only when it changes.
void flushState(QWidget *widget, const char *property, const QVariant &value)
{
    if (widget && widget->property(property) != value)
        tvc_flush_style(widget, property, value);
}

} // namespace

// The source is stored with a reference of its own before anything else uses it. The rest depends
// on order: SetName needs both labels, and SetDisplayMethod needs both bodies and the display.
TVCSceneItemView::TVCSceneItemView(const QString &name, obs_source_t *scene, int displayMethod, QWidget *parent)
    : QFrame(parent), m_scene(scene), m_name(name)
{
    setObjectName(QStringLiteral("TVCSceneItemView"));
    setMinimumSize(112, 152);
    setProperty("checkable", true);
    setProperty("autoRepeat", false);
    setProperty("autoExclusive", true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_display = new TVCSceneDisplay(this);
    m_display->setObjectName(QStringLiteral("display"));
    layout->addWidget(m_display, 0, Qt::AlignHCenter);

    m_editWidget = new QWidget(this);
    m_editWidget->setObjectName(QStringLiteral("editWidget"));
    auto *edit = new QHBoxLayout(m_editWidget);
    edit->setSpacing(0);
    edit->setContentsMargins(0, 8, 0, 15);
    m_nameLabel = new QLabel(m_editWidget);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_modifyBtn = new QPushButton(m_editWidget);
    m_modifyBtn->setObjectName(QStringLiteral("modifyBtn"));
    edit->addWidget(m_nameLabel, 1);
    edit->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    edit->addWidget(m_modifyBtn);
    layout->addWidget(m_editWidget);

    m_listFrame = new QFrame(this);
    m_listFrame->setObjectName(QStringLiteral("listFrame"));
    m_listFrame->setFrameShape(QFrame::NoFrame);
    auto *list = new QHBoxLayout(m_listFrame);
    list->setSpacing(6);
    list->setContentsMargins(20, 0, 20, 0);
    m_badgeLabel = new QLabel(m_listFrame);
    m_badgeLabel->setObjectName(QStringLiteral("label_badge"));
    m_label = new QLabel(m_listFrame);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setTextFormat(Qt::PlainText);
    m_renameBtn = new QPushButton(m_listFrame);
    m_renameBtn->setObjectName(QStringLiteral("renameBtn"));
    list->addWidget(m_badgeLabel);
    list->addWidget(m_label, 1);
    list->addWidget(m_renameBtn);
    layout->addWidget(m_listFrame);

    SetName(name);
    // The buttons appear only on hover, through applyHover, and the badge label only when
    // RefreshBadge finds a badge for the text row.
    for (QWidget *hidden : {static_cast<QWidget *>(m_modifyBtn), static_cast<QWidget *>(m_renameBtn),
                            static_cast<QWidget *>(m_badgeLabel)})
        hidden->hide();
    // The labels are watched for Resize, which makes them elide again; the name label and both
    // buttons are watched for mouse moves, which are swallowed. See eventFilter.
    for (QWidget *watched : {static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_nameLabel),
                             static_cast<QWidget *>(m_modifyBtn), static_cast<QWidget *>(m_renameBtn)})
        watched->installEventFilter(this);

    // obs_scene_from_source adds no reference, so the scene handed to the display lives on the
    // reference in m_scene. This is why scene and display are changed together in Rebind and
    // Release.
    m_display->SetScene(obs_scene_from_source(scene));
    SetDisplayMethod(displayMethod);
    TVCDpiHelper().notifyDpiChanged(this, [this](double dpi) { m_display->SetScale(dpi); });

    connect(this, &TVCSceneItemView::CurrentItemChanged, this, &TVCSceneItemView::OnCurrentItemChanged);
    connect(m_modifyBtn, &QPushButton::clicked, this, &TVCSceneItemView::OnModifyButtonClicked);
    connect(m_renameBtn, &QPushButton::clicked, this, &TVCSceneItemView::OnModifyButtonClicked);
    connect(m_display, &TVCSceneDisplay::DeleteBtnClicked, this, &TVCSceneItemView::OnDeleteButtonClicked);
    connect(m_display, &TVCSceneDisplay::MouseLeftButtonClicked, this, &TVCSceneItemView::OnMouseButtonClicked);
    connect(m_display, &TVCSceneDisplay::CaptureImageFinishedSignal, this, &TVCSceneItemView::OnCaptureImageFinished);
}

TVCSceneItemView::~TVCSceneItemView()
{
    TVCSceneDataMgr::instance()->forgetTile(this);
    // The display stops drawing before the scene reference goes.
    delete m_display;
    // Left to the QWidget destructor, the display would be deleted as a child widget, after
    // m_scene had already given up its reference.
    m_display = nullptr;
}

QString TVCSceneItemView::GetElidedName() const
{
    return elidedFor(gridView() ? m_nameLabel : m_label, m_name);
}

// Skips the measuring when name, width and font are all as they were at the last call. The text is
// cut from m_name and not from what the label shows, so a label growing from 80 to 120 pixels gets
// its lost letters back. The initial width of -1 matches no label, so the first call sets the
// text.
void TVCSceneItemView::elideLabel(QLabel *label, Elided &last)
{
    if (last.width == label->width() && last.name == m_name && last.font == label->font())
        return;
    label->setText(elidedFor(label, m_name));
    last = {m_name, label->width(), label->font()};
}

void TVCSceneItemView::elide()
{
    // Each label elides to its own width; the hidden one is ready for a switch of the view.
    elideLabel(m_nameLabel, m_nameLabelElided);
    elideLabel(m_label, m_labelElided);
}

void TVCSceneItemView::SetName(const QString &name)
{
    // Stored first, because elide reads m_name and not the argument.
    m_name = name;
    // Each change of a tool tip is an event to the label.
    for (QLabel *label : {m_nameLabel, m_label}) {
        if (label->toolTip() != name)
            label->setToolTip(name);
    }
    elide();
}

// An unchanged flag ends here, so listeners hear only of real changes. The widgets are restyled
// through the tile's own connection to CurrentItemChanged. The badge is queued, so it is worked
// out after the running switch of scenes has returned to the event loop.
void TVCSceneItemView::SetCurrentFlag(bool current)
{
    if (current == m_current)
        return;
    m_current = current;
    m_display->SetCurrentFlag(current);
    emit CurrentItemChanged(current);
    QMetaObject::invokeMethod(this, &TVCSceneItemView::RefreshBadge, Qt::QueuedConnection);
}

// Marks the widgets of both views, whichever is shown, so a later switch of the view finds the
// mark in place.
void TVCSceneItemView::OnCurrentItemChanged(bool state)
{
    flushState(m_editWidget, "enter", state);
    flushState(m_modifyBtn, "enter", state);
    flushState(m_nameLabel, "enter", state);
    flushState(m_label, "clicked", state);
}

// Methods 0 and 1 share the grid body and 2 shows the text row. m_method must be set before
// gridView is asked, as that reads it. The badge is refreshed because the display shows it in the
// grid and a label in the row.
void TVCSceneItemView::SetDisplayMethod(int method)
{
    m_display->SetDisplayMethod(method);
    m_method = method;
    if (gridView()) {
        m_listFrame->hide();
        m_display->show();
        m_editWidget->show();
    } else {
        m_display->hide();
        m_editWidget->hide();
        m_listFrame->show();
    }
    QMetaObject::invokeMethod(this, &TVCSceneItemView::RefreshBadge, Qt::QueuedConnection);
}

// In method 1 a render request creates the display and, once it exists, refreshes the thumbnail at
// once. Otherwise the last line decides: rendering in method 0 passes false, while no rendering,
// or method 1 with no display yet, passes true.
void TVCSceneItemView::SetRenderFlag(bool render)
{
    m_display->SetRenderFlag(render);
    if (render && m_method == 1) {
        m_display->CreateDisplay();
        if (m_display->GetDisplay()) {
            m_display->SetRefreshThumbnail(true);
            RefreshThumbnail();
            return;
        }
    }
    m_display->SetRefreshThumbnail(!(render && m_method != 1));
}

// Uses the tile's own m_method, so a change of the view must reach the tile before this is called.
// Method 2 hides the display and stops its drawing; method 1 turns the thumbnail flag on and
// method 0 turns it off.
void TVCSceneItemView::RefreshThumbnail()
{
    if (m_method == 2) {
        m_display->hide();
        m_display->StopDrawing();
        return;
    }
    m_display->SetRefreshThumbnail(m_method == 1);
    m_display->OnDisplayCreated();
    m_display->show();
}

void TVCSceneItemView::CreateDisplay()
{
    m_display->CreateDisplay();
}

void TVCSceneItemView::Release()
{
    // Rendering ends while the scene is still set. The display then lets go of the scene before
    // m_scene drops the reference behind it.
    SetRenderFlag(false);
    hide();
    // Set directly and not through SetCurrentFlag, so no signal goes out and nothing is restyled.
    // m_styleStale records that the widgets may now differ from the flags.
    m_current = false;
    m_display->SetCurrentFlag(false);
    m_modifyBtn->hide();
    m_renameBtn->hide();
    m_styleStale = true;
    // A capture that finishes after the release then starts no drag.
    m_dragWaiting = false;
    m_container = SignalContainer<OBSScene>();
    m_display->SetScene(nullptr);
    m_scene = nullptr;
}

void TVCSceneItemView::RestyleAfterRelease()
{
    // Reads and clears the mark in one step, so a second layout pass does no work. m_current may
    // have been set again since the release; flushState then leaves alone each widget that already
    // has the right look.
    if (!std::exchange(m_styleStale, false))
        return;
    OnCurrentItemChanged(m_current);
    applyHover(false);
}

// Leaves badge, view and current mark untouched; TVCSceneListView::AddSceneItem sees to them. If
// the name, width and font are the same as before, SetName measures nothing.
void TVCSceneItemView::Rebind(const QString &name, obs_source_t *scene, const SignalContainer<OBSScene> &container)
{
    m_scene = scene;
    m_container = container;
    m_display->SetScene(obs_scene_from_source(scene));
    SetName(name);
}

// Depends only on its arguments, and the order of the tests is the priority. The program scene
// outranks the current one, live outranks recording, and recording outranks rehearsal. A program
// scene with a started stream gives 2; the same in rehearsal gives 3 while recording and 4 if not.
// Outside studio mode the result is always 0.
int TVCSceneItemView::BadgeFor(bool studioMode, bool isProgram, bool isCurrent, int liveState, int recordState,
                               bool rehearsal)
{
    if (!studioMode)
        return 0;
    if (!isProgram)
        return isCurrent ? 1 : 0;
    if (inLiveState(liveState) && !rehearsal)
        return 2;
    if (inRecordState(recordState))
        return 3;
    return rehearsal ? 4 : 5;
}

void TVCSceneItemView::RefreshBadge()
{
    int badge = 0;
    TVCMainWindow *main = TVCMainWindow::Get();
    if (main && main->IsPreviewProgramMode()) {
        const OBSSource program = main->ProgramSceneSource();
        obs_scene_t *current = main->currentScene();
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        // Program and current scene are tested for null first; otherwise a released tile, whose
        // m_scene is null, would match a missing program scene and get its badge.
        badge = BadgeFor(true, program && program.Get() == m_scene.Get(),
                         current && obs_scene_get_source(current) == m_scene.Get(),
                         store ? int(store->currentBroadcastState()) : 0,
                         store ? int(store->currentRecordState()) : 0, store && store->isRehearsal.load());
    }
    m_badge = badge;
    if (gridView()) {
        m_display->SetBadge(badge);
        return;
    }
    // Indexed by the badge number, so the order must follow the results 0 to 5 of BadgeFor. The
    // words are the badge_type values set on the label; entry 0 is never read, because that case
    // returns first.
    static const char *const kinds[] = {"", "edit", "live", "record", "rehearsal", "normal"};
    if (badge == 0) {
        m_badgeLabel->hide();
        return;
    }
    flushState(m_badgeLabel, "badge_type", QString::fromUtf8(kinds[badge]));
    m_badgeLabel->show();
}

// Shows or hides the rename button and the hover look of the view in use. While a name is being
// edited the button stays hidden, so it does not come up beside the editor.
void TVCSceneItemView::applyHover(bool entered)
{
    if (gridView()) {
        if (entered) {
            flushState(m_editWidget, "enter", true);
            flushState(m_nameLabel, "enter", true);
            if (m_notEditing) {
                m_modifyBtn->show();
                flushState(m_modifyBtn, "enter", true);
            }
        } else {
            m_modifyBtn->hide();
            // The current mark uses the same "enter" property as the hover, so on the current tile
            // it has to outlast the mouse leaving.
            if (!m_current) {
                flushState(m_editWidget, "enter", false);
                flushState(m_modifyBtn, "enter", false);
                flushState(m_nameLabel, "enter", false);
            }
        }
        return;
    }
    if (entered) {
        if (m_notEditing) {
            m_renameBtn->show();
            flushState(m_renameBtn, "enter", true);
            flushState(m_listFrame, "enter", true);
        }
    } else {
        flushState(m_listFrame, "enter", false);
        flushState(m_renameBtn, "enter", false);
        m_renameBtn->hide();
    }
}

void TVCSceneItemView::enterEvent(QEvent *event)
{
    QFrame::enterEvent(event);
    applyHover(true);
    tvc_action_log(false, "main/main-frame", m_name.toUtf8().constData(), "Mouse Enter", __FILE__, __LINE__);
}

void TVCSceneItemView::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    applyHover(false);
    tvc_action_log(false, "main/main-frame", m_name.toUtf8().constData(), "Mouse Leave", __FILE__, __LINE__);
}

void TVCSceneItemView::mousePressEvent(QMouseEvent *event)
{
    step(m_name, event->button() == Qt::RightButton ? "Mouse Right Button Click" : "Mouse Left Button Click");
    // Kept in the parent's coordinates, the same ones mouseMoveEvent compares with and StartDrag
    // passes on in the drag data.
    if (event->button() == Qt::LeftButton)
        m_press = parentWidget() ? mapToParent(event->pos()) : event->pos();
    // In the text row the tile reports the press itself, for any button. In the grid the report
    // comes from the display through OnMouseButtonClicked, so emitting here too could send it
    // twice.
    if (!gridView())
        emit MouseButtonClicked(this);
    QFrame::mousePressEvent(event);
}

void TVCSceneItemView::mouseMoveEvent(QMouseEvent *event)
{
    QFrame::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton) || m_press.isNull())
        return;
    const QPoint now = parentWidget() ? mapToParent(event->pos()) : event->pos();
    // The distance is the sum of both offsets. With a start distance of 10, a move from (50, 60)
    // to (54, 63) gives 4 + 3 = 7 and is no drag yet.
    if ((now - m_press).manhattanLength() < QApplication::startDragDistance())
        return;
    // The grid needs a picture of the scene, which arrives later in OnCaptureImageFinished.
    // m_dragWaiting keeps the moves that follow from asking for another capture meanwhile.
    if (gridView()) {
        if (!m_dragWaiting) {
            m_dragWaiting = true;
            m_display->SetCaptureState(true);
        }
        return;
    }
    StartDrag(m_press, QImage());
}

void TVCSceneItemView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->OnScenesItemDoubleClicked();
}

void TVCSceneItemView::OnCaptureImageFinished(QImage image)
{
    if (!m_dragWaiting)
        return;
    // Cleared before the button is checked, so that a drag given up here can be asked for again by
    // the next press and move.
    m_dragWaiting = false;
    // The button may have gone up while the frame was captured.
    if (!(QApplication::mouseButtons() & Qt::LeftButton))
        return;
    StartDrag(m_press, image);
}

// Blocks in exec until the drop, while events go on being handled. The drag belongs to the parent
// where there is one, and after exec only the drag object is touched, not the tile.
void TVCSceneItemView::StartDrag(const QPoint &press, const QImage &picture)
{
    auto *drag = new QDrag(parentWidget() ? parentWidget() : this);
    drag->setMimeData(TVCScrollAreaContent::createMimeData(width(), height(), press, m_method));
    if (gridView()) {
        QPixmap pixmap(m_display->size());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.drawImage(pixmap.rect(), picture);
        // The painter has to finish before the pixmap is handed over, since a pixmap must not be
        // shared while it is being painted.
        painter.end();
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    } else {
        const QPixmap pixmap = grab();
        drag->setPixmap(pixmap);
        // A text row is laid out at x = 0 of its parent, so the parent's x of the press is also
        // the x inside the grabbed picture.
        drag->setHotSpot(QPoint(press.x(), pixmap.height() / 2));
    }
    drag->exec(Qt::MoveAction);
    drag->deleteLater();
}

void TVCSceneItemView::OnMouseButtonClicked()
{
    emit MouseButtonClicked(this);
}

// Serves the buttons of both views. The editor is open before the signal goes out, so a listener
// finds IsEditing true.
void TVCSceneItemView::OnModifyButtonClicked()
{
    step(m_name + QStringLiteral(" Rename"), "Mouse Left Button Click");
    OnRenameOperation();
    emit ModifyButtonClicked(this);
}

void TVCSceneItemView::OnDeleteButtonClicked()
{
    step(m_name + QStringLiteral(" Delete"), "Mouse Left Button Click");
    emit DeleteButtonClicked(this);
}

// Writes the new editor into the member passed by reference, so later calls return the same one.
// The frame's layout must be a box layout, as the cast is not checked. The event filter is what
// lets keys and loss of focus end the edit.
QLineEdit *TVCSceneItemView::makeEditor(QLineEdit *&editor, QWidget *frame, const char *name, int position)
{
    if (editor)
        return editor;
    editor = new QLineEdit(frame);
    editor->setObjectName(QLatin1String(name));
    editor->setMaxLength(100);
    editor->hide();
    editor->installEventFilter(this);
    // In the place of the label it stands for while the name is edited.
    static_cast<QBoxLayout *>(frame->layout())->insertWidget(position, editor, 1);
    return editor;
}

void TVCSceneItemView::OnRenameOperation()
{
    if ((m_nameLineEdit && m_nameLineEdit->isVisible()) || (m_lineEdit && m_lineEdit->isVisible()))
        return;
    // Cleared before the editor gets the focus, because eventFilter ends an edit only while this
    // is false.
    m_notEditing = false;
    if (gridView()) {
        makeEditor(m_nameLineEdit, m_editWidget, "nameLineEdit", 1);
        m_nameLineEdit->setTextMargins(0, 0, 0, 0);
        m_nameLineEdit->setAlignment(Qt::AlignLeft);
        m_nameLineEdit->setText(m_name);
        m_nameLabel->hide();
        m_modifyBtn->hide();
        m_nameLineEdit->show();
        m_nameLineEdit->setFocus();
        m_nameLineEdit->selectAll();
    } else {
        flushState(m_listFrame, "enter", false);
        makeEditor(m_lineEdit, m_listFrame, "lineEdit", 2);
        m_lineEdit->setText(m_name);
        m_label->hide();
        m_renameBtn->hide();
        m_lineEdit->show();
        m_lineEdit->setFocus();
        m_lineEdit->selectAll();
    }
}

// Puts the label back with the old name and only reports the typed text; whether it becomes the
// name is decided by the receiver. With cancel the text is dropped.
void TVCSceneItemView::OnFinishingEditName(bool cancel)
{
    // The mouse may have entered while editing held the button back, so the hover is worked out
    // again from the cursor's position.
    const bool hovered = rect().contains(mapFromGlobal(QCursor::pos()));
    QLineEdit *edit = gridView() ? m_nameLineEdit : m_lineEdit;
    if (edit)
        edit->hide();
    (gridView() ? m_nameLabel : m_label)->show();
    elide();
    if (hovered)
        applyHover(true);
    if (!cancel && edit)
        emit FinishingEditName(edit->text(), this);
}

// The argument has no effect; both labels are just elided to their present widths.
void TVCSceneItemView::SetContentMargins(bool)
{
    elide();
}

bool TVCSceneItemView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameLineEdit || watched == m_lineEdit) {
        bool finish = false;
        bool cancel = false;
        // Escape acts on the press and is consumed, so it goes no further than the editor. The
        // other keys act on release and, like a loss of focus, keep the typed text; those events
        // still reach the editor.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            finish = cancel = true;
        } else if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            finish = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
        } else if (event->type() == QEvent::FocusOut) {
            finish = true;
        }
        // The first of two finishing events ends the edit; the second finds it ended.
        if (finish && !m_notEditing) {
            // Set before the call, since hiding the editor can itself raise a FocusOut, which
            // would otherwise finish the edit again.
            m_notEditing = true;
            OnFinishingEditName(cancel);
            return cancel;
        }
        return false;
    }
    // Moves over the name bar's label and the buttons stop here and so start no drag. The label of
    // the text row is left out, so a row can be dragged by its text.
    if (event->type() == QEvent::MouseMove &&
        (watched == m_nameLabel || watched == m_modifyBtn || watched == m_renameBtn))
        return true;
    // Queued, so that the text is changed after the layout pass that caused the resize and not
    // inside it.
    if (event->type() == QEvent::Resize && (watched == m_nameLabel || watched == m_label))
        QMetaObject::invokeMethod(this, [this] { SetContentMargins(true); }, Qt::QueuedConnection);
    return QFrame::eventFilter(watched, event);
}

void TVCSceneItemView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The 40 matches the row's left and right margins of 20 each: a tile 340 wide gives a label of
    // 300. The lower bound keeps a very narrow tile from asking for a negative width.
    m_label->setFixedSize(qMax(0, width() - 40), height());
    m_display->setFixedSize(TVCDpiHelper::calculate(this, QSize(112, 112)));
}
