/*
 * A view inherits this class beside its widget class and hands its events to the protected event()
 * and nativeEvent() helpers, together with a callable for its base handler. Rules are kept in one
 * shared record per widget and monitors in one shared record per screen, both looked up by
 * pointer. Changes come back to the view through the virtual hooks and to other code through the
 * callback lists. Since the class is no widget itself, its helpers take the widget as an argument
 * or ask selfWidget().
 */
#pragma once
// The second base of every DPI-aware top-level view: keeps the view's DPI factor and the rules
// handed over by TVCDpiHelper, re-applies them at first show and at every DPI change, watches the
// monitors' free areas and writes and reads the view's saved geometry.

#include "libdpiscale_global.h"
#include "TVCDpiHelper.h"

#include "ICloseWidget.h"

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QEvent;
class QScreen;
class QWidget;

class LIBDPISCALE_API TVCWidgetDpiAdapter : public tvc::ICloseWidget {
public:
    // An explicit flag tells a rule nobody gave from a rule whose value happens to equal the
    // default. The struct must stay an aggregate: the initialisers below, such as {false, -1},
    // fill isSet and then value, and a constructor added here would take that over.
    template<typename T>
    struct Optional {
        bool isSet = false;
        T value;
        void set(const T &v)
        {
            value = v;
            isSet = true;
        }
    };

    // The rules of one widget of the view.
    struct LIBDPISCALE_API WidgetDpiAdapterInfo {
        // Copying is deleted, so records travel by shared pointer, and whoever looked one up
        // changes the same rules that the adapter holds.
        WidgetDpiAdapterInfo() = default;
        ~WidgetDpiAdapterInfo();
        WidgetDpiAdapterInfo(const WidgetDpiAdapterInfo &) = delete;
        WidgetDpiAdapterInfo &operator=(const WidgetDpiAdapterInfo &) = delete;

        // Guarded: a widget whose rules arrive from a child's destructor has already raised its
        // destroyed() signal, so only the guard tells that it went.
        QPointer<QWidget> widget;
        // Unlike the other rules, this one starts out set, with the value true.
        Optional<bool> updateLayout{true, true};
        Optional<QSize> initSize{false, QSize()};
        Optional<int> minimumWidth{false, -1};
        Optional<int> minimumHeight{false, -1};
        Optional<int> maximumWidth{false, -1};
        Optional<int> maximumHeight{false, -1};
        Optional<QMargins> contentsMargins{false, QMargins()};
        QList<QByteArray> cssNames;
        QString styleSheet;
        // There is one slot, so a second assignment replaces the first, while the callback lists
        // below accumulate. An empty std::function throws when called, so test it first.
        std::function<QString(double dpi, bool firstShow)> dynamicStyleSheet;
        QList<std::function<void(double dpi, double oldDpi, bool firstShow)>> dpiChangedCallbacks;
        QList<std::function<void(const QRect &)>> screenAvailableGeometryChangedCallbacks;
        // Destroying a QMetaObject::Connection does not disconnect it; the link ends by an
        // explicit disconnect or with its sender or context object.
        QMetaObject::Connection destroyedConnection;
    };
    using WidgetDpiAdapterInfoPtr = std::shared_ptr<WidgetDpiAdapterInfo>;

    // One watched monitor and its connection to availableGeometryChanged.
    struct LIBDPISCALE_API ScreenConnection {
        ScreenConnection() = default;
        ~ScreenConnection();
        ScreenConnection(const ScreenConnection &) = delete;
        ScreenConnection &operator=(const ScreenConnection &) = delete;

        // A plain pointer, which does not turn null when the screen object is deleted, unlike the
        // guarded widget above.
        QScreen *screen = nullptr;
        QMetaObject::Connection connection;
    };
    using ScreenConnectionPtr = std::shared_ptr<ScreenConnection>;

    // A member-wise copy would make two adapters share the same rule and screen records through
    // their shared pointers, so any change here has to settle what each member does on a copy.
    TVCWidgetDpiAdapter(const TVCWidgetDpiAdapter &other);
    TVCWidgetDpiAdapter &operator=(const TVCWidgetDpiAdapter &other);

    void closeNoButton() override;
    // Pure virtual, so it cannot be used from this class's constructor or destructor, where the
    // derived view does not exist; init() gets the widget passed in instead.
    virtual QWidget *selfWidget() const = 0;
    // An override in a view hides the protected overloads of the same name, which then have to be
    // called qualified with the class name.
    virtual QByteArray saveGeometry() const = 0;
    virtual bool restoreGeometry(const QByteArray &geometry) = 0;

