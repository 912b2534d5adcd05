#pragma once
// The live-info dialogs' shared pieces that the channel widgets use: the resolution guide button
// frame and the dispatch of a channel record to its platform's live-info dialog.

#include <QVariantMap>

class QFrame;
class QWidget;

// "ResolutionFrame" with its "ToResolutionBtn", a child of dialog; the caller connects the button.
// least form until the live-info dialogs land: a plain check box, not yet the press-restoring one.
QFrame *createResolutionButtonsFrame(QWidget *dialog);

// The live-info dialog of the record's platform run modally: 1 accepted, 0 rejected or none shown.
// least form until the live-info dialogs land: no platform dialog exists yet, so none is shown.
int showLiveInfo(const QVariantMap &record, QWidget *parent);
