/*
 * Edits the beauty command of one camera source: three strengths, an on/off switch and a model
 * photo. The combo box entries carry scene item references. Choosing one reads the "auto_beauty"
 * object from that source's private settings into the controls, and an edit sends a complete
 * command to the source and stores it under the same key. Scene and source signals rebuild the
 * camera list, and without a usable camera a placeholder entry and an empty page stand in. The
 * static entries work from the stored objects and need no open dialog: they query the effect, send
 * it again or switch it off.
 */
#include "TVCBeautyPlugin.h"

#include "obs-ext-camera-keys.h"
#include "SliderIgnoreScroll.h"
#include "TVCAlertView.h"
#include "TVCComboBox.h"
#include "TVCMainWindow.h"
#include "TVCTakePhotoView.h"
#include "frontkit.h"
#include "obs-ext-capture.h"
#include "obs-test-ext.h"
#include "tracelog.h"
#include "tvc-frontend-api.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

#include <cstring>

namespace {

constexpr const char *kModule = "main/beauty_plugin";
constexpr const char *kFile = "main/beautyPlugin/TVCBeautyPlugin";
// Used twice: as the key of the stored object in a source's private settings, and as the "method"
// value in the commands sent to the source. Changing it would orphan the values already stored.
constexpr const char *kCommand = "auto_beauty";

// The main window's own meanings of these frontend event numbers.
enum FaceMakerEvent {
    kEventSceneChanged = 13,
    kEventSceneCollectionChanged = 17,
};

// The guarded pointer turns null by itself when the dialog is deleted, by whatever route, so
// callers test it and need no separate flag for an open dialog.
QPointer<TVCBeautyPlugin> &theDialog()
{
    static QPointer<TVCBeautyPlugin> dialog;
    return dialog;
}

// A null source or a null id counts as no camera, so callers can pass what they have without a
// check of their own.
bool isCameraSource(const obs_source_t *source)
{
    const char *id = source ? obs_source_get_id(source) : nullptr;
    return id && std::strcmp(id, "dshow_input") == 0;
}

// The stored "auto_beauty" object of the source, null when none is stored.
OBSDataAutoRelease storedCommand(const obs_source_t *source)
{
    // The caller gets a counted reference to the stored object itself, not a copy, so writing to
    // it would change the source's settings. The callers here just read it.
    if (!source)
        return nullptr;
    OBSDataAutoRelease settings = obs_source_get_private_settings(const_cast<obs_source_t *>(source));
    if (!settings || !obs_data_has_user_value(settings, kCommand))
        return nullptr;
    return obs_data_get_obj(settings, kCommand);
}

// The stored command again, not stored: the re-send shape.
void resendStored(obs_source_t *source, obs_data_t *stored, bool enable, bool modelUpdate)
{
    // Builds a new object so that the overridden "enable" and "model_update" stay out of the
    // private settings. Writing them into the stored object would turn a temporary pause into the
    // saved state.
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_int(command, "beauty_strength", obs_data_get_int(stored, "beauty_strength"));
    obs_data_set_int(command, "smooth_strength", obs_data_get_int(stored, "smooth_strength"));
    obs_data_set_int(command, "whiten_strength", obs_data_get_int(stored, "whiten_strength"));
    obs_data_set_bool(command, "enable", enable);
    obs_data_set_string(command, "model_image_path", obs_data_get_string(stored, "model_image_path"));
    obs_data_set_bool(command, "model_update", modelUpdate);
    // A stored object without this time yields 0 here, the default of obs_data_get_int.
    obs_data_set_int(command, "model_image_last_update_time", obs_data_get_int(stored, "model_image_last_update_time"));
    obs_data_set_string(command, "method", kCommand);
    obs_source_set_private_data(source, command);
}

// Tells a missing key from a stored 0: obs_data_get_int alone would give 0 for both. A null data
// object also gives the fallback.
int intOr(obs_data_t *data, const char *key, int fallback)
{
    return data && obs_data_has_user_value(data, key) ? int(obs_data_get_int(data, key)) : fallback;
}

// Frontend events may come on any thread: they only queue a refresh by name.
void frontendEvent(enum obs_frontend_event event, void *data)
{
    // The slots are found by name at run time, so renaming onSceneChanged or
    // onSceneCollectionChanged without changing these strings still compiles but loses the
    // refresh. A queued call whose dialog is destroyed first is dropped by Qt.
    if (int(event) == kEventSceneChanged)
        QMetaObject::invokeMethod(static_cast<QObject *>(data), "onSceneChanged", Qt::QueuedConnection);
    else if (int(event) == kEventSceneCollectionChanged)
        QMetaObject::invokeMethod(static_cast<QObject *>(data), "onSceneCollectionChanged", Qt::QueuedConnection);
}

QString localeText(const char *key)
{
    return QCoreApplication::translate("", key);
}

} // namespace

// ---- stored values

