#pragma once
// One product in the lists of the product dialog: thumbnail, name (a click opens its page),
// prices or status, store, and the add/remove button whose press the dialog turns into a change
// of its selection. Rows are pooled for the whole run.

#include "TVCKeltoShoppingLIVEAPI.h"
#include "TVCKeltoShoppingLIVEItemViewPool.h"

#include <QFrame>

class QLabel;
class QPushButton;
class TVCKeltoShoppingLIVEProductImageView;
class TVCLoadingView;
class TVCPlatformKeltoShoppingLIVE;

class TVCKeltoShoppingLIVEProductItemView : public QFrame, public TVCKeltoShoppingLIVEItemViewBase {
    Q_OBJECT

public:
    using ProductInfo = TVCKeltoShoppingLIVEAPI::ProductInfo;

    explicit TVCKeltoShoppingLIVEProductItemView(QWidget *parent = nullptr);
    ~TVCKeltoShoppingLIVEProductItemView() override;

    void setInfo(const TVCPlatformKeltoShoppingLIVE *platform, const ProductInfo &info);
    ProductInfo info() const { return record; }
    qint64 productNo() const { return record.productNo; }
    void setAdded(bool added);
    bool isAdded() const;
    void setStoreNameVisible(bool visible);
    void resetTitle();

    TVCKeltoShoppingLIVEProductImageView *imageView() const { return iconLabel; }
    QLabel *nameText() const { return nameLabel; }

    void onTake(const TVCPlatformKeltoShoppingLIVE *platform, const ProductInfo &info);
    void onRecycle();

    QMetaObject::Connection connection;

signals:
    void addRemoveButtonClicked(TVCKeltoShoppingLIVEProductItemView *view, qlonglong productNo);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TVCLoadingView *loadingView = nullptr;
    ProductInfo record;

    TVCKeltoShoppingLIVEProductImageView *iconLabel = nullptr;
    QWidget *nameWidget = nullptr;
    QLabel *nameLabel = nullptr;
    QWidget *nameSpacer = nullptr;
    QLabel *discountLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *priceLabel = nullptr;
    QLabel *discountPriceLabel = nullptr;
    QLabel *storeLabel = nullptr;
    QPushButton *addRemoveButton = nullptr;
};

using TVCKeltoShoppingLIVEProductItemViewPool = TVCKeltoShoppingLIVEItemViewPool<TVCKeltoShoppingLIVEProductItemView>;
