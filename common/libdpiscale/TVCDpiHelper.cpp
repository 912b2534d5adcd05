/*
 * Records, per widget, the sizes, margins, style sheets and callbacks that depend on the DPI
 * factor, and passes them to the adapter found at or above that widget. Copies of a TVCDpiHelper
 * share one TVCDpiHelperImpl; the hand-over happens in its destructor, so recorded rules take
 * effect only after the last copy is gone. If no adapter is found by then, the rules wait on the
 * topmost ancestor and are tried again when its parent changes. The static functions need no
 * record: they find the factor of a widget's monitor, scale values and walk layouts. That walk
 * keeps unscaled base values and opt-out marks as dynamic properties, so repeated passes start
 * from the base and not from an already scaled value.
 */
#include "TVCDpiHelper.h"

#include "TVCWidgetDpiAdapter.h"
#include "dpi-first-show.h"
#include "dpi-modal-views.h"
#include "dpi-properties_p.h"
#include "dpi-rounding_p.h"
#include "dpi-screens.h"

#include "tracelog.h"

#include <QBoxLayout>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>
#include <QMetaEnum>
#include <QPointer>
#include <QSpacerItem>
#include <QWidget>

#include <map>

namespace {

constexpr const char *kModule = "dpi";

template<typename T>
using Optional = TVCWidgetDpiAdapter::Optional<T>;

using DpiCallback = std::function<void(double, double, bool)>;

// What one widget waits to hand to its adapter; only set fields are handed over.
struct PendingRules {
    QPointer<QWidget> guard; // tells whether the widget still lives
    QList<std::function<void(const QRect &)>> screenGeometryCallbacks;
    QList<DpiCallback> dpiCallbacks;
    Optional<std::function<QString(double, bool)>> dynamicStyleSheet;
    Optional<QString> styleSheet;
    // Has no set flag because names are merged as a union: an empty list simply adds nothing.
    QList<QByteArray> cssNames;
    // The leading false means "not recorded". That keeps a recorded 0 or empty margin distinct
    // from a field nobody touched, and only the former overrides what the adapter already holds.
    Optional<QMargins> contentsMargins{false, QMargins()};
    Optional<int> maximumWidth{false, 0};
    Optional<int> maximumHeight{false, 0};
    Optional<int> minimumWidth{false, 0};
    Optional<int> minimumHeight{false, 0};
    Optional<QSize> initSize{false, QSize()};
    Optional<bool> updateLayout{false, false};
};

// Retries of one widget's rules share this, so the rules reach each adapter only once.
struct RetryState {
    // The adapter's widget that received the rules last. As a QPointer it turns null when that
    // widget dies, so another widget at the same address is not mistaken for it.
    QPointer<QWidget> handedTo;
};

} // namespace

class TVCDpiHelperImpl {
public:
    TVCDpiHelperImpl() = default;
    // A copy would own the same records and hand them over a second time from its own destructor.
    TVCDpiHelperImpl(const TVCDpiHelperImpl &) = delete;
    TVCDpiHelperImpl &operator=(const TVCDpiHelperImpl &) = delete;
    ~TVCDpiHelperImpl();

    // Returns the widget's record and creates it on first use, even for a caller that only reads.
    // Null is returned only for a null widget. The pointer stays valid while records for other
    // widgets are added, since std::map does not move its elements.
    PendingRules *rules(QWidget *widget)
    {
        if (!widget)
            return nullptr;
        PendingRules &rules = m_rules[widget];
        // A record whose widget died belongs to no one: a new widget at that address starts afresh.
        if (rules.guard != widget) {
            // A record just created also passes here: its guard is still null, so it differs from
            // the widget and gets set.
            rules = PendingRules();
            rules.guard = widget;
        }
        return &rules;
    }

    // A docked dock's share of its holder's DPI changes.
    static void dockFollowHolder(QDockWidget *dock, double dpi, bool firstShow)
    {
        TVCWidgetDpiAdapter *adapter = dynamic_cast<TVCWidgetDpiAdapter *>(dock);
        if (!adapter)
            return;
        // The first show is passed on whether or not the dock floats. Later changes reach only a
        // docked dock, because a floating one takes its factor from its own monitor.
        if (firstShow)
            adapter->dockWidgetFirstShow(dpi);
        else if (!dock->isFloating())
            adapter->dpiChangedEvent(dock, dpi, QRect(), false, true, true);
    }

