#include "GlobalEscapeKey.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QMetaObject>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace tvc::platform {

namespace {

constexpr xcb_keysym_t kEscapeKeysym = 0xff1b;

// The modifier states a grab of Escape covers when "any modifier" cannot be had.
constexpr uint16_t kModifierStates[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct Grab;
Grab *g_grab = nullptr;

struct Grab : QAbstractNativeEventFilter {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_keycode_t keycode = 0;
    std::vector<uint16_t> modifiers;
    std::function<void()> onPress;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        const auto *key = static_cast<const xcb_key_press_event_t *>(message);
        if (key->detail != keycode || key->event != root)
            return false;
        if (type == XCB_KEY_PRESS) {
            std::function<void()> callback = onPress;
            QMetaObject::invokeMethod(qApp, [callback]() { callback(); }, Qt::QueuedConnection);
        }
        return true;
    }
};

xcb_keycode_t escapeKeycode(xcb_connection_t *connection)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr);
    if (!mapping)
        return 0;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perCode = mapping->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    for (int i = 0; i < count && !found; ++i)
        for (int j = 0; j < perCode; ++j)
            if (symbols[i * perCode + j] == kEscapeKeysym) {
                found = xcb_keycode_t(first + i);
                break;
            }
    free(mapping);
    return found;
}

bool grabWith(xcb_connection_t *connection, xcb_window_t root, xcb_keycode_t keycode, uint16_t modifiers)
{
    xcb_generic_error_t *error = xcb_request_check(
        connection, xcb_grab_key_checked(connection, 0, root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                         XCB_GRAB_MODE_ASYNC));
    free(error);
    return !error;
}

} // namespace

bool GlobalEscapeKey::grab(std::function<void()> onPress)
{
    if (g_grab || !qApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *connection =
        static_cast<xcb_connection_t *>(native ? native->nativeResourceForIntegration("connection") : nullptr);
    if (!connection)
        return false;
    auto state = std::make_unique<Grab>();
    state->connection = connection;
    state->root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    state->keycode = escapeKeycode(connection);
    state->onPress = std::move(onPress);
    if (!state->keycode)
        return false;
    if (grabWith(connection, state->root, state->keycode, XCB_MOD_MASK_ANY)) {
        state->modifiers.push_back(XCB_MOD_MASK_ANY);
    } else {
        for (uint16_t modifiers : kModifierStates) {
            if (!grabWith(connection, state->root, state->keycode, modifiers))
                break;
            state->modifiers.push_back(modifiers);
        }
        if (state->modifiers.size() != std::size(kModifierStates)) {
            for (uint16_t modifiers : state->modifiers)
                xcb_ungrab_key(connection, state->keycode, state->root, modifiers);
            xcb_flush(connection);
            return false;
        }
    }
    xcb_flush(connection);
    qApp->installNativeEventFilter(state.get());
    g_grab = state.release();
    return true;
}

void GlobalEscapeKey::ungrab()
{
    if (!g_grab)
        return;
    if (qApp)
        qApp->removeNativeEventFilter(g_grab);
    for (uint16_t modifiers : g_grab->modifiers)
        xcb_ungrab_key(g_grab->connection, g_grab->keycode, g_grab->root, modifiers);
    xcb_flush(g_grab->connection);
    delete g_grab;
    g_grab = nullptr;
}

bool GlobalEscapeKey::isGrabbed()
{
    return g_grab != nullptr;
}

} // namespace tvc::platform
