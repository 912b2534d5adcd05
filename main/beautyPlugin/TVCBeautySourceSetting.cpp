#include "TVCBeautySourceSetting.h"

#include "obs-test-ext.h"
#include "tracelog.h"

namespace {

const char *kModule = "main/beauty";

struct FaceKey {
    const char *key;
    int FaceValues::*value;
};

// The order in which a record's value objects are written.
const FaceKey kFaceKeys[] = {
    {"chin_value", &FaceValues::chin}, {"cheek_value", &FaceValues::cheek},
    {"cheekbone_value", &FaceValues::cheekbone}, {"eye_value", &FaceValues::eye},
    {"nose_value", &FaceValues::nose},
};

obs_data_t *makeValues(int skin, const FaceValues &values)
{
    obs_data_t *object = obs_data_create();
    obs_data_set_int(object, "skin_value", skin);
    for (const FaceKey &entry : kFaceKeys)
        obs_data_set_int(object, entry.key, values.*entry.value);
    return object;
}

void readValues(obs_data_t *object, int &skin, FaceValues &values)
{
    skin = int(obs_data_get_int(object, "skin_value"));
    for (const FaceKey &entry : kFaceKeys)
        values.*entry.value = int(obs_data_get_int(object, entry.key));
}

QString text(obs_data_t *data, const char *key)
{
    return QString::fromUtf8(obs_data_get_string(data, key));
}

} // namespace

obs_data_t *TVCBeautySourceSetting::MakeBeautyCommand(const QString &filterId, const BeautyConfig &config)
{
    obs_data_t *command = obs_data_create();
    obs_data_set_string(command, "method", "beauty");
    obs_data_set_bool(command, "enable", config.beautyOn);
    obs_data_set_string(command, "id", filterId.toUtf8().constData());
    obs_data_set_string(command, "category", config.baseId.toUtf8().constData());
    obs_data_set_double(command, "chin", config.customValues.chin / 100.0);
    obs_data_set_double(command, "cheek", config.customValues.cheek / 100.0);
    obs_data_set_double(command, "cheekbone", config.customValues.cheekbone / 100.0);
    obs_data_set_double(command, "eyes", config.customValues.eye / 100.0);
    obs_data_set_double(command, "nose", config.customValues.nose / 100.0);
    obs_data_set_double(command, "smooth", config.customSkinValue / 100.0);
    return command;
}

bool TVCBeautySourceSetting::SendBeautyCommand(const OBSSceneItem &item, const QString &filterId)
{
    if (!item)
        return false;
    if (filterId.isEmpty()) {
        tvc_error(false, kModule, __FILE__, __LINE__, 0, "Beauty filter name is empty");
        return false;
    }
    BeautyConfig config;
    if (!TVCBeautyDataMgr::instance()->GetBeautyConfig(item, filterId, config)) {
        tvc_error(false, kModule, __FILE__, __LINE__, 1, "Get face[%s] config failed.", filterId.toUtf8().constData());
        return false;
    }
    obs_source_t *source = obs_sceneitem_get_source(item);
    if (!source)
        return false;
    OBSDataAutoRelease command = MakeBeautyCommand(filterId, config);
    obs_source_set_private_data(source, command);
    return true;
}

namespace {

obs_data_t *makeRecordKeys(const BeautyConfig &config)
{
    obs_data_t *record = obs_data_create();
    obs_data_set_string(record, "base_id", config.baseId.toUtf8().constData());
    obs_data_set_bool(record, "beauty_on", config.beautyOn);
    obs_data_set_string(record, "filter_id", config.filterId.toUtf8().constData());
    obs_data_set_int(record, "filter_index", config.filterIndex);
    obs_data_set_int(record, "filter_type", config.filterType);
    obs_data_set_bool(record, "is_current", config.isCurrent);
    obs_data_set_bool(record, "is_custom", config.isCustom);
    return record;
}

void readRecordKeys(obs_data_t *object, BeautyConfig &config)
{
    config.baseId = text(object, "base_id");
    config.filterId = text(object, "filter_id");
    config.beautyOn = obs_data_get_bool(object, "beauty_on");
    config.filterIndex = int(obs_data_get_int(object, "filter_index"));
    config.isCurrent = obs_data_get_bool(object, "is_current");
    config.isCustom = obs_data_get_bool(object, "is_custom");
}

} // namespace

