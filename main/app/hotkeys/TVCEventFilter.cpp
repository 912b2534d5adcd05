#include "TVCEventFilter.h"

#include "TVCApplication.h"
#include "TVCDialogView.h"
#include "interaction-flags.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include <obs.h>

TVCEventFilter::TVCEventFilter(EventFilterFunc filter, QObject *parent)
    : QObject(parent), filter(std::move(filter))
{
}

bool TVCEventFilter::eventFilter(QObject *obj, QEvent *event)
{
    return filter(obj, event);
}

namespace {

bool hotkeysEnabledInFocus()
{
    // Outside the studio's application object (tools, tests) nothing turns them off.
    const TVCApplication *app = TVCApplication::Get();
    return !app || app->HotkeysEnabledInFocus();
}

// libobs's key codes of the mouse buttons: the middle button is its third button, the extra
// buttons 1 to 24 (Qt's BackButton = 0x8 up to ExtraButton24) its fourth to twenty-seventh.
int mouseButtonKey(Qt::MouseButton button)
{
    if (button == Qt::MiddleButton)
        return OBS_KEY_MOUSE3;
    const auto bits = static_cast<unsigned>(button);
    for (unsigned i = 0; i < 24; ++i)
        if (bits == (static_cast<unsigned>(Qt::BackButton) << i))
            return OBS_KEY_MOUSE4 + static_cast<int>(i);
    return OBS_KEY_NONE;
}

bool filterKey(QObject *obj, QKeyEvent *event)
{
    if (!hotkeysEnabledInFocus())
        return true;

    const bool pressed = event->type() == QEvent::KeyPress;
    obs_key_combination_t combination{};
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
        // A bare modifier is injected with its modifier flags only.
        combination.key = OBS_KEY_NONE;
        break;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A dialog closes or accepts on the press itself.
        if (pressed && qobject_cast<QDialog *>(obj))
            return false;
        combination.key = obs_key_from_virtual_key(static_cast<int>(event->nativeVirtualKey()));
        break;
    default:
        // On xcb the native virtual key is the X keysym, which libobs maps on this platform.
        combination.key = obs_key_from_virtual_key(static_cast<int>(event->nativeVirtualKey()));
        break;
    }
    combination.modifiers = QtModifiersToInteractionFlags(event->modifiers());
    obs_hotkey_inject_event(combination, pressed);
    return true;
}

bool filterMouse(QObject *obj, QMouseEvent *event)
{
    // The frameless dialog drags its window from its own filter; it sees every button first.
    if (auto *dialog = qobject_cast<TVCDialogView *>(obj))
        static_cast<QObject *>(dialog)->eventFilter(obj, event);

    const Qt::MouseButton button = event->button();
    if (button == Qt::NoButton || button == Qt::LeftButton || button == Qt::RightButton ||
        button == Qt::AllButtons || button == Qt::MouseButtonMask)
        return false;
    if (!hotkeysEnabledInFocus())
        return true;

    obs_key_combination_t combination{};
    combination.key = static_cast<obs_key_t>(mouseButtonKey(button));
    combination.modifiers = QtModifiersToInteractionFlags(event->modifiers());
    obs_hotkey_inject_event(combination, event->type() == QEvent::MouseButtonPress);
    return true;
}

} // namespace

QObject *CreateHotkeyEventFilter(QWidget *widget)
{
    auto filter = [](QObject *obj, QEvent *event) -> bool {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return filterKey(obj, static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            return filterMouse(obj, static_cast<QMouseEvent *>(event));
        default:
            return false;
        }
    };
    return new TVCEventFilter(filter, widget);
}
