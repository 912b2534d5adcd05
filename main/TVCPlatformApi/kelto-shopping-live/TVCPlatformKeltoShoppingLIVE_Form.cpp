// What the live-info dialog asks of the platform about its form: the category names of a
// schedule's display category and the store checks of its products.
#include "TVCPlatformKeltoShoppingLIVE.h"

void TVCPlatformKeltoShoppingLIVE::resolveCategoryNames(QString &first, QString &second, const QString &displayName,
                                                        const QString &parentId) const
{
    if (!displayName.isEmpty()) {
        if (parentId.isEmpty()) {
            first = displayName;
        } else {
            second = displayName;
            first = getFirstCategoryNameById(parentId);
        }
    }
    if (firstCategoryNames.contains(first)) {
        if (!getSecondCategoryNames(first).contains(second))
            second.clear();
    } else {
        first.clear();
        second.clear();
    }
}

int TVCPlatformKeltoShoppingLIVE::getStoreAccountType() const
{
    return userInfo.serviceId == QLatin1String("SELECTIVE") ? 1 : 2;
}

bool TVCPlatformKeltoShoppingLIVE::isOwnStoreProduct(const API::ProductInfo &product) const
{
    return product.accountNo == userInfo.storeAccountNo;
}

bool TVCPlatformKeltoShoppingLIVE::isAllProductsOwnStore(const QList<API::ProductInfo> &products) const
{
    for (const API::ProductInfo &product : products)
        if (!isOwnStoreProduct(product))
            return false;
    return true;
}
