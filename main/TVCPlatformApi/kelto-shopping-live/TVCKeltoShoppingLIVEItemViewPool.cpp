/*
 * Gives each of the three view types one pool, built on first use, with the accessor defined here.
 * A further view type needs its own instantiation line below, or its instance() will not link.
 */
#include "TVCKeltoShoppingLIVEItemViewPool.h"

#include "TVCKeltoShoppingLIVEProductItemView.h"
#include "TVCKeltoShoppingLIVESearchKeywordItemView.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductItemView.h"

template<typename V> TVCKeltoShoppingLIVEItemViewPool<V> &TVCKeltoShoppingLIVEItemViewPool<V>::instance()
{
    static TVCKeltoShoppingLIVEItemViewPool pool;
    return pool;
}

template class TVCKeltoShoppingLIVEItemViewPool<TVCKeltoShoppingLIVESearchKeywordItemView>;
template class TVCKeltoShoppingLIVEItemViewPool<TVCKeltoShoppingLIVEProductItemView>;
template class TVCKeltoShoppingLIVEItemViewPool<TVCLiveInfoKeltoShoppingLIVEProductItemView>;