    // The sheets of an adapter's first-show pass, parents first. A docked dock's own pass is
    // left to the first show: its sheet sets values (its layouts' margins) that the first DPI
    // pass of its layouts must not see yet.
    static void applyFirstShowStyleSheets(TVCWidgetDpiAdapter *adapter, double dpi)
    {
        if (adapter->m_state != 0)
            return;
        // The loop runs over a copy of the list because the sheet callbacks below are foreign code
        // and may cause entries to be added or removed.
        const QList<TVCWidgetDpiAdapter::WidgetDpiAdapterInfoPtr> infos = adapter->m_infos;
        for (const TVCWidgetDpiAdapter::WidgetDpiAdapterInfoPtr &info : infos) {
            QWidget *widget = info->widget;
            if (!widget)
                continue;
            // The generated text stays apart from the fixed sheet and is built anew for this
            // factor. A widget for which names, sheet and text are all empty is left untouched.
            const QString text = info->dynamicStyleSheet ? info->dynamicStyleSheet(dpi, true) : QString();
            if (!info->cssNames.isEmpty() || !info->styleSheet.isEmpty() || !text.isEmpty())
                TVCWidgetDpiAdapter::applyStyleSheet(widget, dpi, info->cssNames, info->styleSheet, text);
        }
    }

private:
    // Keyed by raw address, which may outlive its widget; the guard in each record tells whether
    // the key may still be dereferenced.
    std::map<QWidget *, PendingRules> m_rules;
};

namespace {

// An unset source leaves the target alone, so several helpers can each record different fields of
// one widget. Where both set the same field, the one handed over last wins.
template<typename T>
void mergeField(TVCWidgetDpiAdapter::Optional<T> &to, const Optional<T> &from)
{
    if (from.isSet)
        to.set(from.value);
}

// Single values replace, CSS names form a union and callbacks are appended. With names A, B
// present and B, C recorded, the result is A, B, C. Because callbacks are appended without a check
// for duplicates, merging the same rules twice into one adapter would make them run twice;
// RetryState guards against that.
void mergeInto(TVCWidgetDpiAdapter::WidgetDpiAdapterInfo &info, const PendingRules &rules)
{
    mergeField(info.updateLayout, rules.updateLayout);
    mergeField(info.initSize, rules.initSize);
    mergeField(info.minimumWidth, rules.minimumWidth);
    mergeField(info.minimumHeight, rules.minimumHeight);
    mergeField(info.maximumWidth, rules.maximumWidth);
    mergeField(info.maximumHeight, rules.maximumHeight);
    mergeField(info.contentsMargins, rules.contentsMargins);
    for (const QByteArray &name : rules.cssNames) {
        if (!info.cssNames.contains(name))
            info.cssNames.append(name);
    }
    // Tests the flag and not the text, so a sheet recorded as empty clears one handed over
    // earlier.
    if (rules.styleSheet.isSet)
        info.styleSheet = rules.styleSheet.value;
    if (rules.dynamicStyleSheet.isSet)
        info.dynamicStyleSheet = rules.dynamicStyleSheet.value;
    info.dpiChangedCallbacks.append(rules.dpiCallbacks);
    info.screenAvailableGeometryChangedCallbacks.append(rules.screenGeometryCallbacks);
}

// Climbs by parentWidget() and so passes through windows: for a dialog with a parent it ends at
// the top of the parent's chain, unlike QWidget::window(). The widget must not be null.
QWidget *topMostAncestor(QWidget *widget)
{
    QWidget *top = widget;
    while (top->parentWidget())
        top = top->parentWidget();
    return top;
}

bool isDockedDock(const QWidget *widget)
{
    const auto *dock = qobject_cast<const QDockWidget *>(widget);
    return dock && !dock->isFloating();
}

// Declared ahead because handOver and waitForAdapter call each other.
void handOver(QWidget *widget, const PendingRules &rules, const std::shared_ptr<RetryState> &retry);

// A docked dock follows the adapter of the view that holds it.
void listenToHolder(QDockWidget *dock)
{
    // The search starts at the parent, since the dock is an adapter itself and would otherwise
    // find itself.
    TVCWidgetDpiAdapter *holder = TVCDpiHelper::findAdapter(dock->parentWidget());
    if (!holder)
        return;
    bool created = false;
    // Each hand-over to the dock's adapter comes through here, but only the one that creates the
    // dock's entry in the holder goes on. Without this check the connection and the callback would
    // pile up with every further widget inside the dock.
    TVCWidgetDpiAdapter::WidgetDpiAdapterInfoPtr info = holder->getWidgetDpiAdapterInfo(dock, created);
    if (!created)
        return;
    // Queued, so the status check runs from the event loop after the switch between docked and
    // floating has finished. With the dock as context object, a pending call is dropped if the
    // dock is destroyed first.
    QObject::connect(
        dock, &QDockWidget::topLevelChanged, dock,
        [dock](bool) {
            if (TVCWidgetDpiAdapter *adapter = dynamic_cast<TVCWidgetDpiAdapter *>(dock))
                TVCDpiHelper::checkStatusChanged(adapter, nullptr);
        },
        Qt::QueuedConnection);
    // An explicit false in the holder's entry for the dock; the new factor reaches the dock
    // through the callback below instead.
    info->updateLayout.set(false);
    // The callback is stored with the holder, which can outlive the dock, so it must not keep a
    // bare pointer.
    QPointer<QDockWidget> guard = dock;
    info->dpiChangedCallbacks.append([guard](double dpi, double, bool firstShow) {
        if (!guard)
            return;
        TVCDpiHelperImpl::dockFollowHolder(guard.data(), dpi, firstShow);
    });
}

void waitForAdapter(QWidget *widget, const PendingRules &rules, const std::shared_ptr<RetryState> &retry)
{
    tvc_debug(false, kModule, __FILE__, __LINE__, 1,
              "widget can't convert to dpi adapter, listen parent change event. widget class name: %s",
              widget->metaObject()->className());
    // Only the topmost ancestor can be missing a parent, so the chain can first grow towards an
    // adapter there. The wait is therefore placed on it and not on the widget.
    QWidget *top = topMostAncestor(widget);
    const QByteArray mark = tvc::dpi::addressPropertyName(tvc::dpi::kEventFilterRemoved, widget);
    // The mark is kept on top under a name built from the widget's address, so many waiting
    // widgets can share one ancestor. With top as context the connection ends when top is
    // destroyed.
    QObject::connect(widget, &QObject::destroyed, top, [top, mark]() { top->setProperty(mark.constData(), true); });
    QPointer<QWidget> guard = widget;
    // The rules are captured by value because the record they come from dies with the helper that
    // is handing them over. The signal belongs to the shared theme manager and may concern other
    // widgets, hence the comparison with top. The connection is not cut after firing, so the same
    // rules can arrive here again; the shared retry state then prevents a second delivery to the
    // same adapter.
    QObject::connect(TVCThemeManager::instance(), &TVCThemeManager::parentChange, top,
                     [rules, widget, guard, top, mark, retry](QWidget *changed) {
                         if (changed != top || tvc::dpi::readBool(top, mark.constData()) || !guard)
                             return;
                         // If the enlarged chain still holds no adapter, this call starts a new
                         // wait on whatever is topmost by then.
                         handOver(widget, rules, retry);
                         top->removeEventFilter(TVCThemeManager::instance());
                     });
    top->installEventFilter(TVCThemeManager::instance());
}

// Merges the rules into the nearest adapter, or parks them until the parent chain changes. The
// widget must be alive, which both callers check through its guard.
void handOver(QWidget *widget, const PendingRules &rules, const std::shared_ptr<RetryState> &retry)
{
    TVCWidgetDpiAdapter *adapter = TVCDpiHelper::findAdapter(widget);
    if (!adapter) {
        waitForAdapter(widget, rules, retry);
        return;
    }
    QWidget *self = adapter->selfWidget();
    // A retry that meets the adapter it last delivered to stops here. If the widget has moved
    // under a different adapter, the rules are delivered to that one too.
    if (retry) {
        if (retry->handedTo == self)
            return;
        retry->handedTo = self;
    }
    tvc_debug(false, kModule, __FILE__, __LINE__, 2,
              "widget dpi adapter listen. widget class name: %s, toplevel: %s",
              widget->metaObject()->className(), self->metaObject()->className());
    mergeInto(*adapter->getWidgetDpiAdapterInfo(widget), rules);
    // A dock that acts as adapter has to hear of its holder's DPI changes while docked, so the
    // link is made as soon as rules arrive for anything inside it.
    if (auto *dock = qobject_cast<QDockWidget *>(self))
        listenToHolder(dock);
}

} // namespace

