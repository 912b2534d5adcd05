// The beauty panel's lower half: the preset grid of the current camera, the six values with their
// sliders and edits, the switch, reset, scrolling, usage statistics and switching a camera off.
#include "TVCBeautyFilterView.h"

#include "FlowLayout.h"
#include "TVCAction.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyFaceItemView.h"
#include "TVCBeautyHelper.h"
#include "TVCBeautySlider.h"
#include "TVCComboBox.h"
#include "frontkit-callbacks.h"
#include "frontkit-outputs.h"
#include "qt-wrappers.h"
#include "tracelog.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// Keeps the preset grid, the value rows and the switch in step with the configs that
// TVCBeautyDataMgr holds for each scene item. A user's change is written to the manager first,
// then sent with SendBeautyCommand and saved, because the command is given only the item and the
// preset id. In the other direction, ApplyFilterConfig fills the controls from the manager with
// their signals blocked, so that loading is not taken for editing. currentFilterId and the
// manager's current filter name the same preset and are set together in CheckItem.
const char *kBeautyModule = "main/beauty";

// Gives a reference into config, so the caller can write through it. The row numbers follow the
// order of the Value enum, Chin as 0 up to Skin as 5; reordering the enum would make sliders
// change the wrong value. Skin falls to the default case because it lies outside FaceValues.
int &field(BeautyConfig &config, int row, bool custom)
{
    FaceValues &values = custom ? config.customValues : config.defaultValues;
    switch (row) {
    case 0:
        return values.chin;
    case 1:
        return values.cheek;
    case 2:
        return values.cheekbone;
    case 3:
        return values.eye;
    case 4:
        return values.nose;
    default:
        return custom ? config.customSkinValue : config.defaultSkinValue;
    }
}

int valueOf(const BeautyConfig &config, int row, bool custom)
{
    // The const_cast only lets the read share field(); the result is copied out as an int and
    // config is not modified.
    return field(const_cast<BeautyConfig &>(config), row, custom);
}

// Compares rows 0 to 4 and leaves skin out on purpose of its callers: isChanged() adds it, while
// SendAnalog reports on the face values alone.
bool faceValuesDefault(const BeautyConfig &config)
{
    for (int row = 0; row < 5; ++row) {
        if (valueOf(config, row, true) != valueOf(config, row, false))
            return false;
    }
    return true;
}

// At least one of the six current values differs from its default.
bool isChanged(const BeautyConfig &config)
{
    return !faceValuesDefault(config) || config.customSkinValue != config.defaultSkinValue;
}

void uiStep(const QString &controls)
{
    tvc_ui_step(false, kBeautyModule, controls.toUtf8().constData(), "Click", __FILE__, __LINE__);
}

void sendEffectEvent(const QString &kind, const QString &target)
{
    tvc_send_action_event(ActionEvent(QStringLiteral("button"), QStringLiteral("effect"), kind, target));
}

} // namespace

// ---- value rows

void TVCBeautyFilterView::connectValueRow(const ValueRow &row)
{
    // The row is captured by its parts, since the reference passed in need not outlive this call.
    const Value value = row.value;
    QLineEdit *edit = row.edit;
    TVCBeautySlider *slider = row.slider;
    connect(slider, &QSlider::valueChanged, this, [this, value, edit](int v) {
        {
            // Without the blocker, setText would fire textChanged and store, send and save the
            // same value a second time.
            const QSignalBlocker blocker(edit);
            edit->setText(QString::number(v));
        }
        edit->setProperty("lastValidValue", v);
        OnValueChanged(value, v);
    });
    connect(slider, &SliderIgnoreScroll::mouseReleaseSignal, this, &TVCBeautyFilterView::SendAnalog);
    connect(edit, &QLineEdit::textChanged, this, [this, value, edit, slider](const QString &text) {
        // An edit emptied while typing keeps the stored value; eventFilter puts the last number
        // back when editing ends.
        if (text.isEmpty())
            return;
        const int v = text.toInt();
        {
            const QSignalBlocker blocker(slider);
            slider->setValue(v);
        }
        edit->setProperty("lastValidValue", v);
        OnValueChanged(value, v);
        // Starting a running timer begins its interval anew, so quick typing keeps pushing the
        // timeout back instead of producing one for each digit.
        analogTimer.start();
    });
}

