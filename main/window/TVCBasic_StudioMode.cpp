// The main window's studio mode: switching it, the program display beside the editing preview,
// where the program is drawn inside it, and the apply step that sends the preview to the program.
#include "TVCBasic.h"

#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBasicMetaTypes.h"
#include "TVCMainView.h"
#include "TVCPreviewTitle.h"
#include "TVCQTDisplay.h"
#include "TVCSceneListView.h"
#include "TVCFrontendApi.h"
#include "tracelog.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QStyle>

#include <cmath>

namespace {

const char *kMenuModule = "main/main-menu";
const char *kDashes = "------------------------------------------------";

} // namespace

void TVCBasic::SetPreviewProgramMode(bool enabled)
{
    if (IsPreviewProgramMode() == enabled)
        return;

    if (auto *frame = qobject_cast<TVCMainView *>(mainView))
        frame->setStudioModeChecked(enabled);
    if (ui && ui->actionStudioMode) {
        ui->actionStudioMode->setText(TVCApplication::LocaleText(enabled ? "Basic.MainMenu.View.StudioModeOff"
                                                                 : "Basic.MainMenu.View.StudioModeOn"));
        ui->actionStudioMode->setChecked(enabled);
    }
    studioMode.exchange(enabled);
    if (ui && ui->previewTitle)
        ui->previewTitle->SetStudioModeStatus(enabled);
    TVCSceneListView *panel = scenePanel();
    if (panel)
        panel->OnStudioModeStatus(enabled);
    if (ui && ui->previewContainer) {
        ui->previewContainer->setProperty("studio_mode", enabled ? "on" : "off");
        ui->previewContainer->style()->unpolish(ui->previewContainer);
        ui->previewContainer->style()->polish(ui->previewContainer);
    }

    if (enabled) {
        if (!previewEnabled)
            EnablePreviewDisplay(true);
        CreateProgramDisplay();

        OBSSourceAutoRelease current = GetCurrentScene();
        if (obs_scene_t *scene = obs_scene_from_source(current)) {
            OBSSceneAutoRelease duplicate =
                obs_scene_duplicate(scene, obs_source_get_name(current), OBS_SCENE_DUP_PRIVATE_REFS);
            OBSSourceAutoRelease transition = obs_get_output_source(0);
            if (transition && obs_source_get_type(transition) == OBS_SOURCE_TYPE_TRANSITION) {
                obs_transition_set(transition, obs_scene_get_source(duplicate));
                obs_transition_force_stop(transition);
            } else {
                obs_set_output_source(0, obs_scene_get_source(duplicate));
            }
            obs_source_inc_showing(current);
            OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(current);
            lastScene = weak.Get();
            programScene = weak.Get();
        }
        if (QBoxLayout *layout = ui ? qobject_cast<QBoxLayout *>(ui->previewContainer->layout()) : nullptr)
            layout->addWidget(program, 1);

        if (m_api)
            m_api->on_event(26);
        tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Switched to Preview/Program mode");
    } else {
        OBSSourceAutoRelease programSource = GetProgramSource();
        OBSSource target = programSource.Get();
        if (!target) {
            OBSSourceAutoRelease current = GetCurrentScene();
            target = current.Get();
        }
        if (programSource)
            SetCurrentScene(programSource, true);
        TransitionToScene(target, true);

        delete program.data();
        OBSSourceAutoRelease last = obs_weak_source_get_source(lastScene);
        if (last)
            obs_source_dec_showing(last);
        lastScene = nullptr;
        programScene = nullptr;
        if (!previewEnabled)
            EnablePreviewDisplay(false);

        if (m_api)
            m_api->on_event(27);
        tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Switched to regular Preview mode");
    }
    tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "%s", kDashes);

    ApplyPreviewLayoutDirection();
    UpdateTitleBar();
}

// ---- the program display

