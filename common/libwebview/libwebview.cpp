/*
 * Forwards the public calls to the single WebViewLibrary. Both factories ask it for the engine
 * first, which may start a deferred one, and give null when there is none.
 */
#include "libwebview.h"

#include "BrowserDialogImpl_p.h"
#include "BrowserWidgetImpl_p.h"
#include "LiveBrowsers_p.h"
#include "WebViewLibrary_p.h"

#include "live-objects.h"

namespace tvc::browser {

bool init(const QString &locale)
{
    return WebViewLibrary::instance().init(locale);
}

void initOnFirstUse(const QString &locale)
{
    WebViewLibrary::instance().initOnFirstUse(locale);
}

QCef *engine()
{
    return WebViewLibrary::instance().qcefOnDemand();
}

BrowserWidget *newBrowserWidget(const Params &params, const std::function<void(int)> &done)
{
    if (!WebViewLibrary::instance().qcefOnDemand()) {
        return nullptr;
    }
    return new BrowserWidgetImpl(params, done);
}

BrowserDialog *newBrowserDialog(const Params &params)
{
    if (!WebViewLibrary::instance().qcefOnDemand()) {
        return nullptr;
    }
    return new BrowserDialogImpl(params);
}

int openBrowser(const Params &params)
{
    BrowserDialog *dialog = newBrowserDialog(params);
    if (!dialog) {
        return -1;
    }
    // QDialog::exec deletes a dialog that has this attribute before it returns, so the pointer is
    // dead after the next line.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog->exec();
}

bool isValidBrowser(Browser *browser)
{
    // The browser is looked up by address and not dereferenced, so a pointer to a deleted one may
    // be passed.
    return browser && tvc_object_is_valid(LiveBrowsers::objectOf(browser));
}

} // namespace tvc::browser