void TVCBeautyFilterView::OnChinSliderValueChanged(int value)
{
    OnValueChanged(Value::Chin, value);
}

void TVCBeautyFilterView::OnCheekSliderValueChanged(int value)
{
    OnValueChanged(Value::Cheek, value);
}

void TVCBeautyFilterView::OnCheekBoneSliderValueChanged(int value)
{
    OnValueChanged(Value::Cheekbone, value);
}

void TVCBeautyFilterView::OnEyeSliderValueChanged(int value)
{
    OnValueChanged(Value::Eye, value);
}

void TVCBeautyFilterView::OnNoseSliderValueChanged(int value)
{
    OnValueChanged(Value::Nose, value);
}

void TVCBeautyFilterView::OnSkinSliderValueChanged(int value)
{
    OnValueChanged(Value::Skin, value);
}

// Takes a copy of the current preset's config, changes one value and writes it back before the
// command goes out. It does nothing when the camera has no config for currentFilterId.
void TVCBeautyFilterView::OnValueChanged(Value value, int v)
{
    // Stored values stay within 1 to 100: a typed 0 is stored as 1 and 150 as 100.
    v = std::clamp(v, 1, 100);
    const OBSSceneItem item = currentItem();
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    BeautyConfig config;
    if (!manager->GetBeautyConfig(item, currentFilterId, config))
        return;
    field(config, int(value), true) = v;
    manager->SetBeautyConfig(item, currentFilterId, config);
    SendBeautyCommand(item, currentFilterId);
    UpdateButtonState(config.isCustom, isChanged(config));
    SaveSourceBeautySettings();
}

int TVCBeautyFilterView::SliderValue(Value value) const
{
    for (const ValueRow &row : valueRows) {
        if (row.value == value)
            return row.slider->value();
    }
    return 0;
}

bool TVCBeautyFilterView::eventFilter(QObject *watched, QEvent *event)
{
    for (const ValueRow &row : valueRows) {
        if (watched != row.edit || !IsEditingFinishedEvent(event))
            continue;
        // setText is not blocked here, so the textChanged handler runs and stores the restored
        // number again. With 45 as the last valid value, an emptied edit returns to 45.
        if (row.edit->text().isEmpty())
            row.edit->setText(QString::number(row.edit->property("lastValidValue").toInt()));
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                focusNextChild();
        }
        break;
    }
    // The event is passed on even when handled above, so the edit and the dialog still get their
    // normal behaviour.
    return TVCDialogView::eventFilter(watched, event);
}

// ---- the grid

void TVCBeautyFilterView::InitSourceConfig(OBSSceneItem item, bool force)
{
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    // Presets not loaded yet are loaded first, so that this camera gets them now.
    if (manager->GetBeautyPresetList().empty())
        TVCBeautyHelper::LoadBeautyConfig(tvc_get_user_path(QStringLiteral("TalvoCast/beauty/")));
    // The presets have to be written before the camera's own settings are read; the other way
    // round they would overwrite configs read under the same ids.
    for (const auto &entry : manager->GetBeautyPresetList())
        manager->SetBeautyConfig(item, entry.first, entry.second);
    ReadSourceBeautySetting(item);
    LoadSourceFaceItems(item, force);
    ApplyCurrentPresetInGrid();
    OnBeautyEffectStateCheckBoxClicked(faceStatusCheckbox->checkState());
}