// Runs when the last helper copy sharing this record is destroyed or assigned over.
TVCDpiHelperImpl::~TVCDpiHelperImpl()
{
    // Widgets are handed over in ascending address order.
    for (auto &entry : m_rules) {
        const PendingRules &rules = entry.second;
        // Rules of a widget destroyed meanwhile are dropped.
        if (!rules.guard)
            continue;
        // Each record gets its own retry state, because widgets of one helper may find their
        // adapters at different times.
        handOver(entry.first, rules, std::make_shared<RetryState>());
    }
}

// --- recording -------------------------------------------------------------------------------

TVCDpiHelper::TVCDpiHelper() : d(std::make_shared<TVCDpiHelperImpl>()) {}

// Shares the record instead of duplicating it. A copy kept for long, for instance in a lambda,
// therefore delays the hand-over of everything recorded.
TVCDpiHelper::TVCDpiHelper(const TVCDpiHelper &other) = default;

// Lets go of the previous record; if this was its last holder, its rules are handed over during
// the assignment.
TVCDpiHelper &TVCDpiHelper::operator=(const TVCDpiHelper &other) = default;

TVCDpiHelper::~TVCDpiHelper() = default;

// Recorded as separate minimum and maximum fields. A later setMaximumWidth on the same widget thus
// replaces just that one limit and the other three stay.
void TVCDpiHelper::setFixedSize(QWidget *widget, const QSize &size) const
{
    setMinimumSize(widget, size);
    setMaximumSize(widget, size);
}

