// The beauty panel's window, its form and the camera-source list.
#include "TVCBeautyFilterView.h"

#include "FlowLayout.h"
#include "TVCApplication.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyFaceItemView.h"
#include "TVCBeautyHelper.h"
#include "TVCBeautySlider.h"
#include "TVCComboBox.h"
#include "frontkit-sidebar.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "tracelog.h"
#include "tvc-frontend-api.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <util/config-file.h>

namespace {

const char *kBeautyModule = "main/beauty";
// User data of the notice row. Camera rows carry an OBSSceneItem in the same role, so the notice
// is recognised by its data and not by its translated caption.
const char *kNoSourceData = "noSourceData";

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

QLabel *label(const char *objectName, QWidget *parent, const QString &caption = QString())
{
    auto *result = new QLabel(caption, parent);
    result->setObjectName(QString::fromLatin1(objectName));
    return result;
}

// Marks the panel's own changes of the source list's current entry for as long as it lives;
// nested changes keep the mark of the outer one.
class SelectingScope {
public:
    explicit SelectingScope(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    // Puts back the value found at construction instead of plain false. When SelectSource calls
    // SetCurrentRow, the inner scope found true and leaves true, so the mark lasts until the outer
    // scope ends.
    ~SelectingScope() { m_flag = m_was; }
    SelectingScope(const SelectingScope &) = delete;
    SelectingScope &operator=(const SelectingScope &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

// ---- construction

TVCBeautyFilterView::TVCBeautyFilterView(const QString &selectedSourceName_, const DialogInfo &info,
                                         QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), selectedSourceName(selectedSourceName_)
{
    setObjectName(QStringLiteral("beautyFilterView"));
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("Beauty")});
    resize(info.defaultWidth, info.defaultHeight);
    // Comes before the DPI callback is registered, since that callback uses the flowLayout made
    // here.
    buildForm();
    setWidget(form);

    analogTimer.setInterval(500);
    // Starting a running timer begins its wait again, so a run of starts less than 500 ms apart
    // ends in a single SendAnalog.
    analogTimer.setSingleShot(true);
    connect(&analogTimer, &QTimer::timeout, this, &TVCBeautyFilterView::SendAnalog);

    notifyFirstShow([this] {
        InitGeometry(true, TVCApplication::Get() ? TVCApplication::Get()->GetMainView() : nullptr);
    });
    setHasMaxResButton(true);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(text("main.beauty.title"));

    // The callback holds a bare pointer to the panel, so the destructor has to unregister it with
    // the same two arguments.
    obs_frontend_add_event_callback(frontendEvent, this);

    dpiHelper.notifyDpiChanged(this, [this](double dpi) {
        flowLayout->setHorizontalSpacing(TVCDpiHelper::calculate(dpi, 8));
        flowLayout->setVerticalSpacing(TVCDpiHelper::calculate(dpi, 8));
    });

    TVCBeautyHelper::CheckImages();
    // Runs when the event loop gets control, after the constructor has returned. With the panel as
    // context, the call is dropped if the panel is gone by then.
    QTimer::singleShot(0, this, &TVCBeautyFilterView::DownloadAllResource);
}

TVCBeautyFilterView::~TVCBeautyFilterView()
{
    analogTimer.stop();
    // From here on no frontend event reaches the panel. Calls that frontendEvent has already
    // queued are dropped by Qt along with their receiver.
    obs_frontend_remove_event_callback(frontendEvent, this);
    ClearItems();
    selectedItem = nullptr;
}

// Creates the widgets first and connects the switch, the values, the buttons and the source list
// last, so that setting them up does not reach their handlers. Two orders matter to other code:
// page 0 is the editor and page 1 the notice, and the skin row is the last one in valueRows.
void TVCBeautyFilterView::buildForm()
{
    form = new QWidget(this);
    form->setObjectName(QStringLiteral("TVCBeautyFilterView"));
    // A click on an empty part of the form takes the focus away from a value field, which ends the
    // typing there.
    form->setFocusPolicy(Qt::ClickFocus);
    form->resize(653, 732);
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);

