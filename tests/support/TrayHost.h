#pragma once
// A real system tray host on the test's X server: Debian's trayer, a small panel whose tray
// docks the icons of the programs on that display (XEmbed). start() waits until trayer owns the
// tray selection of screen 0; the panel ends with the host (or with the test process).

#include "TestChildProcess.h"
#include "TestWait.h"

#include <QByteArray>
#include <QPoint>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tvc::test {

class TrayHost {
public:
    TrayHost() = default;
    ~TrayHost() { stop(); }
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

    // The panel at the screen's top right, 200 x 40 pixels.
    bool start(int timeoutMs = 30000)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return false;
        m_selection = atom("_NET_SYSTEM_TRAY_S0");
        m_panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_panel.start(QStringLiteral("trayer"),
                      {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                       QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                       QStringLiteral("200"), QStringLiteral("--heighttype"), QStringLiteral("pixel"),
                       QStringLiteral("--height"), QStringLiteral("40"), QStringLiteral("--SetDockType"),
                       QStringLiteral("false"), QStringLiteral("--SetPartialStrut"), QStringLiteral("false")});
        if (!m_panel.waitForStarted())
            return false;
        return waitFor([this] { return m_panel.state() != QProcess::Running || trayWindow() != 0; }, timeoutMs)
               && m_panel.state() == QProcess::Running;
    }

    void stop()
    {
        m_panel.killAndWait();
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

    // The window that owns the tray selection (trayer's tray), 0 while none does.
    xcb_window_t trayWindow()
    {
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
        const xcb_window_t window = owner ? owner->owner : 0;
        std::free(owner);
        return window;
    }

    // Whether the window was taken into trayer's panel (docked), not left on the root window.
    bool docks(xcb_window_t window)
    {
        const xcb_window_t top = topLevelOf(window);
        return top && top != window && windowClass(top).contains("trayer");
    }

    // The window's centre in root coordinates.
    QPoint centreOf(xcb_window_t window)
    {
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!geometry)
            return QPoint();
        const xcb_window_t root = geometry->root;
        const int width = geometry->width;
        const int height = geometry->height;
        std::free(geometry);
        xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, root, 0, 0), nullptr);
        if (!place)
            return QPoint();
        const QPoint centre(place->dst_x + width / 2, place->dst_y + height / 2);
        std::free(place);
        return centre;
    }

    qint64 processId() const { return m_panel.processId(); }

private:
    // The ancestor of the window that is a child of the root window.
    xcb_window_t topLevelOf(xcb_window_t window)
    {
        for (int depth = 0; window && depth < 32; ++depth) {
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            if (!tree)
                return 0;
            const xcb_window_t parent = tree->parent;
            const xcb_window_t root = tree->root;
            std::free(tree);
            if (parent == root || !parent)
                return window;
            window = parent;
        }
        return 0;
    }

    // The WM_CLASS of a window: instance and class, separated by a NUL.
    QByteArray windowClass(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        QByteArray value;
        if (reply)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    TestChildProcess m_panel;
};

} // namespace tvc::test