void TVCDpiHelper::setFixedWidth(QWidget *widget, int width) const
{
    setMinimumWidth(widget, width);
    setMaximumWidth(widget, width);
}

void TVCDpiHelper::setFixedHeight(QWidget *widget, int height) const
{
    setMinimumHeight(widget, height);
    setMaximumHeight(widget, height);
}

// Width and height go into fields of their own, as given and unscaled, so either can be overridden
// alone.
void TVCDpiHelper::setMinimumSize(QWidget *widget, const QSize &size) const
{
    setMinimumWidth(widget, size.width());
    setMinimumHeight(widget, size.height());
}

void TVCDpiHelper::setMaximumSize(QWidget *widget, const QSize &size) const
{
    setMaximumWidth(widget, size.width());
    setMaximumHeight(widget, size.height());
}

void TVCDpiHelper::setMinimumWidth(QWidget *widget, int width) const
{
    if (PendingRules *r = d->rules(widget))
        r->minimumWidth.set(width);
}

void TVCDpiHelper::setMinimumHeight(QWidget *widget, int height) const
{
    if (PendingRules *r = d->rules(widget))
        r->minimumHeight.set(height);
}

void TVCDpiHelper::setMaximumWidth(QWidget *widget, int width) const
{
    if (PendingRules *r = d->rules(widget))
        r->maximumWidth.set(width);
}

void TVCDpiHelper::setMaximumHeight(QWidget *widget, int height) const
{
    if (PendingRules *r = d->rules(widget))
        r->maximumHeight.set(height);
}

void TVCDpiHelper::setInitSize(QWidget *widget, const QSize &size) const
{
    if (PendingRules *r = d->rules(widget))
        r->initSize.set(size);
}

// Withdraws only the value pending in this record. An unset field is not merged, so an initial
// size already handed to the adapter stays in force.
void TVCDpiHelper::clearInitSize(QWidget *widget) const
{
    if (PendingRules *r = d->rules(widget))
        r->initSize = Optional<QSize>{false, QSize()};
}

// Reports what this helper has recorded, not what the adapter holds. Without a recorded value the
// result is an invalid QSize.
QSize TVCDpiHelper::getInitSize(QWidget *widget) const
{
    PendingRules *r = d->rules(widget);
    return r ? r->initSize.value : QSize();
}

void TVCDpiHelper::setContentsMargins(QWidget *widget, const QMargins &margins) const
{
    if (PendingRules *r = d->rules(widget))
        r->contentsMargins.set(margins);
}

void TVCDpiHelper::setUpdateLayout(QWidget *widget, bool updateLayout) const
{
    if (PendingRules *r = d->rules(widget))
        r->updateLayout.set(updateLayout);
}

void TVCDpiHelper::setStyleSheet(QWidget *widget, const QString &styleSheet) const
{
    if (PendingRules *r = d->rules(widget))
        r->styleSheet.set(styleSheet);
}

// The function is kept by the adapter and called after this helper is gone, so whatever it
// captures has to live as long as the widget's entry there.
void TVCDpiHelper::setDynamicStyleSheet(QWidget *widget,
                                        const std::function<QString(double, bool)> &styleSheet) const
{
    if (PendingRules *r = d->rules(widget))
        r->dynamicStyleSheet.set(styleSheet);
}

// Calls accumulate: names are added to those already recorded, in order of first mention and
// without duplicates.
void TVCDpiHelper::setCss(QWidget *widget, const QList<QByteArray> &names) const
{
    PendingRules *r = d->rules(widget);
    if (!r)
        return;
    for (const QByteArray &name : names) {
        if (!r->cssNames.contains(name))
            r->cssNames.append(name);
    }
}

// Translates enum values into their key names through the meta-object, so both overloads end up
// with the same kind of record. A value without a key is skipped.
void TVCDpiHelper::setCss(QWidget *widget, const QList<TVCThemeManager::CssIndex> &indexes) const
{
    const QMetaObject &meta = TVCThemeManager::staticMetaObject;
    const QMetaEnum cssIndex = meta.enumerator(meta.indexOfEnumerator("CssIndex"));
    QList<QByteArray> names;
    for (TVCThemeManager::CssIndex index : indexes) {
        if (const char *key = cssIndex.valueToKey(index))
            names.append(QByteArray(key));
    }
    setCss(widget, names);
}

// An empty function is refused here because the lambda around it would look valid and throw only
// when the DPI changes. The DpiCallback type selects the three-argument overload, which does the
// recording for all the others.
void TVCDpiHelper::notifyDpiChanged(QWidget *widget, const std::function<void(double)> &callback) const
{
    if (!callback)
        return;
    notifyDpiChanged(widget, DpiCallback([callback](double dpi, double, bool) { callback(dpi); }));
}