void TVCBasic::CreateProgramDisplay()
{
    if (program || !ui || !ui->previewContainer)
        return;
    program = new TVCQTDisplay(ui->previewContainer);
    program->setObjectName(QStringLiteral("mainPreviewDisplay"));
    program->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    program->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(program.data(), &QWidget::customContextMenuRequested, this,
            &TVCBasic::on_program_customContextMenuRequested);
    connect(program.data(), &TVCQTDisplay::DisplayCreated, this, &TVCBasic::OnProgramDisplayCreated);
    connect(program.data(), &TVCQTDisplay::DisplayResized, this, [this]() {
        obs_video_info ovi;
        if (obs_get_video_info(&ovi))
            ResizeProgram(ovi.base_width, ovi.base_height);
    });
    connect(program.data(), &TVCQTDisplay::AdjustResizeView, this, [this](QLabel *, QLabel *view, bool &handled) {
        const qreal ratio = program ? program->devicePixelRatioF() : 1.0;
        view->setGeometry(QRect(int(programX / ratio), int(programY / ratio), int(programCX / ratio),
                                int(programCY / ratio)));
        handled = true;
    }, Qt::DirectConnection);
    // The display may already exist by the time the connection stands.
    if (program->GetDisplay())
        OnProgramDisplayCreated();
}

void TVCBasic::OnProgramDisplayCreated()
{
    if (!program)
        return;
    if (obs_display_t *display = program->GetDisplay()) {
        // Once per display: a second DisplayCreated for the same display must not draw twice.
        obs_display_remove_draw_callback(display, TVCBasic::RenderProgram, this);
        obs_display_add_draw_callback(display, TVCBasic::RenderProgram, this);
    }
    obs_video_info ovi;
    if (obs_get_video_info(&ovi))
        ResizeProgram(ovi.base_width, ovi.base_height);
}

void TVCBasic::ResizeProgram(uint32_t cx, uint32_t cy)
{
    if (!program || !cx || !cy)
        return;
    const QSize size = TVCQTDisplay::GetPixelSize(program);
    int x = 0;
    int y = 0;
    float scale = 0.0f;
    GetScaleAndCenterPos(size.width() - 50, size.height() - 50, cx, cy, x, y, scale);
    programScale = scale;
    programX = x + 25;
    programY = y + 25;
    programCX = int(float(cx) * scale);
    programCY = int(float(cy) * scale);
}

void TVCBasic::RenderProgram(void *data, uint32_t width, uint32_t height)
{
    auto *main = static_cast<TVCBasic *>(data);
    obs_video_info ovi;
    if (!obs_get_video_info(&ovi))
        return;
    const float scale = main->programScale;
    const int cx = int(float(ovi.base_width) * scale);
    const int cy = int(float(ovi.base_height) * scale);
    const float x = float(main->programX);
    const float y = float(main->programY);

    // The display's whole viewport, as libobs set it for the callbacks, stays: on libobs's OpenGL
    // every viewport change asks the X server for the window's size. The canvas is placed by the
    // projection and scaled by the matrix instead, onto the same pixels.
    gs_projection_push();
    gs_ortho(-x, float(width) - x, -y, float(height) - y, -100.0f, 100.0f);
    gs_matrix_push();
    gs_matrix_scale3f(float(cx) / float(ovi.base_width), float(cy) / float(ovi.base_height), 1.0f);
    obs_render_main_texture_src_color_only();
    gs_matrix_pop();
    gs_load_vertexbuffer(nullptr);
    gs_projection_pop();
}

void TVCBasic::TransitionClicked()
{
    tvc_ui_step(false, "main/main-frame", "Apply Button", "Click", __FILE__, __LINE__);
    if (!IsPreviewProgramMode())
        return;
    OBSSourceAutoRelease current = GetCurrentScene();
    TransitionToScene(OBSSource(current.Get()));
}

TVCQTDisplay *TVCBasic::programDisplay() const
{
    return program.data();
}
