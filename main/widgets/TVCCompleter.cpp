/*
 * Offers a fixed list of words in a popup under a line edit and puts the clicked one into it.
 * TVCCompleter is a child of the line edit and filters the events of both widgets: focus or a
 * click opens the popup, and keys that reach the popup go back to the line edit.
 * TVCCompleterPopupList holds one label per word and shows those that contain the typed text. A
 * click travels from the label through the popup's activated signal to the completer, which sets
 * the text and emits its own activated.
 */
#include "TVCCompleter.h"

#include "TVCThemeManager.h"
#include "frontkit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char kAttachedProperty[] = "__QLineEdit_attached_TVCCompleter";

// The pointer that marks the line edit, never dereferenced: it outlives a detached completer.
QObject *attachedPointer(const QLineEdit *lineEdit)
{
    // An unmarked line edit gives an invalid variant, which the type test turns into null. The
    // mark has to be stored as a plain QObject pointer, as attachLineEdit does, or it would not be
    // recognised.
    const QVariant mark = lineEdit->property(kAttachedProperty);
    if (mark.userType() != QMetaType::QObjectStar)
        return nullptr;
    return *static_cast<QObject *const *>(mark.constData());
}

// A changed dynamic property does not restyle a widget by itself, so the style is applied again.
// An empty state is the normal look.
void setState(QLabel *label, const QString &state)
{
    label->setProperty("state", state);
    tvc_flush_style(label);
}

} // namespace

// Returns null and makes nothing when the line edit already carries a mark. The line edit owns the
// completer, so the caller need not delete it.
TVCCompleter *TVCCompleter::attachLineEdit(QWidget *parent, QLineEdit *lineEdit, const QStringList &words)
{
    if (attachedPointer(lineEdit))
        return nullptr;
    auto *completer = new TVCCompleter(parent, lineEdit, words);
    lineEdit->setProperty(kAttachedProperty, QVariant::fromValue<QObject *>(completer));
    return completer;
}

void TVCCompleter::detachLineEdit(QLineEdit *lineEdit)
{
    // Only a completer still alive: a second detach must not delete it again.
    QObject *attached = attachedPointer(lineEdit);
    // The completer is a direct child of the line edit. The mark is only compared by address with
    // the children found, so it may point to an object that is already gone.
    for (TVCCompleter *completer : lineEdit->findChildren<TVCCompleter *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (completer == attached)
            delete completer;
    }
}

TVCCompleter::TVCCompleter(QWidget *parent, QLineEdit *lineEdit, const QStringList &words)
    : QObject(lineEdit), lineEdit(lineEdit)
{
    popup = new TVCCompleterPopupList(parent, lineEdit, words, TVCDpiHelper());
    // Choosing the word that is already in the line edit changes nothing and is not announced.
    connect(popup, &TVCCompleterPopupList::activated, this, [this](const QString &text) {
        if (this->lineEdit->text() == text)
            return;
        this->lineEdit->setText(text);
        emit activated(text);
    });

    // Qt can pass a widget's focus policy on to its focus proxy. The line edit's own policy is
    // read first and put back last, so the popup's NoFocus does not stay on it.
    const Qt::FocusPolicy policy = lineEdit->focusPolicy();
    popup->setFocusPolicy(Qt::NoFocus);
    popup->setFocusProxy(lineEdit);
    lineEdit->setFocusPolicy(policy);

    lineEdit->installEventFilter(this);
    popup->installEventFilter(this);
}

TVCCompleter::~TVCCompleter()
{
    // The popup's parent is the given widget and not this object, so it is deleted here. If that
    // parent went first, the guarded pointer is null and nothing happens.
    delete popup;
}

bool TVCCompleter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!popup)
        return QObject::eventFilter(watched, event);
    if (watched == lineEdit) {
        // The line edit keeps its focused look while the popup is open.
        if (eatFocusOut && type == QEvent::FocusOut && popup->isVisible())
            return true;
        // Opens with the words matching the present text; an empty line edit offers the whole
        // list. The event is not consumed, so the line edit still places its cursor.
        if ((type == QEvent::FocusIn || type == QEvent::MouseButtonPress) && !popup->isVisible())
            popup->showPopup(lineEdit->text());
        if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            lineEdit->setProperty("focusState", type == QEvent::FocusIn ? QStringLiteral("FocusIn")
                                                                          : QStringLiteral("FocusOut"));
            tvc_flush_style(lineEdit);
        }
    }
    if (watched != popup.data())
        return QObject::eventFilter(watched, event);

    // Typing goes on in the line edit while the popup is open.
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // The key is delivered by a direct call, past the event filters. Swallowing is off
        // meanwhile, so that a focus change caused by the key itself, such as Tab, still reaches
        // the line edit. Returning true keeps the popup from handling the key too.
        eatFocusOut = false;
        static_cast<QObject *>(lineEdit)->event(event);
        eatFocusOut = true;
        return true;
    }
    // These are copied to the line edit and, unlike keys, also go on to the popup.
    if (type == QEvent::ShortcutOverride || type == QEvent::InputMethod)
        QCoreApplication::sendEvent(lineEdit, event);
    return false;
}