void TVCDpiHelper::notifyDpiChanged(QWidget *widget, const std::function<void(double, double)> &callback) const
{
    if (!callback)
        return;
    notifyDpiChanged(widget, DpiCallback([callback](double dpi, double oldDpi, bool) { callback(dpi, oldDpi); }));
}

// Appends, so several callbacks can be registered for one widget, and the same one twice if it is
// passed twice.
void TVCDpiHelper::notifyDpiChanged(QWidget *widget, const std::function<void(double, double, bool)> &callback) const
{
    if (!callback)
        return;
    if (PendingRules *r = d->rules(widget))
        r->dpiCallbacks.append(callback);
}

void TVCDpiHelper::notifyDpiChanged(QWidget *widget, const std::function<void()> &callback) const
{
    if (!callback)
        return;
    notifyDpiChanged(widget, DpiCallback([callback](double, double, bool) { callback(); }));
}

void TVCDpiHelper::notifyScreenAvailableGeometryChanged(QWidget *widget,
                                                        const std::function<void(const QRect &)> &callback) const
{
    if (!callback)
        return;
    if (PendingRules *r = d->rules(widget))
        r->screenGeometryCallbacks.append(callback);
}

// Unlike the other recording methods, this one styles the widget at once, using the factor of the
// parent of the adapter's widget. It does nothing without an adapter or when that adapter's widget
// has no parent. The pending record is only read, so it is still handed over later.
void TVCDpiHelper::updateCssWithParent(QWidget *widget) const
{
    TVCWidgetDpiAdapter *adapter = findAdapter(widget);
    if (!adapter)
        return;
    QWidget *parent = adapter->selfWidget()->parentWidget();
    if (!parent)
        return;
    // Starts from the names the adapter already has and adds the pending ones, so that earlier
    // names are not lost from the applied sheet.
    QList<QByteArray> names = adapter->getWidgetDpiAdapterInfo(widget)->cssNames;
    // Not null here: a null widget has no adapter and has already returned above.
    PendingRules *r = d->rules(widget);
    for (const QByteArray &name : r->cssNames) {
        if (!names.contains(name))
            names.append(name);
    }
    const QString styleSheet = r->styleSheet.value;
    // Asked of the parent because a lookup from the widget would stop at its own adapter, which
    // counts as being on the primary monitor as long as it is hidden.
    const double dpi = getDpi(parent);
    if (!names.isEmpty() || !styleSheet.isEmpty())
        TVCWidgetDpiAdapter::applyStyleSheet(widget, dpi, names, styleSheet, QString());
}

// --- scaling ---------------------------------------------------------------------------------

int TVCDpiHelper::calculate(double dpi, int value)
{
    // For example, 5 at a factor of 1.5 is 7.5 and becomes 8, while -5 is -7.5 and becomes -7.
    return tvc::dpi::roundHalfUp(double(value) * dpi);
}

// Looks the factor up through the parent chain on each call; for many values, fetch it once with
// getDpi and use the form that takes a factor.
int TVCDpiHelper::calculate(QWidget *widget, int value)
{
    return calculate(getDpi(widget), value);
}

// The argument's type picks the overload: at 1.5 the value 5.0 gives 7.5 here, whereas the integer
// 5 gives 8.
double TVCDpiHelper::calculate(double dpi, double value)
{
    return value * dpi;
}

double TVCDpiHelper::calculate(QWidget *widget, double value)
{
    return calculate(getDpi(widget), value);
}

// Each side is rounded on its own, so proportions can shift slightly: 3 x 5 at 1.5 becomes 5 x 8.
QSize TVCDpiHelper::calculate(double dpi, const QSize &value)
{
    return QSize(calculate(dpi, value.width()), calculate(dpi, value.height()));
}

QSize TVCDpiHelper::calculate(QWidget *widget, const QSize &value)
{
    return calculate(getDpi(widget), value);
}

// Coordinates may be negative, and rounding does not mirror them: (-5, 5) at 1.5 becomes (-7, 8).
QPoint TVCDpiHelper::calculate(double dpi, const QPoint &value)
{
    return QPoint(calculate(dpi, value.x()), calculate(dpi, value.y()));
}

QPoint TVCDpiHelper::calculate(QWidget *widget, const QPoint &value)
{
    return calculate(getDpi(widget), value);
}

QMargins TVCDpiHelper::calculate(double dpi, const QMargins &value)
{
    return QMargins(calculate(dpi, value.left()), calculate(dpi, value.top()), calculate(dpi, value.right()),
                    calculate(dpi, value.bottom()));
}

