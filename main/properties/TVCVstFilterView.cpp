/*
 * Lets the user pick a VST plug-in for an audio filter, open its window and see its load state.
 * The combo box holds the plug-in files found on disk, with the file path as item data, and that
 * path is the key that ties a state to the current choice. User actions write into the settings
 * object and push it to the filter with obs_source_update. States come back by two routes, a
 * direct query while loading and the filter's "vst_state_changed" signal, and both end in
 * ShowState. The signal route is queued to the view's thread before it touches a widget.
 */
#include "TVCVstFilterView.h"

#include "TVCApplication.h"
#include "TVCFloatScrollBarScrollArea.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "obs-test-ext.h"
#include "tracelog.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractItemView>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *kModule = "main/filters";

void uiStep(const QString &controls)
{
    // The byte array made by toUtf8 lives until the end of this full expression, so the pointer is
    // valid for the call only.
    tvc_ui_step(false, kModule, controls.toUtf8().constData(), "Click", "TVCVstFilterView", __LINE__);
}

// One row of display data: tip is a locale key, not finished text, and is null when the state has
// no tip.
struct StateRow {
    const char *tip;
    bool warning;
};

// The tip and warning of each state the filter reports; 0 is "available", 10 "checking".
StateRow stateRow(int state)
{
    switch (state) {
    case 10:
        return {"Basic.Filter.vstfilter.state.checking", false};
    case 0:
        return {"Basic.Filter.vstfilter.state.available", false};
    case 1:
        return {"Basic.Filter.vstfilter.state.invalidarch", true};
    case 2:
        return {"Basic.Filter.vstfilter.state.effectunsupport", true};
    case 3:
        return {"Basic.Filter.vstfilter.state.timeout", true};
    case 4:
    // States 4 and 11 share one tip, so the two can't be told apart on screen.
    case 11:
        return {"Basic.Filter.vstfilter.state.unstable", true};
    case 5:
        return {"Basic.Filter.vstfilter.state.notvst", true};
    case 6:
        return {"Basic.Filter.vstfilter.state.channelunsupport", true};
    case 7:
        return {"Basic.Filter.vstfilter.state.dllloadfaild", true};
    case 8:
        return {"Basic.Filter.vstfilter.state.unknownerror", true};
    // A state outside the list counts as a warning without text: for 42, ShowState shows the icon
    // and an empty tip.
    default:
        return {nullptr, true};
    }
}

} // namespace

// ---- plug-in list

ComboBoxWithIcon::ComboBoxWithIcon(QWidget *parent) : TVCComboBox(parent)
{
    // The icon is a child laid over the combo box itself, not a list item, so it stays put
    // whichever entry is current.
    comboBoxStateIcon = new QLabel(this);
    comboBoxStateIcon->setObjectName(QStringLiteral("comboBoxStateIcon"));
    comboBoxStateIcon->hide();
    TVCDpiHelper().setStyleSheet(comboBoxStateIcon,
                                 QStringLiteral("#comboBoxStateIcon{min-width: /*hdpi*/16px;max-width: /*hdpi*/16px;"
                                                "min-height: /*hdpi*/16px;background:transparent;max-height: "
                                                "/*hdpi*/16px;image:url(:/images/icon-error-3.svg);}"));
    auto *layout = new QHBoxLayout(this);
    // The stretch pushes the icon to the right, and the right margin of 45 keeps it off the edge
    // of the box.
    layout->addStretch();
    layout->addWidget(comboBoxStateIcon);
    layout->setContentsMargins(0, 0, 45, 0);
}

void ComboBoxWithIcon::ShowIcon()
{
    comboBoxStateIcon->show();
}

void ComboBoxWithIcon::HideIcon()
{
    comboBoxStateIcon->hide();
}

bool ComboBoxWithIcon::IconShown() const
{
    // Tests the label's own hidden flag rather than isVisible, which would be false as long as the
    // window around it isn't shown.
    return !comboBoxStateIcon->isHidden();
}

// ---- the view

