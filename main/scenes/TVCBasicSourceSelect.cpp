/*
 * Asks how to add a source of one given type to the current scene, as a new named source or an
 * existing one, and then adds it. The constructor proposes a free name and lists the existing
 * candidates; accepting leads to addNewSource or AddExistingSource, depending on the checked radio
 * button. Both use addWithPlacement, which has ApplyPlacement work out a transform and AddToScene
 * apply it in one locked scene update. New groups are the exception, since the scene itself
 * creates their item. A missing choice or a failed creation leaves the dialog open.
 */
#include "TVCBasicSourceSelect.h"

#include "TVCApplication.h"
#include "TVCDialogButtonBox.h"
#include "TVCMainWindow.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCEventFilter.h"
#include "TVCMessageBox.h"
#include "TVCSceneDataMgr.h"

#include <tracelog.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr const char *kModule = "main/source";

bool nameTaken(const QString &name)
{
    OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
    return source != nullptr;
}

QString proposedName(const char *id)
{
    const QString base = strcmp(id, "scene") == 0   ? TVCApplication::LocaleText("Basic.Scene")
                         : strcmp(id, "group") == 0 ? TVCApplication::LocaleText("Group")
                                                    : QString::fromUtf8(obs_source_get_display_name(id));
    // Tries the plain name, then appends numbers from 2: with "Image" and "Image 2" taken it
    // proposes "Image 3".
    QString name = base;
    for (int i = 2; nameTaken(name); ++i)
        name = QStringLiteral("%1 %2").arg(base).arg(i);
    return name;
}

obs_scene_t *currentSceneOf(TVCMainWindow *main)
{
    return main ? main->currentScene() : nullptr;
}

// The groups that are items of the current scene.
bool isGroupOfScene(obs_scene_t *scene, obs_source_t *group)
{
    return scene && obs_scene_get_group(scene, obs_source_get_name(group)) != nullptr;
}

} // namespace