FaceMakerValues FaceMakerValues::read(obs_source_t *source)
{
    // With nothing stored, the struct's own defaults are returned. With a partly filled object, a
    // missing strength becomes 50, the same middle value that resetValues uses, and a missing
    // "enable" means off.
    FaceMakerValues values;
    OBSDataAutoRelease stored = storedCommand(source);
    if (!stored)
        return values;
    values.beautyStrength = intOr(stored, "beauty_strength", 50);
    values.smoothStrength = intOr(stored, "smooth_strength", 50);
    values.whitenStrength = intOr(stored, "whiten_strength", 50);
    values.enabled = obs_data_has_user_value(stored, "enable") && obs_data_get_bool(stored, "enable");
    values.modelImagePath = QString::fromUtf8(obs_data_get_string(stored, "model_image_path"));
    return values;
}

// ---- the dialog

TVCBeautyPlugin::TVCBeautyPlugin(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    // Comparator registration is global to the program, so a second dialog finds it done already
    // and must skip it.
    qRegisterMetaType<TVCSceneItemRef>("TVCSceneItemRef");
    // The list finds entries by their camera (findData).
    if (!QMetaType::hasRegisteredComparators<TVCSceneItemRef>())
        QMetaType::registerEqualsComparator<TVCSceneItemRef>();
    dpiHelper.setCss(this, QList<QByteArray>{"TVCDialogView", "TVCBeautyPlugin"});
    dpiHelper.setInitSize(this, QSize(298, 616));
    setResizeEnabled(false);
    setupForm(dpiHelper);
    // Connects the slots named on_(object name)_(signal), such as on_faceSlider_valueChanged,
    // which have no connect call of their own. It must follow setupForm, which creates the widgets
    // and gives them their names.
    QMetaObject::connectSlotsByName(this);

    label_photo->installEventFilter(this);
    label_photo->setText(localeText("laboratory.plugin.beauty.photo.describe"));
    if (!makeModelImageFolder())
        tvc_warn(false, kModule, kFile, __LINE__, 0, "[NEW Beauty effect] Failed to make face maker data path.");
    obs_frontend_add_event_callback(frontendEvent, this);

    // No camera is listed yet, so the slider signals that resetValues sets off find no source to
    // send to. The list's index signal is connected after the placeholder is in place, and the
    // first real fill waits for the event loop.
    showNoSourcePage();
    resetValues();
    initConnections();
    QTimer::singleShot(0, this, &TVCBeautyPlugin::refreshSourceList);
    tvc_info(false, kModule, kFile, __LINE__, 0, "[NEW Beauty effect] User open NEW Beauty effect window.");
}

TVCBeautyPlugin::~TVCBeautyPlugin()
{
    // Must name the same function and data pointer as the registration. Otherwise a later frontend
    // event would use a pointer to a destroyed dialog.
    obs_frontend_remove_event_callback(frontendEvent, this);
}

