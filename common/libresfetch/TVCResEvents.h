#pragma once
// The outcome that the resource download helpers hand to their callbacks.

#include <QMetaType>

// Unscoped, so that both DownloadSuccess and TVCResEvents::DownloadSuccess read.
enum TVCResEvents : int {
    DownloadSuccess = 1, // the request succeeded, or every item of a batch was stored
    DownloadFailed = 2,  // the request failed, or at least one item of a batch was not stored
};

Q_DECLARE_METATYPE(TVCResEvents)