    auto *sourceWidget = new QWidget(form);
    sourceWidget->setObjectName(QStringLiteral("sourceWidget"));
    auto *sourceLayout = new QVBoxLayout(sourceWidget);
    sourceLayout->setSpacing(15);
    sourceLayout->setContentsMargins(15, 15, 15, 15);
    sourceLayout->setAlignment(Qt::AlignTop);
    sourceLabel = label("sourceLabel", sourceWidget, text("main.beauty.source.title"));
    sourceListComboBox = new TVCComboBox(sourceWidget);
    sourceListComboBox->setObjectName(QStringLiteral("sourceListComboBox"));
    sourceListComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sourceLayout->addWidget(sourceLabel);
    sourceLayout->addWidget(sourceListComboBox);
    formLayout->addWidget(sourceWidget);

    stackedWidget = new QStackedWidget(form);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    formLayout->addWidget(stackedWidget, 1);

    // Page 0: the grid, the values and the buttons.
    auto *pageNormal = new QWidget(stackedWidget);
    pageNormal->setObjectName(QStringLiteral("page_normal"));
    auto *normalLayout = new QVBoxLayout(pageNormal);
    normalLayout->setContentsMargins(0, 0, 0, 0);
    normalLayout->setSpacing(0);

    auto *faceWidget = new QWidget(pageNormal);
    faceWidget->setObjectName(QStringLiteral("faceWidget"));
    auto *faceLayout = new QVBoxLayout(faceWidget);
    faceLayout->setContentsMargins(0, 0, 0, 0);
    faceLayout->setSpacing(0);
    auto *faceTitleWidget = new QWidget(faceWidget);
    faceTitleWidget->setObjectName(QStringLiteral("faceTitleWidget"));
    auto *titleLayout = new QHBoxLayout(faceTitleWidget);
    titleLayout->setContentsMargins(20, 10, 20, 0);
    titleLayout->addWidget(label("faceLabel", faceTitleWidget, text("main.beauty.face.title")));
    titleLayout->addStretch();
    faceStatusCheckbox = new QCheckBox(faceTitleWidget);
    faceStatusCheckbox->setObjectName(QStringLiteral("faceStatusCheckbox"));
    titleLayout->addWidget(faceStatusCheckbox);
    faceLayout->addWidget(faceTitleWidget);

