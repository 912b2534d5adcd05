#include "BrowserDialog.h"

#include "LiveBrowsers_p.h"

namespace tvc::browser {

BrowserDialog::BrowserDialog(QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    LiveBrowsers::add(this, this);
}

BrowserDialog::~BrowserDialog()
{
    LiveBrowsers::remove(this);
}

} // namespace tvc::browser