void TVCBeautyPlugin::setupForm(const TVCDpiHelper &)
{
    QWidget *body = content();
    body->setObjectName(QStringLiteral("TVCBeautyPlugin"));
    setWindowTitle(localeText("laboratory.plugin.beauty.title"));
    const auto label = [](QWidget *parent, const char *name, const char *key) {
        auto *made = new QLabel(localeText(key), parent);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 15, 20, 20);
    column->setSpacing(10);
    column->addWidget(label(body, "sourceLabel", "laboratory.plugin.beauty.source.title"));
    sourceListComboBox = new TVCComboBox(body);
    sourceListComboBox->setObjectName(QStringLiteral("sourceListComboBox"));
    column->addWidget(sourceListComboBox);

    stackedWidget = new QStackedWidget(body);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    column->addWidget(stackedWidget, 1);

    page_beauty = new QWidget(stackedWidget);
    page_beauty->setObjectName(QStringLiteral("page_beauty"));
    auto *beautyColumn = new QVBoxLayout(page_beauty);
    beautyColumn->setContentsMargins(0, 10, 0, 0);
    beautyColumn->setSpacing(10);
    auto *switchRow = new QHBoxLayout();
    switchRow->addWidget(label(page_beauty, "faceLabel", "laboratory.plugin.beauty.face.title"));
    switchRow->addStretch(1);
    faceStatusCheckbox = new QCheckBox(page_beauty);
    faceStatusCheckbox->setObjectName(QStringLiteral("faceStatusCheckbox"));
    switchRow->addWidget(faceStatusCheckbox);
    beautyColumn->addLayout(switchRow);

    // Builds one strength row and hands the new widgets back through the two reference parameters.
    // The object names are part of the wiring: "smoothSlider" and "smooth" match
    // on_smoothSlider_valueChanged and on_smooth_textChanged, so a changed name here leaves its
    // slot unconnected.
    const auto strength = [&](const char *labelName, const char *key, const char *sliderName, const char *editName,
                              SliderIgnoreScroll *&slider, QLineEdit *&edit) {
        beautyColumn->addWidget(label(page_beauty, labelName, key));
        auto *row = new QHBoxLayout();
        row->setSpacing(10);
        slider = new SliderIgnoreScroll(Qt::Horizontal, page_beauty);
        slider->setObjectName(QString::fromLatin1(sliderName));
        edit = new QLineEdit(page_beauty);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedWidth(44);
        row->addWidget(slider, 1);
        row->addWidget(edit);
        beautyColumn->addLayout(row);
    };
    strength("beauty_label", "laboratory.plugin.beauty.beauty_label", "faceSlider", "face", faceSlider, face);
    strength("smoothLabel", "laboratory.plugin.beauty.smoothLabel", "smoothSlider", "smooth", smoothSlider, smooth);
    strength("whitenLabel", "laboratory.plugin.beauty.whitenLabel", "whitenSlider", "whiten", whitenSlider, whiten);

    beautyColumn->addWidget(label(page_beauty, "label_photo_tip", "laboratory.plugin.beauty.photo.title"));
    label_photo = new QLabel(page_beauty);
    label_photo->setObjectName(QStringLiteral("label_photo"));
    label_photo->setAlignment(Qt::AlignCenter);
    label_photo->setWordWrap(false);
    label_photo->setMinimumHeight(140);
    // The ignored horizontal policy keeps the photo's width out of the layout. The pixmap is
    // scaled to the label's size, so a label that grew with its pixmap could start a circle of
    // resizing and rescaling.
    label_photo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    beautyColumn->addWidget(label_photo, 1);

    // One parent for both buttons lets setControlsEnabled grey them out together. The reset button
    // keeps its own enabled state underneath, so enabling this widget does not light up a reset
    // that has nothing to do.
    buttonWidget = new QWidget(page_beauty);
    buttonWidget->setObjectName(QStringLiteral("buttonWidget"));
    auto *buttons = new QHBoxLayout(buttonWidget);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    resetBtn = new QPushButton(localeText("laboratory.plugin.beauty.reset"), buttonWidget);
    resetBtn->setObjectName(QStringLiteral("resetBtn"));
    takephotoBtn = new QPushButton(localeText("laboratory.plugin.beauty.takephoto"), buttonWidget);
    takephotoBtn->setObjectName(QStringLiteral("takephotoBtn"));
    buttons->addWidget(resetBtn, 1);
    buttons->addWidget(takephotoBtn, 1);
    beautyColumn->addWidget(buttonWidget);
    stackedWidget->addWidget(page_beauty);

    page_empty = new QWidget(stackedWidget);
    page_empty->setObjectName(QStringLiteral("page_empty"));
    auto *emptyColumn = new QVBoxLayout(page_empty);
    // The stretches of 1 above and 2 below put the notice in the upper part of the page: of 90
    // spare pixels, 30 go above it and 60 below.
    emptyColumn->addStretch(1);
    auto *icon = new QLabel(page_empty);
    icon->setObjectName(QStringLiteral("noticeIconLabel"));
    emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
    auto *notice = label(page_empty, "noticeLabel", "laboratory.plugin.beauty.face.notice");
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    emptyColumn->addWidget(notice);
    emptyColumn->addStretch(2);
    stackedWidget->addWidget(page_empty);
}

void TVCBeautyPlugin::initConnections()
{
    // Queued, so an index change made during a rebuild is handled once the rebuild has finished.
    // The slot then looks the index up in the list as it stands at that moment.
    connect(sourceListComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TVCBeautyPlugin::on_sourceListComboBoxCurrentIndexChanged, Qt::QueuedConnection);
    // Without a main window the dialog still opens, but it gets no signals about added, removed or
    // renamed cameras.
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return;
    connect(main, &TVCMainWindow::sceneItemAdded, this, &TVCBeautyPlugin::on_sceneItemAdded);
    connect(main, &TVCMainWindow::sourceRenmame, this, &TVCBeautyPlugin::on_sourceRenmame);
    connect(main, &TVCMainWindow::sourceTreeItemRemoved, this, &TVCBeautyPlugin::on_sourceTreeItemRemoved);
    connect(main, &TVCMainWindow::sceneItemVisibleChanged, this, &TVCBeautyPlugin::on_sceneItemVisibleChanged);
    connect(main, &TVCMainWindow::selectItemChanged, this, &TVCBeautyPlugin::on_selectItemChanged);
    connect(main, &TVCMainWindow::itemsReorderd, this, &TVCBeautyPlugin::on_itemsReorderd);
    connect(main, &TVCMainWindow::beautyErroroccurred, this, &TVCBeautyPlugin::on_beautyErrorOccurred);
    connect(main, &TVCMainWindow::talvoDShowCameraSourceStatusChanged, this, &TVCBeautyPlugin::on_cameraSourceStatusChanged);
}

// ---- the camera list

void TVCBeautyPlugin::refreshSourceList()
{
    // Without a main window the list stays empty and the dialog ends on the no-camera page. The
    // selection must come after showSourcePage, which itself moves to entry 0. A selected camera
    // that the filter left out gives -1 from findData, and the first entry is taken instead.
    TVCMainWindow *main = TVCMainWindow::Get();
    QString selectedName;
    OBSSceneItem selected;
    DShowSourceVecType list;
    if (main)
        main->GetSelectDshowSourceAndList(selectedName, selected, list);
    fillSourceList(list);
    showSourcePage();
    m_isUpdatingList = true;
    int index = selected ? sourceListComboBox->findData(QVariant::fromValue(TVCSceneItemRef(selected))) : -1;
    sourceListComboBox->setCurrentIndex(index >= 0 ? index : 0);
    m_isUpdatingList = false;
}