// Brings the grid in line with the item's configs, reusing the views whose ids are still listed.
// An empty list leads to InitSourceConfig, which calls back with force set; that flag stops the
// two methods from calling each other endlessly when there are still no presets.
void TVCBeautyFilterView::LoadSourceFaceItems(OBSSceneItem item, bool force)
{
    if (!item)
        return;
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    const auto list = manager->GetSourceConfigs(item);
    if (list.empty() && !force) {
        InitSourceConfig(currentItem() ? currentItem() : item, true);
        return;
    }
    // Items of presets this camera lacks go, so that the grid holds exactly its list.
    const QList<TVCBeautyFaceItemView *> items = faceItems;
    for (TVCBeautyFaceItemView *faceItem : items) {
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [faceItem](const auto &entry) { return entry.first == faceItem->GetFilterId(); });
        if (!listed)
            RemoveItem(faceItem);
    }
    // Every view left has a listed id, so a surplus can only come from views sharing one: with 8
    // configs and 9 views, the last view goes.
    while (faceItems.size() > int(list.size()))
        RemoveItem(faceItems.last());
    bool iconMissing = false;
    for (const auto &entry : list) {
        AddOrUpdateItem(item, entry.first, entry.second);
        const QString path = TVCBeautyHelper::GetImagePath(entry.second.filterType, entry.second.filterIndex);
        if (path.isEmpty() || !QFileInfo::exists(path))
            iconMissing = true;
    }
    // Checked once after the loop, so several missing pictures cause a single copy.
    if (iconMissing)
        TVCBeautyHelper::CopyBuiltinImages();
    ApplyCurrentPresetInGrid();
    ApplyFilterConfig(currentFilterId);
    // The calls above work on currentItem(), which can differ from item; this one makes sure that
    // the item passed in gets its command too.
    SendCurrentPreset(item);
}

void TVCBeautyFilterView::SendCurrentPreset(OBSSceneItem item)
{
    // Falls back to the first preset in the list when none is marked current, and sends nothing
    // when the list is empty.
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    QString filterId = manager->GetCurrentFilterId(item);
    if (filterId.isEmpty()) {
        const auto list = manager->GetSourceConfigs(item);
        if (!list.empty())
            filterId = list.front().first;
    }
    if (!filterId.isEmpty())
        SendBeautyCommand(item, filterId);
}

TVCBeautyFaceItemView *TVCBeautyFilterView::CreateItem(const QString &filterId, int filterType, bool isCustom,
                                                       const QString &baseName)
{
    auto *faceItem = new TVCBeautyFaceItemView(filterId, filterType, isCustom, baseName, thumbnailWidget);
    connect(faceItem, &TVCBeautyFaceItemView::FaceItemClicked, this, [this](TVCBeautyFaceItemView *clicked) {
        OnFaceItemClicked(clicked);
        OnScrollToCurrentItem(clicked);
    });
    connect(faceItem, &TVCBeautyFaceItemView::FaceItemIdEdited, this, &TVCBeautyFilterView::OnFaceItemEdited);
    // The layout and faceItems are extended together, which keeps the first and last entries of
    // the list at the ends of the grid, as OnLayoutFinished expects.
    flowLayout->addWidget(faceItem);
    faceItems.append(faceItem);
    return faceItem;
}

// Updates an existing view in place, so it keeps its position in the grid. Only such a view is
// scrolled to here; for a newly created one OnLayoutFinished does the scrolling.
void TVCBeautyFilterView::AddOrUpdateItem(OBSSceneItem item, const QString &filterId, const BeautyConfig &config)
{
    TVCBeautyFaceItemView *faceItem = FindItem(filterId);
    if (faceItem) {
        faceItem->SetBaseName(config.baseId);
        faceItem->SetCustom(config.isCustom);
        if (config.isCurrent)
            OnScrollToCurrentItem(faceItem);
    } else {
        faceItem = CreateItem(filterId, config.filterType, config.isCustom, config.baseId);
    }
    if (config.isCustom)
        faceItem->SetFilterIndex(config.filterIndex);
    CheckItem(filterId, config.isCurrent);
    TVCBeautyDataMgr::instance()->SetBeautyConfig(item, filterId, config);
}

TVCBeautyFaceItemView *TVCBeautyFilterView::FindItem(const QString &filterId) const
{
    for (TVCBeautyFaceItemView *faceItem : faceItems) {
        if (faceItem->GetFilterId() == filterId)
            return faceItem;
    }
    return nullptr;
}

void TVCBeautyFilterView::RemoveItem(TVCBeautyFaceItemView *item)
{
    if (!item)
        return;
    // The view leaves the list and the layout at once but is destroyed only later, from the event
    // loop. That keeps it valid if the removal was started by one of its own signals, and hide()
    // stops it from showing meanwhile.
    faceItems.removeAll(item);
    flowLayout->removeWidget(item);
    item->hide();
    item->deleteLater();
}

void TVCBeautyFilterView::ClearItems()
{
    const QList<TVCBeautyFaceItemView *> items = faceItems;
    for (TVCBeautyFaceItemView *item : items)
        RemoveItem(item);
}