TVCCompleterPopupList::TVCCompleterPopupList(QWidget *parent, QLineEdit *lineEdit, const QStringList &words,
                                             TVCDpiHelper dpiHelper)
    : TVCWidgetDpiAdapterHelper<QFrame>(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      lineEdit(lineEdit)
{
    // The theme's sheets 18 and 93, the second by its name (the enumeration has no key for it). A
    // dialog's sheet above the popup styles every label; the words need their own rules after it.
    dpiHelper.setCss(this, QList<TVCThemeManager::CssIndex>{TVCThemeManager::QToolTip});
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCCompleterPopupList")});
    setMouseTracking(true);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(this);
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scrollArea);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("scrollAreaWidget"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // The labels are made once, in the order of the words, and later just shown or hidden. Each is
    // filtered by the popup, since a plain QLabel has no signal for a click or for hovering.
    for (const QString &word : words) {
        auto *label = new QLabel(word, content);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        contentLayout->addWidget(label);
        labels.append(label);
    }
    scrollArea->setWidget(content);

    // Hides the popup on each change of the application's state, such as switching to another
    // program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &QWidget::hide);
    // textEdited comes from the user's typing and not from setText, so filling in a chosen word
    // does not open the popup again.
    connect(lineEdit, &QLineEdit::textEdited, this, &TVCCompleterPopupList::showPopup);
}

bool TVCCompleterPopupList::containsGlobalPos(const QPoint &globalPos) const
{
    // The popup is a window, so its geometry is already in screen coordinates; the line edit's has
    // to be converted.
    const QRect editRect(lineEdit->mapToGlobal(QPoint(0, 0)), lineEdit->size());
    return geometry().contains(globalPos) || editRect.contains(globalPos);
}

void TVCCompleterPopupList::showPopup(const QString &text)
{
    // Showing the popup can move the focus and lead back here through the completer's event
    // filter. The flag stops that, and the guard resets it on each way out.
    if (showing)
        return;
    const QScopedValueRollback<bool> guard(showing, true);
    int count = 0;
    for (QLabel *label : labels) {
        // A match may be anywhere in the word and respects case: "an" finds "Banana" but not
        // "Andes". An empty text matches every word.
        if (label->text().contains(text, Qt::CaseSensitive)) {
            label->show();
            tvc_flush_style(label);
            ++count;
        } else {
            label->hide();
        }
    }
    if (count == 0) {
        hide();
        return;
    }

    TVCDpiHelper::Screen *screen = nullptr;
    // The size is worked out from the line edit's scale. Before scaling, three matches give a
    // height of 3 * 40 + 5 = 125, and eight give 5 * 40 + 5 = 205.
    const double scale = TVCDpiHelper::getDpi(lineEdit, screen);
    // At most five rows high; the list scrolls beyond that.
    setFixedSize(lineEdit->width(),
                 TVCDpiHelper::calculate(scale, 40) * std::min(count, 5) + TVCDpiHelper::calculate(scale, 5));
    move(lineEdit->mapToGlobal(QPoint(0, lineEdit->height())));
    TVCDpiHelper::checkStatusChanged(static_cast<TVCWidgetDpiAdapter *>(this), screen);
    show();
}

bool TVCCompleterPopupList::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (label && labels.contains(label)) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            // The completer sets the text without the line edit announcing its own change.
            const bool wasBlocked = lineEdit->blockSignals(true);
            // The completer's handler runs within this emit, while the line edit is still blocked.
            // Code that must learn of a choice therefore has to listen to the completer's
            // activated signal and not to textChanged.
            emit activated(label->text());
            hide();
            lineEdit->blockSignals(wasBlocked);
            break;
        }
        case QEvent::Enter:
            setState(label, QStringLiteral("hover"));
            break;
        case QEvent::Leave:
            setState(label, QString());
            break;
        default:
            break;
        }
    }
    return TVCWidgetDpiAdapterHelper<QFrame>::eventFilter(watched, event);
}