TVCBasicSourceSelect::TVCBasicSourceSelect(QWidget *parent, const char *id, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), m_id(id ? id : "")
{
    setObjectName(QStringLiteral("TVCBasicSourceSelect"));
    setWindowTitle(TVCApplication::LocaleText("Basic.SourceSelect"));
    setModal(true);

    m_createNew = new QRadioButton(TVCApplication::LocaleText("Basic.SourceSelect.CreateNew"), content());
    m_createNew->setObjectName(QStringLiteral("createNew"));
    m_name = new QLineEdit(content());
    m_name->setObjectName(QStringLiteral("sourceName"));
    m_selectExisting = new QRadioButton(TVCApplication::LocaleText("Basic.SourceSelect.AddExisting"), content());
    m_selectExisting->setObjectName(QStringLiteral("selectExisting"));
    m_existing = new QListWidget(content());
    m_existing->setObjectName(QStringLiteral("sourceList"));
    m_existing->setFixedSize(370, 80);
    m_existing->setSortingEnabled(true);
    m_visible = new QCheckBox(TVCApplication::LocaleText("Basic.SourceSelect.AddVisible"), content());
    m_visible->setObjectName(QStringLiteral("sourceVisible"));
    m_visible->setChecked(true);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, content());
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    m_buttons->setCenterButtons(true);
    TVCDialogButtonBox::updateStandardButtonsStyle(m_buttons);

    auto *layout = new QVBoxLayout(content());
    layout->addWidget(m_createNew);
    layout->addWidget(m_name);
    layout->addWidget(m_selectExisting);
    layout->addWidget(m_existing);
    layout->addWidget(m_visible);
    layout->addWidget(m_buttons);
    resize(412, 424);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &TVCBasicSourceSelect::on_buttonBox_accepted);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &TVCBasicSourceSelect::on_buttonBox_rejected);
    // This state is set before the handlers are connected, so the first check logs no click and
    // does not touch the remembered row.
    m_createNew->setChecked(true);
    m_existing->setEnabled(false);
    connect(m_createNew, &QRadioButton::toggled, this, [this](bool on) {
        m_name->setEnabled(on);
        if (!on)
            return;
        tvc_ui_step(false, kModule, "Create/Select create new", "Click", __FILE__, __LINE__);
        // The row has to be stored before the selection is cleared, or -1 would be stored.
        // Switching back to the existing sources restores it.
        m_rememberedRow = m_existing->currentRow();
        m_existing->setCurrentRow(-1);
        m_name->setFocus();
    });
    connect(m_selectExisting, &QRadioButton::toggled, this, [this](bool on) {
        m_existing->setEnabled(on);
        if (!on)
            return;
        tvc_ui_step(false, kModule, "Create/Select select existed", "Click", __FILE__, __LINE__);
        m_existing->setCurrentRow(m_rememberedRow);
        m_existing->setFocus();
    });
    connect(m_visible, &QCheckBox::toggled, this, [](bool on) {
        tvc_ui_step(false, kModule, on ? "Create/Select source visible" : "Create/Select source invisible", "Click",
                    __FILE__, __LINE__);
    });

    m_name->setText(proposedName(m_id.constData()));
    m_name->setFocus();
    m_name->selectAll();
    installEventFilter(CreateHotkeyEventFilter(this));

    obs_scene_t *current = currentSceneOf(mainWindow());
    if (m_id == "scene") {
        // Scenes can only be picked here, not created. The check runs the handler connected above,
        // which enables the list.
        m_selectExisting->setChecked(true);
        m_createNew->setEnabled(false);
        m_name->setEnabled(false);
        m_name->deselect();
        obs_source_t *currentSource = current ? obs_scene_get_source(current) : nullptr;
        for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
            const char *name = currentSource ? obs_source_get_name(currentSource) : nullptr;
            // The current scene is left out, since a scene cannot contain itself.
            if (!name || entry.first != QString::fromUtf8(name))
                m_existing->addItem(entry.first);
        }
        return;
    }
    struct Walk {
        TVCBasicSourceSelect *dialog;
        obs_scene_t *scene;
    } walk{this, current};
    // The callback is a plain function pointer, so the lambda captures nothing and its context
    // travels through walk. The enumeration ends before the constructor goes on, which keeps the
    // local valid. Returning true means "continue", so skipped sources return it too.
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            auto *w = static_cast<Walk *>(param);
            const char *sourceId = obs_source_get_id(source);
            if (!sourceId || w->dialog->m_id != sourceId)
                return true;
            // A group that is already in the current scene is not offered, while groups of other
            // scenes are. Without a current scene no group is filtered out.
            if (w->dialog->m_id == "group" && isGroupOfScene(w->scene, source))
                return true;
            w->dialog->m_existing->addItem(QString::fromUtf8(obs_source_get_name(source)));
            return true;
        },
        &walk);
}

void TVCBasicSourceSelect::on_buttonBox_accepted()
{
    if (m_selectExisting->isChecked()) {
        QListWidgetItem *chosen = m_existing->currentItem();
        if (!chosen)
            return;
        AddExistingSource(mainWindow(), chosen->text(), m_visible->isChecked(), false);
        accept();
        return;
    }
    // simplified trims the ends and folds inner white space, so "  My   cam " becomes "My cam" and
    // a name of only spaces counts as empty.
    const QString name = m_name->text().simplified();
    if (name.isEmpty()) {
        TVCMessageBox::warning(this, TVCApplication::LocaleText("NoNameEntered.Title"),
                               TVCApplication::LocaleText("NoNameEntered.Text"));
        return;
    }
    if (addNewSource(name))
        accept();
}

void TVCBasicSourceSelect::on_buttonBox_rejected()
{
    done(0);
}

TVCMainWindow *TVCBasicSourceSelect::mainWindow() const
{
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *main = qobject_cast<TVCMainWindow *>(parent))
            return main;
    }
    return TVCMainWindow::Get();
}

