#pragma once
// The products of a shopping-live broadcast in its live-info dialog: up to three fixed products
// first, then the others, one pooled row each; products are added through the product dialog,
// reloaded by number, fixed, unfixed and removed, and every change is told to the dialog.

#include "TVCKeltoShoppingLIVEAPI.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QAbstractScrollArea>
class QLabel;
class QPushButton;
class QVBoxLayout;
class TVCKeltoShoppingLIVEProductDialogView;
class TVCLiveInfoKeltoShoppingLIVEProductItemView;
class TVCLoadingView;
class TVCPlatformKeltoShoppingLIVE;

// The number of products beside the section title.
class TVCLiveInfoKeltoShoppingLIVEProductCountBadge : public QWidget {
    Q_OBJECT

public:
    explicit TVCLiveInfoKeltoShoppingLIVEProductCountBadge(QWidget *parent = nullptr);
    void setCount(int count, bool visible);
    QString text() const { return countText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString countText;
};

class TVCLiveInfoKeltoShoppingLIVEProductList : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int titleLabelY READ titleLabelY WRITE setTitleLabelY)

public:
    using ProductInfo = TVCKeltoShoppingLIVEAPI::ProductInfo;
    using ItemView = TVCLiveInfoKeltoShoppingLIVEProductItemView;

    static constexpr int kMaxFixedProducts = 3;
    static constexpr int kMaxProducts = 30;

    explicit TVCLiveInfoKeltoShoppingLIVEProductList(QWidget *parent = nullptr);
    ~TVCLiveInfoKeltoShoppingLIVEProductList() override;

    void setProducts(const QList<ProductInfo> &products, bool refresh);
    // Fixed products marked represent, then the others unmarked; products the service no longer
    // has are left out.
    QList<ProductInfo> getProducts() const;
    QList<qint64> getProductNos() const;
    int productCount() const { return int(fixedProducts.size() + normalProducts.size()); }
    int productNoCount() const { return int(fixedProductNos.size() + normalProductNos.size()); }
    // False while a reload runs or after it failed: the numbers are not all loaded, so the
    // records must not be sent as the broadcast's products.
    bool isProductsLoaded() const { return !reloadPending; }
    void setIsLiving(bool value) { isLiving = value; }
    void setIsScheduled(bool value);
    void setProductsPending(bool pending);
    void setIsPlanning(bool value) { isPlanning = value; }
    void setScrollArea(QAbstractScrollArea *area) { scrollArea = area; }
    // The platform when the list sits in no live-info dialog.
    void setPlatform(TVCPlatformKeltoShoppingLIVE *value) { ownPlatform = value; }
    void closeProductDialog();
    void shrinkItemImages();
    void resetItemTitles();

    int titleLabelY() const;
    void setTitleLabelY(int y);

    QList<ItemView *> rows() const { return itemViews; }
    TVCLiveInfoKeltoShoppingLIVEProductCountBadge *badge() const { return countBadge; }
    TVCKeltoShoppingLIVEProductDialogView *productDialogView() const { return productDialog; }

signals:
    void productChangedOrUpdated(bool changed);

public slots:
    void on_nppAddButton_clicked() { addProducts(); }
    void on_ppAddButton_clicked() { addProducts(); }
    void on_gotoKeltoShoppingToolButton_clicked() { addProducts(); }
    void on_noNetRetryButton_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void placeTitle();
    void showPage(bool hasProducts, bool failed, bool apiFailed, bool showProducts);
    void showEmptyPageIfNoProducts();
    void setProductNos(const QList<qint64> &fixed, const QList<qint64> &normal);
    void refreshProducts();
    void onRefreshFinished(bool ok, const QList<ProductInfo> &fixed, const QList<ProductInfo> &normal);
    void applyRefreshResult(QList<ProductInfo> fixed, QList<ProductInfo> normal);
    // The numbers' records in the numbers' order, a marked stand-in for each one not found.
    static QList<ProductInfo> withMissing(const QList<qint64> &numbers, const QList<ProductInfo> &found);
    void updateItems(const QList<ProductInfo> &fixed, const QList<ProductInfo> &normal);
    bool removeAgeLimitProducts(QList<ProductInfo> &fixed, QList<ProductInfo> &normal);
    void onFixButtonClicked(ItemView *row);
    void setProductFixed(ItemView *row, bool fix);
    void onRemoveButtonClicked(ItemView *row);
    void removeProduct(ItemView *row);
    void addProducts();
    void clearProducts();
    void recycleRows();
    void updateAddButtons(bool allowed);
    void updateFixTip();
    void updateCountBadge(bool visible);
    bool loadingViewRect(QRect &rect) const;
    TVCPlatformKeltoShoppingLIVE *platform() const;
    void moveRow(ItemView *row, int index);

    QWidget *titleWidget = nullptr;
    QLabel *titleLabel = nullptr;
    TVCLiveInfoKeltoShoppingLIVEProductCountBadge *countBadge = nullptr;
    QWidget *noProductPage = nullptr;
    QLabel *noProductTipLabel = nullptr;
    QPushButton *nppAddButton = nullptr;
    QWidget *noNetPage = nullptr;
    QLabel *noNetTipLabel = nullptr;
    QPushButton *noNetRetryButton = nullptr;
    QWidget *scheNoProductWidget = nullptr;
    QPushButton *gotoKeltoShoppingToolButton = nullptr;
    QWidget *productPage = nullptr;
    QLabel *fixGuideText = nullptr;
    QPushButton *ppAddButton = nullptr;
    QWidget *hline2 = nullptr;
    QWidget *products = nullptr;
    QVBoxLayout *productsLayout = nullptr;
    QWidget *placeholder = nullptr;

    QPointer<QAbstractScrollArea> scrollArea;
    TVCPlatformKeltoShoppingLIVE *ownPlatform = nullptr;
    bool isLiving = false;
    bool isScheduled = false;
    bool productsPending = false;
    bool isPlanning = false;
    bool reloadPending = false;
    QList<qint64> fixedProductNos;
    QList<qint64> normalProductNos;
    QList<ProductInfo> fixedProducts;
    QList<ProductInfo> normalProducts;
    QList<ItemView *> itemViews;
    TVCLoadingView *loadingView = nullptr;
    TVCKeltoShoppingLIVEProductDialogView *productDialog = nullptr;
    qint64 refreshStart = 0;
    qint64 refreshSeq = 0;
};
