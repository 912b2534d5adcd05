#include "TVCBasicTransform.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCComboBox.h"
#include "TVCDialogButtonBox.h"
#include "TVCEventFilter.h"
#include "TVCSpinBox.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

const struct {
    const char *key;
    uint32_t flags;
} kAlignments[] = {
    {"Basic.TransformWindow.Alignment.TopLeft", OBS_ALIGN_TOP | OBS_ALIGN_LEFT},
    {"Basic.TransformWindow.Alignment.TopCenter", OBS_ALIGN_TOP},
    {"Basic.TransformWindow.Alignment.TopRight", OBS_ALIGN_TOP | OBS_ALIGN_RIGHT},
    {"Basic.TransformWindow.Alignment.CenterLeft", OBS_ALIGN_LEFT},
    {"Basic.TransformWindow.Alignment.Center", OBS_ALIGN_CENTER},
    {"Basic.TransformWindow.Alignment.CenterRight", OBS_ALIGN_RIGHT},
    {"Basic.TransformWindow.Alignment.BottomLeft", OBS_ALIGN_BOTTOM | OBS_ALIGN_LEFT},
    {"Basic.TransformWindow.Alignment.BottomCenter", OBS_ALIGN_BOTTOM},
    {"Basic.TransformWindow.Alignment.BottomRight", OBS_ALIGN_BOTTOM | OBS_ALIGN_RIGHT},
};

const char *kBoundsTypes[] = {
    "Basic.TransformWindow.BoundsType.None",         "Basic.TransformWindow.BoundsType.Stretch",
    "Basic.TransformWindow.BoundsType.ScaleInner",   "Basic.TransformWindow.BoundsType.ScaleOuter",
    "Basic.TransformWindow.BoundsType.ScaleToWidth", "Basic.TransformWindow.BoundsType.ScaleToHeight",
    "Basic.TransformWindow.BoundsType.MaxOnly",
};

int alignIndex(uint32_t flags)
{
    for (int i = 0; i < int(std::size(kAlignments)); ++i) {
        if (kAlignments[i].flags == flags)
            return i;
    }
    return 0;
}

uint32_t alignFlags(int index)
{
    return index >= 0 && index < int(std::size(kAlignments)) ? kAlignments[index].flags : kAlignments[0].flags;
}

TVCDoubleSpinBox *doubleBox(QWidget *parent, const char *name, double min, double max, int decimals, double step)
{
    auto *box = new TVCDoubleSpinBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setRange(min, max);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    return box;
}

TVCSpinBox *cropBox(QWidget *parent, const char *name)
{
    auto *box = new TVCSpinBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setRange(0, 100000);
    return box;
}

TVCComboBox *alignBox(QWidget *parent, const char *name)
{
    auto *box = new TVCComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    for (const auto &alignment : kAlignments)
        box->addItem(TVCApplication::LocaleText(alignment.key));
    return box;
}

QWidget *pair(QWidget *parent, QWidget *first, QWidget *second)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    layout->addWidget(second);
    return row;
}

struct Selection {
    obs_sceneitem_t *skip;
    obs_sceneitem_t *found = nullptr;
};

bool findSelected(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *selection = static_cast<Selection *>(param);
    if (item == selection->skip)
        return true;
    if (obs_sceneitem_selected(item)) {
        selection->found = item;
        return false;
    }
    if (obs_sceneitem_is_group(item)) {
        obs_sceneitem_group_enum_items(item, findSelected, param);
        return selection->found == nullptr;
    }
    return true;
}

// The first selected item other than `skip`.
OBSSceneItem firstSelected(obs_scene_t *scene, obs_sceneitem_t *skip)
{
    if (!scene)
        return OBSSceneItem();
    Selection selection{skip};
    obs_scene_enum_items(scene, findSelected, &selection);
    return OBSSceneItem(selection.found);
}

obs_sceneitem_t *signalledItem(calldata_t *data)
{
    return static_cast<obs_sceneitem_t *>(calldata_ptr(data, "item"));
}

} // namespace

struct TVCBasicTransform::Form {
    QWidget *content = nullptr;
    TVCDoubleSpinBox *positionX = nullptr;
    TVCDoubleSpinBox *positionY = nullptr;
    TVCDoubleSpinBox *rotation = nullptr;
    TVCDoubleSpinBox *sizeX = nullptr;
    TVCDoubleSpinBox *sizeY = nullptr;
    TVCComboBox *align = nullptr;
    TVCComboBox *boundsType = nullptr;
    TVCComboBox *boundsAlign = nullptr;
    TVCDoubleSpinBox *boundsWidth = nullptr;
    TVCDoubleSpinBox *boundsHeight = nullptr;
    TVCSpinBox *cropLeft = nullptr;
    TVCSpinBox *cropRight = nullptr;
    TVCSpinBox *cropTop = nullptr;
    TVCSpinBox *cropBottom = nullptr;
    TVCDialogButtonBox *buttonBox = nullptr;