bool TVCBasicSourceSelect::addNewSource(const QString &name)
{
    obs_scene_t *scene = currentSceneOf(mainWindow());
    if (!scene)
        return false;
    if (nameTaken(name)) {
        TVCMessageBox::information(this, TVCApplication::LocaleText("NameExists.Title"), TVCApplication::LocaleText("NameExists.Text"));
        return false;
    }
    const QByteArray utf8 = name.toUtf8();
    if (m_id == "group") {
        // A group is made by its scene, which names it and keeps it as its own item.
        obs_sceneitem_t *group = obs_scene_add_group(scene, utf8.constData());
        if (!group)
            return false;
        obs_sceneitem_set_visible(group, m_visible->isChecked());
        m_newSource = OBSSource(obs_sceneitem_get_source(group));
        return true;
    }
    // The creation reference is released when this function ends; the scene item holds its own, so
    // the source lives on in the scene.
    OBSSourceAutoRelease source = obs_source_create(m_id.constData(), utf8.constData(), nullptr, nullptr);
    if (!source)
        return false;
    addWithPlacement(mainWindow(), scene, source, m_visible->isChecked());
    m_newSource = source.Get();
    // Types with this flag start as monitor only: heard on the monitoring device but kept out of
    // the output mix.
    if (obs_get_source_output_flags(m_id.constData()) & OBS_SOURCE_MONITOR_BY_DEFAULT)
        obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_MONITOR_ONLY);
    return true;
}

void TVCBasicSourceSelect::AddExistingSource(TVCMainWindow *main, const QString &name, bool visible, bool duplicate)
{
    // The scene current now takes the item, even when a duplicated scene becomes current.
    OBSScene scene(currentSceneOf(main));
    OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
    if (!scene || !source)
        return;
    OBSSource added = source.Get();
    if (duplicate) {
        const QByteArray base = name.toUtf8();
        std::string newName;
        // The number is appended to the full name, so a copy of "Cam" becomes "Cam 2" and a copy
        // of "Cam 2" becomes "Cam 2 2". The loop ends at the first free name.
        for (int i = 2;; ++i) {
            newName = base.toStdString() + " " + std::to_string(i);
            OBSSourceAutoRelease taken = obs_get_source_by_name(newName.c_str());
            if (!taken)
                break;
        }
        // For types flagged as not to be duplicated, libobs returns a new reference to the same
        // source, so the result has to be released in either case.
        OBSSourceAutoRelease copy = obs_source_duplicate(source, newName.c_str(), false);
        if (!copy)
            return;
        if (obs_scene_from_source(copy)) {
            if (main)
                main->SetCurrentScene(copy, true);
            TVCDrawPenDataMgr::instance()->RequestRedrawAll();
        }
        // Takes a reference of its own before copy drops the other one at the end of this block.
        added = copy.Get();
    }
    addWithPlacement(main, scene, added, visible);
}

void TVCBasicSourceSelect::addWithPlacement(TVCMainWindow *main, obs_scene_t *scene, obs_source_t *source, bool visible)
{
    AddSourceData data;
    data.source = source;
    data.visible = visible;
    // Zeroed first, so a failed video query leaves a 0 by 0 canvas and not random sizes. Without a
    // main window the preview size is invalid, with width -1, which ApplyPlacement treats as no
    // preview.
    obs_video_info video = {};
    obs_get_video_info(&video);
    const QSize preview = main ? QSize(main->previewCanvasCX(), main->previewCanvasCY()) : QSize();
    ApplyPlacement(data, obs_source_get_id(source),
                   QSize(int(obs_source_get_width(source)), int(obs_source_get_height(source))),
                   QSize(int(video.base_width), int(video.base_height)), preview);
    // Graphics is entered before AddToScene locks the scene. Rendering uses the same order, as it
    // locks the scene while inside the graphics context; the reverse order could deadlock.
    obs_enter_graphics();
    AddToScene(scene, data);
    obs_leave_graphics();
}

