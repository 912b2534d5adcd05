/*
 * Keeps beauty settings in memory in three stores: the presets, the custom presets and one list of
 * configs for each scene item. HasBeautyConfig fills a new item's list from the first two, so
 * presets must be added before it is called. Changes to one filter then go through
 * SetBeautyConfig, which also updates other items showing the same source, while adding, renaming
 * or deleting a filter walks the lists of all items directly. A list entry pairs a filter id with
 * a config that holds an id as well, and lookups go by the id of the pair.
 */
#include "TVCBeautyDataMgr.h"

#include "tracelog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

const char *kModule = "main/beauty";

// Returns the first entry with this id, or end() if there is none. The lists are searched from the
// front because they keep the order in which filters were added.
BeautyConfigList::iterator findEntry(BeautyConfigList &list, const QString &filterId)
{
    return std::find_if(list.begin(), list.end(),
                        [&filterId](const QPair<QString, BeautyConfig> &e) { return e.first == filterId; });
}

BeautyConfigList::const_iterator findEntry(const BeautyConfigList &list, const QString &filterId)
{
    return std::find_if(list.cbegin(), list.cend(),
                        [&filterId](const QPair<QString, BeautyConfig> &e) { return e.first == filterId; });
}

// Changes the id in both places, the key of the pair and the config, as some readers use one and
// some the other. The baseId stays, so a renamed filter still finds the preset it comes from.
void renameEntry(BeautyConfigList &list, const QString &oldId, const QString &newId, bool firstOnly)
{
    for (auto &entry : list) {
        if (entry.first != oldId)
            continue;
        entry.first = newId;
        entry.second.filterId = newId;
        if (firstOnly)
            return;
    }
}

} // namespace

bool FaceValues::operator==(const FaceValues &other) const
{
    return std::tie(chin, cheek, cheekbone, eye, nose)
           == std::tie(other.chin, other.cheek, other.cheekbone, other.eye, other.nose);
}

// The two ties must name the same fields in the same order. A field added to the struct takes part
// in the comparison only once it is in both.
bool BeautyConfig::operator==(const BeautyConfig &other) const
{
    return std::tie(beautyOn, defaultSkinValue, customSkinValue, filterId, baseId, defaultValues, customValues,
                    isCurrent, isCustom, filterIndex, filterType)
           == std::tie(other.beautyOn, other.defaultSkinValue, other.customSkinValue, other.filterId, other.baseId,
                       other.defaultValues, other.customValues, other.isCurrent, other.isCustom, other.filterIndex,
                       other.filterType);
}

TVCBeautyDataMgr::~TVCBeautyDataMgr()
{
    // At program exit libobs may already be gone: scene items still listed are left to the
    // process's end rather than released into a shut-down libobs.
    if (!obs_initialized() && !m_sourceConfigs.empty())
        new SourceConfigMap(std::move(m_sourceConfigs));
}

// Built on the first call and destroyed at program exit, which is when the destructor has to deal
// with scene items still listed.
TVCBeautyDataMgr *TVCBeautyDataMgr::instance()
{
    static TVCBeautyDataMgr manager;
    return &manager;
}

// A preset is stored neither switched on nor current, whatever the caller passed, since those two
// flags belong to a scene item's own copy.
void TVCBeautyDataMgr::AddBeautyPresetConfig(const QString &filterId, BeautyConfig config)
{
    if (filterId.isEmpty())
        return;
    config.beautyOn = false;
    config.isCurrent = false;
    beautyPresetConfig.append({filterId, config});
}

void TVCBeautyDataMgr::AddPresetConfig(const QString &name, BeautyConfig config)
{
    if (name.isEmpty())
        return;
    config.beautyOn = false;
    config.isCurrent = false;
    m_customPresets.append({name, config});
}

void TVCBeautyDataMgr::ClearBeautyPresetConfig()
{
    beautyPresetConfig.clear();
}

// An unknown id is logged and answered with a default config, so the result alone does not tell a
// caller that the preset was missing.
BeautyConfig TVCBeautyDataMgr::GetPresetByFilterId(const QString &filterId) const
{
    const auto it = findEntry(beautyPresetConfig, filterId);
    if (it != beautyPresetConfig.cend())
        return it->second;
    tvc_error(false, kModule, __FILE__, __LINE__, 1,
              "[TVCBeautyDataMgr]:%s filterId is not found in beautyPresetConfig,function returns default data",
              filterId.toUtf8().constData());
    return BeautyConfig();
}