    void setup(QWidget *area)
    {
        content = area;
        positionX = doubleBox(area, "positionX", -90001, 90001, 4, 1);
        positionY = doubleBox(area, "positionY", -90001, 90001, 4, 1);
        rotation = doubleBox(area, "rotation", -360, 360, 2, 0.1);
        sizeX = doubleBox(area, "sizeX", -90001, 90001, 4, 1);
        sizeY = doubleBox(area, "sizeY", -90001, 90001, 4, 1);
        align = alignBox(area, "align");
        boundsType = new TVCComboBox(area);
        boundsType->setObjectName(QStringLiteral("boundsType"));
        for (const char *key : kBoundsTypes)
            boundsType->addItem(TVCApplication::LocaleText(key));
        boundsAlign = alignBox(area, "boundsAlign");
        boundsWidth = doubleBox(area, "boundsWidth", 1, 90001, 4, 1);
        boundsHeight = doubleBox(area, "boundsHeight", 1, 90001, 4, 1);
        cropLeft = cropBox(area, "cropLeft");
        cropRight = cropBox(area, "cropRight");
        cropTop = cropBox(area, "cropTop");
        cropBottom = cropBox(area, "cropBottom");

        auto *crop = new QWidget(area);
        auto *cropGrid = new QGridLayout(crop);
        cropGrid->setContentsMargins(0, 0, 0, 0);
        cropGrid->addWidget(new QLabel(TVCApplication::LocaleText("Left"), crop), 0, 0);
        cropGrid->addWidget(cropLeft, 0, 1);
        cropGrid->addWidget(new QLabel(TVCApplication::LocaleText("Right"), crop), 0, 2);
        cropGrid->addWidget(cropRight, 0, 3);
        cropGrid->addWidget(new QLabel(TVCApplication::LocaleText("Top"), crop), 1, 0);
        cropGrid->addWidget(cropTop, 1, 1);
        cropGrid->addWidget(new QLabel(TVCApplication::LocaleText("Bottom"), crop), 1, 2);
        cropGrid->addWidget(cropBottom, 1, 3);

        auto *form = new QFormLayout;
        form->addRow(TVCApplication::LocaleText("Basic.TransformWindow.Position"), pair(area, positionX, positionY));
        form->addRow(TVCApplication::LocaleText("Basic.TransformWindow.Rotation"), rotation);
        form->addRow(TVCApplication::LocaleText("Basic.TransformWindow.Size"), pair(area, sizeX, sizeY));
        form->addRow(TVCApplication::LocaleText("Basic.TransformWindow.Alignment"), align);
        form->addRow(TVCApplication::LocaleText("Basic.TransformWindow.BoundsType"), boundsType);
        form->addRow(TVCApplication::LocaleText("Basic.TransformWindow.BoundsAlignment"), boundsAlign);
        form->addRow(TVCApplication::LocaleText("Basic.TransformWindow.Bounds"), pair(area, boundsWidth, boundsHeight));
        form->addRow(TVCApplication::LocaleText("Basic.TransformWindow.Crop"), crop);

        buttonBox = new TVCDialogButtonBox(area);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setStandardButtons(QDialogButtonBox::Reset | QDialogButtonBox::Close);
        buttonBox->button(QDialogButtonBox::Reset)->setObjectName(QStringLiteral("resetButton"));
        buttonBox->button(QDialogButtonBox::Close)->setDefault(true);

        auto *layout = new QVBoxLayout(area);
        layout->addLayout(form);
        layout->addWidget(buttonBox);
    }
};

