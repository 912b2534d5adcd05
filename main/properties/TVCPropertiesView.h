#pragma once
// The generic properties editor: turns a libobs property list into a form, one row per visible
// property, and writes every edit back into the settings it was given. A change runs the step
// log, the write, then the owner's update, Changed() and, when libobs reports the list changed,
// a queued rebuild that keeps the scroll position and the focus.
// Given a source's own settings, which the source's deferred update reads on the graphics thread,
// the view edits a copy instead and hands each edit's changed values to the update function; the
// copy is read again from the source whenever the form is rebuilt.

#include "VScrollArea.h"

#include "TVCDpiHelper.h"

#include <QFontDatabase>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <obs.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QBoxLayout;
class QFormLayout;
class QLabel;
class QLayout;
class QSpinBox;
class QWidget;
class TVCCommonScrollBar;
class WidgetInfo;
class ITextMotionTemplateHelper;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QPlainTextEdit;

// Object variant: called with the object's address. Type variant: called with the type id text.
using PropertiesReloadCallback = std::function<obs_properties_t *(void *obj)>;
using PropertiesUpdateCallback = std::function<void(void *obj, obs_data_t *settings)>;

// Text of a translation key of the application; the key itself without an entry.
QString LookupText(const char *key);

class TVCPropertiesView : public VScrollArea {
    Q_OBJECT
    friend class WidgetInfo;
    friend class tst_properties_view;
    friend class tst_basic_properties;
    friend class tst_properties_window;

public:
    // Object variant.
    TVCPropertiesView(QWidget *parent, OBSData settings, void *obj, PropertiesReloadCallback reloadCallback,
                      PropertiesUpdateCallback callback, int minSize = 0, int maxSize = -1, bool showFiltersBtn = false,
                      bool showColorFilterPath = true, bool colorFilterOriginalPressed = false,
                      bool refreshProperties = true, TVCDpiHelper dpiHelper = TVCDpiHelper(),
                      bool reloadPropertyOnInit = true);
    TVCPropertiesView(OBSData settings, void *obj, PropertiesReloadCallback reloadCallback,
                      PropertiesUpdateCallback callback, int minSize = 0, int maxSize = -1, bool showFiltersBtn = false,
                      bool showColorFilterPath = true, bool colorFilterOriginalPressed = false,
                      bool refreshProperties = true, TVCDpiHelper dpiHelper = TVCDpiHelper(),
                      bool reloadPropertyOnInit = true);
    // Object variant over a source's own calls (obs_source_properties, obs_source_update).
    TVCPropertiesView(QWidget *parent, obs_data_t *settings, obs_source_t *source,
                      obs_properties_t *(*reloadCallback)(const obs_source_t *),
                      void (*callback)(obs_source_t *, obs_data_t *), int minSize = 0, int maxSize = -1,
                      bool showFiltersBtn = false, bool showColorFilterPath = true,
                      bool colorFilterOriginalPressed = false, bool refreshProperties = true,
                      TVCDpiHelper dpiHelper = TVCDpiHelper(), bool reloadPropertyOnInit = true);
    // Type variant: no update function and no text-motion template object.
    TVCPropertiesView(QWidget *parent, OBSData settings, const char *type, PropertiesReloadCallback reloadCallback,
                      int minSize = 0, int maxSize = -1, bool showFiltersBtn = false, bool showColorFilterPath = true,
                      bool colorFilterOriginalPressed = false, bool refreshProperties = true,
                      TVCDpiHelper dpiHelper = TVCDpiHelper(), bool reloadPropertyOnInit = true);
    TVCPropertiesView(OBSData settings, const char *type, PropertiesReloadCallback reloadCallback, int minSize = 0,
                      int maxSize = -1, bool showFiltersBtn = false, bool showColorFilterPath = true,
                      bool colorFilterOriginalPressed = false, bool refreshProperties = true,
                      TVCDpiHelper dpiHelper = TVCDpiHelper(), bool reloadPropertyOnInit = true);
    ~TVCPropertiesView() override;

    virtual bool VirtualBackgroundFlag();

    void LoadProperties(bool refresh);
    // Rebuilds every widget from the current list; contentCallback sees the new content first.
    void RefreshProperties(std::function<void(QWidget *)> contentCallback, bool dpiUpdate);
    // The kind dispatcher, with the label, focus and spacing rules.
    void AddProperty(obs_property_t *property, QLayout *layout);
    QWidget *RegisterControl(obs_property_t *property, QObject *control, const char *signal);
    void AddRowSpacing(int kind, QFormLayout *layout);
    void AfterPropertyChange(obs_property_t *property);
    void ApplyColor(const QString &name, const QColor &color);
    // The shown source (none in the type variant or once it is gone) and its id.
    OBSSource GetSource(const char **id = nullptr) const;
    const char *GetSourceId() const;
    // After a DPI change: the text-motion titles line up, the timer's animations rescale.
    void UpdateWidgetsForDpi(double dpi);
    // Records the shown text of every list under "<name>_selected_name".
    void StoreListSelectedNames();
    // Hands the edits the source has not had yet to the update function (a deferred list's at
    // its owner's accept); HasPendingChanges tells whether there are any, ForgetPendingChanges
    // drops them (the owner resets the source).
    void HandOverChanges();
    bool HasPendingChanges() const;
    void ForgetPendingChanges();