// True means that the id was not empty, not that something was removed. The copies in the scene
// items' lists stay; DeleteFilterFromSources removes those.
bool TVCBeautyDataMgr::DeleteCustomPresetConfig(const QString &filterId)
{
    if (filterId.isEmpty())
        return false;
    const auto it = findEntry(m_customPresets, filterId);
    if (it != m_customPresets.end())
        m_customPresets.erase(it);
    return true;
}

// Renames the first match among the custom presets only. RenameSourceFilter does the same for the
// scene items, so a full rename needs both calls.
bool TVCBeautyDataMgr::RenameCustomPresetConfig(const QString &oldId, const QString &newId)
{
    if (oldId.isEmpty() || newId.isEmpty())
        return false;
    renameEntry(m_customPresets, oldId, newId, true);
    return true;
}

// Reads a preset from JSON with an "ID" and a list of "models". Rejected data leaves the config
// untouched. Accepted data sets the ids, skin values and face values, and the other fields keep
// what the caller had in them.
bool TVCBeautyDataMgr::ParsePresetJson(const QByteArray &data, BeautyConfig &config) const
{
    const auto rejected = []() {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "[TVCBeautyDataMgr]:beauty initialization config data error");
        return false;
    };
    if (data.isEmpty())
        return rejected();
    // Malformed JSON gives a null document and so an empty object, which the next check rejects
    // along with missing keys.
    const QJsonObject root = QJsonDocument::fromJson(data).object();
    if (root.isEmpty() || !root.contains(QLatin1String("ID")) || !root.contains(QLatin1String("models")))
        return rejected();
    config.defaultSkinValue = 100;
    config.customSkinValue = 100;
    config.filterId = root.value(QLatin1String("ID")).toString();
    // A preset is its own base, which lets custom filters derived from it be traced back by this
    // id.
    config.baseId = config.filterId;
    // A part that the file does not name stays 0.
    FaceValues values;
    static const QPair<const char *, int FaceValues::*> kParts[] = {
        {"chin", &FaceValues::chin}, {"cheek", &FaceValues::cheek}, {"cheekbone", &FaceValues::cheekbone},
        {"eyes", &FaceValues::eye},  {"nose", &FaceValues::nose},
    };
    for (const QJsonValue &model : root.value(QLatin1String("models")).toArray()) {
        const QJsonObject object = model.toObject();
        const QString part = object.value(QLatin1String("ID")).toString();
        const double strength = object.value(QLatin1String("initialStrength")).toDouble();
        // The file's "eyes" goes to the field eye. Unknown parts are ignored, and if a part is
        // listed twice the later one wins. Strengths are scaled by 100 and cut toward zero, so
        // 0.456 becomes 45.
        for (const auto &entry : kParts) {
            if (part == QLatin1String(entry.first))
                values.*entry.second = int(std::trunc(strength * 100));
        }
    }
    config.defaultValues = values;
    config.customValues = values;
    return true;
}

// More than a query: an item without a list gets one here, either copied from another item with
// the same source or built from the presets. It returns false only for a null item or when there
// are no presets of either kind to build from.
bool TVCBeautyDataMgr::HasBeautyConfig(const OBSSceneItem &item)
{
    if (!item)
        return false;
    if (m_sourceConfigs.count(item))
        return true;
    // The camera already shows in another scene: its tuned list comes along unchanged.
    obs_source_t *source = obs_sceneitem_get_source(item);
    for (const auto &[other, list] : m_sourceConfigs) {
        if (other.Get() != item.Get() && source && obs_sceneitem_get_source(other) == source && !list.isEmpty()) {
            // The map has just been changed, so the function returns at once rather than go on
            // with the loop over it.
            m_sourceConfigs[item] = BeautyConfigList(list);
            return true;
        }
    }
    if (beautyPresetConfig.isEmpty() && m_customPresets.isEmpty())
        return false;
    // Takes its argument by value, so resetting the custom values to the defaults leaves the
    // stored preset as it was.
    const auto fresh = [](BeautyConfig config) {
        config.customValues = config.defaultValues;
        config.customSkinValue = config.defaultSkinValue;
        config.beautyOn = false;
        return config;
    };
    // Presets go in before custom presets, and this sets the order of the item's list.
    // SetBeautyConfig creates the list at the first entry and appends the rest.
    for (const auto &entry : beautyPresetConfig)
        SetBeautyConfig(item, entry.second.filterId, fresh(entry.second));
    for (const auto &entry : m_customPresets)
        SetBeautyConfig(item, entry.second.filterId, fresh(entry.second));
    return true;
}