TVCBasicTransform::TVCBasicTransform(TVCMainWindow *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), ui(new Form), mainWindow(parent)
{
    ui->setup(content());
    setWindowTitle(TVCApplication::LocaleText("Basic.TransformWindow"));
    dpiHelper.setInitSize(this, QSize(720, 710));
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCBasicTransform")});

    using DoubleChanged = void (QDoubleSpinBox::*)(double);
    using IntChanged = void (QSpinBox::*)(int);
    using IndexChanged = void (QComboBox::*)(int);
    const auto doubleChanged = static_cast<DoubleChanged>(&QDoubleSpinBox::valueChanged);
    const auto intChanged = static_cast<IntChanged>(&QSpinBox::valueChanged);
    const auto indexChanged = static_cast<IndexChanged>(&QComboBox::currentIndexChanged);
    for (TVCDoubleSpinBox *box :
         {ui->positionX, ui->positionY, ui->rotation, ui->sizeX, ui->sizeY, ui->boundsWidth, ui->boundsHeight})
        connect(box, doubleChanged, this, &TVCBasicTransform::OnControlChanged);
    connect(ui->align, indexChanged, this, &TVCBasicTransform::OnControlChanged);
    connect(ui->boundsAlign, indexChanged, this, &TVCBasicTransform::OnControlChanged);
    connect(ui->boundsType, indexChanged, this, &TVCBasicTransform::OnBoundsType);
    for (TVCSpinBox *box : {ui->cropLeft, ui->cropRight, ui->cropTop, ui->cropBottom})
        connect(box, intChanged, this, &TVCBasicTransform::OnCropChanged);
    connect(ui->buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &TVCBasicTransform::on_resetButton_clicked);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &TVCBasicTransform::reject);

    installEventFilter(CreateHotkeyEventFilter(this));

    OBSScene current;
    if (parent) {
        OBSSourceAutoRelease source = parent->GetCurrentScene();
        current = OBSScene(obs_scene_from_source(source));
    }
    OBSSceneItem first = FirstSelectedItem(current);
    // Without a selection the current scene is watched, so that a selection fills the window.
    AttachScene(first ? OBSScene(obs_sceneitem_get_scene(first)) : current);
    SetItem(first);
    // SetItem fills the controls only for an item; without one the content starts disabled.
    if (!first)
        SetItemQt(OBSSceneItem());

    channelSignal.Connect(obs_get_signal_handler(), "channel_change", OnChannelChange, this);
}

TVCBasicTransform::~TVCBasicTransform()
{
    // Disconnecting waits for a handler in flight, so none runs on a half-destroyed dialog.
    channelSignal.Disconnect();
    AttachScene(OBSScene());
    shownItem = nullptr;
    m_item = nullptr;
    delete ui;
}

void TVCBasicTransform::AttachScene(OBSScene scene)
{
    transformSignal.Disconnect();
    removeSignal.Disconnect();
    selectSignal.Disconnect();
    deselectSignal.Disconnect();
    if (!scene)
        return;
    signal_handler_t *handler = obs_source_get_signal_handler(obs_scene_get_source(scene));
    transformSignal.Connect(handler, "item_transform", OnItemTransform, this);
    removeSignal.Connect(handler, "item_remove", OnItemLeaving, this);
    selectSignal.Connect(handler, "item_select", OnItemSelect, this);
    deselectSignal.Connect(handler, "item_deselect", OnItemLeaving, this);
}

void TVCBasicTransform::SetItem(OBSSceneItem item)
{
    QMetaObject::invokeMethod(this, "SetItemQt", Qt::AutoConnection, Q_ARG(OBSSceneItem, item));
}

OBSSceneItem TVCBasicTransform::FirstSelectedItem(OBSScene scene)
{
    return firstSelected(scene, nullptr);
}

void TVCBasicTransform::SetItemQt(OBSSceneItem newItem)
{
    m_item = newItem;
    shownItem = newItem.Get();
    if (m_item)
        RefreshControls();
    ui->content->setEnabled(m_item != nullptr);
}

void TVCBasicTransform::RefreshControls()
{
    if (!m_item)
        return;
    obs_transform_info info = {};
    obs_sceneitem_crop crop = {};
    obs_sceneitem_get_info(m_item, &info);
    obs_sceneitem_get_crop(m_item, &crop);
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    const double width = obs_source_get_width(source);
    const double height = obs_source_get_height(source);

    refreshingControls = true;
    ui->positionX->setValue(info.pos.x);
    ui->positionY->setValue(info.pos.y);
    ui->rotation->setValue(info.rot);
    ui->sizeX->setValue(info.scale.x * width);
    ui->sizeY->setValue(info.scale.y * height);
    ui->align->setCurrentIndex(alignIndex(info.alignment));
    ui->boundsType->setCurrentIndex(int(info.bounds_type));
    ui->boundsAlign->setCurrentIndex(alignIndex(info.bounds_alignment));
    ui->boundsWidth->setValue(info.bounds.x);
    ui->boundsHeight->setValue(info.bounds.y);
    ui->cropLeft->setValue(crop.left);
    ui->cropRight->setValue(crop.right);
    ui->cropTop->setValue(crop.top);
    ui->cropBottom->setValue(crop.bottom);
    // The bounds fields follow the type even when its index did not change.
    const bool bounded = info.bounds_type != OBS_BOUNDS_NONE;
    ui->boundsAlign->setEnabled(bounded);
    ui->boundsWidth->setEnabled(bounded);
    ui->boundsHeight->setEnabled(bounded);
    refreshingControls = false;
}