// The two directions differ: unchecking touches one view and leaves the current preset alone,
// while checking clears the other views and moves both currentFilterId and the manager's current
// filter.
void TVCBeautyFilterView::CheckItem(const QString &filterId, bool checked)
{
    if (!checked) {
        if (TVCBeautyFaceItemView *item = FindItem(filterId))
            item->SetChecked(false);
        return;
    }
    for (TVCBeautyFaceItemView *item : faceItems)
        item->SetChecked(item->GetFilterId() == filterId);
    currentFilterId = filterId;
    TVCBeautyDataMgr::instance()->SetCurrentFilter(currentItem(), filterId, true);
}

void TVCBeautyFilterView::ApplyCurrentPresetInGrid()
{
    if (faceItems.isEmpty())
        return;
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    const OBSSceneItem item = currentItem();
    // The first view is the fallback when no config is marked current, for instance after the
    // current preset was deleted.
    TVCBeautyFaceItemView *chosen = faceItems.first();
    for (TVCBeautyFaceItemView *faceItem : faceItems) {
        BeautyConfig config;
        if (manager->GetBeautyConfig(item, faceItem->GetFilterId(), config) && config.isCurrent) {
            chosen = faceItem;
            break;
        }
    }
    ApplyFaceItem(chosen);
}

// Needs a non-null item. The preset is made current before its values are applied, because
// applying them sends a command for currentFilterId.
void TVCBeautyFilterView::ApplyFaceItem(TVCBeautyFaceItemView *item)
{
    currentFilterId = item->GetFilterId();
    CheckItem(currentFilterId, true);
    ApplyFilterConfig(currentFilterId);
    SaveSourceBeautySettings();
}

// Shows a preset's values and switch state, then sends its command. filterId should already be the
// current preset: the values shown come from filterId, but the command at the end goes out for
// currentFilterId.
void TVCBeautyFilterView::ApplyFilterConfig(const QString &filterId)
{
    const OBSSceneItem item = currentItem();
    if (!item)
        return;
    BeautyConfig config;
    if (!TVCBeautyDataMgr::instance()->GetBeautyConfig(item, filterId, config)) {
        tvc_error(false, kBeautyModule, __FILE__, __LINE__, 1, "Get beauty[%s] config failed.",
                  filterId.toUtf8().constData());
        return;
    }
    for (const ValueRow &row : valueRows) {
        // The slider is given the default as its recommended value. The last valid value is set by
        // hand because the blocked signals below skip the handlers that normally record it.
        row.slider->SetRecommendValue(valueOf(config, int(row.value), false));
        row.edit->setProperty("lastValidValue", valueOf(config, int(row.value), true));
    }
    // While this is set, the switch handler does not report the change as a user's click.
    applyingConfig = true;
    for (const ValueRow &row : valueRows) {
        const int v = valueOf(config, int(row.value), true);
        // Unblocked, each of the rows would run OnValueChanged and send and save the preset once
        // per value.
        const QSignalBlocker sliderBlocker(row.slider);
        const QSignalBlocker editBlocker(row.edit);
        row.slider->setValue(v);
        row.edit->setText(QString::number(v));
    }
    faceStatusCheckbox->setChecked(config.beautyOn);
    UpdateButtonState(config.isCustom, isChanged(config));
    // setChecked signals only when the state changes, so the handler is called directly; otherwise
    // moving between two presets that are both on would send no command.
    OnBeautyEffectStateCheckBoxClicked(faceStatusCheckbox->checkState());
    applyingConfig = false;
}

void TVCBeautyFilterView::UpdateButtonState(bool isCustom, bool changed)
{
    if (isCustom) {
        saveBtn->hide();
        deleteBtn->show();
    } else {
        saveBtn->show();
        // Saving needs a changed value and a free place: with 8 custom presets it is still
        // possible, with 9 the button is disabled.
        saveBtn->setEnabled(changed
                            && TVCBeautyDataMgr::instance()->GetCustomCount(currentItem()) < kMaxCustomPresets);
        deleteBtn->hide();
    }
    resetBtn->setEnabled(changed);
}

// ---- the switch

