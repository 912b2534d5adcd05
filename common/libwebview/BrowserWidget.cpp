#include "BrowserWidget.h"

#include "LiveBrowsers_p.h"

namespace tvc::browser {

BrowserWidget::BrowserWidget(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    LiveBrowsers::add(this, this);
}

BrowserWidget::~BrowserWidget()
{
    LiveBrowsers::remove(this);
}

} // namespace tvc::browser