TVCVstFilterView::TVCVstFilterView(obs_data_t *settings_, OBSSource filter_, QWidget *parent, TVCDpiHelper dpiHelper)
    : QWidget(parent), filter(filter_), settings(settings_)
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("TVCVstFilterView"));
    }
    resize(497, 300);
    // The theme's sheet 122 by its name: the enumeration has no key for it.
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCVstFilterView")});

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new VScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(0, 0, 495, 298);
    auto *verticalLayout_3 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(1, 0, 0, 0);
    auto *formLayout_2 = new QFormLayout();
    formLayout_2->setObjectName(QStringLiteral("formLayout_2"));
    formLayout_2->setHorizontalSpacing(20);
    formLayout_2->setVerticalSpacing(0);
    formLayout_2->setContentsMargins(0, -1, -1, -1);

    auto *label_vst_list = new QLabel(tr("Basic.Filter.vstfilter.view.list"), scrollAreaWidgetContents);
    label_vst_list->setObjectName(QStringLiteral("label_vst_list"));
    label_vst_list->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_vst_list->setWordWrap(true);
    comboBox_vst_list = new ComboBoxWithIcon(scrollAreaWidgetContents);
    comboBox_vst_list->setObjectName(QStringLiteral("comboBox_vst_list"));
    comboBox_vst_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    formLayout_2->setWidget(0, QFormLayout::LabelRole, label_vst_list);
    formLayout_2->setWidget(0, QFormLayout::FieldRole, comboBox_vst_list);

    auto *verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(15);
    verticalLayout_2->setContentsMargins(-1, 10, -1, 0);
    frame = new QFrame(scrollAreaWidgetContents);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 2, 0, 6);
    label_loading = new QLabel(frame);
    label_loading->setObjectName(QStringLiteral("label_loading"));
    horizontalLayout->addWidget(label_loading);
    label_vst_tips = new QLabel(frame);
    label_vst_tips->setObjectName(QStringLiteral("label_vst_tips"));
    label_vst_tips->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_vst_tips->setWordWrap(true);
    horizontalLayout->addWidget(label_vst_tips, 1);
    verticalLayout_2->addWidget(frame);
    btn_vst_interface = new QPushButton(tr("Basic.Filter.vstfilter.interface"), scrollAreaWidgetContents);
    btn_vst_interface->setObjectName(QStringLiteral("btn_vst_interface"));
    btn_vst_interface->setEnabled(false);
    btn_vst_interface->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    verticalLayout_2->addWidget(btn_vst_interface);
    checkBox_open_when_activate =
        new QCheckBox(tr("Basic.Filter.vstfilter.openWhenActivate"), scrollAreaWidgetContents);
    checkBox_open_when_activate->setObjectName(QStringLiteral("checkBox_open_when_activate"));
    verticalLayout_2->addWidget(checkBox_open_when_activate);
    verticalLayout_2->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    formLayout_2->setLayout(1, QFormLayout::FieldRole, verticalLayout_2);

    verticalLayout_3->addLayout(formLayout_2);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);
    // Must run before LoadFromSettings, which may show a state again for the saved plug-in.
    HideState();

    // The queued call in OnVstStateChanged passes a uint64_t by type name, and Qt can only store
    // such an argument once the name is registered.
    qRegisterMetaType<uint64_t>("uint64_t");

    connect(comboBox_vst_list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TVCVstFilterView::selectVstPlugin);
    // Uses clicked, which setChecked doesn't emit, so loading the saved value doesn't write it
    // back to the filter.
    connect(checkBox_open_when_activate, &QCheckBox::clicked, this, &TVCVstFilterView::onOpenWhenActiveClicked);
    connect(btn_vst_interface, &QPushButton::clicked, this, &TVCVstFilterView::onOpenVstInterface);
    // The margins follow the scroll bar only if the area really uses this bar class; with another
    // one the cast gives null and nothing is connected.
    if (auto *bar = qobject_cast<TVCCommonScrollBar *>(scrollArea->verticalScrollBar())) {
        connect(bar, &TVCCommonScrollBar::isShowScrollBar, this, &TVCVstFilterView::onShowScrollBar);
    }
    // Connected before the load, so a state change that arrives in between is queued and not lost.
    // The raw this pointer makes the disconnect in the destructor necessary.
    stateSignal.Connect(obs_source_get_signal_handler(filter), "vst_state_changed", OnVstStateChanged, this);

    LoadFromSettings();
}

TVCVstFilterView::~TVCVstFilterView()
{
    // Runs while label_loading still exists, since the child widgets are deleted only later, in
    // the QWidget destructor.
    loadingEvent.stopLoadingTimer();
    stateSignal.Disconnect();
}

// Folders from VST_PATH come first, then the three fixed ones. Empty parts are dropped: "/a::/b"
// gives "/a" and "/b". An unset variable adds nothing.
QStringList TVCVstFilterView::PluginFolders()
{
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("VST_PATH");
    for (const QString &folder : fromEnvironment.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        folders << folder;
    }
    folders << QDir::homePath() + QStringLiteral("/.vst") << QStringLiteral("/usr/local/lib/vst")
            << QStringLiteral("/usr/lib/vst");
    return folders;
}