    obs_data_t *GetSettings() const { return settingsData; }
    void *GetSourceObject() const { return sourceObject; }
    bool DeferUpdate() const { return updatesDeferred; }
    const PropertiesUpdateCallback &UpdateCallback() const { return updateFn; }
    QWidget *GetContentWidget() const { return contentWidget; }

    // Owner switches, set right after construction.
    bool trackCameraResolution = false;
    bool marginsFollowScrollBar = false;
    bool limitContentWidth = false;
    // Set when the camera resolution's text changes; read by the properties window.
    bool resolutionEdited = false;

signals:
    void PropertiesResized();
    void Changed();
    void PropertiesRefreshed();
    void OpenFilters();
    void ColorFilterValueChanged(int value);
    void OpenStickers();
    void OpenMusicButtonClicked(OBSSource source);
    void okButtonControl(bool enable);
    void reloadOldSettings();

public slots:
    void ReloadProperties();
    virtual void RefreshProperties();
    void SignalChanged();
    void OnColorFilterOriginalPressed(bool state);
    void OnIntValueChanged(int value);
    void UpdateColorFilterValue(int value, bool isOriginal);
    void OnShowScrollBar(bool isShow);
    void OnOpenMusicButtonClicked(OBSSource source);
    void OnVirtualBackgroundResourceOpenFilter();
    void PropertyUpdateNotify(QString name);
    void ResetProperties(obs_properties_t *newProperties);

protected:
    void resizeEvent(QResizeEvent *event) override;

    // Stock kinds.
    QWidget *AddBoolProperty(obs_property_t *prop, QFormLayout *layout, bool variant);
    void AddBoolGroupProperty(obs_property_t *prop, QFormLayout *layout);
    void AddIntProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    void AddFloatProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    QWidget *AddTextProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    void AddPathProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    QWidget *AddListProperty(obs_property_t *prop, bool &warning);
    void AddColorProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    QWidget *AddButtonProperty(obs_property_t *prop, QFormLayout *layout);
    void AddFontProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    void AddGroupProperty(obs_property_t *prop, QFormLayout *layout);
    void AddEditableListProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    void AddFrameRateProperty(obs_property_t *prop, bool &warning, QFormLayout *layout, QLabel *&label);
    void SetTimerEditPalette(QWidget *edit);

    // The maker kinds' widgets come with their own views; until then each adds no row.
    void AddMakerKindProperty(obs_property_t *prop, int kind, QFormLayout *form, QLabel *&label, QWidget *&widget);

    void BuildContent();
    void ApplyContentMargins(const char *id);
    void AddFiltersButton(bool noProperty, QFormLayout *layout, const char *id);

    QWidget *contentWidget = nullptr;
    obs_properties_t *propertyList = nullptr;
    OBSData settingsData;
    void *sourceObject = nullptr;
    std::string typeId;
    PropertiesReloadCallback reloadFn;
    PropertiesUpdateCallback updateFn;
    int labelMinWidth = 0;
    int labelMaxWidth = -1;
    std::string refocusName;
    QPointer<QWidget> refocusWidget;
    bool updatesDeferred = false;
    int previousKind = 0;
    bool withFiltersButton = false;
    bool showPathProperty = true;
    bool colorFilterMode = false;
    bool colorFilterOriginal = false;
    QPointer<QWidget> colorFilterSlider;
    QPointer<QSpinBox> colorFilterSpinBox;
    WidgetInfo *colorFilterRecord = nullptr;
    QPointer<TVCCommonScrollBar> commonScrollBar;
    ITextMotionTemplateHelper *textMotionHelper = nullptr;
    QFontDatabase fontDatabase;
    bool templateRebuildPending = true;
    bool templateTabChosen = false;
    QList<QPointer<QWidget>> textMotionLabels;
    QList<QPointer<QWidget>> imageButtons;
    std::vector<std::shared_ptr<WidgetInfo>> records;

private:
    void init(OBSData settings, int minSize, int maxSize, bool showFiltersBtn, bool showColorFilterPath,
              bool colorFilterOriginalPressed, bool refreshProperties, bool reloadPropertyOnInit);
    // The copy again from the source's settings; an edit not handed over yet stays.
    void SyncWorkingCopy();
    // The values of `values` that the source has not had yet go to the update function (all the
    // settings, when the view edits them in place); nothing goes unless `always` or one changed.
    void HandOver(obs_data_t *values, bool always);
    bool dpiRegistered = false;
    // The source's own settings while the view edits a copy of them (settingsData), and the
    // copy's values as last read from or handed to the source.
    OBSData liveSettings;
    OBSData handedOver;

protected:
    // ---- maker kinds (TVCPropertiesView_MakerKinds.cpp)
    // True when the kind is built here; a returned widget or label goes through the dispatcher.
    bool AddMakerKind(obs_property_t *prop, int kind, QFormLayout *form, QLabel *&label, QWidget *&widget);
    WidgetInfo *AddMakerRecord(obs_property_t *prop, QObject *control);
    void AddButtonGroupProperty(obs_property_t *prop, QFormLayout *layout);
    QWidget *AddCustomGroupIntItem(obs_property_t *prop, size_t idx);
    void AddCustomGroupProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    void AddSeparatorProperty(obs_property_t *prop, QFormLayout *layout);
    QWidget *AddSwitchProperty(obs_property_t *prop);
    QWidget *AddTextWithButtonProperty(obs_property_t *prop);
    QWidget *AddResolutionTextProperty(obs_property_t *prop);
    void AddCheckboxGroupProperty(obs_property_t *prop, QFormLayout *layout);
    void AddIntGroupProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    void AddTipLabelProperty(obs_property_t *prop, QFormLayout *layout);
    void AddObjectCheckboxProperty(obs_property_t *prop, QFormLayout *layout);
    void AddListWithListenButtonProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    QWidget *AddAudioMeterProperty(obs_property_t *prop);
    void AddMobileGuideProperty(obs_property_t *prop, QFormLayout *layout);
    void AddMobileHelpProperty(obs_property_t *prop, QFormLayout *layout);
    QWidget *AddMobileStatusProperty();
    // Kind 5019 in the box-layout mode: the virtual-background picker, stretch 1, no label.
    void AddVirtualBackgroundResourceProperty(obs_property_t *prop, QBoxLayout *layout);
    QWidget *AddRegionCaptureButtonProperty(obs_property_t *prop);
    void AddCameraVirtualBackgroundStateProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);
    void AddChatFontSizeProperty(obs_property_t *prop, QFormLayout *layout);
    void AddMusicListProperty(obs_property_t *prop, QFormLayout *layout);
    void AddSongTipsProperty(obs_property_t *prop, QFormLayout *layout);
    void AddChatTemplateListProperty(obs_property_t *prop, QFormLayout *layout);
    void AddImageGroupProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label);

    // ---- text-motion kinds (TVCPropertiesView_TextMotion.cpp)
    friend class tst_properties_textmotion;

