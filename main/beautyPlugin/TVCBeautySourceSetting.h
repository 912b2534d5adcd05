#pragma once
// What a camera source keeps and receives of its beauty: the "beauty" command sent to the
// camera, the source's private setting "beauty" (one record per preset of its list) and the
// scene item's flag "is_current_source". The beauty panel and the main window share these.

#include "TVCBeautyDataMgr.h"

#include <obs.hpp>

namespace TVCBeautySourceSetting {

// A new command object {"method": "beauty", "enable", "id", "category", the five face values
// and "smooth", the current values divided by 100}.
obs_data_t *MakeBeautyCommand(const QString &filterId, const BeautyConfig &config);
// Sends the command for the item's config of filterId to the item's source; false (logged)
// when there is nothing to send.
bool SendBeautyCommand(const OBSSceneItem &item, const QString &filterId);
// A new record object of the setting for one config.
obs_data_t *MakeSettingRecord(const BeautyConfig &config);
// Writes the list as the source's "beauty" array and the item's "is_current_source".
void SaveSourceSetting(const OBSSceneItem &item, const BeautyConfigList &list, bool isCurrentSource);
// Writes every list the data manager holds; currentItem gets "is_current_source" true.
void SaveAllSourceSettings(const OBSSceneItem &currentItem);
// Reads the source's "beauty" array into the data manager's list of the item; false when the
// source has no such array.
bool ReadSourceSetting(const OBSSceneItem &item);
// A custom preset as the scene collection's "custom_beauty_config" keeps it: the record keys
// with the object "default" only.
obs_data_t *MakePresetRecord(const BeautyConfig &config);
// The preset of such a record, its current values equal to its defaults; false for a record
// without a "default" object.
bool ReadPresetRecord(obs_data_t *record, BeautyConfig &config);
// The item's "is_current_source".
bool IsCurrentSource(const OBSSceneItem &item);

} // namespace TVCBeautySourceSetting
