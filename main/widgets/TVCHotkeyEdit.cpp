/*
 * Captures a key press, or a middle or extra mouse button, as a libobs key combination and shows
 * it as text. The key and mouse handlers build a combination and pass it to SetNewKey, which drops
 * empty and repeated ones, while ResetKey and ClearKey write the key directly. Each accepted
 * change stores the key, emits KeyChanged and then redraws through RenderKey, so listeners run
 * before the text is updated.
 */
#include "TVCHotkeyEdit.h"

#include "interaction-flags.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <util/dstr.hpp>

namespace {

bool sameCombination(obs_key_combination_t a, obs_key_combination_t b)
{
    return a.modifiers == b.modifiers && a.key == b.key;
}

// libobs numbers mouse buttons from 1; the middle one is its third.
obs_key_t keyForMouseButton(Qt::MouseButton button)
{
    if (button == Qt::MiddleButton)
        return OBS_KEY_MOUSE3;
    const uint value = uint(button);
    // Each extra button is one bit, so the shift count is its index: Qt::ExtraButton1 (0x8)
    // matches at 0 and gives OBS_KEY_MOUSE4, 0x10 matches at 1 and gives the next key.
    for (int extra = 0; extra < 24; ++extra)
        if (value == (uint(Qt::ExtraButton1) << extra))
            return static_cast<obs_key_t>(OBS_KEY_MOUSE4 + extra);
    return OBS_KEY_NONE;
}

} // namespace

TVCHotkeyEdit::TVCHotkeyEdit(obs_key_combination_t original_, QWidget *parent)
    : QLineEdit(parent), original(original_), key(original_)
{
    qRegisterMetaType<obs_key_combination_t>();
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAttribute(Qt::WA_MacShowFocusRect, true);
    // libobs raises the layout change on its own thread; the redraw belongs to the main thread.
    layoutChanged.Connect(
        obs_get_signal_handler(), "hotkey_layout_change",
        [](void *data, calldata_t *) {
            QMetaObject::invokeMethod(static_cast<TVCHotkeyEdit *>(data), "ReloadKeyLayout", Qt::AutoConnection);
        },
        this);
    // No one can be connected yet, so this first KeyChanged reaches nobody; an owner must read the
    // starting key itself.
    ResetKey();
}

void TVCHotkeyEdit::SetNewKey(obs_key_combination_t newKey)
{
    // An unmapped key pressed without modifiers arrives here empty and leaves the binding alone;
    // emptying it takes ClearKey.
    if (sameCombination(newKey, key) || obs_key_combination_is_empty(newKey))
        return;
    key = newKey;
    changed = true;
    emit KeyChanged(key);
    RenderKey();
}

void TVCHotkeyEdit::ReloadKeyLayout()
{
    RenderKey();
}

void TVCHotkeyEdit::ResetKey()
{
    // Bypasses SetNewKey because the original may itself be empty, which SetNewKey would refuse.
    key = original;
    changed = false;
    emit KeyChanged(key);
    RenderKey();
}

void TVCHotkeyEdit::ClearKey()
{
    key = {0, OBS_KEY_NONE};
    changed = true;
    emit KeyChanged(key);
    RenderKey();
}

void TVCHotkeyEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return;

    obs_key_combination_t combination{0, OBS_KEY_NONE};
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
        // A lone modifier binds the modifier by itself.
        break;
    default:
        combination.key = obs_key_from_virtual_key(int(event->nativeVirtualKey()));
    }
    combination.modifiers = QtModifiersToInteractionFlags(event->modifiers());
    SetNewKey(combination);
}

void TVCHotkeyEdit::mousePressEvent(QMouseEvent *event)
{
    // Left and right buttons edit nothing: the line edit's own mouse handling never runs.
    const uint button = uint(event->button());
    if (button == Qt::NoButton || button == Qt::LeftButton || button == Qt::RightButton ||
        button == uint(Qt::AllButtons) || button == uint(Qt::MouseButtonMask))
        return;
    obs_key_combination_t combination;
    combination.key = keyForMouseButton(event->button());
    combination.modifiers = QtModifiersToInteractionFlags(event->modifiers());
    SetNewKey(combination);
}

void TVCHotkeyEdit::RenderKey()
{
    DStr text;
    obs_key_combination_to_str(key, text);
    const dstr *str = text;
    setText(QString::fromUtf8(str->array ? str->array : ""));
}
