/*
 * Explains in a label over an anchor widget which kind of output is running. A refresh reads the
 * main window's output state, stores the idle flag, picks the reason text and then sizes and
 * places the label. The steps share one ResolutionTipInfo, and geometry comes after text because
 * it measures what the text step stored.
 */
#include "ResolutionTipInfo.h"

#include "TVCDpiHelper.h"
#include "TVCMainWindow.h"

#include <QCoreApplication>

namespace {

// The output state is a bit mask, so outputs can combine: 6 means streaming and recording
// together.
enum OutputBits { Idle = 1, Streaming = 2, Recording = 4, ReplayBuffer = 8, VirtualCamera = 16 };

} // namespace

ResolutionTipInfo::ResolutionTipInfo(QWidget *anchorWidget, const QSize &designSize, const QPoint &designOffset)
    : anchor(anchorWidget), size(designSize), offset(designOffset)
{
    label = new QLabel(anchor);
    label->setObjectName(QStringLiteral("CannotTip"));
    label->setWindowOpacity(0.95);
    created = true;
}

bool tvc_resolution_tip_check_idle(ResolutionTipInfo &tip)
{
    TVCMainWindow *main = TVCMainWindow::Get();
    tip.idle = !main || main->getCurrentOutputState() == Idle;
    return tip.idle;
}

void tvc_resolution_tip_update_text(ResolutionTipInfo &tip)
{
    tip.text.clear();
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return;
    const int state = main->getCurrentOutputState();
    if (state == Idle)
        return;
    // These outputs take precedence over the virtual camera: state 20, recording plus virtual
    // camera, gives the first text.
    if (state & (Streaming | ReplayBuffer | Recording))
        tip.text = QCoreApplication::translate("ResolutionTipInfo", "Resolution.InputIsActived");
    if (tip.text.isEmpty() && (state & VirtualCamera))
        tip.text = QCoreApplication::translate("ResolutionTipInfo", "Resolution.VirtualCamIsActived");
}

void tvc_resolution_tip_update_geometry(ResolutionTipInfo &tip)
{
    if (!tip.label || !tip.anchor)
        return;
    const double dpi = TVCDpiHelper::getDpi(tip.anchor);
    const QSize scaled = TVCDpiHelper::calculate(dpi, tip.size);
    // A design width or height of zero leaves that side to adjustSize; without a fixed height the
    // text may wrap.
    if (scaled.width() != 0)
        tip.label->setFixedWidth(scaled.width());
    if (scaled.height() != 0)
        tip.label->setFixedHeight(scaled.height());
    else
        tip.label->setWordWrap(true);
    tip.label->setText(tip.text);
    tip.label->adjustSize();
    const QPoint offset = TVCDpiHelper::calculate(dpi, tip.offset);
    const QPoint anchorCorner = tip.anchor->rect().bottomLeft();
    const QPoint labelCorner = tip.label->rect().bottomLeft();
    // With an anchor 40 high, a label 20 high and y offset -5, y is 39 - 5 - 19 = 15, so the label
    // ends 5 above the anchor's bottom.
    tip.label->move(anchorCorner.x() + offset.x() - labelCorner.x(), anchorCorner.y() + offset.y() - labelCorner.y());
}

void tvc_resolution_tip_refresh(ResolutionTipInfo &tip, bool show)
{
    if (!tip.label)
        return;
    tvc_resolution_tip_check_idle(tip);
    tvc_resolution_tip_update_text(tip);
    tvc_resolution_tip_update_geometry(tip);
    if (show && tip.label)
        tip.label->setVisible(!tip.idle);
}
