#include "TVCLiveInfoKeltoShoppingLIVEProductList.h"

#include "TVCAlertView.h"
#include "TVCLiveInfoBase.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoKeltoShoppingLIVEProductList", key);
}

} // namespace

TVCLiveInfoKeltoShoppingLIVEProductList::TVCLiveInfoKeltoShoppingLIVEProductList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("productWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetMinimumSize);
    titleLabel = new QLabel(TVCLiveInfoBase::requiredFieldText(text("keltoshopping.product.title")), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(titleLabel);
    emptyLabel = new QLabel(text("KeltoShoppingLive.LiveInfo.Product.NoProductTip"), this);
    emptyLabel->setObjectName(QStringLiteral("noProductTipLabel"));
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setMinimumHeight(100);
    column->addWidget(emptyLabel);
    products = new QWidget(this);
    products->setObjectName(QStringLiteral("products"));
    productsLayout = new QVBoxLayout(products);
    productsLayout->setContentsMargins(0, 20, 0, 20);
    productsLayout->setSpacing(20);
    column->addWidget(products);
    rebuildRows();
}

void TVCLiveInfoKeltoShoppingLIVEProductList::setProducts(const QList<ProductInfo> &list, bool refresh)
{
    Q_UNUSED(refresh)
    fixedProducts.clear();
    normalProducts.clear();
    for (const ProductInfo &product : list)
        (product.represent ? fixedProducts : normalProducts).append(product);
    rebuildRows();
}

QList<TVCLiveInfoKeltoShoppingLIVEProductList::ProductInfo> TVCLiveInfoKeltoShoppingLIVEProductList::getProducts() const
{
    QList<ProductInfo> list;
    for (ProductInfo product : fixedProducts) {
        product.represent = true;
        list.append(product);
    }
    for (ProductInfo product : normalProducts) {
        product.represent = false;
        list.append(product);
    }
    return list;
}

void TVCLiveInfoKeltoShoppingLIVEProductList::setProductsPending(bool pending)
{
    productsPending = pending;
    rebuildRows();
}

void TVCLiveInfoKeltoShoppingLIVEProductList::rebuildRows()
{
    while (QLayoutItem *item = productsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<ProductInfo> list = getProducts();
    for (const ProductInfo &product : list) {
        auto *row = new QWidget(products);
        row->setObjectName(QStringLiteral("productItem"));
        row->setProperty("fixed", product.represent);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *name = new QLabel(product.productName, row);
        name->setObjectName(QStringLiteral("productName"));
        line->addWidget(name, 1);
        auto *remove = new QPushButton(text("KeltoShoppingLive.LiveInfo.Product.Remove"), row);
        remove->setObjectName(QStringLiteral("removeButton"));
        const qint64 number = product.productNo;
        connect(remove, &QPushButton::clicked, this, [this, number]() { removeProduct(number); });
        line->addWidget(remove);
        productsLayout->addWidget(row);
    }
    emptyLabel->setVisible(list.isEmpty() && !productsPending);
    products->setVisible(!list.isEmpty());
}

void TVCLiveInfoKeltoShoppingLIVEProductList::removeProduct(qint64 productNo)
{
    TVC_UI_STEP("KeltoShoppingLIVE/LiveInfo", "Remove Product Button", "Click");
    if (isLiving && productCount() == 1) {
        TVCAlertView::information(this, text("Alert.Title"), text("KeltoShoppingLive.LiveInfo.Product.AtLeastOne"),
                                  QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        return;
    }
    const auto drop = [productNo](QList<ProductInfo> &list) {
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).productNo == productNo) {
                list.removeAt(i);
                return;
            }
    };
    drop(fixedProducts);
    drop(normalProducts);
    // The row that was clicked is deleted later, once its click has returned.
    QMetaObject::invokeMethod(this, [this]() { rebuildRows(); }, Qt::QueuedConnection);
    emit productChangedOrUpdated(true);
}