void TVCBeautyFilterView::SendSwitchStats(OBSSceneItem item)
{
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    QString baseId = manager->GetCurrentBaseId(item);
    if (baseId.isEmpty()) {
        const auto list = manager->GetSourceConfigs(item);
        if (!list.empty())
            baseId = list.front().second.baseId;
    }
    // Returning here leaves effectStatsPending set, so the statistics are tried again the next
    // time the switch handler runs with beauty on.
    if (baseId.isEmpty())
        return;
    sendEffectEvent(QStringLiteral("beauty"), baseId);
    sendEffectEvent(QStringLiteral("smooth"), QString::number(SliderValue(Value::Skin)) + QLatin1Char('%'));
    effectStatsPending = false;
}

// Runs for clicks and for loaded presets alike. It enables or disables the controls, reports the
// change according to its cause, and leaves storing and sending to
// OnBeautyFaceCheckboxStateChanged.
void TVCBeautyFilterView::OnBeautyEffectStateCheckBoxClicked(int state)
{
    const QString source = sourceListComboBox->currentText();
    const bool on = state != Qt::Unchecked;
    for (QWidget *widget : {filterWidget, static_cast<QWidget *>(scrollArea), skinWidget, buttonWidget})
        widget->setEnabled(on);
    if (!on) {
        if (switchClicked && !applyingConfig)
            uiStep(QStringLiteral("Source[%1] Beauty Effects switch Close").arg(source));
    } else {
        if (effectStatsPending)
            SendSwitchStats(currentItem());
        if (applyingConfig)
            tvc_info(false, kBeautyModule, __FILE__, __LINE__, 1, "Source[%s] Beauty Effects Init State : Open",
                     source.toUtf8().constData());
        else if (switchClicked)
            uiStep(QStringLiteral("Source[%1] Beauty Effects switch Open").arg(source));
    }
    OnBeautyFaceCheckboxStateChanged(state);
}

void TVCBeautyFilterView::OnBeautyFaceCheckboxStateChanged(int state)
{
    const OBSSceneItem item = currentItem();
    // The state is stored before the command is sent, since the command's arguments do not carry
    // it.
    TVCBeautyDataMgr::instance()->SetBeautyOn(item, state != Qt::Unchecked);
    SendBeautyCommand(item, currentFilterId);
    SaveSourceBeautySettings();
}

void TVCBeautyFilterView::OnResetButtonClicked()
{
    uiStep(QStringLiteral("Source[%1] Reset Button").arg(sourceListComboBox->currentText()));
    if (TVCBeautyDataMgr::instance()->ResetBeautyConfig(currentItem(), currentFilterId)) {
        // Refills the rows from the reset config, which also disables Reset: a chin of 45 over a
        // default of 30 shows 30 again and no longer counts as changed.
        ApplyFilterConfig(currentFilterId);
        SaveSourceBeautySettings();
    }
}

void TVCBeautyFilterView::OnFaceItemClicked(TVCBeautyFaceItemView *item)
{
    // Comes first because SendAnalog reads the checked view and the sliders, which must already
    // belong to the clicked preset. With beauty off only the click itself is reported.
    ApplyFaceItem(item);
    if (faceStatusCheckbox->isChecked()) {
        sendEffectEvent(QStringLiteral("beauty"), item->GetBaseName());
        SendAnalog();
    }
    uiStep(QStringLiteral("Source[%1] ").arg(sourceListComboBox->currentText()) + item->GetFilterId());
}

// ---- scrolling

void TVCBeautyFilterView::OnScrollToCurrentItem(TVCBeautyFaceItemView *item)
{
    if (!item)
        return;
    // Scrolls just far enough to bring the whole view into sight, and not at all if it is there
    // already. With a visible height of 300, a scroll value of 100 and a view at y 380 that is 90
    // high, the lower edge is 70 too low; the bar goes to 470 - 300 = 170 plus the bottom margin,
    // limited to its maximum.
    QScrollBar *bar = scrollArea->verticalScrollBar();
    const int y = item->y();
    const int h = item->height();
    const int v = bar->value();
    const int H = scrollArea->height();
    const QMargins margins = flowLayout->contentsMargins();
    if (y - v < 0)
        bar->setValue(y - margins.top());
    if (y + h - v - H > 0)
        bar->setValue(std::min(bar->maximum(), y + h - H + margins.bottom()));
}

void TVCBeautyFilterView::OnScrollToCurrentItem(const QString &filterId)
{
    OnScrollToCurrentItem(FindItem(filterId));
}

