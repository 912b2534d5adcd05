#include "frontkit-interface.h"
#include "frontkit.h"

#include <QLocale>
#include <QWidget>

#include <atomic>

namespace {

std::atomic<int> g_hotkeyLocks{0};

} // namespace

QString tvc_get_current_country_short_str()
{
    const QString name = QLocale::system().name();
    const int underscore = name.indexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : name.mid(underscore + 1);
}

void tvc_flush_style(QWidget *widget, const char *property, const QVariant &value)
{
    if (!widget || !property)
        return;
    widget->setProperty(property, value);
    tvc_flush_style(widget);
}

void TVCCancel::cancel(bool cancelled)
{
    m_cancelled = cancelled;
    emit cancelSignal(cancelled);
}

HotKeyLocker::HotKeyLocker()
{
    ++g_hotkeyLocks;
}

HotKeyLocker::~HotKeyLocker()
{
    --g_hotkeyLocks;
}

bool HotKeyLocker::isHotKeyLocked()
{
    return g_hotkeyLocks.load() > 0;
}
