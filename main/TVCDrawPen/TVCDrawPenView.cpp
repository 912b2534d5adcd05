#include "TVCDrawPenView.h"

#include <QHBoxLayout>
#include <QLabel>

TVCDrawPenView::TVCDrawPenView(QWidget *parent, TVCDpiHelper dpiHelper) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCDrawPenView"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("Draw pen"), this));
    setFixedHeight(dpiHelper.calculate(this, 40));
}

void TVCDrawPenView::UpdateView(OBSScene scene, bool clear)
{
    m_scene = scene;
    if (clear)
        m_active = false;
}

void TVCDrawPenView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    emit visibleChanged(true);
}

void TVCDrawPenView::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit visibleChanged(false);
}
