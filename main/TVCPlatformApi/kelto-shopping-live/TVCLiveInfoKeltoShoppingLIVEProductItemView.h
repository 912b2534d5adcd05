#pragma once
// One product of the live-info product list: thumbnail, name (a click opens its page), store,
// status or prices, and the fix and remove buttons. Rows are pooled for the whole run.

#include "TVCKeltoShoppingLIVEAPI.h"
#include "TVCKeltoShoppingLIVEItemViewPool.h"

#include <QWidget>

class QLabel;
class QPushButton;
class TVCKeltoShoppingLIVEProductImageView;
class TVCLoadingView;
class TVCPlatformKeltoShoppingLIVE;

class TVCLiveInfoKeltoShoppingLIVEProductItemView : public QWidget, public TVCKeltoShoppingLIVEItemViewBase {
    Q_OBJECT

public:
    using ProductInfo = TVCKeltoShoppingLIVEAPI::ProductInfo;

    explicit TVCLiveInfoKeltoShoppingLIVEProductItemView(QWidget *parent = nullptr);
    ~TVCLiveInfoKeltoShoppingLIVEProductItemView() override;

    void setInfo(TVCPlatformKeltoShoppingLIVE *platform, const ProductInfo &info, bool fixed);
    void setFixed(bool fixed);
    void setButtonsHidden(bool hidden);
    qint64 productNo() const { return record.productNo; }
    bool isFixed() const { return fixed; }
    ProductInfo info() const { return record; }
    // The full name again (after a DPI change); it is shortened once more when it does not fit.
    void resetTitle();

    TVCKeltoShoppingLIVEProductImageView *imageView() const { return iconLabel; }
    QLabel *titleText() const { return titleLabel; }

    // The pool's steps.
    void onTake(TVCPlatformKeltoShoppingLIVE *platform, const ProductInfo &info, bool fixed);
    void onRecycle();

    QMetaObject::Connection fixConnection;
    QMetaObject::Connection removeConnection;

signals:
    void fixButtonClicked(TVCLiveInfoKeltoShoppingLIVEProductItemView *itemView);
    void removeButtonClicked(TVCLiveInfoKeltoShoppingLIVEProductItemView *itemView);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TVCLoadingView *imageLoadingView = nullptr;
    bool fixed = false;
    ProductInfo record;

    TVCKeltoShoppingLIVEProductImageView *iconLabel = nullptr;
    QWidget *titleWidget = nullptr;
    QLabel *titleLabel = nullptr;
    QWidget *titleSpacer = nullptr;
    QLabel *discountLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *priceLabel = nullptr;
    QLabel *discountPriceLabel = nullptr;
    QLabel *storeLabel = nullptr;
    QPushButton *fixButton = nullptr;
    QPushButton *removeButton = nullptr;
};

using TVCLiveInfoKeltoShoppingLIVEProductItemViewPool =
    TVCKeltoShoppingLIVEItemViewPool<TVCLiveInfoKeltoShoppingLIVEProductItemView>;