// Walks each folder with its subfolders and returns pairs of display name and full path. A folder
// that doesn't exist yields no entries. Files of the same name in different folders all stay in
// the list and differ by path.
std::vector<TVCVstFilterView::Plugin> TVCVstFilterView::FindPlugins(const QStringList &folders)
{
    std::vector<Plugin> plugins;
    for (const QString &folder : folders) {
        // The extension matches in any case; only the lower-case ".so" leaves the name.
        QDirIterator it(folder, {QStringLiteral("*.so")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString name = it.fileName();
            name.remove(QStringLiteral(".so"));
            plugins.emplace_back(name, path);
        }
    }
    std::stable_sort(plugins.begin(), plugins.end(), [](const Plugin &a, const Plugin &b) {
        // Compares "name=path", so equal names are ordered by path. The '=' takes part in the
        // order: it sorts after digits, so "Echo2=..." comes before "Echo=...".
        return (a.first + QLatin1Char('=') + a.second) < (b.first + QLatin1Char('=') + b.second);
    });
    return plugins;
}

// Only appends, so the caller has to clear the box first and block its signals, as adding the
// first item to an empty box changes the current index.
void TVCVstFilterView::FillPluginList()
{
    // Item 0 is the prompt with an empty path; selectVstPlugin takes an empty path as "no
    // plug-in".
    comboBox_vst_list->addItem(TVCApplication::LocaleText("Basic.Filter.vstfilter.view.selectplugin"), QString());
    for (const Plugin &plugin : FindPlugins(PluginFolders())) {
        comboBox_vst_list->addItem(plugin.first, plugin.second);
    }
    for (int index = 0; index < comboBox_vst_list->count(); ++index) {
        // indexWidget is null for a row without a widget of its own, and such rows are skipped.
        if (QWidget *widget = comboBox_vst_list->view()->indexWidget(comboBox_vst_list->model()->index(index, 0))) {
            widget->setProperty("vst_state", -1);
            tvc_flush_style(widget);
        }
    }
}

void TVCVstFilterView::LoadFromSettings()
{
    // Reads the filter's current settings rather than the settings member, and the auto-release
    // holder drops the reference on return.
    OBSDataAutoRelease current = tvc_get_source_setting(filter);
    checkBox_open_when_activate->setChecked(obs_data_get_bool(current, "open_when_active_vst_settings"));
    const QString chosen = QString::fromUtf8(obs_data_get_string(current, "plugin_path"));

    // Without the block, clearing and refilling would fire selectVstPlugin and overwrite the saved
    // plugin_path with the prompt's empty path.
    comboBox_vst_list->blockSignals(true);
    comboBox_vst_list->clear();
    FillPluginList();
    // Falls back to the prompt when the saved path is empty or its file is no longer found. The
    // search starts at 1 because item 0 is that prompt.
    int selected = 0;
    for (int index = 1; index < comboBox_vst_list->count(); ++index) {
        if (comboBox_vst_list->itemData(index).toString() == chosen) {
            selected = index;
            break;
        }
    }
    comboBox_vst_list->setCurrentIndex(selected);
    if (!chosen.isEmpty()) {
        // The query goes in as private data naming the method, and the answer is read back the
        // same way, so the set must come before the get.
        OBSDataAutoRelease query = obs_data_create();
        obs_data_set_string(query, "method", "get_vst_state");
        obs_source_set_private_data(filter, query);
        OBSDataAutoRelease answer = obs_source_get_private_data(filter);
        // The answer counts only if it is about the saved plug-in. ShowState then compares with
        // the current item, so the selection above must already be set.
        if (answer && QString::fromUtf8(obs_data_get_string(answer, "vst_path")) == chosen) {
            ShowState(chosen, int(obs_data_get_int(answer, "vst_state")));
        }
    }
    comboBox_vst_list->blockSignals(false);
}

void TVCVstFilterView::ResetPluginState()
{
    obs_source_update(filter, nullptr);
    LoadFromSettings();
    // Comes last because LoadFromSettings may have just shown a state through its query.
    HideState();
}

void TVCVstFilterView::HideState()
{
    comboBox_vst_list->HideIcon();
    frame->hide();
    btn_vst_interface->setEnabled(false);
}

void TVCVstFilterView::selectVstPlugin(int index)
{
    // The prompt's empty path is stored and sent like any other, which clears the choice in the
    // settings. For a real plug-in the display is left alone here and changes when its state is
    // reported.
    const QString path = comboBox_vst_list->itemData(index).toString();
    const QString text = comboBox_vst_list->itemText(index);
    obs_data_set_string(settings, "plugin_path", path.toUtf8().constData());
    obs_source_update(filter, settings);
    if (!path.isEmpty()) {
        uiStep(QStringLiteral("User selects vst plugin: ") + text);
    } else {
        HideState();
    }
}

void TVCVstFilterView::onOpenVstInterface()
{
    uiStep(QStringLiteral("User open vst plugin's window: ") + comboBox_vst_list->currentText());
    // The properties are created for this one click and belong to the caller, hence the destroy
    // below, which runs whether or not the button was found.
    obs_properties_t *properties = obs_source_properties(filter);
    if (obs_property_t *button = obs_properties_get(properties, "open_vst_settings")) {
        obs_property_button_clicked(button, filter);
    }
    obs_properties_destroy(properties);
}

void TVCVstFilterView::onOpenWhenActiveClicked(bool trigger)
{
    uiStep(QStringLiteral("User trigger Open when active: ") + QString::fromLatin1(trigger ? "On" : "Off"));
    obs_data_set_bool(settings, "open_when_active_vst_settings", trigger);
    obs_source_update(filter, settings);
}

void TVCVstFilterView::onShowScrollBar(bool show)
{
    const double dpi = TVCDpiHelper::getDpi(this);
    // The bar's width is taken out of the right margin so the contents keep their place: if 19
    // scales to 19 and the bar is 8 wide, the margin drops to 11 while it shows.
    const int right = show ? TVCDpiHelper::calculate(dpi, 19) - scrollArea->verticalScrollBar()->width()
                           : TVCDpiHelper::calculate(dpi, 19);
    scrollAreaWidgetContents->setContentsMargins(TVCDpiHelper::calculate(dpi, 10), 0, right, 0);
    TVCDpiHelper::setDynamicContentsMargins(scrollAreaWidgetContents, true);
}

// Runs on whichever thread emits the signal, so it touches no widget. The path is copied into a
// QString because the calldata is only good during this call.
void TVCVstFilterView::OnVstStateChanged(void *data, calldata_t *params)
{
    auto *view = static_cast<TVCVstFilterView *>(data);
    const auto source = uint64_t(reinterpret_cast<uintptr_t>(calldata_ptr(params, "source")));
    QMetaObject::invokeMethod(view, "handleVstStateChange", Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromUtf8(calldata_string(params, "vst_path"))),
                              Q_ARG(int, int(calldata_int(params, "vst_state"))), Q_ARG(uint64_t, source));
}