obs_data_t *TVCBeautySourceSetting::MakeSettingRecord(const BeautyConfig &config)
{
    obs_data_t *record = makeRecordKeys(config);
    OBSDataAutoRelease custom = makeValues(config.customSkinValue, config.customValues);
    obs_data_set_obj(record, "custom", custom);
    OBSDataAutoRelease defaults = makeValues(config.defaultSkinValue, config.defaultValues);
    obs_data_set_obj(record, "default", defaults);
    return record;
}

void TVCBeautySourceSetting::SaveSourceSetting(const OBSSceneItem &item, const BeautyConfigList &list,
                                               bool isCurrentSource)
{
    if (!item)
        return;
    OBSDataAutoRelease itemSettings = obs_sceneitem_get_private_settings(item);
    obs_data_set_bool(itemSettings, "is_current_source", isCurrentSource);
    OBSDataArrayAutoRelease array = obs_data_array_create();
    for (const auto &entry : list) {
        OBSDataAutoRelease record = MakeSettingRecord(entry.second);
        obs_data_array_push_back(array, record);
    }
    OBSDataAutoRelease sourceSettings = obs_source_get_private_settings(obs_sceneitem_get_source(item));
    obs_data_set_array(sourceSettings, "beauty", array);
}

void TVCBeautySourceSetting::SaveAllSourceSettings(const OBSSceneItem &currentItem)
{
    for (const auto &[item, list] : TVCBeautyDataMgr::instance()->GetAllSourceConfigs())
        SaveSourceSetting(item, list, currentItem && item.Get() == currentItem.Get());
}

bool TVCBeautySourceSetting::ReadSourceSetting(const OBSSceneItem &item)
{
    OBSDataAutoRelease settings = item ? obs_source_get_private_settings(obs_sceneitem_get_source(item)) : nullptr;
    OBSDataArrayAutoRelease array = settings ? obs_data_get_array(settings, "beauty") : nullptr;
    if (!array)
        return false;
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    const bool noCustomPresets = manager->GetCustomPresetList().isEmpty();
    QList<BeautyConfig> configs;
    const size_t count = obs_data_array_count(array);
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease object = obs_data_array_item(array, i);
        BeautyConfig config;
        readRecordKeys(object, config);
        if (config.isCustom && noCustomPresets)
            continue;
        // A built-in preset's row is its position; the stored one may be stale.
        config.filterType = config.isCustom ? int(obs_data_get_int(object, "filter_type")) : int(i);
        OBSDataAutoRelease custom = obs_data_get_obj(object, "custom");
        OBSDataAutoRelease defaults = obs_data_get_obj(object, "default");
        if (!custom || !defaults)
            continue;
        readValues(custom, config.customSkinValue, config.customValues);
        if (config.isCustom) {
            readValues(defaults, config.defaultSkinValue, config.defaultValues);
        } else {
            const BeautyConfig preset = manager->GetPresetByFilterId(config.filterId);
            config.defaultSkinValue = preset.defaultSkinValue;
            config.defaultValues = preset.defaultValues;
        }
        configs.append(config);
    }
    manager->SetSourceConfigs(item, configs);
    return true;
}

obs_data_t *TVCBeautySourceSetting::MakePresetRecord(const BeautyConfig &config)
{
    obs_data_t *record = makeRecordKeys(config);
    OBSDataAutoRelease defaults = makeValues(config.defaultSkinValue, config.defaultValues);
    obs_data_set_obj(record, "default", defaults);
    return record;
}

bool TVCBeautySourceSetting::ReadPresetRecord(obs_data_t *record, BeautyConfig &config)
{
    OBSDataAutoRelease defaults = record ? obs_data_get_obj(record, "default") : nullptr;
    if (!defaults)
        return false;
    BeautyConfig read;
    readRecordKeys(record, read);
    read.filterType = int(obs_data_get_int(record, "filter_type"));
    // A key the record lacks keeps the default record's value.
    read.defaultSkinValue = obs_data_has_user_value(defaults, "skin_value")
                                ? int(obs_data_get_int(defaults, "skin_value"))
                                : read.defaultSkinValue;
    for (const FaceKey &entry : kFaceKeys)
        read.defaultValues.*entry.value = int(obs_data_get_int(defaults, entry.key));
    read.customSkinValue = read.defaultSkinValue;
    read.customValues = read.defaultValues;
    config = read;
    return true;
}

bool TVCBeautySourceSetting::IsCurrentSource(const OBSSceneItem &item)
{
    OBSDataAutoRelease settings = item ? obs_sceneitem_get_private_settings(item) : nullptr;
    return settings && obs_data_get_bool(settings, "is_current_source");
}
