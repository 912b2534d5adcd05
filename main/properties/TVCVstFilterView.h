#pragma once
// The settings of a VST filter: the plug-ins found in the usual folders, the state the filter
// reports for the chosen one, its own window and the open-when-active option. The view talks to
// the filter only through its settings, one button property, one query and one signal.

#include "ClearListWithItemWidgets.h"
#include "FilterTypeList.h"
#include "FocusList.h"
#include "TVCPropertiesView.h"
#include "VScrollArea.h"
#include "VisibilityCheckBox.h"
#include "TVCComboBox.h"
#include "TVCDpiHelper.h"
#include "TVCLoadingEvent.h"

#include <QStringList>
#include <QWidget>

#include <obs.hpp>

#include <cstdint>
#include <utility>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

// The plug-in list: a combo box with an error icon at its right end.
class ComboBoxWithIcon : public TVCComboBox {
    Q_OBJECT

public:
    explicit ComboBoxWithIcon(QWidget *parent = nullptr);
    void ShowIcon();
    void HideIcon();
    bool IconShown() const;

private:
    QLabel *comboBoxStateIcon = nullptr;
};

class TVCVstFilterView : public QWidget {
    Q_OBJECT

public:
    // A plug-in found on disk: the name shown and the full path of its shared object.
    using Plugin = std::pair<QString, QString>;

    TVCVstFilterView(obs_data_t *settings, OBSSource filter, QWidget *parent = nullptr,
                     TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCVstFilterView() override;

    void ResetPluginState();

    // The folders searched, in order: each entry of $VST_PATH, ~/.vst, /usr/local/lib/vst,
    // /usr/lib/vst.
    static QStringList PluginFolders();
    // Every "*.so" below the folders, sorted by name, "=" and path.
    static std::vector<Plugin> FindPlugins(const QStringList &folders);

public slots:
    void selectVstPlugin(int index);
    void onOpenVstInterface();
    void onOpenWhenActiveClicked(bool trigger);
    void onShowScrollBar(bool show);
    void handleVstStateChange(QString vst_path, int vst_state, uint64_t source_ptr);

private:
    static void OnVstStateChanged(void *data, calldata_t *params);

    void LoadFromSettings();
    void FillPluginList();
    void ShowState(const QString &path, int state);
    void HideState();

    OBSSource filter;
    OBSData settings;
    TVCLoadingEvent loadingEvent;
    OBSSignal stateSignal;

    QWidget *scrollAreaWidgetContents = nullptr;
    VScrollArea *scrollArea = nullptr;
    ComboBoxWithIcon *comboBox_vst_list = nullptr;
    QFrame *frame = nullptr;
    QLabel *label_loading = nullptr;
    QLabel *label_vst_tips = nullptr;
    QPushButton *btn_vst_interface = nullptr;
    QCheckBox *checkBox_open_when_activate = nullptr;
};