QMargins TVCDpiHelper::calculate(QWidget *widget, const QMargins &value)
{
    return calculate(getDpi(widget), value);
}

// Uses dynamic_cast because the adapter is a separate base class beside the widget class, not an
// ancestor of QWidget. A null widget yields null.
TVCWidgetDpiAdapter *TVCDpiHelper::findAdapter(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *adapter = dynamic_cast<TVCWidgetDpiAdapter *>(const_cast<QWidget *>(w)))
            return adapter;
    }
    return nullptr;
}

double TVCDpiHelper::getDpi(QWidget *widget)
{
    Screen *screen = nullptr;
    return getDpi(widget, screen);
}

// Also returns the monitor the factor was taken from, so a caller needing both gets a matching
// pair.
double TVCDpiHelper::getDpi(QWidget *widget, Screen *&screen)
{
    TVCWidgetDpiAdapter *adapter = findAdapter(widget);
    // A docked dock follows the view that holds it, however deeply docks nest.
    while (adapter) {
        QWidget *self = adapter->selfWidget();
        if (!isDockedDock(self))
            break;
        // May yield null when no adapter holds the dock; the loop then ends and the primary
        // monitor is used.
        adapter = findAdapter(self->parentWidget());
    }
    if (!adapter) {
        screen = getPrimaryMonitor();
    } else {
        QWidget *self = adapter->selfWidget();
        const bool isDock = qobject_cast<QDockWidget *>(self) != nullptr;
        // A hidden view counts as being on the primary monitor. A floating dock is exempt and uses
        // its own monitor even while hidden.
        screen = (isDock || self->isVisible()) ? getMonitor(adapter) : getPrimaryMonitor();
    }
    return getMonitorDpi(screen);
}

double TVCDpiHelper::getDpi(Screen *screen)
{
    return getMonitorDpi(screen);
}

// --- layouts ---------------------------------------------------------------------------------

namespace {

// A spacer is no QObject and cannot carry properties, so its base size is stored on the layout
// under the spacer's address. Scaling starts from that base: a width of 10 becomes 15 at 1.5 and
// then 20 at 2.0, not 30.
void rescaleSpacer(QLayout *layout, QSpacerItem *spacer, double dpi)
{
    using namespace tvc::dpi;
    if (readBool(layout, addressPropertyName(kSpacerDynamic, spacer).constData()))
        return;
    const QByteArray name = addressPropertyName(kSpacer, spacer);
    QSize base = rememberSize(layout, name.constData(), spacer->sizeHint());
    if (!base.isValid()) {
        // Left by dynamicDeleteSpacerItem: a new spacer at a reused address.
        base = spacer->sizeHint();
        layout->setProperty(name.constData(), QVariant::fromValue(base));
    }
    const QSizePolicy policy = spacer->sizePolicy();
    // The policies are passed along because changeSize would otherwise reset them to its defaults.
    spacer->changeSize(TVCDpiHelper::calculate(dpi, base.width()), TVCDpiHelper::calculate(dpi, base.height()),
                       policy.horizontalPolicy(), policy.verticalPolicy());
    // Changing the size of a spacer already in a layout has no effect until the layout is
    // invalidated.
    layout->invalidate();
}

void rescaleTwoSpacings(QLayout *layout, int horizontal, int vertical, double dpi,
                        const std::function<void(int)> &setHorizontal, const std::function<void(int)> &setVertical)
{
    using namespace tvc::dpi;
    // Spacings of zero or below stay as they are, and no base is remembered for them.
    if (horizontal > 0)
        setHorizontal(TVCDpiHelper::calculate(dpi, rememberInt(layout, kHorizontalSpacing, horizontal)));
    if (vertical > 0)
        setVertical(TVCDpiHelper::calculate(dpi, rememberInt(layout, kVerticalSpacing, vertical)));
}

// Recurses into nested layouts, which are children of their parent layout and so not seen by the
// walk over a widget's children. Items holding widgets are passed over, since updateLayout reaches
// those widgets itself.
void rescaleLayout(QLayout *layout, double dpi)
{
    using namespace tvc::dpi;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (!item)
            continue;
        if (QSpacerItem *spacer = item->spacerItem())
            rescaleSpacer(layout, spacer, dpi);
        else if (QLayout *child = item->layout())
            rescaleLayout(child, dpi);
    }

