/*
 * Lays two covers over a scroll list: a no-data page made in the constructor and a loading layer
 * made at the first setLoading(true). Both are children of the scroll area itself, not of its
 * scrolled content or a layout, so resizeEvent has to size them by hand. The page's retry click is
 * passed on as the list's own signal.
 */
#include "ScrollAreaWithNoDataTip.h"

#include "NoDataPage.h"
#include "TVCDpiHelper.h"
#include "TVCLoadingEvent.h"

#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

ScrollAreaWithNoDataTip::ScrollAreaWithNoDataTip(QWidget *parent) : TVCFloatScrollBarScrollArea(parent)
{
    noDataPage = new NoDataPage(this);
    noDataPage->setObjectName(QStringLiteral("pageNoData"));
    noDataPage->hide();
    connect(noDataPage, &NoDataPage::retryClicked, this, &ScrollAreaWithNoDataTip::retryClicked);
    loadingEvent = new TVCLoadingEvent(this);
}

ScrollAreaWithNoDataTip::~ScrollAreaWithNoDataTip()
{
    // The helper is a child object, so it still exists here; child objects are deleted only after
    // this body has run.
    loadingEvent->stopLoadingTimer();
}

void ScrollAreaWithNoDataTip::setNoDataTipText(const QString &text)
{
    noDataPage->setNoDataTipText(text);
}

void ScrollAreaWithNoDataTip::setNoDataPageVisible(bool visible)
{
    // The type is set even when hiding: setNoDataPageVisible(false) after a network error also
    // takes the retry button away.
    noDataPage->setVisible(visible);
    noDataPage->SetPageType(NoDataPage::NoData);
    noDataPage->raise();
}

void ScrollAreaWithNoDataTip::setNetworkErrorPageVisible(bool visible)
{
    noDataPage->setVisible(visible);
    noDataPage->SetPageType(NoDataPage::NetworkError);
    noDataPage->raise();
}

void ScrollAreaWithNoDataTip::hidePage()
{
    noDataPage->hide();
}

void ScrollAreaWithNoDataTip::placeLayer()
{
    if (!layer)
        return;
    // Leaves one scaled unit free at the left, right and bottom edges.
    layer->setGeometry(TVCDpiHelper::calculate(this, 1), 0, width() - TVCDpiHelper::calculate(this, 2),
                       height() - TVCDpiHelper::calculate(this, 1));
}

void ScrollAreaWithNoDataTip::setLoading(bool loading)
{
    // Before the first setLoading(true) there is no layer, so nothing is stopped.
    if (!loading) {
        if (layer) {
            layer->hide();
            loadingEvent->stopLoadingTimer();
        }
        return;
    }
    if (!layer) {
        layer = new QFrame(this);
        layer->setObjectName(QStringLiteral("scrollAreaLoadingLayer"));
        auto *column = new QVBoxLayout(layer);
        auto *icon = new QLabel(layer);
        icon->setObjectName(QStringLiteral("scrollAreaLoadingIcon"));
        column->addWidget(icon, 0, Qt::AlignCenter);
    }
    placeLayer();
    // The icon is found by its object name, which must match the one set above.
    loadingEvent->startLoadingTimer(layer->findChild<QLabel *>(QStringLiteral("scrollAreaLoadingIcon")), 100);
    layer->show();
    layer->raise();
}

void ScrollAreaWithNoDataTip::resizeEvent(QResizeEvent *event)
{
    noDataPage->move(0, 0);
    noDataPage->resize(event->size());
    noDataPage->raise();
    placeLayer();
    TVCFloatScrollBarScrollArea::resizeEvent(event);
}
