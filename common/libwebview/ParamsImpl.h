#pragma once
// The record behind Params; an unset optional field reads as its default.

#include "Params.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace tvc::browser {

struct ParamsImpl {
    QString cookieStoragePath;
    QUrl url;
    QIcon icon;
    QString title;
    QColor initBkgColor = Qt::white;
    // A guarded pointer: a record that outlives its parent (a dialog made from it) reads null.
    QPointer<QWidget> parent;
    std::optional<QSize> size = QSize(800, 600);
    std::optional<QString> script;
    std::optional<QString> css;
    std::optional<QMap<QString, QString>> headers;
    std::optional<bool> allowPopups;
    std::optional<bool> autoSetTitle;
    std::optional<bool> showAtLoadEnded;
    std::optional<UrlChangedCallback> urlChanged;
    std::optional<LoadEndedCallback> loadEnded;
    std::optional<MsgReceivedCallback> msgReceived;
    std::optional<BrowserDoneCallback> browserDone;
};

} // namespace tvc::browser