    const QMargins margins = layout->contentsMargins();
    // Margins that are all zero need no scaling, and marked ones belong to the owner. Skipping
    // them also keeps such values from being remembered as a base.
    if (!margins.isNull() && !readBool(layout, kDynamicContentsMargins)) {
        const QMargins base = rememberMargins(layout, kContentsMargins, margins);
        layout->setContentsMargins(TVCDpiHelper::calculate(dpi, base));
    }

    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        if (box->spacing() >= 1)
            box->setSpacing(TVCDpiHelper::calculate(dpi, rememberInt(box, kSpacing, box->spacing())));
    } else if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        rescaleTwoSpacings(
            grid, grid->horizontalSpacing(), grid->verticalSpacing(), dpi,
            [grid](int v) { grid->setHorizontalSpacing(v); }, [grid](int v) { grid->setVerticalSpacing(v); });
        for (int row = 0; row < grid->rowCount(); ++row) {
            const int height = grid->rowMinimumHeight(row);
            if (height > 0)
                grid->setRowMinimumHeight(row, TVCDpiHelper::calculate(dpi, rememberInt(grid, kRowMinimumHeight, height)));
        }
        for (int column = 0; column < grid->columnCount(); ++column) {
            const int width = grid->columnMinimumWidth(column);
            if (width > 0)
                grid->setColumnMinimumWidth(column,
                                            TVCDpiHelper::calculate(dpi, rememberInt(grid, kColumnMinimumWidth, width)));
        }
    } else if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        rescaleTwoSpacings(
            form, form->horizontalSpacing(), form->verticalSpacing(), dpi,
            [form](int v) { form->setHorizontalSpacing(v); }, [form](int v) { form->setVerticalSpacing(v); });
    }
}

} // namespace

void TVCDpiHelper::updateLayout(QWidget *widget)
{
    updateLayout(widget, getDpi(widget));
}

// Applies one factor to all layouts in the subtree. The widgets' own size limits and margins are
// not changed here.
void TVCDpiHelper::updateLayout(const QWidget *widget, double dpi)
{
    if (!widget)
        return;
    // Copied: rescaling never adds children, but a callback elsewhere might.
    const QObjectList children = widget->children();
    for (QObject *child : children) {
        if (child->isWidgetType()) {
            auto *childWidget = static_cast<QWidget *>(child);
            // Windows follow their own adapters.
            if (!childWidget->isWindow())
                updateLayout(childWidget, dpi);
        } else if (auto *layout = qobject_cast<QLayout *>(child)) {
            // A main window's own layout has no items to walk (its count() only warns); the
            // central widget and the docks are children of the window and are walked above.
            if (!layout->inherits("QMainWindowLayout"))
                rescaleLayout(layout, dpi);
        }
    }
}

// The width is the unscaled base, so repeated calls do not compound. A widget marked with
// setDynamicMinimumWidth keeps the value its owner set.
void TVCDpiHelper::updateMinimumWidth(QWidget *widget, int width, double dpi)
{
    if (!tvc::dpi::readBool(widget, tvc::dpi::kDynamicMinimumWidth))
        widget->setMinimumWidth(calculate(dpi, width));
}

void TVCDpiHelper::updateMinimumHeight(QWidget *widget, int height, double dpi)
{
    if (!tvc::dpi::readBool(widget, tvc::dpi::kDynamicMinimumHeight))
        widget->setMinimumHeight(calculate(dpi, height));
}

void TVCDpiHelper::updateMaximumWidth(QWidget *widget, int width, double dpi)
{
    if (!tvc::dpi::readBool(widget, tvc::dpi::kDynamicMaximumWidth))
        widget->setMaximumWidth(calculate(dpi, width));
}

void TVCDpiHelper::updateMaximumHeight(QWidget *widget, int height, double dpi)
{
    if (!tvc::dpi::readBool(widget, tvc::dpi::kDynamicMaximumHeight))
        widget->setMaximumHeight(calculate(dpi, height));
}

// Each direction honours its own mark: 100 x 41 at 1.5 gives 150 x 62, but with the width marked
// dynamic only the height of 62 is set. When neither is marked, both are set in a single call.
void TVCDpiHelper::updateMinimumSize(QWidget *widget, const QSize &size, double dpi)
{
    const bool dynamicWidth = tvc::dpi::readBool(widget, tvc::dpi::kDynamicMinimumWidth);
    const bool dynamicHeight = tvc::dpi::readBool(widget, tvc::dpi::kDynamicMinimumHeight);
    if (!dynamicWidth && !dynamicHeight)
        widget->setMinimumSize(calculate(dpi, size));
    else if (!dynamicWidth)
        widget->setMinimumWidth(calculate(dpi, size.width()));
    else if (!dynamicHeight)
        widget->setMinimumHeight(calculate(dpi, size.height()));
}

// Same scheme as updateMinimumSize, with the marks for the maximum, which are independent of those
// for the minimum.
void TVCDpiHelper::updateMaximumSize(QWidget *widget, const QSize &size, double dpi)
{
    const bool dynamicWidth = tvc::dpi::readBool(widget, tvc::dpi::kDynamicMaximumWidth);
    const bool dynamicHeight = tvc::dpi::readBool(widget, tvc::dpi::kDynamicMaximumHeight);
    if (!dynamicWidth && !dynamicHeight)
        widget->setMaximumSize(calculate(dpi, size));
    else if (!dynamicWidth)
        widget->setMaximumWidth(calculate(dpi, size.width()));
    else if (!dynamicHeight)
        widget->setMaximumHeight(calculate(dpi, size.height()));
}