protected:
    // Adds the widgets of a text-motion kind (5006-5012, 5028); false for other kinds.
    bool AddTextMotionKind(obs_property_t *prop, int kind, QFormLayout *layout, QLabel *&label);
    // Writes the change of a text-motion kind's control and runs the after-change step.
    bool TextMotionKindChanged(WidgetInfo &record, const char *setting, int kind);
    std::shared_ptr<WidgetInfo> AddTextMotionRecord(obs_property_t *prop, QObject *control);
    void AddTextMotionTextCountProperty(obs_property_t *prop, QFormLayout *form);
    void AddTextMotionTextEdits(obs_property_t *prop, int count, obs_data_t *group, QHBoxLayout *row);
    void TextMotionTextEdited(QPlainTextEdit *edit, WidgetInfo *record);
    void AddTextMotionTabFrameProperty(obs_property_t *prop, QFormLayout *form);
    // The stored template id, or the helper's default for none (0).
    int ChosenTemplateId(int stored);
    void AddTextMotionTemplateListProperty(obs_property_t *prop, QFormLayout *form);
    void FillTemplateGrid(int tab, const QString &category, QGridLayout *grid);
    void AddTextMotionTemplateButtonsProperty(obs_property_t *prop);
    void AddTextMotionFontProperty(obs_property_t *prop, QFormLayout *form, QLabel *&label);
    void AddTextMotionColorProperty(obs_property_t *prop, QFormLayout *form, QLabel *&label);
    void AddTextMotionMotionProperty(obs_property_t *prop, QFormLayout *form, QLabel *&label);
    void AddFontFamilyWeightProperty(obs_property_t *prop, QFormLayout *form, QLabel *&label);
    QLabel *AddTextMotionTitle(const char *key);
    void CloseTextMotionGroup(QFormLayout *form, QLayout *inner, QLabel *label);
    void AddTextMotionSliderRow(obs_property_t *prop, int index, int min, int max, int step, int value,
                                QBoxLayout *layout, bool percent, bool icons, const QString &title);
    void AddTextMotionButtons(int count, QBoxLayout *layout, QButtonGroup *group, int type, const QStringList &names,
                              bool setText);
    void SetLayoutWidgetsEnabled(QLayout *layout, bool enabled);
    void FillFontWeights(const QString &family, QComboBox *combo);
    QComboBox *AddFamilyBox(const char *objectName, const QString &family);
    QCheckBox *AddTextMotionColorCheckBox(obs_property_t *prop, QFrame *frame, int index, const QString &title,
                                          bool checked, bool usable);
    void AddTextMotionColorRow(obs_property_t *prop, QGridLayout *grid, QCheckBox *box, const QString &title,
                               int index, bool percent);
    void SetTextMotionColorLabel(QLabel *label, long long color);
    void TextMotionFontChanged(QObject *control, const char *setting);
    bool TextMotionColorChanged(WidgetInfo &record, const char *setting);
};