void TVCBeautyPlugin::fillSourceList(const DShowSourceVecType &list)
{
    m_isUpdatingList = true;
    sourceListComboBox->clear();
    // The path belongs to the camera shown until now. Clearing it keeps a resize of the photo
    // label from bringing back that camera's picture before the next one is loaded.
    m_modelImagePath.clear();
    for (const auto &[name, item] : list) {
        // Hidden items and cameras without a valid capture are left out, so the list can be empty
        // although the scene has cameras.
        obs_source_t *source = obs_sceneitem_get_source(item);
        if (!obs_sceneitem_visible(item) || !obs_source_get_capture_valid(source, nullptr))
            continue;
        sourceListComboBox->addItem(QIcon(), name, QVariant::fromValue(TVCSceneItemRef(item)));
    }
    m_isUpdatingList = false;
}

void TVCBeautyPlugin::showSourcePage()
{
    // An empty list here means that no camera passed the filter of fillSourceList.
    if (sourceListComboBox->count() == 0) {
        showNoSourcePage();
        return;
    }
    m_isUpdatingList = true;
    const int placeholder = sourceListComboBox->findData(QVariant::fromValue(TVCSceneItemRef()));
    if (placeholder >= 0)
        sourceListComboBox->removeItem(placeholder);
    sourceListComboBox->setCurrentIndex(0);
    sourceListComboBox->setEnabled(true);
    stackedWidget->setCurrentWidget(page_beauty);
    m_isUpdatingList = false;
}

void TVCBeautyPlugin::showNoSourcePage()
{
    m_isUpdatingList = true;
    sourceListComboBox->clear();
    m_modelImagePath.clear();
    // The placeholder carries an empty reference, so currentSource gives null while it is shown,
    // and sendAutoBeauty and the photo button stop there.
    sourceListComboBox->addItem(QIcon(), localeText("laboratory.plugin.beauty.face.nosource"),
                                QVariant::fromValue(TVCSceneItemRef()));
    sourceListComboBox->setCurrentIndex(0);
    sourceListComboBox->setEnabled(false);
    stackedWidget->setCurrentWidget(page_empty);
    m_isUpdatingList = false;
}

TVCTakePhotoView *TVCBeautyPlugin::takePhotoView() const
{
    return m_takePhotoView;
}

OBSSource TVCBeautyPlugin::currentSource() const
{
    // Resolved anew at each call, because the camera may have gone since the list was filled. The
    // returned OBSSource holds a reference, which keeps the source alive while the caller works
    // with it; callers must test it for null.
    return sourceListComboBox->currentData().value<TVCSceneItemRef>().source();
}

void TVCBeautyPlugin::on_sourceListComboBoxCurrentIndexChanged(int index)
{
    // The index may be -1 after a clear, or point at the placeholder. Both give a null source, and
    // the controls keep their values.
    const OBSSource source = sourceListComboBox->itemData(index).value<TVCSceneItemRef>().source();
    if (!source)
        return;
    if (!m_isUpdatingList) {
        const QByteArray step = QStringLiteral("[NEW Beauty effect] User select camera source: '%1'.")
                                    .arg(sourceListComboBox->currentText())
                                    .toUtf8();
        tvc_ui_step(false, kModule, step.constData(), "Click", kFile, __LINE__);
    }
    // Loading is more than display: when the stored command is enabled, applyValues sends it to
    // the source again and stores it.
    const FaceMakerValues values = FaceMakerValues::read(source);
    applyValues(values);
    m_modelImagePath = values.modelImagePath;
}

void TVCBeautyPlugin::onSceneCollectionChanged()
{
    refreshSourceList();
}

void TVCBeautyPlugin::onSceneChanged()
{
    refreshSourceList();
}

void TVCBeautyPlugin::on_sceneItemAdded(qlonglong, qlonglong, QString sourceId)
{
    // Other source types cannot change the camera list, so they cost no rebuild. The rename,
    // removal and visibility slots use the same test.
    if (sourceId == QLatin1String("dshow_input"))
        refreshSourceList();
}

void TVCBeautyPlugin::on_sourceRenmame(qlonglong, QString sourceId, QString, QString)
{
    if (sourceId == QLatin1String("dshow_input"))
        refreshSourceList();
}

void TVCBeautyPlugin::on_sourceTreeItemRemoved(qlonglong, qlonglong, QString sourceId)
{
    if (sourceId == QLatin1String("dshow_input"))
        refreshSourceList();
}

void TVCBeautyPlugin::on_sceneItemVisibleChanged(qlonglong, qlonglong, QString sourceId, bool)
{
    if (sourceId == QLatin1String("dshow_input"))
        refreshSourceList();
}