void TVCDpiHelper::updateContentMargins(QWidget *widget, const QMargins &margins, double dpi)
{
    if (!tvc::dpi::readBool(widget, tvc::dpi::kDynamicContentsMargins))
        widget->setContentsMargins(calculate(dpi, margins));
}

// Affects the widget's own margins only; its layout is a separate object and needs the overload
// below.
void TVCDpiHelper::setDynamicContentsMargins(QWidget *widget, bool dynamic)
{
    widget->setProperty(tvc::dpi::kDynamicContentsMargins, dynamic);
}

// Read by rescaleLayout, which then leaves this layout's margins alone but still scales its
// spacings and items.
void TVCDpiHelper::setDynamicContentsMargins(QLayout *layout, bool dynamic)
{
    layout->setProperty(tvc::dpi::kDynamicContentsMargins, dynamic);
}

// Passing false lifts the mark, and the next update scales from the base value again.
void TVCDpiHelper::setDynamicMinimumWidth(QWidget *widget, bool dynamic)
{
    widget->setProperty(tvc::dpi::kDynamicMinimumWidth, dynamic);
}

void TVCDpiHelper::setDynamicMinimumHeight(QWidget *widget, bool dynamic)
{
    widget->setProperty(tvc::dpi::kDynamicMinimumHeight, dynamic);
}

void TVCDpiHelper::setDynamicMaximumWidth(QWidget *widget, bool dynamic)
{
    widget->setProperty(tvc::dpi::kDynamicMaximumWidth, dynamic);
}

void TVCDpiHelper::setDynamicMaximumHeight(QWidget *widget, bool dynamic)
{
    widget->setProperty(tvc::dpi::kDynamicMaximumHeight, dynamic);
}

// Stored on the layout under the spacer's address, where rescaleSpacer looks for it; the layout
// given must be the one that directly contains the spacer.
void TVCDpiHelper::setDynamicSpacerItem(QLayout *layout, QSpacerItem *spacer, bool dynamic)
{
    layout->setProperty(tvc::dpi::addressPropertyName(tvc::dpi::kSpacerDynamic, spacer).constData(), dynamic);
}

// The invalid size overwrites the remembered base. Without it, a new spacer allocated at the same
// address would be scaled from the old one's size.
void TVCDpiHelper::dynamicDeleteSpacerItem(QLayout *layout, QSpacerItem *spacer)
{
    layout->setProperty(tvc::dpi::addressPropertyName(tvc::dpi::kSpacer, spacer).constData(),
                        QVariant::fromValue(QSize(-1, -1)));
    layout->removeItem(spacer);
    // removeItem only detaches the spacer and leaves ownership with the caller, so it is deleted
    // here and the pointer is dead afterwards.
    delete spacer;
}

// --- forwarders ------------------------------------------------------------------------------

void TVCDpiHelper::dpiDynamicUpdate(QWidget *widget, bool updateCss)
{
    if (TVCWidgetDpiAdapter *adapter = findAdapter(widget))
        adapter->dpiDynamicUpdate(widget, updateCss);
}

void TVCDpiHelper::dpiDynamicUpdateBeforeFirstShow(double dpi, QWidget *widget)
{
    TVCWidgetDpiAdapter *adapter = findAdapter(widget);
    if (!adapter)
        return;
    adapter->dpiDynamicUpdateBeforeFirstShow(dpi, widget);
    // Comes after the adapter's update and is skipped along with it when there is no adapter.
    tvc::flushStyleRecursive(widget, -1);
}

void TVCDpiHelper::checkStatusChanged(QWidget *widget, Screen *screen)
{
    if (TVCWidgetDpiAdapter *adapter = findAdapter(widget))
        adapter->checkStatusChanged(screen);
}

// Addresses exactly this adapter without searching the parents, as the topLevelChanged handler
// needs for the dock itself.
void TVCDpiHelper::checkStatusChanged(TVCWidgetDpiAdapter *adapter, Screen *screen)
{
    if (adapter)
        adapter->checkStatusChanged(screen);
}

// Does not go through getDpi, which would answer with the primary monitor for a view that is still
// hidden.
void tvc::dpi::applyFirstShowStyleSheets(QWidget *view)
{
    auto *adapter = dynamic_cast<TVCWidgetDpiAdapter *>(view);
    if (!adapter)
        return;
    // The factor of the monitor the view's geometry is on, as its first show takes it.
    TVCDpiHelperImpl::applyFirstShowStyleSheets(adapter, getMonitorDpi(getMonitor(adapter)));
}
