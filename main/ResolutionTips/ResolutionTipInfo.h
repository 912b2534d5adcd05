#pragma once
// The label over a widget that says why the resolution cannot change while an output runs.

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

struct ResolutionTipInfo {
    ResolutionTipInfo() = default;
    // Makes the label "CannotTip" on the anchor; size and offset are design values before scaling.
    ResolutionTipInfo(QWidget *anchor, const QSize &size, const QPoint &offset);

    QWidget *anchor = nullptr;
    QPointer<QLabel> label;
    QSize size;
    QPoint offset;
    bool created = false;
    bool idle = false;
    QString text;
};

// True (and stored) when no output runs or the main window is gone.
bool tvc_resolution_tip_check_idle(ResolutionTipInfo &tip);
// The reason text for what runs; empty when nothing does.
void tvc_resolution_tip_update_text(ResolutionTipInfo &tip);
// Sizes the label to the text and lays its bottom-left corner at the anchor's plus the offset.
void tvc_resolution_tip_update_geometry(ResolutionTipInfo &tip);
// All three; with show, the label is visible exactly while an output runs.
void tvc_resolution_tip_refresh(ResolutionTipInfo &tip, bool show);