// Follows the main window's selection. Deselection is ignored, so the dialog stays on its camera
// when the user clicks elsewhere. A selected camera that is not in the list, such as one with no
// valid capture, moves the choice to the first entry.
void TVCBeautyPlugin::on_selectItemChanged(qlonglong item, qlonglong, QString sourceId, bool selected)
{
    if (sourceId != QLatin1String("dshow_input") || !selected)
        return;
    // The signal's address is only compared with the entries' live items, never read.
    int found = 0;
    for (int i = 0; i < sourceListComboBox->count(); i++) {
        const OBSSceneItem live = sourceListComboBox->itemData(i).value<TVCSceneItemRef>().resolve();
        if (live && qlonglong(reinterpret_cast<quintptr>(live.Get())) == item) {
            found = i;
            break;
        }
    }
    m_isUpdatingList = true;
    sourceListComboBox->setCurrentIndex(found);
    m_isUpdatingList = false;
}

void TVCBeautyPlugin::on_itemsReorderd()
{
    refreshSourceList();
}

void TVCBeautyPlugin::on_cameraSourceStatusChanged(qlonglong, qlonglong, QString, bool)
{
    // The list filter depends on the capture state, so a status change can add or remove an entry
    // even though the scene items are the same.
    refreshSourceList();
}

// ---- values, switch and the command

void TVCBeautyPlugin::applyValues(const FaceMakerValues &values)
{
    // Signals are blocked while the values are loaded. With stored strengths 70, 30 and 60, an
    // unblocked face slider moving to 70 would at once send and store 70 together with the
    // previous camera's other two strengths, overwriting this camera's 30 and 60.
    const std::pair<SliderIgnoreScroll *, QLineEdit *> pairs[] = {{faceSlider, face}, {smoothSlider, smooth}, {whitenSlider, whiten}};
    const int numbers[] = {values.beautyStrength, values.smoothStrength, values.whitenStrength};
    for (int i = 0; i < 3; i++) {
        const QSignalBlocker sliderBlock(pairs[i].first);
        const QSignalBlocker editBlock(pairs[i].second);
        pairs[i].first->setValue(numbers[i]);
        pairs[i].second->setText(QString::number(numbers[i]));
    }
    updateResetButton();
    showModelImage(values.modelImagePath);
    // A disabled command is shown but not sent, so choosing a camera whose effect is off leaves
    // the source alone.
    if (!values.enabled) {
        setControlsEnabled(false);
        return;
    }
    // Must come before the send, which takes "enable" from the checkbox and not from the values.
    setControlsEnabled(true);
    sendAutoBeauty(QString(), false);
}

// The command is a snapshot of the controls, not a change to the last one, so the controls must
// already hold the wanted state. An empty modelPath means that the photo stays as it was.
void TVCBeautyPlugin::sendAutoBeauty(const QString &modelPath, bool modelUpdate)
{
    const OBSSource source = currentSource();
    if (!source)
        return;
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_bool(command, "enable", faceStatusCheckbox->isChecked());
    obs_data_set_int(command, "beauty_strength", faceSlider->value());
    obs_data_set_int(command, "smooth_strength", smoothSlider->value());
    obs_data_set_int(command, "whiten_strength", whitenSlider->value());
    if (!modelPath.isEmpty()) {
        obs_data_set_string(command, "model_image_path", modelPath.toUtf8().constData());
    } else {
        // Carries the stored photo path over, since the new object replaces the stored one and
        // would otherwise lose it. The text belongs to the stored object and is copied into the
        // command before that object is released at the end of the block.
        OBSDataAutoRelease stored = storedCommand(source);
        obs_data_set_string(command, "model_image_path", stored ? obs_data_get_string(stored, "model_image_path") : "");
    }
    obs_data_set_bool(command, "model_update", modelUpdate);
    obs_data_set_string(command, "method", kCommand);
    obs_source_set_private_data(source, command);
    // These are the source's own settings, not a copy, so setting the object here stores it with
    // the source. The next storedCommand call returns this command, including its "model_update"
    // and "method".
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    obs_data_set_obj(settings, kCommand, command);
}

void TVCBeautyPlugin::resetValues()
{
    // Accepts 1 to 99 without a leading zero, or exactly 100: "7", "45" and "100" match, while
    // "0", "05" and "101" do not.
    const QRegularExpression range(QStringLiteral("^([1-9][0-9]{0,1}|100)$"));
    for (QLineEdit *edit : {face, smooth, whiten})
        edit->setValidator(new QRegularExpressionValidator(range, edit));
    // Signals are not blocked here. With a camera chosen and strengths of 70, 30 and 50, the face
    // slider first sends 50, 30, 50 and the smooth slider then sends 50, 50, 50. The whiten slider
    // does not move and sends nothing. The edits follow through sliderEdited.
    for (SliderIgnoreScroll *slider : {faceSlider, smoothSlider, whitenSlider}) {
        slider->setRange(1, 100);
        slider->setValue(50);
    }
    for (QLineEdit *edit : {face, smooth, whiten})
        edit->setText(QStringLiteral("50"));
    updateResetButton();
}

void TVCBeautyPlugin::updateResetButton()
{
    // Reset is offered as soon as one strength differs from 50, for example at 50, 50, 51.
    resetBtn->setEnabled(faceSlider->value() != 50 || smoothSlider->value() != 50 || whitenSlider->value() != 50);
}