void TVCBasicTransform::OnBoundsType(int index)
{
    if (index == -1)
        return;
    const bool bounded = index != OBS_BOUNDS_NONE;
    ui->boundsAlign->setEnabled(bounded);
    ui->boundsWidth->setEnabled(bounded);
    ui->boundsHeight->setEnabled(bounded);

    if (!refreshingControls && m_item && obs_sceneitem_get_bounds_type(m_item) == OBS_BOUNDS_NONE) {
        obs_source_t *source = obs_sceneitem_get_source(m_item);
        // Filling both fields writes the transform; the last write below holds the final values.
        refreshingControls = true;
        ui->boundsWidth->setValue(obs_source_get_width(source));
        ui->boundsHeight->setValue(obs_source_get_height(source));
        refreshingControls = false;
    }
    OnControlChanged();
}

void TVCBasicTransform::OnControlChanged()
{
    if (refreshingControls || !m_item)
        return;
    obs_transform_info info = {};
    obs_sceneitem_get_info(m_item, &info);
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    const double width = obs_source_get_width(source);
    const double height = obs_source_get_height(source);

    info.pos.x = float(ui->positionX->value());
    info.pos.y = float(ui->positionY->value());
    info.rot = float(ui->rotation->value());
    // A source without width or height gives no scale from a size; the item keeps its own.
    if (width > 0)
        info.scale.x = float(ui->sizeX->value() / width);
    if (height > 0)
        info.scale.y = float(ui->sizeY->value() / height);
    info.alignment = alignFlags(ui->align->currentIndex());
    info.bounds_type = obs_bounds_type(ui->boundsType->currentIndex());
    info.bounds_alignment = alignFlags(ui->boundsAlign->currentIndex());
    info.bounds.x = float(ui->boundsWidth->value());
    info.bounds.y = float(ui->boundsHeight->value());

    applyingToItem = true;
    obs_sceneitem_set_info(m_item, &info);
    applyingToItem = false;
}

void TVCBasicTransform::OnCropChanged()
{
    if (refreshingControls || !m_item)
        return;
    obs_sceneitem_crop crop = {};
    crop.left = ui->cropLeft->value();
    crop.top = ui->cropTop->value();
    crop.right = ui->cropRight->value();
    crop.bottom = ui->cropBottom->value();

    applyingToItem = true;
    obs_sceneitem_set_crop(m_item, &crop);
    applyingToItem = false;
}

void TVCBasicTransform::on_resetButton_clicked()
{
    if (mainWindow)
        mainWindow->on_actionResetTransform_triggered();
}

void TVCBasicTransform::FollowAway(obs_scene_t *scene, obs_sceneitem_t *leaving)
{
    SetItem(firstSelected(scene, leaving));
}

void TVCBasicTransform::ChannelChanged(OBSSource source)
{
    OBSScene scene(obs_scene_from_source(source));
    AttachScene(scene);
    SetItem(FirstSelectedItem(scene));
}

void TVCBasicTransform::OnItemTransform(void *param, calldata_t *data)
{
    auto *window = static_cast<TVCBasicTransform *>(param);
    if (signalledItem(data) == window->shownItem && !window->applyingToItem)
        QMetaObject::invokeMethod(window, "RefreshControls", Qt::AutoConnection);
}

// Deselecting or removing the shown item moves to the scene's next selected item.
void TVCBasicTransform::OnItemLeaving(void *param, calldata_t *data)
{
    auto *window = static_cast<TVCBasicTransform *>(param);
    obs_sceneitem_t *item = signalledItem(data);
    if (item == window->shownItem)
        window->FollowAway(static_cast<obs_scene_t *>(calldata_ptr(data, "scene")), item);
}

void TVCBasicTransform::OnItemSelect(void *param, calldata_t *data)
{
    auto *window = static_cast<TVCBasicTransform *>(param);
    obs_sceneitem_t *item = signalledItem(data);
    if (item != window->shownItem)
        window->SetItem(OBSSceneItem(item));
}

void TVCBasicTransform::OnChannelChange(void *param, calldata_t *data)
{
    if (calldata_int(data, "channel") != 0)
        return;
    auto *window = static_cast<TVCBasicTransform *>(param);
    OBSSource source(static_cast<obs_source_t *>(calldata_ptr(data, "source")));
    // The scene connections are replaced on the dialog's thread, never on a libobs thread.
    QMetaObject::invokeMethod(
        window, [window, source]() { window->ChannelChanged(source); }, Qt::AutoConnection);
}