bool TVCBeautyDataMgr::ExistBeautyConfig(const OBSSceneItem &item) const
{
    return item && m_sourceConfigs.count(item) > 0;
}

// Replaces the entry with this id, or appends it if the item has none, creating the list when
// needed. A null item or an empty id changes nothing.
void TVCBeautyDataMgr::SetBeautyConfig(const OBSSceneItem &item, const QString &filterId, const BeautyConfig &config)
{
    if (!item || filterId.isEmpty())
        return;
    auto found = m_sourceConfigs.find(item);
    if (found == m_sourceConfigs.end()) {
        m_sourceConfigs[item] = BeautyConfigList{{filterId, config}};
    } else {
        bool matched = false;
        for (auto &entry : found->second) {
            if (entry.first == filterId) {
                entry.second = config;
                matched = true;
            }
        }
        if (!matched)
            found->second.append({filterId, config});
    }
    // The same source in another scene must look the same, so its other items get the whole config
    // too, including the current and on flags. Only entries they already have are overwritten;
    // none is added to them.
    obs_source_t *source = obs_sceneitem_get_source(item);
    for (auto &[other, list] : m_sourceConfigs) {
        if (other.Get() == item.Get() || !source || obs_sceneitem_get_source(other) != source)
            continue;
        for (auto &entry : list) {
            if (entry.first == filterId)
                entry.second = config;
        }
    }
}

void TVCBeautyDataMgr::SetSourceConfigs(const OBSSceneItem &item, const QList<BeautyConfig> &configs)
{
    for (const BeautyConfig &config : configs)
        SetBeautyConfig(item, config.filterId, config);
}

// On false the config passed in keeps its old content.
bool TVCBeautyDataMgr::GetBeautyConfig(const OBSSceneItem &item, const QString &filterId, BeautyConfig &config) const
{
    const auto found = m_sourceConfigs.find(item);
    if (!item || found == m_sourceConfigs.end())
        return false;
    const auto it = findEntry(found->second, filterId);
    if (it == found->second.cend())
        return false;
    config = it->second;
    return true;
}

// Returns a copy, empty for an unknown item. Callers can therefore loop over it while
// SetBeautyConfig writes to the stored list, but changes to the copy have no effect until they are
// written back.
BeautyConfigList TVCBeautyDataMgr::GetSourceConfigs(const OBSSceneItem &item) const
{
    const auto found = m_sourceConfigs.find(item);
    return found == m_sourceConfigs.end() ? BeautyConfigList() : found->second;
}

bool TVCBeautyDataMgr::IsFilterIdExisted(const OBSSceneItem &item, const QString &filterId) const
{
    const BeautyConfigList list = GetSourceConfigs(item);
    return findEntry(list, filterId) != list.cend();
}

// An empty string means that the item has no list or that no entry in it is current. If several
// are marked, the first counts.
QString TVCBeautyDataMgr::GetCurrentFilterId(const OBSSceneItem &item) const
{
    for (const auto &entry : GetSourceConfigs(item)) {
        if (entry.second.isCurrent)
            return entry.second.filterId;
    }
    return QString();
}

QString TVCBeautyDataMgr::GetCurrentBaseId(const OBSSceneItem &item) const
{
    for (const auto &entry : GetSourceConfigs(item)) {
        if (entry.second.isCurrent)
            return entry.second.baseId;
    }
    return QString();
}

int TVCBeautyDataMgr::GetCustomCount(const OBSSceneItem &item) const
{
    const BeautyConfigList list = GetSourceConfigs(item);
    return int(std::count_if(list.cbegin(), list.cend(),
                             [](const QPair<QString, BeautyConfig> &e) { return e.second.isCustom; }));
}

// Tries the numbers from 1 upward and takes the first free one, so gaps are reused: with base-1
// and base-3 present the result is base-2. Only this item's list is checked.
QString TVCBeautyDataMgr::GetUniqueCustomName(const OBSSceneItem &item, const QString &base) const
{
    const BeautyConfigList list = GetSourceConfigs(item);
    for (int number = 1;; ++number) {
        const QString name = base + QLatin1Char('-') + QString::number(number);
        if (findEntry(list, name) == list.cend())
            return name;
    }
}