void TVCBeautyFilterView::OnLayoutFinished()
{
    if (faceItems.isEmpty())
        return;
    // 2 scrolls to the current preset, 0 to the first view and 1 to the last. Any other value
    // returns before showAllItems().
    switch (scrollTarget) {
    case 2:
        OnScrollToCurrentItem(currentFilterId);
        break;
    case 0:
        OnScrollToCurrentItem(faceItems.first());
        break;
    case 1:
        OnScrollToCurrentItem(faceItems.last());
        break;
    default:
        return;
    }
    flowLayout->showAllItems();
}

// ---- statistics

void TVCBeautyFilterView::OnSkinSliderMouseRelease()
{
    sendEffectEvent(QStringLiteral("smooth"), QString::number(SliderValue(Value::Skin)) + QLatin1Char('%'));
}

void TVCBeautyFilterView::SendAnalog()
{
    // The checked view decides which preset is reported; with none checked, nothing is sent.
    const auto checked = std::find_if(faceItems.begin(), faceItems.end(),
                                      [](TVCBeautyFaceItemView *item) { return item->IsChecked(); });
    if (checked == faceItems.end())
        return;
    TVCBeautyFaceItemView *item = *checked;
    BeautyConfig config;
    TVCBeautyDataMgr::instance()->GetBeautyConfig(currentItem(), item->GetFilterId(), config);
    QVariantMap fields;
    fields.insert(QStringLiteral("beautyType"),
                  item->GetBaseName() + (item->IsCustom() ? QStringLiteral("Custom") : QString()));
    // True only for a built-in preset whose five face values are at their defaults. Skin smoothing
    // is not considered, so moving it from 50 to 70 leaves this true.
    fields.insert(QStringLiteral("useDefault"), !item->IsCustom() && faceValuesDefault(config));
    fields.insert(QStringLiteral("chin"), SliderValue(Value::Chin));
    fields.insert(QStringLiteral("cheek"), SliderValue(Value::Cheek));
    fields.insert(QStringLiteral("cheekbone"), SliderValue(Value::Cheekbone));
    fields.insert(QStringLiteral("eyes"), SliderValue(Value::Eye));
    fields.insert(QStringLiteral("nose"), SliderValue(Value::Nose));
    fields.insert(QStringLiteral("skinSmoothness"), SliderValue(Value::Skin));
    tvc_send_analog(2, fields);
}

// ---- icons and errors

void TVCBeautyFilterView::UpdateItemIcons()
{
    for (TVCBeautyFaceItemView *item : faceItems)
        item->UpdateIcon();
}

void TVCBeautyFilterView::DisableSourceBeauty(obs_source_t *source)
{
    if (!source)
        return;
    if (obs_sceneitem_get_source(currentItem()) == source) {
        faceStatusCheckbox->setChecked(false);
        return;
    }
    // libobs calls plain functions with a void pointer, so the callbacks are static and get the
    // view and the source through param. Returning true keeps the enumeration going.
    struct Walk {
        TVCBeautyFilterView *view;
        obs_source_t *source;
        static bool item(obs_scene_t *, obs_sceneitem_t *entry, void *param)
        {
            auto *walk = static_cast<Walk *>(param);
            // Enumerating a scene yields a group as one entry, so the items inside it are visited
            // by recursion.
            if (obs_sceneitem_is_group(entry))
                obs_sceneitem_group_enum_items(entry, item, param);
            if (obs_sceneitem_get_source(entry) != walk->source)
                return true;
            const OBSSceneItem sceneItem(entry);
            // Beauty has to be off in the manager before the command is sent, or the command would
            // go out with the old state.
            TVCBeautyDataMgr::instance()->SetBeautyOn(sceneItem, false);
            walk->view->SendCurrentPreset(sceneItem);
            return true;
        }
        static bool scene(void *param, obs_source_t *sceneSource)
        {
            // Groups are passed over here because item() reaches their contents through the scene
            // that holds them; otherwise those items would be handled twice.
            if (!obs_source_is_group(sceneSource))
                obs_scene_enum_items(obs_scene_from_source(sceneSource), item, param);
            return true;
        }
    } walk{this, source};
    obs_enum_scenes(Walk::scene, &walk);
    SaveSourceBeautySettings();
}
