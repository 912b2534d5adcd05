// The beauty panel's user-made presets: save as custom, rename in the grid, delete.
#include "TVCBeautyFilterView.h"

#include "TVCApplication.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyFaceItemView.h"
#include "TVCComboBox.h"
#include "NameDialog.h"
#include "TVCMessageBox.h"
#include "tracelog.h"

#include <string>

namespace {

// Turns the current preset into a custom one, renames a grid item and deletes the current preset.
// A preset's name is also its id, so a new name is checked against the camera's existing ids
// before it is used. Changes go to TVCBeautyDataMgr first, to its per-source configs as well as
// its preset configs, and to the grid afterwards, so a failed rename or delete leaves the grid
// item in place. currentFilterId ties the two sides together, because the lookups go by it.
const char *kBeautyModule = "main/beauty";

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

void uiStep(const QString &controls)
{
    tvc_ui_step(false, kBeautyModule, controls.toUtf8().constData(), "Click", __FILE__, __LINE__);
}

} // namespace

void TVCBeautyFilterView::OnSaveCustomButtonClicked()
{
    uiStep(QStringLiteral("Source[%1] Save as Custom Button").arg(sourceListComboBox->currentText()));
    if (currentFilterId.isEmpty()) {
        tvc_error(false, kBeautyModule, __FILE__, __LINE__, 0, "No Select Face View.");
        return;
    }
    BeautyConfig config;
    if (!TVCBeautyDataMgr::instance()->GetBeautyConfig(currentItem(), currentFilterId, config)) {
        tvc_error(false, kBeautyModule, __FILE__, __LINE__, 1, "Get face[%s] config failed.",
                  currentFilterId.toUtf8().constData());
        return;
    }
    // OnLayoutFinished reads 1 as "scroll to the last grid item", which is where CreateItem
    // appends the new preset.
    scrollTarget = 1;
    SaveSourceBeautySettings();
    SaveAsCustom(config);
}

void TVCBeautyFilterView::SaveAsCustom(const BeautyConfig &config)
{
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    const OBSSceneItem item = currentItem();
    // Reset on the new preset returns to the values it is saved with.
    BeautyConfig custom = config;
    // With chin moved to 45 over a default of 30, the copy holds 45 as both value and default, so
    // isChanged() is false and Reset starts out disabled.
    custom.defaultValues = config.customValues;
    custom.defaultSkinValue = config.customSkinValue;
    custom.isCurrent = true;
    custom.isCustom = true;
    const QString suggested = manager->GetUniqueCustomName(item, config.baseId);
    const int index = manager->GetNextCustomIndex(item, config.baseId);

    QString name;
    // Asks again until the name is usable; Cancel returns before the new preset has been added
    // anywhere.
    for (;;) {
        std::string entered;
        if (!NameDialog::AskForName(this, text("main.beauty.inputName.title"), text("main.beauty.inputName.message"),
                                    entered, suggested, 20))
            return;
        // simplified() trims the ends and collapses inner spaces, so a name made only of blanks
        // ends up empty and is refused below.
        name = QString::fromStdString(entered).simplified();
        if (name.isEmpty()) {
            TVCMessageBox::warning(this, text("NoNameEntered.Title"), text("NoNameEntered.Text"));
            continue;
        }
        if (manager->IsFilterIdExisted(item, name)) {
            TVCMessageBox::warning(this, text("NameExists.Title"), text("NameExists.Text"));
            continue;
        }
        break;
    }
    custom.filterId = name;
    custom.filterIndex = index;
    custom.filterType = config.filterType;
    manager->AddPresetConfig(name, custom);
    manager->AddFilterToSources(item, name, custom);

    AddOrUpdateItem(item, name, custom);
    SaveSourceBeautySettings();
    CheckItem(name, true);
    // Has to follow CheckItem: the beauty command sent from here uses currentFilterId, which
    // CheckItem has just set to the new name.
    ApplyFilterConfig(name);
}

void TVCBeautyFilterView::OnFaceItemEdited(QString newId, TVCBeautyFaceItemView *item)
{
    if (!item)
        return;
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    if (newId.isEmpty()) {
        TVCMessageBox::warning(this, text("NoNameEntered.Title"), text("NoNameEntered.Text"));
        return;
    }
    if (manager->IsFilterIdExisted(currentItem(), newId)) {
        TVCMessageBox::warning(this, text("NameExists.Title"), text("NameExists.Text"));
        return;
    }
    const QString oldId = item->GetFilterId();
    // The preset configs are renamed only if the source configs were. The item takes its new id
    // last, so after a failure FindItem still finds it under the old one.
    if (!manager->RenameSourceFilter(oldId, newId) || !manager->RenameCustomPresetConfig(oldId, newId))
        return;
    if (currentFilterId == oldId)
        currentFilterId = newId;
    item->SetFilterId(newId);
}

void TVCBeautyFilterView::OnDeleteButtonClicked()
{
    uiStep(QStringLiteral("Source[%1] Delete Button").arg(sourceListComboBox->currentText()));
    const QString message = text("main.beauty.deletebeauty.message").replace(QStringLiteral("%1"), currentFilterId);
    if (TVCMessageBox::question(this, text("ConfirmRemove.Title"), message,
                                QDialogButtonBox::Ok | QDialogButtonBox::Cancel)
        != QDialogButtonBox::Ok)
        return;
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    const QByteArray name = currentFilterId.toUtf8();
    if (!manager->DeleteFilterFromSources(currentFilterId)) {
        tvc_error(false, kBeautyModule, __FILE__, __LINE__, 1, "Delete beauty filter[%s] config failed.",
                  name.constData());
        return;
    }
    if (!manager->DeleteCustomPresetConfig(currentFilterId)) {
        tvc_error(false, kBeautyModule, __FILE__, __LINE__, 1, "Delete custom beauty filter[%s] config failed.",
                  name.constData());
        return;
    }
    // 0 makes OnLayoutFinished scroll to the first item.
    scrollTarget = 0;
    // currentFilterId still names the deleted preset at this point; ApplyCurrentPresetInGrid moves
    // it to the item marked current, or else to the first one left.
    RemoveItem(FindItem(currentFilterId));
    ApplyCurrentPresetInGrid();
}