// Picks the index from 1 to 3 that the item's filters of this base use least, or -1 if the item
// has no list. Indexes outside that range are not counted.
int TVCBeautyDataMgr::GetNextCustomIndex(const OBSSceneItem &item, const QString &baseId) const
{
    if (!ExistBeautyConfig(item))
        return -1;
    int counts[3] = {0, 0, 0};
    for (const auto &entry : GetSourceConfigs(item)) {
        const int index = entry.second.filterIndex;
        if (entry.second.baseId == baseId && index >= 1 && index <= 3)
            ++counts[index - 1];
    }
    // The strict comparison gives ties to the lowest index. Indexes 1, 1 and 2 in use give the
    // counts 2, 1, 0 and the result 3; with 1, 2 and 3 in use the counts are equal and the result
    // is 1.
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        if (counts[i] < counts[best])
            best = i;
    }
    return best + 1;
}

// Walks a copy of the list and writes each entry back through SetBeautyConfig, so the flag also
// reaches other items that show the same source.
void TVCBeautyDataMgr::SetCurrentFilter(const OBSSceneItem &item, const QString &filterId, bool current)
{
    for (auto entry : GetSourceConfigs(item)) {
        entry.second.isCurrent = entry.first == filterId ? current : !current;
        SetBeautyConfig(item, entry.first, entry.second);
    }
}

// The switch is stored in each entry rather than once for the item, so all of them are set
// together and stay alike.
void TVCBeautyDataMgr::SetBeautyOn(const OBSSceneItem &item, bool on)
{
    for (auto entry : GetSourceConfigs(item)) {
        entry.second.beautyOn = on;
        SetBeautyConfig(item, entry.first, entry.second);
    }
}

// Puts the custom values back to the defaults held in the entry itself, not to those of the
// preset; UpdateDefaultValues is what brings the two in line. False means the item has no such
// filter.
bool TVCBeautyDataMgr::ResetBeautyConfig(const OBSSceneItem &item, const QString &filterId)
{
    BeautyConfig config;
    if (!GetBeautyConfig(item, filterId, config))
        return false;
    config.customValues = config.defaultValues;
    config.customSkinValue = config.defaultSkinValue;
    SetBeautyConfig(item, filterId, config);
    return true;
}

// Appends the new filter to the list of each known item, so all scenes offer it, but it can be
// current only for the item it was made in. Items without a list are not given one here.
void TVCBeautyDataMgr::AddFilterToSources(const OBSSceneItem &item, const QString &filterId,
                                          const BeautyConfig &config)
{
    for (auto &[other, list] : m_sourceConfigs) {
        BeautyConfig copy = config;
        if (other.Get() != item.Get())
            copy.isCurrent = false;
        list.append({filterId, copy});
    }
}

// False means that no item has a list yet. True does not tell whether the old id was found.
bool TVCBeautyDataMgr::RenameSourceFilter(const QString &oldId, const QString &newId)
{
    if (m_sourceConfigs.empty())
        return false;
    for (auto &[item, list] : m_sourceConfigs)
        renameEntry(list, oldId, newId, false);
    return true;
}

bool TVCBeautyDataMgr::DeleteFilterFromSources(const QString &filterId)
{
    if (m_sourceConfigs.empty())
        return false;
    for (auto &[item, list] : m_sourceConfigs) {
        // remove_if moves the entries to keep to the front and erase cuts off the rest, so
        // repeated entries go too and the order of the others is kept.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&filterId](const QPair<QString, BeautyConfig> &e) { return e.first == filterId; }),
                   list.end());
    }
    return true;
}

// Drops the item's whole list; other items with the same source keep theirs. Erasing an unknown
// item does nothing and still returns true.
bool TVCBeautyDataMgr::DeleteBeautyConfig(const OBSSceneItem &item)
{
    m_sourceConfigs.erase(item);
    return true;
}

// Brings the defaults of the listed filters in line with the presets, for use after the presets
// were loaded anew. The base id is looked up, so a custom filter takes the defaults of the preset
// it came from. The user's custom values are not touched.
void TVCBeautyDataMgr::UpdateDefaultValues()
{
    for (auto &[item, list] : m_sourceConfigs) {
        for (auto &entry : list) {
            const auto preset = findEntry(beautyPresetConfig, entry.second.baseId);
            const bool found = preset != beautyPresetConfig.cend();
            // A filter whose base preset is gone falls back to skin 100 and zero face values.
            entry.second.defaultSkinValue = found ? preset->second.defaultSkinValue : 100;
            entry.second.defaultValues = found ? preset->second.defaultValues : FaceValues();
        }
    }
}

// The ordinary presets stay loaded; ClearBeautyPresetConfig empties those. HasBeautyConfig can
// thus build new lists afterwards.
void TVCBeautyDataMgr::Clear()
{
    m_sourceConfigs.clear();
    m_customPresets.clear();
}
