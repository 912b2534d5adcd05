#include "TVCBeautyDataMgr.h"

#include <algorithm>
#include <tuple>

bool BeautyPresetConfig::operator==(const BeautyPresetConfig &other) const
{
    return std::tie(baseId, filterId, beautyOn, filterIndex, filterType, isCurrent, isCustom, skinValue, chinValue,
                    cheekValue, cheekboneValue, eyeValue, noseValue, customSkinValue, customChinValue,
                    customCheekValue, customCheekboneValue, customEyeValue, customNoseValue)
        == std::tie(other.baseId, other.filterId, other.beautyOn, other.filterIndex, other.filterType, other.isCurrent,
                    other.isCustom, other.skinValue, other.chinValue, other.cheekValue, other.cheekboneValue,
                    other.eyeValue, other.noseValue, other.customSkinValue, other.customChinValue,
                    other.customCheekValue, other.customCheekboneValue, other.customEyeValue, other.customNoseValue);
}

TVCBeautyDataMgr *TVCBeautyDataMgr::instance()
{
    static TVCBeautyDataMgr manager;
    return &manager;
}

void TVCBeautyDataMgr::AddPresetConfig(const BeautyPresetConfig &preset)
{
    m_presets.insert(preset.filterId, preset);
}

QList<BeautyPresetConfig> TVCBeautyDataMgr::GetPresetList() const
{
    QList<BeautyPresetConfig> list = m_presets.values();
    std::stable_sort(list.begin(), list.end(), [](const BeautyPresetConfig &a, const BeautyPresetConfig &b) {
        return a.filterIndex < b.filterIndex;
    });
    return list;
}

QList<BeautyPresetConfig> TVCBeautyDataMgr::GetCustomPresetList() const
{
    QList<BeautyPresetConfig> list = GetPresetList();
    list.erase(std::remove_if(list.begin(), list.end(), [](const BeautyPresetConfig &p) { return !p.isCustom; }),
               list.end());
    return list;
}

BeautyPresetConfig TVCBeautyDataMgr::GetPresetByFilterId(const QString &filterId) const
{
    BeautyPresetConfig fallback;
    fallback.filterId = filterId;
    return m_presets.value(filterId, fallback);
}

void TVCBeautyDataMgr::Clear()
{
    m_presets.clear();
}

namespace {

QString itemSourceName(obs_sceneitem_t *item)
{
    return QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item)));
}

} // namespace

bool TVCBeautyDataMgr::HasBeautyConfig(obs_sceneitem_t *item)
{
    if (!item)
        return false;
    const QString name = itemSourceName(item);
    if (m_sourceConfigs.contains(name))
        return true;
    m_sourceConfigs.insert(name, GetPresetList());
    return false;
}

void TVCBeautyDataMgr::SetSourceConfigs(obs_sceneitem_t *item, const QList<BeautyPresetConfig> &configs)
{
    if (item)
        m_sourceConfigs.insert(itemSourceName(item), configs);
}

void TVCBeautyDataMgr::DeleteBeautyConfig(obs_sceneitem_t *item)
{
    if (item)
        m_sourceConfigs.remove(itemSourceName(item));
}
