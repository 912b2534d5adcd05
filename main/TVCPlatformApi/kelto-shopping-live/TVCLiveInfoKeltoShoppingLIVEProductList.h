#pragma once
// The products of a shopping-live broadcast in its live-info dialog: the fixed products (the
// records marked represent) first, then the others, one row each with a Remove button.
// least form until products can be added and searched: the rows show the records as given, no
// reload by product number, no fixing.

#include "TVCKeltoShoppingLIVEAPI.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QAbstractScrollArea>
class QLabel;
class QVBoxLayout;

class TVCLiveInfoKeltoShoppingLIVEProductList : public QWidget {
    Q_OBJECT

public:
    using ProductInfo = TVCKeltoShoppingLIVEAPI::ProductInfo;

    explicit TVCLiveInfoKeltoShoppingLIVEProductList(QWidget *parent = nullptr);

    // Splits the records by represent, keeping their order; emits nothing.
    void setProducts(const QList<ProductInfo> &products, bool refresh);
    // Fixed products marked represent, then the others unmarked.
    QList<ProductInfo> getProducts() const;
    void setProductsPending(bool pending);
    void setIsScheduled(bool value) { isScheduled = value; }
    void setIsPlanning(bool value) { isPlanning = value; }
    void setIsLiving(bool value) { isLiving = value; }
    void setScrollArea(QAbstractScrollArea *area) { scrollArea = area; }
    void closeProductDialog() {}
    void shrinkItemImages() {}
    void resetItemTitles() {}
    int productCount() const { return fixedProducts.size() + normalProducts.size(); }

signals:
    void productChangedOrUpdated(bool changed);

private:
    void rebuildRows();
    void removeProduct(qint64 productNo);

    QLabel *titleLabel = nullptr;
    QLabel *emptyLabel = nullptr;
    QWidget *products = nullptr;
    QVBoxLayout *productsLayout = nullptr;
    QPointer<QAbstractScrollArea> scrollArea;
    QList<ProductInfo> fixedProducts;
    QList<ProductInfo> normalProducts;
    bool isScheduled = false;
    bool isPlanning = false;
    bool isLiving = false;
    bool productsPending = false;
};
