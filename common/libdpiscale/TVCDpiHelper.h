#pragma once
// The value through which a view records what must follow the DPI of its monitor (sizes, margins,
// style sheets, callbacks), handed to the DPI adapters when its last copy goes, and the scaling
// helpers that the adapter and the views share.

#include "libdpiscale_global.h"
#include "TVCThemeManager.h"

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QMetaType>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QLayout;
class QSpacerItem;
class QWidget;
class TVCDpiHelperImpl;
class TVCWidgetDpiAdapter;

namespace tvc::platform {
struct Monitor;
}

// Base contents margins are kept in variants of the metatype named "QMargins"; declared here once
// for every user of the library.
Q_DECLARE_METATYPE(QMargins)

class LIBDPISCALE_API TVCDpiHelper {
public:
    // The monitor handle of the platform layer; only passed through.
    using Screen = tvc::platform::Monitor;

    TVCDpiHelper();
    TVCDpiHelper(const TVCDpiHelper &other);
    TVCDpiHelper &operator=(const TVCDpiHelper &other);
    ~TVCDpiHelper();

    // Recording: every copy shares one record; nothing here touches the widget.
    void setFixedSize(QWidget *widget, const QSize &size) const;
    void setFixedWidth(QWidget *widget, int width) const;
    void setFixedHeight(QWidget *widget, int height) const;
    void setMinimumSize(QWidget *widget, const QSize &size) const;
    void setMaximumSize(QWidget *widget, const QSize &size) const;
    void setMinimumWidth(QWidget *widget, int width) const;
    void setMinimumHeight(QWidget *widget, int height) const;
    void setMaximumWidth(QWidget *widget, int width) const;
    void setMaximumHeight(QWidget *widget, int height) const;
    void setInitSize(QWidget *widget, const QSize &size) const;
    void clearInitSize(QWidget *widget) const;
    QSize getInitSize(QWidget *widget) const;
    void setContentsMargins(QWidget *widget, const QMargins &margins) const;
    void setUpdateLayout(QWidget *widget, bool updateLayout) const;
    void setStyleSheet(QWidget *widget, const QString &styleSheet) const;
    void setDynamicStyleSheet(QWidget *widget,
                              const std::function<QString(double dpi, bool firstShow)> &styleSheet) const;
    void setCss(QWidget *widget, const QList<QByteArray> &names) const;
    void setCss(QWidget *widget, const QList<TVCThemeManager::CssIndex> &indexes) const;
    void notifyDpiChanged(QWidget *widget, const std::function<void(double dpi)> &callback) const;
    void notifyDpiChanged(QWidget *widget,
                          const std::function<void(double dpi, double oldDpi)> &callback) const;
    void notifyDpiChanged(QWidget *widget,
                          const std::function<void(double dpi, double oldDpi, bool firstShow)> &callback) const;
    void notifyDpiChanged(QWidget *widget, const std::function<void()> &callback) const;
    void notifyScreenAvailableGeometryChanged(QWidget *widget,
                                              const std::function<void(const QRect &)> &callback) const;
    void updateCssWithParent(QWidget *widget) const;

    // Scaling: int results round halves towards positive infinity; the double form is unrounded.
    static int calculate(double dpi, int value);
    static int calculate(QWidget *widget, int value);
    static double calculate(double dpi, double value);
    static double calculate(QWidget *widget, double value);
    static QSize calculate(double dpi, const QSize &value);
    static QSize calculate(QWidget *widget, const QSize &value);
    static QPoint calculate(double dpi, const QPoint &value);
    static QPoint calculate(QWidget *widget, const QPoint &value);
    static QMargins calculate(double dpi, const QMargins &value);
    static QMargins calculate(QWidget *widget, const QMargins &value);

    static double getDpi(QWidget *widget);
    static double getDpi(QWidget *widget, Screen *&screen);
    static double getDpi(Screen *screen);

    static void updateLayout(QWidget *widget);
    static void updateLayout(const QWidget *widget, double dpi);
    static void updateMinimumWidth(QWidget *widget, int width, double dpi);
    static void updateMinimumHeight(QWidget *widget, int height, double dpi);
    static void updateMaximumWidth(QWidget *widget, int width, double dpi);
    static void updateMaximumHeight(QWidget *widget, int height, double dpi);
    static void updateMinimumSize(QWidget *widget, const QSize &size, double dpi);
    static void updateMaximumSize(QWidget *widget, const QSize &size, double dpi);
    static void updateContentMargins(QWidget *widget, const QMargins &margins, double dpi);

    // Marks of values that the owner sizes itself.
    static void setDynamicContentsMargins(QWidget *widget, bool dynamic);
    static void setDynamicContentsMargins(QLayout *layout, bool dynamic);
    static void setDynamicMinimumWidth(QWidget *widget, bool dynamic);
    static void setDynamicMinimumHeight(QWidget *widget, bool dynamic);
    static void setDynamicMaximumWidth(QWidget *widget, bool dynamic);
    static void setDynamicMaximumHeight(QWidget *widget, bool dynamic);
    static void setDynamicSpacerItem(QLayout *layout, QSpacerItem *spacer, bool dynamic);
    static void dynamicDeleteSpacerItem(QLayout *layout, QSpacerItem *spacer);

    // Forwarders to the widget's adapter; nothing happens without one.
    static void dpiDynamicUpdate(QWidget *widget, bool updateCss = true);
    static void dpiDynamicUpdateBeforeFirstShow(double dpi, QWidget *widget);
    static void checkStatusChanged(QWidget *widget, Screen *screen = nullptr);
    static void checkStatusChanged(TVCWidgetDpiAdapter *adapter, Screen *screen = nullptr);

    // The widget itself or its first ancestor that is an adapter; null when there is none.
    static TVCWidgetDpiAdapter *findAdapter(const QWidget *widget);

private:
    std::shared_ptr<TVCDpiHelperImpl> d;
};
