#pragma once
// A scroll list of sticker thumbnails that can cover itself with a no-data or network-error page
// and a loading layer, and counts the items of a paged source it has received.

#include "TVCFloatScrollBarScrollArea.h"

#include <QPointer>

class NoDataPage;
class QFrame;
class TVCLoadingEvent;

class ScrollAreaWithNoDataTip : public TVCFloatScrollBarScrollArea {
    Q_OBJECT

public:
    explicit ScrollAreaWithNoDataTip(QWidget *parent = nullptr);
    ~ScrollAreaWithNoDataTip() override;

    int itemCount() const { return count; }
    void setItemCount(int value) { count = value; }
    void clearItemCount() { count = 0; }

    void setNoDataTipText(const QString &text);
    void setNoDataPageVisible(bool visible);
    void setNetworkErrorPageVisible(bool visible);
    void showNetworkErrorPage() { setNetworkErrorPageVisible(true); }
    void showNoDataPage() { setNoDataPageVisible(true); }
    void hidePage();
    void setLoading(bool loading);

    NoDataPage *page() const { return noDataPage; }
    QFrame *loadingLayer() const { return layer; }

signals:
    void retryClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeLayer();

    NoDataPage *noDataPage = nullptr;
    QFrame *layer = nullptr;
    TVCLoadingEvent *loadingEvent = nullptr;
    int count = 0;
};
