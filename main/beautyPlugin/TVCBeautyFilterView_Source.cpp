// The panel's side of a camera's beauty: the command to the camera and the settings kept with
// its source, over the shared forms of TVCBeautySourceSetting.
#include "TVCBeautyFilterView.h"

#include "TVCBeautySourceSetting.h"

void TVCBeautyFilterView::SendBeautyCommand(OBSSceneItem item, QString filterId)
{
    TVCBeautySourceSetting::SendBeautyCommand(item, filterId);
}

void TVCBeautyFilterView::SaveSourceBeautySettings()
{
    TVCBeautySourceSetting::SaveAllSourceSettings(currentItem());
}

void TVCBeautyFilterView::ReadSourceBeautySetting(OBSSceneItem item)
{
    TVCBeautySourceSetting::ReadSourceSetting(item);
}