void TVCBeautyPlugin::setControlsEnabled(bool on)
{
    {
        // A change made by code must not reach on_faceStatusCheckbox_stateChanged, which would log
        // it as a click and send a command of its own.
        const QSignalBlocker blocker(faceStatusCheckbox);
        faceStatusCheckbox->setChecked(on);
    }
    // The checkbox is left out of this list on purpose of use: it has to stay clickable so that
    // the effect can be switched on again.
    for (QWidget *widget : std::initializer_list<QWidget *>{face, faceSlider, smoothSlider, smooth, whitenSlider, whiten,
                                                            buttonWidget})
        widget->setEnabled(on);
}

void TVCBeautyPlugin::on_resetBtn_clicked()
{
    tvc_ui_step(false, kModule, "[NEW Beauty effect] User click reset button.", "Click", kFile, __LINE__);
    resetValues();
    sendAutoBeauty(QString(), false);
}

void TVCBeautyPlugin::on_faceStatusCheckbox_stateChanged(int state)
{
    const bool on = state == Qt::Checked;
    const QByteArray step =
        QStringLiteral("[NEW Beauty effect] User switch beauty state, current state: %1").arg(QLatin1String(on ? "open" : "close")).toUtf8();
    tvc_ui_step(false, kModule, step.constData(), "Click", kFile, __LINE__);
    setControlsEnabled(on);
    // The switch state doubles as the model update flag: switching on sends "model_update" true,
    // switching off sends false. Changes of strength send false.
    sendAutoBeauty(QString(), on);
}

// The slider is the source of truth, because sendAutoBeauty reads the sliders and not the edits.
// The edit is updated with its signals blocked; otherwise its textChanged would come back through
// editEdited and send the same command twice.
void TVCBeautyPlugin::sliderEdited(SliderIgnoreScroll *, QLineEdit *edit, int value)
{
    {
        const QSignalBlocker blocker(edit);
        edit->setText(QString::number(value));
    }
    sendAutoBeauty(QString(), false);
    updateResetButton();
}

// The typed text is left untouched, so the cursor is not disturbed. An empty field converts to 0,
// which the slider's range raises to 1, so clearing the field sends a strength of 1 until a new
// number is typed.
void TVCBeautyPlugin::editEdited(SliderIgnoreScroll *slider, QLineEdit *, const QString &text)
{
    {
        const QSignalBlocker blocker(slider);
        slider->setValue(text.toInt());
    }
    sendAutoBeauty(QString(), false);
    updateResetButton();
}

void TVCBeautyPlugin::on_faceSlider_valueChanged(int value)
{
    sliderEdited(faceSlider, face, value);
}

void TVCBeautyPlugin::on_smoothSlider_valueChanged(int value)
{
    sliderEdited(smoothSlider, smooth, value);
}

void TVCBeautyPlugin::on_whitenSlider_valueChanged(int value)
{
    sliderEdited(whitenSlider, whiten, value);
}

void TVCBeautyPlugin::on_face_textChanged(const QString &text)
{
    editEdited(faceSlider, face, text);
}

void TVCBeautyPlugin::on_smooth_textChanged(const QString &text)
{
    editEdited(smoothSlider, smooth, text);
}

void TVCBeautyPlugin::on_whiten_textChanged(const QString &text)
{
    editEdited(whitenSlider, whiten, text);
}

void TVCBeautyPlugin::on_faceSlider_mouseReleaseSignal()
{
    // The values were already sent from valueChanged during the drag. This slot just logs where
    // the slider ended up, and so do its two siblings.
    const QByteArray step = QStringLiteral("[NEW Beauty effect] User changed sharping value to: %1").arg(faceSlider->value()).toUtf8();
    tvc_ui_step(false, kModule, step.constData(), "Click", kFile, __LINE__);
}

void TVCBeautyPlugin::on_smoothSlider_mouseReleaseSignal()
{
    const QByteArray step = QStringLiteral("[NEW Beauty effect] User changed smooth value to: %1").arg(smoothSlider->value()).toUtf8();
    tvc_ui_step(false, kModule, step.constData(), "Click", kFile, __LINE__);
}

void TVCBeautyPlugin::on_whitenSlider_mouseReleaseSignal()
{
    const QByteArray step = QStringLiteral("[NEW Beauty effect] User changed whiten value to: %1").arg(whitenSlider->value()).toUtf8();
    tvc_ui_step(false, kModule, step.constData(), "Click", kFile, __LINE__);
}

// ---- the model photo

QString TVCBeautyPlugin::modelImageFolder()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/face_maker/model_images/"));
}

bool TVCBeautyPlugin::makeModelImageFolder()
{
    // mkpath also succeeds when the folder already exists, so a later dialog can call it again.
    return QDir().mkpath(modelImageFolder());
}

