#pragma once
// Runs a script in the page of a browser widget (one holding a QWebEngineView) and waits for its
// value; an invalid value when there is no page or it does not answer in time. Tests that use it
// link Qt WebEngine Widgets.

#include "TestWait.h"

#include <QVariant>
#include <QWebEngineView>
#include <QWidget>

namespace tvc::test {

inline QVariant runPageScript(QWidget *browser, const QString &script, int timeoutMs = 20000)
{
    auto *view = browser ? browser->findChild<QWebEngineView *>() : nullptr;
    if (!view)
        return {};
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    view->page()->runJavaScript(script, [result, done](const QVariant &value) {
        *result = value;
        *done = true;
    });
    waitFor([done]() { return *done; }, timeoutMs);
    return *result;
}

} // namespace tvc::test
