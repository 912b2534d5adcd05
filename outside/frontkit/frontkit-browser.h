#pragma once
// What the program's modal browser view needs of the frontend library: the answer of a
// caller's result check and the script that every such page starts with.

#include "frontkit_global.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>

// The answer of a result check on a page's new address: the view ends accepted (0), ends
// rejected (2) or stays open (1; any other value too).
enum TVCResultCheckingResult {
    TVC_RESULT_CHECKING_DONE = 0,
    TVC_RESULT_CHECKING_CONTINUE = 1,
    TVC_RESULT_CHECKING_CANCEL = 2,
};

// The check: whatever it extracts goes into result; cookies is empty unless the view reads them.
using TVCResultCheckingCallback = std::function<TVCResultCheckingResult(
    QJsonObject &result, const QString &url, const QMap<QString, QString> &cookies)>;

// The script put before a caller's start-up script in the modal browser view's pages; this
// program has no offline page of its own, so it is empty.
FRONTKIT_API QString tvc_get_offline_javaScript();