void TVCBasicSourceSelect::ApplyPlacement(AddSourceData &data, const char *id, const QSize &sourceSize,
                                          const QSize &canvas, const QSize &preview)
{
    vec2_set(&data.scale, 1.0f, 1.0f);
    if (!id)
        return;
    float targetWidth = 0.0f;
    if (strcmp(id, "talvo_audio_visualizer_source") == 0) {
        targetWidth = 210.0f;
    } else if (strcmp(id, "talvo_mobile") == 0 || strcmp(id, "talvo_timer_source") == 0) {
        data.alignment = OBS_ALIGN_CENTER;
    } else if (strcmp(id, "talvo_chat_source") != 0) {
        // Other types leave with scale 1 and setTransform untouched, so no placement is worked out
        // for them here.
        return;
    }
    data.setTransform = true;
    const float w = float(sourceSize.width());
    const float h = float(sourceSize.height());
    const float centreX = float(canvas.width()) / 2.0f;
    const float centreY = float(canvas.height()) / 2.0f;
    float width = w;
    float height = h;
    if (targetWidth > 0.0f) {
        // Converts preview pixels to canvas pixels: 210 on a 700 wide preview of a 1920 wide
        // canvas gives 576. An 800x200 source then becomes 576x144, a scale of 0.72 both ways.
        width = preview.width() > 0 ? targetWidth / float(preview.width()) * float(canvas.width()) : w;
        height = w > 0.000001f ? h * width / w : h;
    }
    // A centre-aligned item is positioned by its middle; the others are moved back by half their
    // size, so a 576x144 box on a 1920x1080 canvas goes to 672, 468.
    if (data.alignment == OBS_ALIGN_CENTER)
        vec2_set(&data.pos, centreX, centreY);
    else
        vec2_set(&data.pos, centreX - width / 2.0f, centreY - height / 2.0f);
    // A source that has no size yet would cause a division by zero, so it keeps the scale of 1 set
    // at the top.
    if (w > 0.0f && h > 0.0f)
        vec2_set(&data.scale, width / w, height / h);
}

obs_sceneitem_t *TVCBasicSourceSelect::AddToScene(obs_scene_t *scene, const AddSourceData &data)
{
    struct Update {
        const AddSourceData *data;
        obs_sceneitem_t *item = nullptr;
    } update{&data};
    // The scene stays locked for the whole callback, so the item is not drawn between being added
    // and being hidden or placed. The call returns after the callback has run, so the local update
    // can be read afterwards.
    obs_scene_atomic_update(
        scene,
        [](void *param, obs_scene_t *target) {
            auto *u = static_cast<Update *>(param);
            const AddSourceData &d = *u->data;
            obs_sceneitem_t *item = obs_scene_add(target, d.source);
            u->item = item;
            if (!item)
                return;
            obs_sceneitem_set_visible(item, d.visible);
            if (d.setTransform) {
                obs_sceneitem_set_pos(item, &d.pos);
                obs_sceneitem_set_rot(item, d.rotation);
                obs_sceneitem_set_scale(item, &d.scale);
                obs_sceneitem_set_alignment(item, d.alignment);
                obs_sceneitem_set_bounds_type(item, d.boundsType);
                obs_sceneitem_set_bounds_alignment(item, d.boundsAlignment);
                obs_sceneitem_set_bounds(item, &d.bounds);
            }
            obs_video_info video = {};
            obs_get_video_info(&video);
            const char *id = obs_source_get_id(d.source);
            // Replaces any transform set above. The item gets a canvas-sized box at 0, 0 and is
            // fitted inside it with its proportions kept: a square source on a 1920x1080 canvas
            // shows as 1080x1080 in the middle.
            if (id && strcmp(id, "talvo_background_template_source") == 0) {
                obs_transform_info info = {};
                vec2_set(&info.scale, 1.0f, 1.0f);
                info.alignment = OBS_ALIGN_TOP | OBS_ALIGN_LEFT;
                info.bounds_type = OBS_BOUNDS_SCALE_INNER;
                info.bounds_alignment = OBS_ALIGN_CENTER;
                vec2_set(&info.bounds, float(video.base_width), float(video.base_height));
                obs_sceneitem_set_info(item, &info);
            } else if (id && strcmp(id, "talvo_mobile") == 0) {
                obs_transform_info info = {};
                // Reads the current transform first, so rotation and bounds survive. Alignment,
                // position and scale are overwritten, including the scale that ApplyPlacement
                // chose.
                obs_sceneitem_get_info(item, &info);
                info.alignment = OBS_ALIGN_CENTER;
                vec2_set(&info.pos, float(video.base_width) / 2.0f, float(video.base_height) / 2.0f);
                // On a 1080 high canvas the scale is 1.6875, so a source 640 high fills the height
                // exactly.
                const float scale = float(video.base_height) / 640.0f;
                vec2_set(&info.scale, scale, scale);
                obs_sceneitem_set_info(item, &info);
            }
        },
        &update);
    return update.item;
}