    double getDpi() const;
    WidgetDpiAdapterInfoPtr getWidgetDpiAdapterInfo(QWidget *widget) const;
    WidgetDpiAdapterInfoPtr getWidgetDpiAdapterInfo(QWidget *widget, bool &created) const;
    ScreenConnectionPtr getScreenConnection(QScreen *screen) const;
    QRect showAsDefaultSize(const QRect &defaultGeometry, const QRect &available);

protected:
    TVCWidgetDpiAdapter();
    ~TVCWidgetDpiAdapter() override;

    virtual bool needQtProcessDpiChangedEvent() const;
    virtual bool needProcessScreenChangedEvent() const;
    // The two onDpiChanged() overloads are separate virtuals. Overriding one hides the other in
    // the derived class, and only the second receives a suggested rectangle and returns one.
    virtual void onDpiChanged(double dpi, double oldDpi, bool firstShow);
    virtual QRect onDpiChanged(double dpi, double oldDpi, const QRect &suggested, bool firstShow);
    virtual void onScreenAvailableGeometryChanged(const QRect &available);
    virtual void onScreenRemoved();
    virtual QRect getSuggestedRect(const QRect &suggested) const;

    void init(QWidget *widget);
    // The base callable has to name the base class's event() explicitly; a plain virtual call
    // there would come back into the view's own override and recurse.
    bool event(QWidget *widget, QEvent *event, const std::function<bool(QEvent *)> &base);
    // message is a tvc::platform::WindowMessage when eventType is its event type.
    bool nativeEvent(const QWidget *widget, const QByteArray &eventType, void *message, long *result,
                     const std::function<bool(const QByteArray &, void *, long *)> &base);
    QByteArray saveGeometry(QWidget *widget) const;
    QByteArray saveGeometry(QWidget *widget, const QRect &geometry) const;
    bool restoreGeometry(QWidget *widget, const QByteArray &geometry) const;
    void notifyFirstShow(const std::function<void()> &callback);
    void notifyDpiChangedBefore(const std::function<void(bool firstShow)> &callback);

private:
    friend class TVCDpiHelper;
    friend class TVCDpiHelperImpl;

    void checkStatusChanged(TVCDpiHelper::Screen *screen);
    QRect dpiChangedEvent(const QWidget *widget, double dpi, const QRect &suggested, bool firstShow,
                          bool dynamicUpdate, bool updateCss);
    QRect dpiChangedEventImpl(const QWidget *widget, double dpi, double oldDpi, const QRect &suggested,
                              bool firstShow, bool updateCss);
    void dpiDynamicUpdate(const QWidget *widget, bool updateCss);
    void dpiDynamicUpdateBeforeFirstShow(double dpi, const QWidget *widget);
    void dockWidgetFirstShow(double dpi);
    void firstShowEvent(const QWidget *widget) const;
    void screenAvailableGeometryChangedEvent(const QRect &available);

    void applyInfo(const WidgetDpiAdapterInfo &info, double dpi, bool firstShow, bool updateCss);
    static void applyStyleSheet(QWidget *widget, double dpi, const QList<QByteArray> &names,
                                const QString &styleSheet, const QString &dynamicText);
    void watchScreen(QWidget *widget, QScreen *screen) const;
    void onScreenGeometryChanged(QWidget *widget, QScreen *screen, const QRect &available);
    void onScreenRemovedFromApp(QWidget *widget, QScreen *screen);
    bool isOwnWidgetMinimized() const;
    void removeInfosOf(const QWidget *widget) const;

    int m_state = 0;
    bool m_inChanging = false;
    bool m_minimizedDpiChanged = false;
    // Zero stands until a factor is stored, so a ratio against it is meaningless before then: 1.5
    // / 0.0 gives infinity, not a scale.
    double m_dpi = 0.0;
    // The callables are stored by value, so whatever they capture by pointer or reference must
    // stay valid as long as they can still be called.
    QList<std::function<void()>> m_firstShowCallbacks;
    QList<std::function<void(bool)>> m_dpiChangedBeforeCallbacks;
    // Mutable, so const members can alter both lists; a const adapter is therefore not an
    // unchanging one.
    mutable QList<WidgetDpiAdapterInfoPtr> m_infos;
    mutable QList<ScreenConnectionPtr> m_screenConnections;
    QMetaObject::Connection m_screenAddedConnection;
    QMetaObject::Connection m_screenRemovedConnection;
};