// Time and source address make the name: at second 1700000000, a source at address 4096 gives
// "modelImage-1700000000-4096.png". A later photo gets a new path, while a second one of the same
// source within the same second replaces the first. The address serves as a number and is not
// followed.
QString TVCBeautyPlugin::modelImageFilePath(quint64 sourceAddress)
{
    QString folder = modelImageFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QStringLiteral("%1%2-%3-%4")
               .arg(folder, QStringLiteral("modelImage"))
               .arg(QDateTime::currentSecsSinceEpoch())
               .arg(sourceAddress)
        + QStringLiteral(".png");
}

void TVCBeautyPlugin::on_takephotoBtn_clicked()
{
    tvc_ui_step(false, kModule, "[NEW Beauty effect] User click take photo button.", "Click", kFile, __LINE__);
    const OBSSource source = currentSource();
    if (!source)
        return;
    // The face maker and the other beauty effect are kept apart here: while one of the source's
    // "beauty" configurations is on, no photo is taken.
    if (isBeautyEffectOn(source)) {
        TVCAlertView::warning(this, localeText("Notice"), localeText("laboratory.plugin.beauty.notice.beautyIsOn"),
                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        return;
    }
    // The question is asked just while live or recording. Any answer but Yes, including closing
    // the box, leaves the effect running and opens no camera view.
    if (tvc_is_living_or_recording()
        && TVCAlertView::question(this, localeText("Notice"), localeText("laboratory.plugin.beauty.recordingOrLive.question"),
                                  QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::NoButton)
               != QDialogButtonBox::Yes)
        return;
    if (!m_takePhotoView) {
        OBSDataAutoRelease settings = tvc_get_source_setting(source);
        const QString device = QString::fromUtf8(obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID));
        m_takePhotoView = new TVCTakePhotoView(device, this);
        connect(m_takePhotoView, &TVCTakePhotoView::snapshotFinished, this, &TVCBeautyPlugin::on_takephotoFinished);
        m_takePhotoView->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Pauses the effect on the source while the photo view is open. The stored command stays
    // enabled, which lets the call after exec bring the effect back.
    switchFaceMaker(source, false);
    m_takePhotoView->exec();
    // Reads the stored command again, so a photo that arrived during exec, and whose path
    // on_takephotoFinished stored, is part of what is sent here.
    switchFaceMaker(source, true);
}

void TVCBeautyPlugin::on_takephotoFinished(QImage image)
{
    tvc_info(false, kModule, kFile, __LINE__, 0, "[NEW Beauty effect] User finished take a photo.");
    if (image.isNull())
        return;
    const OBSSource source = currentSource();
    if (!source)
        return;
    // The file is written before anything else changes. If saving fails, the label, the remembered
    // path and the stored command all keep the previous photo.
    const QString path = modelImageFilePath(quint64(quintptr(source.Get())));
    if (!image.save(path)) {
        tvc_warn(false, kModule, kFile, __LINE__, 0, "[NEW Beauty effect] Failed to save model image.");
        return;
    }
    label_photo->clear();
    label_photo->setPixmap(QPixmap(path).scaled(label_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_modelImagePath = path;
    // Sends the new path with the update flag set and stores both, so the photo is found again
    // when this camera is next chosen.
    sendAutoBeauty(path, true);
}

// An empty path and a file that is gone or unreadable are treated alike: the hint text replaces
// whatever picture the label showed.
void TVCBeautyPlugin::showModelImage(const QString &path)
{
    if (!path.isEmpty() && loadModelImage(path))
        return;
    label_photo->setText(localeText("laboratory.plugin.beauty.photo.describe"));
}

bool TVCBeautyPlugin::loadModelImage(const QString &path)
{
    // canRead looks at the start of the file to recognise its format and does not decode the whole
    // picture.
    if (!QImageReader(path).canRead())
        return false;
    label_photo->clear();
    // The pixmap is set on the next turn of the event loop, when a layout change in progress has
    // settled and the label has its current size. The guarded pointer covers a label deleted
    // before then, and the timer's context object drops the call when the dialog is gone.
    QPointer<QLabel> label = label_photo;
    QTimer::singleShot(0, this, [label, path]() {
        if (label)
            label->setPixmap(QPixmap(path).scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    return true;
}

bool TVCBeautyPlugin::eventFilter(QObject *watched, QEvent *event)
{
    // Fits the photo to the new size from the file and not from the scaled pixmap, so repeated
    // resizing does not blur it. The event is still passed on to the base class.
    if (watched == label_photo && event->type() == QEvent::Resize)
        showModelImage(m_modelImagePath);
    return TVCDialogView::eventFilter(watched, event);
}

// ---- effect errors

void TVCBeautyPlugin::on_beautyErrorOccurred(qlonglong, QString name, int msg, int)
{
    // Handles messages 16 to 18. All three are logged, 17 and 18 also have a text for the user,
    // and 16 has none. The alert needs a visible dialog.
    if (msg < 16 || msg > 18)
        return;
    const QString text = msg == 17   ? localeText("laboratory.plugin.beauty.error.no.face")
                         : msg == 18 ? localeText("laboratory.plugin.beauty.error.out.of.range")
                                     : QString();
    tvc_warn(false, kModule, kFile, __LINE__, 1, "[NEW Beauty effect] error occurred with msg: %d", msg);
    if (!text.isEmpty() && isVisible())
        TVCAlertView::warning(this, name, text, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

// ---- the entries of other subsystems

TVCBeautyPlugin *TVCBeautyPlugin::instance()
{
    return theDialog();
}

void TVCBeautyPlugin::showBeautyPlugin()
{
    QPointer<TVCBeautyPlugin> &dialog = theDialog();
    if (!dialog)
        dialog = new TVCBeautyPlugin();
    dialog->show();
    // Clears just the minimised bit and adds the active one, so a maximised window comes back
    // maximised.
    if (dialog->windowState() & Qt::WindowMinimized)
        dialog->setWindowState((dialog->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    dialog->activateWindow();
    dialog->raise();
}

// Asks the main window for the cameras and not the combo box, so the answer does not depend on an
// open dialog. Hidden cameras do not count, even when their stored command is enabled.
bool TVCBeautyPlugin::isFaceMakerOnInCurrentScene()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return false;
    QString name;
    OBSSceneItem selected;
    DShowSourceVecType list;
    main->GetSelectDshowSourceAndList(name, selected, list);
    for (const auto &entry : list)
        if (obs_sceneitem_visible(entry.second) && isFaceMakerOn(obs_sceneitem_get_source(entry.second)))
            return true;
    return false;
}

void TVCBeautyPlugin::closeBeautyPlugin(QWidget *parent)
{
    tvc_info(false, kModule, kFile, __LINE__, 0, "[NEW Beauty effect] About to close NEW Beauty effect.");
    // The question comes before any change, so an answer other than Yes leaves the dialog, the
    // laboratory status and the cameras as they were.
    if (isFaceMakerOnInCurrentScene()) {
        QWidget *owner = parent ? parent : static_cast<QWidget *>(TVCMainWindow::Get());
        if (TVCAlertView::question(owner, localeText("Notice"), localeText("laboratory.plugin.beauty.notice.close.notice"),
                                   QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::NoButton)
            != QDialogButtonBox::Yes)
            return;
    }
    tvc_set_laboratory_status(TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT, false);
    if (TVCBeautyPlugin *dialog = theDialog()) {
        dialog->hide();
        delete dialog;
    }
    obs_enum_sources(
        [](void *, obs_source_t *source) {
            // Goes through the program's sources and not just the current scene, and skips cameras
            // that have no stored command. The off command is sent but not stored, so the saved
            // strengths, photo and enabled state remain and enumCameraSources can apply them
            // later.
            if (isCameraSource(source) && storedCommand(source)) {
                OBSDataAutoRelease command = obs_data_create();
                obs_data_set_bool(command, "enable", false);
                obs_data_set_string(command, "method", kCommand);
                obs_source_set_private_data(source, command);
            }
            return true;
        },
        nullptr);
    tvc_info(false, kModule, kFile, __LINE__, 0, "[NEW Beauty effect] NEW Beauty effect closed.");
}

// Applies the stored commands to the cameras again, without a dialog. Those stored as disabled are
// skipped, and the others are sent with "model_update" true.
void TVCBeautyPlugin::enumCameraSources()
{
    obs_enum_sources(
        [](void *, obs_source_t *source) {
            if (!isCameraSource(source))
                return true;
            OBSDataAutoRelease stored = storedCommand(source);
            if (stored && obs_data_get_bool(stored, "enable"))
                resendStored(source, stored, true, true);
            return true;
        },
        nullptr);
}

void TVCBeautyPlugin::release()
{
    // Deleting a null pointer does nothing, so this may be called when no dialog was opened.
    delete theDialog().data();
}

// Reports the stored state, not the last command sent: while switchFaceMaker has paused a camera
// for a photo, the answer is still true.
bool TVCBeautyPlugin::isFaceMakerOn(const obs_source_t *source)
{
    if (!isCameraSource(source))
        return false;
    OBSDataAutoRelease stored = storedCommand(source);
    return stored && obs_data_get_bool(stored, "enable");
}

bool TVCBeautyPlugin::isBeautyEffectOn(const obs_source_t *source)
{
    if (!source)
        return false;
    OBSDataAutoRelease settings = obs_source_get_private_settings(const_cast<obs_source_t *>(source));
    // Reads the separate "beauty" array, not the "auto_beauty" object. Missing settings or a
    // missing array give a count of 0 and the answer false; otherwise one configuration with
    // "beauty_on" is enough.
    OBSDataArrayAutoRelease configs = settings ? obs_data_get_array(settings, "beauty") : nullptr;
    const size_t count = configs ? obs_data_array_count(configs) : 0;
    for (size_t i = 0; i < count; i++) {
        OBSDataAutoRelease config = obs_data_array_item(configs, i);
        if (obs_data_get_bool(config, "beauty_on"))
            return true;
    }
    return false;
}

// Switches the effect on the source without touching the stored command. A source that has none
// stored gets nothing sent, since there are no values to send.
void TVCBeautyPlugin::switchFaceMaker(obs_source_t *source, bool on)
{
    OBSDataAutoRelease stored = storedCommand(source);
    if (stored)
        resendStored(source, stored, on, false);
}