    scrollArea = new QScrollArea(faceWidget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    thumbnailWidget = new QWidget(scrollArea);
    thumbnailWidget->setObjectName(QStringLiteral("thumbnailWidget"));
    flowLayout = new FlowLayout(thumbnailWidget, 0, 8, 8);
    flowLayout->setContentsMargins(20, 17, 20, 17);
    flowLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With a direct connection OnLayoutFinished runs inside the layout's own call, before that
    // call returns.
    connect(flowLayout, &FlowLayout::LayoutFinished, this, &TVCBeautyFilterView::OnLayoutFinished,
            Qt::DirectConnection);
    scrollArea->setWidget(thumbnailWidget);
    faceLayout->addWidget(scrollArea, 1);
    normalLayout->addWidget(faceWidget, 1);

    auto *line = label("label_line", pageNormal);
    line->setFixedHeight(1);
    normalLayout->addWidget(line);

    auto *scrollAreaFace = new QScrollArea(pageNormal);
    scrollAreaFace->setObjectName(QStringLiteral("scrollAreaFace"));
    scrollAreaFace->setWidgetResizable(true);
    scrollAreaFace->setFrameShape(QFrame::NoFrame);
    scrollAreaFace->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The values take the height they need; the grid above gets the rest.
    scrollAreaFace->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scrollAreaFace->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *scrollColumn = new QWidget(scrollAreaFace);
    scrollColumn->setObjectName(QStringLiteral("scrollAreaFaceContents"));
    auto *columnLayout = new QVBoxLayout(scrollColumn);
    columnLayout->setAlignment(Qt::AlignTop);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    // Builds one value row with label, slider and field in columns 0 to 2 and records it in
    // valueRows, from which the connections are made at the end. The skin row passes no label key
    // and gets an empty caption. The slider's range of 1 to 100 equals what the field's validator
    // accepts, so a number valid on one side is valid on the other.
    const auto addRow = [this](QGridLayout *grid, QWidget *parent, int row, const char *labelName,
                               const char *labelKey, const char *sliderName, const char *editName, Value value) {
        grid->addWidget(label(labelName, parent, labelKey ? text(labelKey) : QString()), row, 0);
        auto *slider = new TVCBeautySlider(parent);
        slider->setObjectName(QString::fromLatin1(sliderName));
        slider->setRange(1, 100);
        slider->setPageStep(1);
        slider->setOrientation(Qt::Horizontal);
        grid->addWidget(slider, row, 1);
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setAlignment(Qt::AlignCenter);
        grid->addWidget(edit, row, 2);
        valueRows.append(ValueRow{value, slider, edit});
    };

    filterWidget = new QWidget(scrollColumn);
    filterWidget->setObjectName(QStringLiteral("filterWidget"));
    auto *filterLayout = new QVBoxLayout(filterWidget);
    filterLayout->setContentsMargins(20, 15, 20, 10);
    filterLayout->setSpacing(15);
    filterLayout->addWidget(label("filterNameLabel", filterWidget, text("main.beauty.filter.title")));
    auto *filterGrid = new QGridLayout();
    filterGrid->setVerticalSpacing(17);
    filterGrid->setHorizontalSpacing(10);
    filterGrid->setColumnStretch(1, 1);
    addRow(filterGrid, filterWidget, 0, "chinLabel", "main.beauty.chin", "chinSlider", "chinLineEdit", Value::Chin);
    addRow(filterGrid, filterWidget, 1, "cheekLabel", "main.beauty.cheek", "cheekSlider", "cheekLineEdit",
           Value::Cheek);
    addRow(filterGrid, filterWidget, 2, "cheekboneLabel", "main.beauty.cheekbone", "cheekboneSlider",
           "cheekBoneLineEdit", Value::Cheekbone);
    addRow(filterGrid, filterWidget, 3, "eyeLabel", "main.beauty.eye", "eyeSlider", "eyeLineEdit", Value::Eye);
    addRow(filterGrid, filterWidget, 4, "noseLabel", "main.beauty.nose", "noseSlider", "noseLineEdit", Value::Nose);
    filterLayout->addLayout(filterGrid);
    columnLayout->addWidget(filterWidget);

    skinWidget = new QWidget(scrollColumn);
    skinWidget->setObjectName(QStringLiteral("skinWidget"));
    auto *skinLayout = new QVBoxLayout(skinWidget);
    skinLayout->setContentsMargins(20, 10, 20, 15);
    skinLayout->setSpacing(15);
    skinLayout->addWidget(label("skinLabel", skinWidget, text("main.beauty.skin.title")));
    auto *skinGrid = new QGridLayout();
    skinGrid->setHorizontalSpacing(10);
    skinGrid->setColumnStretch(1, 1);
    // Has to stay the last addRow call, because the mouse release handler is attached to
    // valueRows.last().
    addRow(skinGrid, skinWidget, 0, "skinIconLabel", nullptr, "skinSlider", "skinLineEdit", Value::Skin);
    skinLayout->addLayout(skinGrid);
    columnLayout->addWidget(skinWidget);
    scrollAreaFace->setWidget(scrollColumn);
    normalLayout->addWidget(scrollAreaFace);

    buttonWidget = new QWidget(pageNormal);
    buttonWidget->setObjectName(QStringLiteral("buttonWidget"));
    auto *buttonLayout = new QHBoxLayout(buttonWidget);
    buttonLayout->setSpacing(10);
    buttonLayout->setContentsMargins(15, 15, 15, 15);
    resetBtn = new QPushButton(text("main.beauty.face.reset"), buttonWidget);
    resetBtn->setObjectName(QStringLiteral("resetBtn"));
    deleteBtn = new QPushButton(text("Delete"), buttonWidget);
    deleteBtn->setObjectName(QStringLiteral("deleteBtn"));
    saveBtn = new QPushButton(text("main.beauty.face.savecustom"), buttonWidget);
    saveBtn->setObjectName(QStringLiteral("saveBtn"));
    for (QPushButton *button : {resetBtn, deleteBtn, saveBtn}) {
        // The buttons take no focus, so pressing one does not end an edit in a value field through
        // loss of focus.
        button->setFocusPolicy(Qt::NoFocus);
        buttonLayout->addWidget(button);
    }
    normalLayout->addWidget(buttonWidget);
    stackedWidget->addWidget(pageNormal);

    // Page 1: no usable camera.
    auto *pageNoSource = new QWidget(stackedWidget);
    pageNoSource->setObjectName(QStringLiteral("page_noSource"));
    auto *noticeLayout = new QVBoxLayout(pageNoSource);
    noticeLayout->setContentsMargins(30, 185, 30, 0);
    noticeLayout->setSpacing(15);
    noticeLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto *noticeIcon = label("noticeIconLabel", pageNoSource);
    noticeIcon->setAlignment(Qt::AlignCenter);
    auto *notice = label("noticeLabel", pageNoSource, text("main.beauty.face.notice"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    noticeLayout->addWidget(noticeIcon, 0, Qt::AlignHCenter);
    noticeLayout->addWidget(notice);
    stackedWidget->addWidget(pageNoSource);
    // The source list is still empty and its handler not yet connected, so the notice page is
    // chosen by hand.
    stackedWidget->setCurrentIndex(1);

    // The switch, the values and the buttons.
    connect(faceStatusCheckbox, &QCheckBox::stateChanged, this, [this](int state) {
        // Tells code reached from the handler that the change came through the switch.
        // stateChanged also fires when code changes the check state, so the mark stands then too
        // unless the checkbox's signals are blocked.
        switchClicked = true;
        OnBeautyEffectStateCheckBoxClicked(state);
        switchClicked = false;
    });
    // Accepts 1 to 99 without a leading zero, or 100. Typing 0 first is refused, and so is a third
    // digit that would make 101; an empty field is allowed while typing but is not an acceptable
    // final value.
    const QRegularExpression pattern(QStringLiteral("^([1-9][0-9]{0,1}|100)$"));
    for (const ValueRow &row : valueRows) {
        row.edit->setValidator(new QRegularExpressionValidator(pattern, row.edit));
        row.edit->installEventFilter(this);
        connectValueRow(row);
    }
    connect(valueRows.last().slider, &SliderIgnoreScroll::mouseReleaseSignal, this,
            &TVCBeautyFilterView::OnSkinSliderMouseRelease);
    connect(saveBtn, &QPushButton::clicked, this, &TVCBeautyFilterView::OnSaveCustomButtonClicked);
    connect(deleteBtn, &QPushButton::clicked, this, &TVCBeautyFilterView::OnDeleteButtonClicked);
    connect(resetBtn, &QPushButton::clicked, this, &TVCBeautyFilterView::OnResetButtonClicked);
    connect(sourceListComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TVCBeautyFilterView::OnSourceComboboxCurrentIndexChanged);
}

// ---- frontend events

void TVCBeautyFilterView::frontendEvent(enum obs_frontend_event event, void *param)
{
    auto *view = static_cast<TVCBeautyFilterView *>(param);
    const char *slot = nullptr;
    switch (event) {
    case OBS_FRONTEND_EVENT_SCENE_DUPLICATED:
        slot = "OnSceneCopy";
        break;
    case OBS_FRONTEND_EVENT_SCENE_LIST_CHANGED:
        slot = "OnSceneChanged";
        break;
    case OBS_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED:
        slot = "OnSceneCollectionChanged";
        break;
    default:
        return;
    }
    // Queued, so the slot runs in the panel's thread after the frontend has finished sending the
    // event. The slot is looked up by its name at run time: renaming one of the three methods
    // without its string here compiles, but the call then fails.
    QMetaObject::invokeMethod(view, slot, Qt::QueuedConnection);
}

// Clearing moves the current index to -1, and OnSourceComboboxCurrentIndexChanged then shows the
// notice page and disables the list until it is filled again.
void TVCBeautyFilterView::OnSceneCopy()
{
    sourceListComboBox->clear();
}

void TVCBeautyFilterView::OnSceneChanged()
{
    if (!TVCApplication::Get() || !TVCApplication::Get()->GetMainWindow())
        return;
    // The camera items of the current scene, groups included, top of the source list first, and
    // the first selected one.
    struct Collector {
        DShowSourceVecType list;
        std::pair<QString, OBSSceneItem> selected;
        static bool visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
        {
            auto *self = static_cast<Collector *>(param);
            // A group is searched as well as tested itself; its own id is not that of a camera, so
            // it adds no entry.
            if (obs_sceneitem_is_group(item))
                obs_sceneitem_group_enum_items(item, visit, param);
            obs_source_t *source = obs_sceneitem_get_source(item);
            const char *id = obs_source_get_id(source);
            if (id && strcmp(id, "dshow_input") == 0) {
                const QString name = QString::fromUtf8(obs_source_get_name(source));
                // Items are enumerated from the bottom up, so inserting at the front puts the top
                // one first. A selected item overwrites the one found before it, so the topmost
                // wins: with A, B, C from bottom to top and A and B selected, the list is C, B, A
                // and the selection is B.
                self->list.insert(self->list.begin(), {name, OBSSceneItem(item)});
                if (obs_sceneitem_selected(item))
                    self->selected = {name, OBSSceneItem(item)};
            }
            return true;
        }
    } collector;
    // The frontend hands out a reference of its own, which the holder releases at the end. Without
    // a scene the collector stays empty, and SelectSource then ends at the notice row.
    OBSSourceAutoRelease scene = obs_frontend_get_current_scene();
    if (obs_scene_t *current = obs_scene_from_source(scene))
        obs_scene_enum_items(current, Collector::visit, &collector);
    // Null when no camera is selected. FindEntry finds nothing for a null item, so SelectSource
    // then skips the remembered camera and takes the first shown row.
    selectedItem = collector.selected.second;
    SelectSource(collector.selected.first, collector.selected.second, collector.list);
}

void TVCBeautyFilterView::OnSceneCollectionChanged()
{
    OnSceneChanged();
    // The stored visibility is applied after the list has been filled for the new collection.
    // Without a global config the window stays as it is.
    config_t *config = GetGlobalConfig();
    if (!config)
        return;
    const QByteArray section = WindowConfigEnum::featureName(kFeatureId).toUtf8();
    setVisible(config_get_bool(config, section.constData(), "showMode"));
}

// ---- window events

void TVCBeautyFilterView::showEvent(QShowEvent *event)
{
    TVCDialogView::showEvent(event);
    // The first currentIndexChanged after showing counts as the user's pick unless a
    // SelectingScope is open.
    selectingSource = false;
    emit beautyViewVisibleChanged(true);
    // The constructor has already queued DownloadAllResource for the first show, so the check is
    // left to later ones.
    if (!firstShow)
        QTimer::singleShot(0, this, &TVCBeautyFilterView::CheckResources);
    firstShow = false;
}

void TVCBeautyFilterView::hideEvent(QHideEvent *event)
{
    scrollTarget = 2;
    SaveSourceBeautySettings();
    emit beautyViewVisibleChanged(false);
    TVCDialogView::hideEvent(event);
}

void TVCBeautyFilterView::closeEvent(QCloseEvent *event)
{
    // The window is hidden and not closed, so the panel lives on; hideEvent saves the settings on
    // this way too.
    hide();
    event->ignore();
}

// ---- entries of the source list

OBSSceneItem TVCBeautyFilterView::ItemAt(int index) const
{
    // Index -1 gives an invalid value and the notice row a string. Neither converts to a scene
    // item, so both give an empty one.
    const QVariant data = sourceListComboBox->itemData(index);
    return data.canConvert<OBSSceneItem>() ? data.value<OBSSceneItem>() : OBSSceneItem();
}

// Camera rows in list order, hidden ones included and marked as such; the notice row is left out.
std::vector<TVCBeautyFilterView::Entry> TVCBeautyFilterView::entries() const
{
    std::vector<Entry> result;
    for (int i = 0; i < sourceListComboBox->count(); ++i) {
        if (i != PlaceholderIndex())
            result.push_back(Entry{sourceListComboBox->itemText(i), ItemAt(i), IsRowShown(i)});
    }
    return result;
}

OBSSceneItem TVCBeautyFilterView::currentItem() const
{
    return ItemAt(sourceListComboBox->currentIndex());
}

QString TVCBeautyFilterView::currentName() const
{
    return sourceListComboBox->currentText();
}

// Compares the name and the item, because several scene items can show one source and then share
// its name. A null item matches no row; without that test the notice row, whose item is empty,
// could match by its caption.
int TVCBeautyFilterView::FindEntry(const QString &name, obs_sceneitem_t *item) const
{
    for (int i = 0; i < sourceListComboBox->count(); ++i) {
        if (sourceListComboBox->itemText(i) == name && ItemAt(i).Get() == item && item)
            return i;
    }
    return -1;
}

int TVCBeautyFilterView::PlaceholderIndex() const
{
    return sourceListComboBox->findData(QString::fromLatin1(kNoSourceData));
}

// Unusable cameras keep their rows and are hidden in the popup's view alone, so count() and the
// indexes include them. If the popup is no QListView, each valid row counts as shown.
bool TVCBeautyFilterView::IsRowShown(int index) const
{
    auto *view = qobject_cast<QListView *>(sourceListComboBox->view());
    return index >= 0 && index < sourceListComboBox->count() && !(view && view->isRowHidden(index));
}

// The notice row is never hidden and counts as a shown row here, and therefore in AnyRowShown too.
int TVCBeautyFilterView::FirstShownRow() const
{
    for (int i = 0; i < sourceListComboBox->count(); ++i) {
        if (IsRowShown(i))
            return i;
    }
    return -1;
}

bool TVCBeautyFilterView::AnyRowShown() const
{
    return FirstShownRow() >= 0;
}

// Keeps at most one notice row, appended after any hidden camera rows. In an empty list the combo
// makes it current at once, which brings up the notice page.
void TVCBeautyFilterView::AddPlaceholder()
{
    if (PlaceholderIndex() < 0)
        sourceListComboBox->addItem(text("main.beauty.face.nosource"), QString::fromLatin1(kNoSourceData));
}

// Makes a row current as the panel's own doing, so that the change handler neither remembers it
// nor emits currentSourceChanged. A negative index changes nothing and returns false, which lets
// callers pass a failed search straight in. Whether the row is shown is not tested here. Choosing
// the row that is already current fires no handler but still saves.
bool TVCBeautyFilterView::SetCurrentRow(int index)
{
    if (index < 0)
        return false;
    const SelectingScope selecting(selectingSource);
    sourceListComboBox->setCurrentIndex(index);
    SaveSourceBeautySettings();
    return true;
}

bool TVCBeautyFilterView::SetCurrentEntry(const QString &name, obs_sceneitem_t *item)
{
    return SetCurrentRow(FindEntry(name, item));
}

void TVCBeautyFilterView::SetFirstShownCurrent()
{
    SetCurrentRow(FirstShownRow());
}

// The name and the item are replaced together, as FindEntry needs both. An empty name keeps the
// earlier pick.
void TVCBeautyFilterView::Remember(const QString &name, OBSSceneItem item)
{
    if (name.isEmpty())
        return;
    selectedSourceName = name;
    selectedItem = item;
}

// ---- usability

bool TVCBeautyFilterView::IsSourceCapturing(const QString &name) const
{
    // Finding a source by name adds a reference, which the holder releases. An unknown name gives
    // null and counts as not capturing.
    OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
    return source && obs_source_get_capture_valid(source, nullptr) && obs_source_get_image_status(source);
}

bool TVCBeautyFilterView::IsSourceUsable(const QString &name, OBSSceneItem item) const
{
    // Asks more than IsSourceCapturing: a camera can deliver pictures while this particular scene
    // item is switched off. The item is tested for null before it is passed on.
    return IsSourceCapturing(name) && item && obs_sceneitem_visible(item)
           && obs_source_get_image_status(obs_sceneitem_get_source(item));
}

// ---- the list as the main window changes it

void TVCBeautyFilterView::InitSourceList(const DShowSourceVecType &list, bool forget)
{
    // Rebuilds the list from nothing, so rows and hidden states are made anew and earlier indexes
    // no longer hold. forget matters for an empty list alone, where it drops the remembered item.
    sourceListComboBox->clear();
    if (list.empty()) {
        if (forget)
            selectedItem = nullptr;
        AddPlaceholder();
        return;
    }
    TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
    for (const auto &[name, item] : list) {
        // The presets are read before the row is added, because the first row of an empty list
        // becomes current at once and its handler loads the face items of that camera.
        if (manager->GetSourceConfigs(item).empty())
            ReadSourceBeautySetting(item);
        sourceListComboBox->addItem(name, QVariant::fromValue(item));
        // Runs while later cameras are still to come. If the first one is unusable, the notice row
        // goes in behind it; the next usable camera then becomes current and displaces the notice.
        SetSourceVisible(name, item, IsSourceUsable(name, item));
    }
}

void TVCBeautyFilterView::AddSourceName(const QString &name, OBSSceneItem item)
{
    // An unnamed or null camera, or one already listed, is ignored, so that a camera has one row.
    if (name.isEmpty() || !item || FindEntry(name, item) >= 0)
        return;
    // A camera added to the scene is never a user's pick of the list.
    const SelectingScope selecting(selectingSource);
    if (TVCBeautyDataMgr::instance()->HasBeautyConfig(item)) {
        // Remembered before the row goes in, because SetSourceVisible makes the remembered
        // camera's row current once it is usable. The branch below relies on the same order
        // through InitSourceList.
        Remember(name, item);
        sourceListComboBox->insertItem(0, name, QVariant::fromValue(item));
        SetSourceVisible(name, item, IsSourceUsable(name, item));
        ApplyCurrentPresetInGrid();
        return;
    }
    tvc_info(false, kBeautyModule, __FILE__, __LINE__, 0, "No source beauty filter Existed, Use default.");
    Remember(name, item);
    InitSourceList({{name, item}}, false);
    InitSourceConfig(item, false);
}

void TVCBeautyFilterView::RemoveSourceName(const QString &name, OBSSceneItem item)
{
    const int index = FindEntry(name, item);
    if (index >= 0) {
        if (selectedItem.Get() == item.Get())
            selectedItem = nullptr;
        // Removing the current row makes the combo choose a neighbour. With its signals blocked,
        // no face items are loaded for a camera that may be the next to go.
        const QSignalBlocker blocker(sourceListComboBox);
        sourceListComboBox->removeItem(index);
    }
    // The loop runs over a copy, so RemoveItem can take tiles out of faceItems without upsetting
    // it.
    const QList<TVCBeautyFaceItemView *> items = faceItems;
    for (TVCBeautyFaceItemView *faceItem : items) {
        if (faceItem->IsCustom())
            RemoveItem(faceItem);
    }
    SaveSourceBeautySettings();
}

void TVCBeautyFilterView::RemoveSourceNameList(bool isCurrentScene, DShowSourceVecType list)
{
    if (isCurrentScene)
        selectedItem = nullptr;
    for (const auto &[name, item] : list)
        RemoveSourceName(name, item);
    // Rows of unusable cameras may remain in the list, so the test is for shown rows and not for
    // an empty list.
    if (!AnyRowShown()) {
        AddPlaceholder();
        SetCurrentRow(PlaceholderIndex());
        // The combo's signals were blocked while rows went, so the index may not have moved.
        OnSourceComboboxCurrentIndexChanged(sourceListComboBox->currentIndex());
    }
    SaveSourceBeautySettings();
}

void TVCBeautyFilterView::RenameSourceName(OBSSceneItem, const QString &previousName, const QString &newName)
{
    // Goes through all rows without stopping at the first hit, since several scene items can show
    // the renamed source.
    for (int i = 0; i < sourceListComboBox->count(); ++i) {
        if (sourceListComboBox->itemText(i) == previousName)
            sourceListComboBox->setItemText(i, newName);
    }
    // The remembered name has to follow the rows, or FindEntry would no longer find the remembered
    // camera.
    if (selectedSourceName == previousName)
        selectedSourceName = newName;
    SaveSourceBeautySettings();
}

void TVCBeautyFilterView::UpdateSourceItems(const QString &name, OBSSceneItem item, const DShowSourceVecType &list)
{
    // Saved while the old rows are still in place; InitSourceList clears them.
    SaveSourceBeautySettings();
    const SelectingScope selecting(selectingSource);
    InitSourceList(list, true);
    const int index = FindEntry(name, item);
    if (!name.isEmpty() && IsRowShown(index))
        SetCurrentRow(index);
}

// Rebuilds the list and picks the current camera in three steps: the one asked for, else the
// remembered one, else the first shown row. A camera whose row is hidden is passed over in the
// first two. The open scope keeps these changes from being reported as the user's pick.
void TVCBeautyFilterView::SelectSource(const QString &name, OBSSceneItem item, const DShowSourceVecType &list)
{
    const SelectingScope selecting(selectingSource);
    SaveSourceBeautySettings();
    InitSourceList(list, false);
    const int index = FindEntry(name, item);
    if (!(!name.isEmpty() && IsRowShown(index) && SetCurrentRow(index))) {
        // Searched again in the new list, as the remembered camera may not be in it; that gives
        // -1, which IsRowShown rejects.
        const int remembered = FindEntry(selectedSourceName, selectedItem);
        if (!selectedSourceName.isEmpty() && IsRowShown(remembered))
            SetCurrentRow(remembered);
        else
            SetFirstShownCurrent();
    }
    ApplyCurrentPresetInGrid();
}

// Follows a selection made outside the panel. The row is changed through SetCurrentRow, so
// currentSourceChanged is not emitted back for it.
void TVCBeautyFilterView::SetSourceSelect(const QString &name, OBSSceneItem item, bool selected)
{
    if (!qobject_cast<QListView *>(sourceListComboBox->view()))
        return;
    if (!selected) {
        // Deselecting some other camera must not wipe out the remembered one.
        if (item && selectedItem.Get() == item.Get()) {
            selectedSourceName.clear();
            selectedItem = nullptr;
        }
        return;
    }
    // An unusable camera has no shown row to go to. It is only remembered, and SetSourceVisible
    // makes it current when it becomes usable.
    if (!IsSourceUsable(name, item)) {
        Remember(name, item);
        return;
    }
    const int current = sourceListComboBox->currentIndex();
    Remember(name, item);
    if (current >= 0 && current == FindEntry(name, item))
        return;
    const int index = FindEntry(name, item);
    if (!(IsRowShown(index) && SetCurrentRow(index)))
        SetFirstShownCurrent();
}

// Hides or shows the row of one camera and keeps the current row in step. Hiding can move on to
// another camera or bring in the notice row; showing can bring back the remembered camera or
// replace the notice.
void TVCBeautyFilterView::SetSourceVisible(const QString &name, OBSSceneItem item, bool visible)
{
    auto *view = qobject_cast<QListView *>(sourceListComboBox->view());
    if (!view)
        return;
    const int index = FindEntry(name, item);
    if (index < 0)
        return;
    view->setRowHidden(index, !visible);
    if (!visible) {
        // The current row moves when it is the one being hidden, or when no camera is remembered.
        // Hiding another row leaves a remembered choice alone.
        if (!selectedItem || sourceListComboBox->currentIndex() == index)
            SetFirstShownCurrent();
        if (!AnyRowShown()) {
            AddPlaceholder();
            SetCurrentRow(PlaceholderIndex());
        }
        // A hidden current row stays current in the combo: show the page for it.
        if (sourceListComboBox->currentIndex() == index)
            OnSourceComboboxCurrentIndexChanged(index);
        return;
    }
    // Being visible in the scene is not enough: a source that delivers no picture has its row
    // hidden again, and the current row is left as it is.
    if (!IsSourceCapturing(name)) {
        view->setRowHidden(index, true);
        return;
    }
    // Brings back a camera that was remembered while it was unusable. The name is compared too, as
    // it is part of the pair that Remember stores.
    if (selectedItem.Get() == item.Get() && selectedSourceName == name)
        SetCurrentRow(index);
    // The second test is needed because both indexes are -1 when nothing is current and there is
    // no notice row.
    if (sourceListComboBox->currentIndex() == PlaceholderIndex() && PlaceholderIndex() >= 0)
        SetCurrentRow(index);
    SendCurrentPreset(item);
}

void TVCBeautyFilterView::ClearSourceList()
{
    ClearItems();
    // The index falls to -1 and the notice page comes up. selectedSourceName is kept, but without
    // an item it matches no row.
    sourceListComboBox->clear();
    selectedItem = nullptr;
}

// Shows the page that fits the row and, for a usable camera, loads its face items. It runs from
// the combo's signal and is also called directly where the index may not have changed, so it must
// cope with being run twice for the same row.
void TVCBeautyFilterView::OnSourceComboboxCurrentIndexChanged(int index)
{
    if (!AnyRowShown() || index == -1 || index == PlaceholderIndex() || !IsRowShown(index)) {
        stackedWidget->setCurrentIndex(1);
        // If the current row is hidden while others are shown, the list stays enabled so that
        // another camera can be picked.
        const bool enable = index != -1 && index != PlaceholderIndex() && AnyRowShown();
        sourceLabel->setEnabled(enable);
        sourceListComboBox->setEnabled(enable);
        return;
    }
    const int placeholder = PlaceholderIndex();
    if (placeholder >= 0) {
        // Removing a row above the current one shifts the index, and the signal for that would
        // enter this handler a second time.
        const QSignalBlocker blocker(sourceListComboBox);
        sourceListComboBox->removeItem(placeholder);
        // With a hidden camera at 0, the notice at 1 and the new camera at 2, removing the notice
        // moves the camera to 1, and ItemAt below has to ask for that row.
        if (placeholder < index)
            --index;
    }
    stackedWidget->setCurrentIndex(0);
    const OBSSceneItem item = ItemAt(index);
    // No SelectingScope is open, so the change counts as the user's: it is remembered and reported
    // to listeners.
    if (!selectingSource) {
        Remember(sourceListComboBox->itemText(index), item);
        emit currentSourceChanged(sourceListComboBox->itemText(index), item);
    }
    LoadSourceFaceItems(item, false);
    if (faceStatusCheckbox->isChecked())
        SendSwitchStats(item);
    else
        effectStatsPending = true;
    // Undoes the disabling done when the notice page was shown.
    sourceLabel->setEnabled(true);
    sourceListComboBox->setEnabled(true);
}
