#pragma once
// The camera beauty panel: the user picks a camera of the current scene, a preset from the grid,
// its face values and skin smoothing, and switches the effect on or off for that camera. Every
// change goes to the camera at once through the "beauty" command and into its private settings.

#include "TVCBasicMetaTypes.h"
#include "TVCBeautyDataMgr.h"
#include "TVCDialogView.h"
#include "frontkit-mainwindow.h"
#include "tvc-frontend-api.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <obs.hpp>

#include <vector>

class FlowLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TVCBeautyFaceItemView;
class TVCBeautySlider;
class TVCComboBox;

class TVCBeautyFilterView : public TVCDialogView {
    Q_OBJECT

public:
    // The side-bar feature of the panel (beauty).
    static constexpr int kFeatureId = 1;
    // At most this many user-made presets per camera.
    static constexpr int kMaxCustomPresets = 9;

    TVCBeautyFilterView(const QString &selectedSourceName, const DialogInfo &info = DialogInfo(298, 817, 5, 1),
                        QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBeautyFilterView() override;

    // ---- the camera list, as the main window drives it
    void SelectSource(const QString &name, OBSSceneItem item, const DShowSourceVecType &list);
    void AddSourceName(const QString &name, OBSSceneItem item);
    void RemoveSourceName(const QString &name, OBSSceneItem item);
    void RenameSourceName(OBSSceneItem item, const QString &previousName, const QString &newName);
    void UpdateSourceItems(const QString &name, OBSSceneItem item, const DShowSourceVecType &list);
    void SetSourceVisible(const QString &name, OBSSceneItem item, bool visible);
    void SetSourceSelect(const QString &name, OBSSceneItem item, bool selected);
    void ClearSourceList();
    void UpdateItemIcons();
    // Switches beauty off for every item of the source (after an effect error).
    void DisableSourceBeauty(obs_source_t *source);

    // ---- the camera command and setting (TVCBeautyFilterView_Source.cpp)
    void SendBeautyCommand(OBSSceneItem item, QString filterId);
    void SaveSourceBeautySettings();
    void ReadSourceBeautySetting(OBSSceneItem item);

    struct Entry {
        QString name;
        OBSSceneItem item;
        bool visible = true;
    };
    // The camera entries of the source list in order, the placeholder left out.
    std::vector<Entry> entries() const;
    // The scene item of the source list's current entry; none for the placeholder.
    OBSSceneItem currentItem() const;
    QString currentName() const;
    QString currentFilterIdValue() const { return currentFilterId; }
    const QList<TVCBeautyFaceItemView *> &items() const { return faceItems; }

public slots:
    void RemoveSourceNameList(bool isCurrentScene, DShowSourceVecType list);
    // The panel's own refresh of the beauty resources (TVCBeautyFilterView_Resources.cpp).
    void DownloadAllResource();
    void DownloadBeautyJson();
    void DownloadImages();
    void OnReloadResource();
    void OnDownloadResourceFailed();

signals:
    void currentSourceChanged(QString name, OBSSceneItem item);
    // The panel was shown or hidden (the side bar's beauty button follows it).
    void beautyViewVisibleChanged(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void OnSourceComboboxCurrentIndexChanged(int index);
    void OnSceneCollectionChanged();
    void OnSceneChanged();
    void OnSceneCopy();

    void OnChinSliderValueChanged(int value);
    void OnCheekSliderValueChanged(int value);
    void OnCheekBoneSliderValueChanged(int value);
    void OnEyeSliderValueChanged(int value);
    void OnNoseSliderValueChanged(int value);
    void OnSkinSliderValueChanged(int value);
    void OnFaceItemClicked(TVCBeautyFaceItemView *item);
    void OnResetButtonClicked();
    void OnBeautyEffectStateCheckBoxClicked(int state);
    void OnBeautyFaceCheckboxStateChanged(int state);
    void OnScrollToCurrentItem(TVCBeautyFaceItemView *item);
    void OnScrollToCurrentItem(const QString &filterId);
    void OnSkinSliderMouseRelease();
    void OnLayoutFinished();
    void SendAnalog();

    void OnSaveCustomButtonClicked();
    void OnFaceItemEdited(QString newId, TVCBeautyFaceItemView *item);
    void OnDeleteButtonClicked();

private:
    enum class Value { Chin, Cheek, Cheekbone, Eye, Nose, Skin };
    struct ValueRow {
        Value value;
        TVCBeautySlider *slider = nullptr;
        QLineEdit *edit = nullptr;
    };

    static void frontendEvent(enum obs_frontend_event event, void *param);
    // A refresh when a preset's picture or the catalogue file is missing.
    void CheckResources();
    void buildForm();
    void connectValueRow(const ValueRow &row);

    // ---- camera list
    bool IsSourceUsable(const QString &name, OBSSceneItem item) const;
    bool IsSourceCapturing(const QString &name) const;
    void InitSourceList(const DShowSourceVecType &list, bool forget);
    int FindEntry(const QString &name, obs_sceneitem_t *item) const;
    int PlaceholderIndex() const;
    bool IsRowShown(int index) const;
    int FirstShownRow() const;
    bool AnyRowShown() const;
    void AddPlaceholder();
    bool SetCurrentEntry(const QString &name, obs_sceneitem_t *item);
    bool SetCurrentRow(int index);
    void SetFirstShownCurrent();
    void Remember(const QString &name, OBSSceneItem item);
    OBSSceneItem ItemAt(int index) const;
    void SendSwitchStats(OBSSceneItem item);

    // ---- presets, values and switch
    void InitSourceConfig(OBSSceneItem item, bool force);
    void LoadSourceFaceItems(OBSSceneItem item, bool force);
    void AddOrUpdateItem(OBSSceneItem item, const QString &filterId, const BeautyConfig &config);
    TVCBeautyFaceItemView *CreateItem(const QString &filterId, int filterType, bool isCustom, const QString &baseName);
    void CheckItem(const QString &filterId, bool checked);
    void ApplyCurrentPresetInGrid();
    // The beauty command of the item's current preset, else its first.
    void SendCurrentPreset(OBSSceneItem item);
    void ApplyFaceItem(TVCBeautyFaceItemView *item);
    // Invokable: the resource refresh shows the current preset again after a reload.
    Q_INVOKABLE void ApplyFilterConfig(const QString &filterId);
    void UpdateButtonState(bool isCustom, bool changed);
    void OnValueChanged(Value value, int v);
    void RemoveItem(TVCBeautyFaceItemView *item);
    void ClearItems();
    TVCBeautyFaceItemView *FindItem(const QString &filterId) const;
    int SliderValue(Value value) const;

    // ---- custom presets
    void SaveAsCustom(const BeautyConfig &config);

    QString selectedSourceName;
    QString currentFilterId;
    OBSSceneItem selectedItem;
    bool selectingSource = true;
    bool effectStatsPending = true;
    bool switchClicked = false;
    bool applyingConfig = false;
    bool firstShow = true;
    int scrollTarget = 2;
    FlowLayout *flowLayout = nullptr;
    QList<TVCBeautyFaceItemView *> faceItems;
    QTimer analogTimer;

    // The form.
    QWidget *form = nullptr;
    QLabel *sourceLabel = nullptr;
    TVCComboBox *sourceListComboBox = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QCheckBox *faceStatusCheckbox = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *thumbnailWidget = nullptr;
    QWidget *filterWidget = nullptr;
    QWidget *skinWidget = nullptr;
    QWidget *buttonWidget = nullptr;
    QPushButton *resetBtn = nullptr;
    QPushButton *deleteBtn = nullptr;
    QPushButton *saveBtn = nullptr;
    QList<ValueRow> valueRows;
};