void TVCVstFilterView::handleVstStateChange(QString vst_path, int vst_state, uint64_t source_ptr)
{
    // The source travels as a plain number and is only compared, never dereferenced, so it doesn't
    // matter if that source is gone when the queued call runs.
    if (source_ptr != uint64_t(reinterpret_cast<uintptr_t>(filter.Get()))) {
        return;
    }
    ShowState(vst_path, vst_state);
}

// Expects the path as stored in the item data. Every report is logged, but only one for the
// current item changes the display, so a late report for a plug-in the user has left is dropped.
void TVCVstFilterView::ShowState(const QString &path, int state)
{
    char name[260];
    os_extract_file_name(path.toUtf8().constData(), name, sizeof(name));
    tvc_info(false, kModule, "TVCVstFilterView", __LINE__, 2, "update vst state, vst plugin: %s, state: %d", name,
             state);
    if (path != comboBox_vst_list->currentData().toString()) {
        return;
    }
    const StateRow row = stateRow(state);
    if (row.warning) {
        comboBox_vst_list->ShowIcon();
    } else {
        comboBox_vst_list->HideIcon();
    }
    // Only "available" allows opening the plug-in's window; while checking, or after an error, the
    // button stays disabled.
    btn_vst_interface->setEnabled(state == 0);
    frame->show();
    // The loading animation runs only in state 10, and any other state for the current plug-in
    // stops it.
    if (state == 10) {
        label_loading->show();
        loadingEvent.startLoadingTimer(label_loading, 100);
    } else {
        label_loading->hide();
        loadingEvent.stopLoadingTimer();
    }
    label_vst_tips->setText(row.tip ? TVCApplication::LocaleText(row.tip) : QString());
    label_vst_tips->setProperty("warning", row.warning);
    // A changed dynamic property doesn't restyle a widget by itself, so the style is refreshed
    // after "warning" is set.
    tvc_flush_style(label_vst_tips);
}
