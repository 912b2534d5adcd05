/*
 * Draws one studio picture into a libobs display and, for the multiview, lets mouse clicks pick or
 * transition scenes. The constructor takes its references, hooks a draw callback to the display
 * and sets ready last; the destructor undoes these steps. Every frame then goes through DrawSingle
 * or DrawMultiview on the graphics thread, while the main thread owns the settings and lists that
 * RebuildMultiview fills. The updating flag keeps frames away from those lists during a rebuild.
 * SceneCellAt repeats the drawn layout in integer window coordinates, so a change to the cell
 * geometry has to be made in both places.
 */
#include "TVCProjector.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "obs-ext-source-ids.h"

#include "frontkit.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "tvc-frontend-api.h"
#include <graphics/matrix4.h>
#include <graphics/vec4.h>

#include <algorithm>
#include <cmath>

namespace {

// Neither list owns its projectors: the constructor adds the pointer and the destructor removes
// it. Full-screen projectors are not in the windowed list.
QList<TVCProjector *> g_multiviewProjectors;
QList<TVCProjector *> g_windowedProjectors;

// Colours are written as 0xAARRGGBB; setColor reorders the bytes for libobs.
constexpr uint32_t kOuterColor = 0xFFD0D0D0;
constexpr uint32_t kBackgroundColor = 0xFF000000;
constexpr uint32_t kLabelColor = 0xD91F1F1F;
constexpr uint32_t kPreviewColor = 0xFF00D000;
constexpr uint32_t kProgramColor = 0xFFD00000;
constexpr float kBorder = 4.0f;
constexpr float kDoubleBorder = 8.0f;

struct Fitted {
    int x, y, cx, cy;
    float scale;
};

// Fits the target into the window at one common scale and centres it. The scale is kept because
// startRegion needs it to turn canvas coordinates into window pixels.
Fitted scaleAndCentre(int targetCX, int targetCY, int windowCX, int windowCY)
{
    Fitted f {};
    TVCMainWindow::GetScaleAndCenterPos(windowCX, windowCY, uint32_t(targetCX), uint32_t(targetCY), f.x, f.y, f.scale);
    f.cx = int(targetCX * f.scale);
    f.cy = int(targetCY * f.scale);
    return f;
}

// vec4_from_rgba expects red in the lowest byte, so red and blue trade places while alpha and
// green stay. For example 0xFFD00000 becomes 0xFF0000D0, which is still red.
void setColor(gs_eparam_t *param, uint32_t argb)
{
    vec4 color;
    vec4_from_rgba(&color, (argb & 0xFF00FF00) | ((argb & 0xFF) << 16) | ((argb >> 16) & 0xFF));
    gs_effect_set_vec4(param, &color);
}

// With no texture the sprite has no size of its own, so width and height are passed in; their
// fractions are cut off. The box obeys the matrix already in force, which lets RenderLabel draw it
// in label units.
void drawBox(gs_effect_t *solid, gs_eparam_t *param, float x, float y, float cx, float cy, uint32_t argb)
{
    gs_matrix_push();
    gs_matrix_translate3f(x, y, 0.0f);
    setColor(param, argb);
    while (gs_effect_loop(solid, "Solid"))
        gs_draw_sprite(nullptr, 0, uint32_t(cx), uint32_t(cy));
    gs_matrix_pop();
}

// A region of the drawing: its own viewport and projection, so what is rendered there stays in it.
void startRegion(const Fitted &f, float x, float y, float cx, float cy)
{
    // Both the old projection and the old viewport are saved here, so each call needs a matching
    // endRegion. The projection spans the region in canvas units, so the caller's translation to
    // the same x and y still holds. At scale 0.5 without offset, a region at x 964 and 952 wide
    // gets a viewport at pixel 482, 476 wide.
    gs_projection_push();
    gs_viewport_push();
    gs_set_viewport(int(x * f.scale + f.x), int(y * f.scale + f.y), int(cx * f.scale), int(cy * f.scale));
    gs_ortho(x, x + cx, y, y + cy, -100.0f, 100.0f);
}

void endRegion()
{
    gs_viewport_pop();
    gs_projection_pop();
}

// Null when there is no application object; callers then keep the values they have.
config_t *globalConfig()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

} // namespace

// A negative monitor means a window, any other value full screen on that monitor. The projector
// takes its own reference to the source, so the caller keeps and releases its own.
TVCProjector::TVCProjector(QWidget *parent, obs_source_t *source_, int monitor_, QString title, ProjectorType type_)
    : TVCQTDisplay(parent, Qt::Window, TVCDpiHelper()), source(source_ ? obs_source_get_ref(source_) : nullptr),
      monitor(monitor_), windowed(monitor_ < 0), name(std::move(title)), type(type_)
{
    // The projector closes itself when its source is removed; without this its reference would
    // hold on to a removed source.
    if (source)
        removedSignal.Connect(obs_source_get_signal_handler(source), "remove", SourceRemoved, this);
    // Move events must arrive with no button held, as mouseMoveEvent decides there whether to hide
    // the cursor.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    if (windowed) {
        SetTitle(name);
        g_windowedProjectors.append(this);
    }

    // The callback can only be added once the display exists. The function and the data pointer
    // must be the same pair the destructor removes, so both places choose by type in the same way.
    connect(this, &TVCQTDisplay::DisplayCreated, this, [this](TVCQTDisplay *) {
        obs_display_add_draw_callback(GetDisplay(), type == ProjectorType::Multiview ? DrawMultiview : DrawSingle, this);
        obs_display_set_background_color(GetDisplay(), 0);
    }, Qt::DirectConnection);
    // The handled flag is a reference the sender reads back, which is why the connection has to be
    // direct.
    connect(this, &TVCQTDisplay::AdjustResizeView, this, [this](QLabel *screen, QLabel *, bool &handled) {
        if (screen)
            screen->setGeometry(QRect(QPoint(0, 0), GetPixelSize()));
        handled = true;
    }, Qt::DirectConnection);

    if (type == ProjectorType::Multiview) {
        // Vertex buffers and effects may only be touched inside the graphics context.
        obs_enter_graphics();
        // Records the points as one line strip and hands back a vertex buffer, which the
        // destructor has to destroy.
        auto strip = [](std::initializer_list<std::pair<float, float>> points) {
            gs_render_start(true);
            for (const auto &[x, y] : points)
                gs_vertex2f(x, y);
            return gs_render_save();
        };
        // Points run from 0 to 1 and are stretched to the canvas when drawn. The first two frames
        // leave margins of 3.5% and 5%.
        const float a = 0.035f, g = 0.05f;
        guides[0] = strip({{a, a}, {a, 1 - a}, {1 - a, 1 - a}, {1 - a, a}, {a, a}});
        guides[1] = strip({{g, g}, {g, 1 - g}, {1 - g, 1 - g}, {1 - g, g}, {g, g}});
        // A 4:3 frame inside a 16:9 canvas: 0.675 of 16 is 10.8 and 0.9 of 9 is 8.1, and 10.8 /
        // 8.1 is 4 / 3.
        guides[2] = strip({{0.1625f, 0.05f}, {0.8375f, 0.05f}, {0.8375f, 0.95f}, {0.1625f, 0.95f}, {0.1625f, 0.05f}});
        // The last three guides are short ticks, a tenth of the canvas long, in the middle of the
        // left, top and right edges.
        guides[3] = strip({{0.0f, 0.5f}, {0.1f, 0.5f}});
        guides[4] = strip({{0.5f, 0.0f}, {0.5f, 0.1f}});
        guides[5] = strip({{1.0f, 0.5f}, {0.9f, 0.5f}});
        solid = obs_get_base_effect(OBS_EFFECT_SOLID);
        color = gs_effect_get_param_by_name(solid, "color");
        obs_leave_graphics();
        // Called after leaving the graphics context because it releases sources, which must not
        // happen under the graphics lock.
        RebuildMultiview();
        g_multiviewProjectors.append(this);
    }

    // Counted, not switched: the destructor gives back exactly one.
    if (TVCApplication *app = TVCApplication::Get())
        app->IncrementSleepInhibition();
    if (source)
        obs_source_inc_showing(source);
    // Set last, so a frame that comes earlier returns before it reads half-built members.
    ready = true;
}

// Undoes the constructor: frames are stopped first, then the showing counts, graphics objects and
// list entries go, and the source reference is dropped at the end.
TVCProjector::~TVCProjector()
{
    ready = false;
    if (!GetDisplay())
        CreateDisplay();
    if (GetDisplay())
        obs_display_remove_draw_callback(GetDisplay(), type == ProjectorType::Multiview ? DrawMultiview : DrawSingle, this);
    // For the preview this may be a different source from the one passed in; DrawSingle moves the
    // showing count along with the reference, so the balance still holds.
    if (source)
        obs_source_dec_showing(source);
    if (type == ProjectorType::Multiview) {
        ClearMultiview();
        obs_enter_graphics();
        for (gs_vertbuffer_t *&guide : guides) {
            gs_vertexbuffer_destroy(guide);
            guide = nullptr;
        }
        obs_leave_graphics();
    }
    g_multiviewProjectors.removeAll(this);
    g_windowedProjectors.removeAll(this);
    if (TVCApplication *app = TVCApplication::Get())
        app->DecrementSleepInhibition();
    // Disconnected before the release, because the signal handler belongs to the source and may go
    // away with it.
    removedSignal.Disconnect();
    obs_source_release(source);
}

obs_source_t *TVCProjector::GetSource() const
{
    return source ? obs_source_get_ref(source) : nullptr;
}

// The name is stored without the translated prefix, since RenameProjector compares against the
// bare name. Only source and scene projectors get a prefix in the window title.
void TVCProjector::SetTitle(const QString &newName)
{
    name = newName;
    switch (type) {
    case ProjectorType::Source:
        setWindowTitle(TVCApplication::LocaleText("SourceWindow") + QStringLiteral(" - ") + newName);
        break;
    case ProjectorType::Scene:
        setWindowTitle(TVCApplication::LocaleText("SceneWindow") + QStringLiteral(" - ") + newName);
        break;
    default: setWindowTitle(newName); break;
    }
}

// Matches by name alone, not by type, so a source and a scene projector with the same name would
// both be renamed.
void TVCProjector::RenameProjector(const QString &oldName, const QString &newName)
{
    for (TVCProjector *projector : qAsConst(g_windowedProjectors))
        if (projector->name == oldName)
            projector->SetTitle(newName);
}

const QList<TVCProjector *> &TVCProjector::multiviewProjectors()
{
    return g_multiviewProjectors;
}

// Closes by deleting the top-level host, or the projector itself if there is none. The deletion is
// deferred, so the menu or event handler that led here can finish first.
void TVCProjector::EscapeTriggered()
{
    QWidget *host = tvc_get_toplevel_view(this);
    (host ? host : this)->deleteLater();
}

void TVCProjector::SourceRemoved(void *data, calldata_t *)
{
    // The signal can come from another thread, and widgets may only be touched on their own, so
    // the call is queued. The slot is found by its name at run time: renaming EscapeTriggered
    // without changing this string still compiles but no longer closes the projector.
    QMetaObject::invokeMethod(static_cast<TVCProjector *>(data), "EscapeTriggered", Qt::QueuedConnection);
}

// Makes a private text source whose reference belongs to the caller. The spaces pad the drawn text
// only; the source name stays bare, and LabelTexts reads that.
obs_source_t *TVCProjector::CreateLabel(const char *text, size_t h)
{
    OBSDataAutoRelease settings = obs_data_create();
    OBSDataAutoRelease font = obs_data_create();
    obs_data_set_string(font, "face", "Arial");
    obs_data_set_int(font, "flags", 1);
    // The font size follows the canvas height: at 1080 lines the big labels pass 540 and get 55,
    // the scene labels pass 360 and get 36.
    obs_data_set_int(font, "size", int(double(h) / 9.81));
    obs_data_set_obj(settings, "font", font);
    obs_data_set_string(settings, "text", (std::string(" ") + text + " ").c_str());
    obs_data_set_bool(settings, "outline", false);
    return obs_source_create_private(tvc_linux_source_id("text_gdiplus"), text, settings);
}

// Takes back the showing count RebuildMultiview gave each scene; a scene that no longer exists has
// none to take back. Frames must already be held off, by updating or by the removed callback.
void TVCProjector::ClearMultiview()
{
    for (const OBSWeakSource &weak : multiviewScenes) {
        OBSSourceAutoRelease scene = obs_weak_source_get_source(weak);
        if (scene)
            obs_source_dec_showing(scene);
    }
    sceneCount = 0;
    multiviewScenes.clear();
    labelCount = 0;
    multiviewLabels.clear();
    obs_enter_graphics();
    // Label textures belong to the graphics context, so only this part runs inside it.
    for (const auto &texture : labelTextures) {
        gs_texrender_destroy(texture->render);
        gs_texture_destroy(texture->copy);
    }
    obs_leave_graphics();
    labelTextureCount = 0;
    labelTextures.clear();
}

void TVCProjector::RebuildMultiview()
{
    // Frames are drawn under the graphics lock: once it has been taken here, no frame still reads
    // the lists, and later ones skip while updating is set. The lists are cleared and rebuilt
    // outside the lock: releasing a source takes the source list's lock, which the graphics
    // thread holds while it ticks sources that wait for the graphics lock.
    updating = true;
    obs_enter_graphics();
    obs_leave_graphics();
    ClearMultiview();

    // Starts at zero, so if no video is set up the canvas falls back to 1 by 1 and the divisions
    // below stay defined.
    obs_video_info ovi {};
    obs_get_video_info(&ovi);
    canvasWidth = float(ovi.base_width ? ovi.base_width : 1);
    canvasHeight = float(ovi.base_height ? ovi.base_height : 1);
    canvasRatio = canvasWidth / canvasHeight;

    // OBSSource adds a reference of its own, so the one from CreateLabel is released at once.
    // Labels and label textures grow together and share an index, which RenderLabel relies on.
    auto addLabel = [this](const char *text, size_t h) {
        multiviewLabels.emplace_back(OBSSource(CreateLabel(text, h)));
        obs_source_release(multiviewLabels.back());
        ++labelCount;
        labelTextures.push_back(std::make_shared<LabelTexture>());
        ++labelTextureCount;
    };
    // These two must come first: the big cells use labels 0 and 1, and scene cell i uses label i +
    // 2.
    addLabel("EDIT", ovi.base_height / 2);
    addLabel("LIVE", ovi.base_height / 2);

    config_t *config = globalConfig();
    if (config) {
        layout = uint8_t(config_get_int(config, "BasicWindow", "MultiviewLayout"));
        drawNames = config_get_bool(config, "BasicWindow", "MultiviewDrawNames");
        drawAreas = config_get_bool(config, "BasicWindow", "MultiviewDrawAreas");
        mouseSwitch = config_get_bool(config, "BasicWindow", "MultiviewMouseSwitch");
        transitionOnDoubleClick = config_get_bool(config, "BasicWindow", "TransitionOnDoubleClick");
    }

    // Layout 4 splits the canvas in thirds, the others in halves, and a scene cell is half a big
    // cell each way. On 1920x1080 layout 4 has big cells of 640x360 and scene cells of 320x180, so
    // 6 by 4 of them fill the 720 lines below. The others have 960x540 and 480x270, with 8 scene
    // cells.
    if (layout == 4) {
        bigCellWidth = canvasWidth / 3;
        bigCellHeight = canvasHeight / 3;
    } else {
        bigCellWidth = canvasWidth * 0.5f;
        bigCellHeight = canvasHeight * 0.5f;
    }
    maxSceneCells = layout == 4 ? 24 : 8;
    // The border takes 4 units on each side. Width and height are scaled apart because the inner
    // cell is not quite in the canvas ratio: 952 / 1920 is about 0.496, 532 / 1080 about 0.493.
    bigInnerWidth = bigCellWidth - kDoubleBorder;
    bigInnerHeight = bigCellHeight - kDoubleBorder;
    bigScaleX = bigInnerWidth / canvasWidth;
    bigScaleY = bigInnerHeight / canvasHeight;
    sceneCellWidth = bigCellWidth * 0.5f;
    sceneCellHeight = bigCellHeight * 0.5f;
    sceneInnerWidth = sceneCellWidth - kDoubleBorder;
    sceneInnerHeight = sceneCellHeight - kDoubleBorder;
    sceneScaleX = sceneInnerWidth / canvasWidth;
    sceneScaleY = sceneInnerHeight / canvasHeight;

    usedSceneCells = 0;
    obs_frontend_source_list scenes {};
    obs_frontend_get_scenes(&scenes);
    for (size_t i = 0; i < scenes.sources.num && usedSceneCells < maxSceneCells; i++) {
        obs_source_t *scene = scenes.sources.array[i];
        OBSDataAutoRelease priv = obs_source_get_private_settings(scene);
        // A scene with no stored choice is shown; only an explicit false hides it.
        obs_data_set_default_bool(priv, "show_in_multiview", true);
        if (!obs_data_get_bool(priv, "show_in_multiview"))
            continue;
        // Hidden scenes use up neither a cell nor a number, so cell i always matches
        // multiviewScenes[i] and its label reads i + 1.
        ++usedSceneCells;
        // Held weakly, so an open multiview does not keep a deleted scene alive.
        OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(scene);
        multiviewScenes.emplace_back(OBSWeakSource(weak.Get()));
        ++sceneCount;
        obs_source_inc_showing(scene);
        const std::string text = std::to_string(usedSceneCells) + " - " + obs_source_get_name(scene);
        addLabel(text.c_str(), ovi.base_height / 3);
    }
    // The list holds references to its scenes and gives them up here, so no raw scene pointer from
    // it may be kept.
    obs_frontend_source_list_free(&scenes);
    // Only now may frames read the new lists and geometry.
    updating = false;
}

QStringList TVCProjector::LabelTexts() const
{
    QStringList texts;
    for (const OBSSource &label : multiviewLabels)
        texts << QString::fromUtf8(obs_source_get_name(label));
    return texts;
}

// Runs on the graphics thread for each frame. A held source is drawn at its own size; without one
// the main output is drawn at canvas size.
void TVCProjector::DrawSingle(void *data, uint32_t cx, uint32_t cy)
{
    auto *p = static_cast<TVCProjector *>(data);
    if (!p->ready)
        return;
    TVCMainWindow *main = TVCMainWindow::Get();
    int targetCX, targetCY;
    if (p->source) {
        // A source may report a size of zero, which the fit could not divide by.
        targetCX = std::max(int(obs_source_get_width(p->source)), 1);
        targetCY = std::max(int(obs_source_get_height(p->source)), 1);
    } else {
        obs_video_info ovi {};
        obs_get_video_info(&ovi);
        targetCX = std::max(int(ovi.base_width), 1);
        targetCY = std::max(int(ovi.base_height), 1);
    }
    const Fitted f = scaleAndCentre(targetCX, targetCY, int(cx), int(cy));
    gs_viewport_push();
    gs_projection_push();
    gs_set_viewport(f.x, f.y, f.cx, f.cy);
    gs_ortho(0.0f, float(targetCX), 0.0f, float(targetCY), -100.0f, 100.0f);

    // The preview follows the current scene in studio mode. Outside it the source is dropped, so
    // the main texture is drawn instead.
    if (p->type == ProjectorType::Preview) {
        if (main && main->IsPreviewProgramMode()) {
            // ---- GetCurrentScene hands over a reference of its own
            OBSSourceAutoRelease current = main->GetCurrentScene();
            if (current.Get() != p->source) {
                // Count and reference move together: the old source loses both, the new one gains
                // both. The destructor depends on this.
                if (p->source) {
                    obs_source_dec_showing(p->source);
                    obs_source_release(p->source);
                }
                // A second reference is needed because current gives up its own at the end of this
                // block.
                p->source = current ? obs_source_get_ref(current) : nullptr;
                if (p->source)
                    obs_source_inc_showing(p->source);
            }
        } else if (p->source) {
            obs_source_dec_showing(p->source);
            obs_source_release(p->source);
            p->source = nullptr;
        }
    }
    if (p->source)
        obs_source_video_render(p->source);
    else
        obs_render_main_texture();
    gs_projection_pop();
    gs_viewport_pop();
}

// Sets the top-left corner of scene cell i in canvas units. Layout 1 puts two rows of four at the
// top, 2 and 3 put two columns at the right and left, 4 puts rows of six under the big cells, and
// the rest use the bottom half. In layout 4 on 1920x1080, cell 8 is column 2, row 1: x 640, y 180
// + 360 = 540.
void TVCProjector::UpdateSceneCellPosition(size_t i)
{
    const float w = sceneCellWidth, h = sceneCellHeight;
    switch (layout) {
    case 1:
        cellX = i <= 3 ? i * w : (i - 4) * w;
        cellY = i <= 3 ? 0 : h;
        break;
    case 2:
        cellX = bigCellWidth + (i % 2 ? w : 0);
        cellY = (i / 2) * h;
        break;
    case 3:
        cellX = i % 2 ? w : 0;
        cellY = (i / 2) * h;
        break;
    case 4:
        cellX = (i % 6) * w;
        cellY = (i / 6) * h + bigCellHeight;
        break;
    default:
        cellX = i <= 3 ? i * w : (i - 4) * w;
        cellY = i <= 3 ? bigCellHeight : bigCellHeight + h;
        break;
    }
    sceneInnerX = cellX + kBorder;
    sceneInnerY = cellY + kBorder;
}

// Places the edit cell, or the live cell when program is set, in the space the scene cells leave
// free. Side by side, live is on the right; in layouts 2 and 3 they are stacked with live on top.
void TVCProjector::UpdateBigCellPositions(float offset, bool program)
{
    const float t = kBorder;
    switch (layout) {
    case 1:
        cellX = t;
        cellY = bigCellHeight + t;
        labelLeft = offset;
        // 85% of the way down the lower big cell; cells in the upper row use 0.85.
        labelTop = bigCellHeight * 1.85f;
        if (program) {
            cellX += bigCellWidth;
            labelLeft += bigCellWidth;
        }
        break;
    case 2:
    case 3:
        cellX = layout == 3 ? bigCellWidth + t : t;
        cellY = bigCellHeight + t;
        labelLeft = layout == 3 ? offset + bigCellWidth : offset;
        labelTop = bigCellHeight * 1.85f;
        if (program) {
            cellY = t;
            labelTop = bigCellHeight * 0.85f;
        }
        break;
    case 4:
        // Two cells of a third each leave a third over, split into a gap of half a cell on either
        // side. On a 1920 canvas the cells start at 324 and 964.
        cellX = bigCellWidth / 2 + t;
        cellY = t;
        labelLeft = bigCellWidth / 2 + offset;
        labelTop = bigCellHeight * 0.85f;
        if (program) {
            cellX += bigCellWidth;
            labelLeft += bigCellWidth;
        }
        break;
    default:
        cellX = t;
        cellY = t;
        labelLeft = offset;
        labelTop = bigCellHeight * 0.85f;
        if (program) {
            cellX += bigCellWidth;
            labelLeft += bigCellWidth;
        }
        break;
    }
}

void TVCProjector::DrawMultiview(void *data, uint32_t cx, uint32_t cy)
{
    auto *p = static_cast<TVCProjector *>(data);
    // Checked before any list or geometry is read, since RebuildMultiview may be changing them.
    if (p->updating || !p->ready)
        return;
    TVCMainWindow *main = TVCMainWindow::Get();
    const int targetCX = int(p->canvasWidth), targetCY = int(p->canvasHeight);
    const Fitted f = scaleAndCentre(targetCX, targetCY, int(cx), int(cy));
    // ---- the program is the studio-mode program scene (not its private duplicate in
    // output channel 0); both calls hand over a reference of their own.
    OBSSourceAutoRelease preview = main ? main->GetCurrentScene() : nullptr;
    OBSSourceAutoRelease program = main ? main->GetProgramSource() : nullptr;
    const bool studio = main && main->IsPreviewProgramMode();

    gs_viewport_push();
    gs_projection_push();
    gs_set_viewport(f.x, f.y, f.cx, f.cy);
    gs_ortho(0.0f, p->canvasWidth, 0.0f, p->canvasHeight, -100.0f, 100.0f);
    // The whole canvas gets the border colour first; cells painted over it leave it visible as
    // their frame.
    drawBox(p->solid, p->color, 0, 0, p->canvasWidth, p->canvasHeight, kOuterColor);

    // Read once, so both loops work with the same limits for the whole frame.
    const size_t scenes = size_t(p->sceneCount.load());
    const size_t labels = size_t(p->labelCount.load());
    for (size_t i = 0; i < p->maxSceneCells; i++) {
        p->UpdateSceneCellPosition(i);
        if (i >= p->usedSceneCells || i >= scenes) {
            drawBox(p->solid, p->color, p->cellX, p->cellY, p->sceneCellWidth, p->sceneCellHeight, kOuterColor);
            drawBox(p->solid, p->color, p->sceneInnerX, p->sceneInnerY, p->sceneInnerWidth, p->sceneInnerHeight,
                    kBackgroundColor);
            continue;
        }
        OBSSourceAutoRelease scene = obs_weak_source_get_source(p->multiviewScenes[i]);
        if (!scene)
            continue;
        // The program scene wins over the preview when both are the same. Outside studio mode the
        // current scene is the one on air, so it gets the program colour.
        uint32_t highlight = kOuterColor;
        if (scene.Get() == program.Get())
            highlight = kProgramColor;
        else if (scene.Get() == preview.Get())
            highlight = studio ? kPreviewColor : kProgramColor;
        drawBox(p->solid, p->color, p->cellX, p->cellY, p->sceneCellWidth, p->sceneCellHeight, highlight);
        drawBox(p->solid, p->color, p->sceneInnerX, p->sceneInnerY, p->sceneInnerWidth, p->sceneInnerHeight,
                kBackgroundColor);
        // The matrix shrinks the canvas-sized scene to the inner cell, and the region cuts off
        // whatever a scene draws beyond it.
        gs_matrix_push();
        gs_matrix_translate3f(p->sceneInnerX, p->sceneInnerY, 0.0f);
        gs_matrix_scale3f(p->sceneScaleX, p->sceneScaleY, 1.0f);
        startRegion(f, p->sceneInnerX, p->sceneInnerY, p->sceneInnerWidth, p->sceneInnerHeight);
        obs_source_video_render(scene);
        endRegion();
        gs_matrix_pop();

        if (p->drawNames && i + 2 < labels && p->multiviewLabels[i + 2]) {
            obs_source_t *label = p->multiviewLabels[i + 2];
            // Labels are drawn at the big-cell scale, about a half, or a third in layout 4, so
            // half the drawn width is width / 4 or width / 6. In a 480-wide cell a label of 400
            // starts at 240 - 100 = 140.
            const float n = p->layout == 4 ? 6.0f : 4.0f;
            const float width = float(obs_source_get_width(label));
            p->labelOffset = std::max(0.0f, p->sceneCellWidth * 0.5f - width / n);
            const bool fits = p->sceneCellWidth * 0.5f > width / n;
            // A label that is too wide needs its texture slot, so that slot must exist; one that
            // fits is drawn directly.
            if (fits || i + 2 < size_t(p->labelTextureCount.load()))
                p->RenderLabel(i + 2, p->cellX + p->labelOffset + (fits ? 0 : 10), p->cellY + p->sceneCellHeight * 0.85f,
                               fits ? width : p->bigCellWidth - 20, p->cellY * 0.015f, !fits);
        }
    }

    for (int big = 0; big < 2; big++) {
        if (labels < size_t(big + 1))
            break;
        obs_source_t *label = p->multiviewLabels[size_t(big)];
        const float width = label ? float(obs_source_get_width(label)) : 0.0f;
        p->labelOffset = std::max(0.0f, p->bigCellWidth * 0.5f - width / 2.0f);
        p->UpdateBigCellPositions(p->labelOffset, big == 1);
        drawBox(p->solid, p->color, p->cellX, p->cellY, p->bigInnerWidth, p->bigInnerHeight, kBackgroundColor);
        gs_matrix_push();
        gs_matrix_translate3f(p->cellX, p->cellY, 0.0f);
        gs_matrix_scale3f(p->bigScaleX, p->bigScaleY, 1.0f);
        startRegion(f, p->cellX, p->cellY, p->bigInnerWidth, p->bigInnerHeight);
        // The edit cell shows the preview scene only in studio mode; otherwise both big cells show
        // the main output.
        if (big == 0 && studio && preview)
            obs_source_video_render(preview);
        else
            obs_render_main_texture();
        if (big == 0 && p->drawAreas) {
            gs_matrix_push();
            // The guides are in units of 0 to 1, so they are stretched to the canvas first and
            // then shrunk with the cell by the outer matrix.
            gs_matrix_scale3f(float(targetCX), float(targetCY), 1.0f);
            setColor(p->color, kOuterColor);
            while (gs_effect_loop(p->solid, "Solid"))
                for (gs_vertbuffer_t *guide : p->guides) {
                    gs_load_vertexbuffer(guide);
                    // A vertex count of zero draws the whole loaded buffer, so guides of different
                    // lengths share this call.
                    gs_draw(GS_LINESTRIP, 0, 0);
                }
            gs_matrix_pop();
        }
        endRegion();
        gs_matrix_pop();
        if (p->drawNames && label)
            p->RenderLabel(size_t(big), p->labelLeft, p->labelTop, width, p->bigCellWidth * 0.015f, false);
    }
    // Fills the two side gaps beside the big cells. On 1920x1080 they start at x 4 and 640 * 2.5 +
    // 4 = 1604, each 312 wide and 2 * 172 + 8 = 352 high.
    if (p->layout == 4) {
        drawBox(p->solid, p->color, 4, 4, p->sceneInnerWidth, 2 * p->sceneInnerHeight + 8, kBackgroundColor);
        drawBox(p->solid, p->color, (8 + p->bigInnerWidth) * 2.5f + 4, 4, p->sceneInnerWidth,
                2 * p->sceneInnerHeight + 8, kBackgroundColor);
    }
    gs_projection_pop();
    gs_viewport_pop();
}

// A label on its box; a label too wide for its cell goes through its texture, cut to the cell.
void TVCProjector::RenderLabel(size_t index, float x, float y, float boxWidth, float extraHeight, bool clip)
{
    obs_source_t *label = multiviewLabels[index];
    const uint32_t w = obs_source_get_width(label), h = obs_source_get_height(label);
    gs_matrix_push();
    gs_matrix_translate3f(x, y, 0.0f);
    gs_matrix_scale3f(bigScaleX, bigScaleY, 1.0f);
    // Drawn under the big-cell scale, so box width and height are in label pixels, not canvas
    // units.
    drawBox(solid, color, 0, 0, boxWidth, float(h) + extraHeight, kLabelColor);
    if (!clip) {
        obs_source_video_render(label);
        gs_matrix_pop();
        return;
    }
    gs_matrix_pop();
    if (!w || !h)
        return;
    LabelTexture &texture = *labelTextures[index];
    // Made on first need and again when the label's size changes, so labels that fit never cost a
    // texture.
    if (!texture.render || texture.cx != w || texture.cy != h) {
        gs_texrender_destroy(texture.render);
        gs_texture_destroy(texture.copy);
        texture.render = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
        texture.copy = gs_texture_create(w, h, GS_RGBA, 1, nullptr, GS_DYNAMIC);
        texture.cx = w;
        texture.cy = h;
    }
    // Without the reset gs_texrender_begin refuses to render again, and the texture would keep its
    // old picture.
    gs_texrender_reset(texture.render);
    if (gs_texrender_begin(texture.render, w, h)) {
        vec4 clear;
        vec4_zero(&clear);
        // Cleared to transparent, so the box drawn before shows through around the letters.
        gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
        gs_enable_depth_test(false);
        gs_set_cull_mode(GS_NEITHER);
        gs_ortho(0.0f, float(w), 0.0f, float(h), -100.0f, 100.0f);
        gs_set_viewport(0, 0, int(w), int(h));
        obs_source_video_render(label);
        gs_texrender_end(texture.render);
    }
    gs_copy_texture(texture.copy, gs_texrender_get_texture(texture.render));
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_matrix_push();
    gs_matrix_translate3f(x, y + extraHeight * 0.5f, 0.0f);
    gs_matrix_scale3f(bigScaleX, bigScaleY, 1.0f);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture.copy);
    // Ten pixels less than the box that DrawMultiview asks for, and held at zero before the cast
    // to unsigned. On a 1920 canvas a label 1200 wide shows its first 930 pixels, about 461 units
    // once scaled.
    const uint32_t shown = uint32_t(std::max(0.0f, std::min(float(w), bigCellWidth - 30)));
    while (gs_effect_loop(effect, "Draw"))
        gs_draw_sprite_subregion(texture.copy, 0, 0, 0, shown, h);
    gs_matrix_pop();
}

// Finds the rectangle the scene cells take up in the window, then divides it into columns and
// rows. With ratio 2 in an 800x300 window, layout 0 gives x 100 to 700 and y 150 to 300, so cells
// are 150 by 75. Point (420, 240) is in column 2 of the lower row, cell 6.
int TVCProjector::SceneCellAt(int layout, double r, int W, int H, int x, int y)
{
    if (W <= 0 || H <= 0)
        return -1;
    int left = 0, top = 0, right = W, bottom = H;
    // True when the window is wider than the canvas, leaving bars at the sides; otherwise any bars
    // are above and below.
    const bool wide = r < double(W) / double(H);
    int columns = 4, rows = 2;
    switch (layout) {
    case 4:
        columns = 6;
        rows = 4;
        if (wide) {
            const int v = int(H * r);
            left = W / 2 - v / 2;
            right = v / 2 + W / 2;
            top = H / 3;
        } else {
            const int v = int(W / r);
            bottom = H / 2 + v / 2;
            // The drawing starts at H / 2 - v / 2 and the scene rows a third of its height lower,
            // which comes to H / 2 - v / 6.
            top = H / 2 - v / 6;
        }
        break;
    case 1:
        if (wide) {
            const int v = int(H * r) / 2;
            left = W / 2 - v;
            right = v + W / 2;
        } else {
            top = H / 2 - int(W / r) / 2;
        }
        bottom = H / 2;
        break;
    case 2:
    case 3:
        columns = 2;
        rows = 4;
        // Only the outer edge depends on the bars; the inner edge is the middle of the window, set
        // below.
        if (wide) {
            if (layout == 2)
                right = W / 2 + int(H * r) / 2;
            else
                left = W / 2 - int(H * r) / 2;
        } else {
            const int v = int(W / r) / 2;
            top = H / 2 - v;
            bottom = v + H / 2;
        }
        if (layout == 2)
            left = W / 2;
        else
            right = W / 2;
        break;
    default:
        if (wide) {
            const int v = int(H * r) / 2;
            left = W / 2 - v;
            right = v + W / 2;
        } else {
            bottom = H / 2 + int(W / r) / 2;
        }
        top = H / 2;
        break;
    }
    if (x < left || x > right || y < top || y > bottom)
        return -1;
    const int cellW = (right - left) / columns, cellH = (bottom - top) / rows;
    // In a tiny window a cell can round down to nothing, which the divisions below could not take.
    if (cellW <= 0 || cellH <= 0)
        return -1;
    int index;
    if (layout == 4)
        index = (x - left) / cellW + ((y - top) / cellH) * 6;
    else if (layout == 2 || layout == 3)
        index = ((y - top) / cellH) * 2 + (x > left + (right - left) / 2 ? 1 : 0);
    else
        index = (x - left) / cellW + (y > top + (bottom - top) / 2 ? 4 : 0);
    const int cells = layout == 4 ? 24 : 8;
    // The far edges count as inside, so a point on the right edge of the last row can land past
    // the last cell; it is turned into -1 here.
    return index >= 0 && index < cells ? index : -1;
}

// The projector's own size, not the active window's: it is right in full screen and while
// another window is active.
int TVCProjector::SceneCellUnder(const QPoint &pos) const
{
    return SceneCellAt(layout, canvasRatio, width(), height(), pos.x(), pos.y());
}

// Returns an empty reference for -1, an unused cell or a scene that is gone. Otherwise the result
// holds its own reference, so the scene lasts as long as the caller uses it.
OBSSource TVCProjector::SceneAtCell(int index) const
{
    if (index < 0 || size_t(index) >= usedSceneCells || size_t(index) >= multiviewScenes.size())
        return OBSSource();
    OBSSourceAutoRelease scene = obs_weak_source_get_source(multiviewScenes[size_t(index)]);
    return OBSSource(scene.Get());
}

void TVCProjector::mousePressEvent(QMouseEvent *event)
{
    TVCQTDisplay::mousePressEvent(event);
    // The close menu works for every projector type and does not depend on the mouse-switch
    // setting.
    if (event->button() == Qt::RightButton) {
        QMenu menu(this);
        menu.addAction(TVCApplication::LocaleText("Close"), this, &TVCProjector::EscapeTriggered);
        menu.exec(QCursor::pos());
        return;
    }
    // From here on a left click on a multiview cell makes its scene the current one, if the
    // setting allows it.
    if (event->button() != Qt::LeftButton || type != ProjectorType::Multiview || !mouseSwitch)
        return;
    const OBSSource scene = SceneAtCell(SceneCellUnder(event->pos()));
    TVCMainWindow *main = TVCMainWindow::Get();
    // ---- GetCurrentScene hands over a reference of its own
    OBSSourceAutoRelease current = main ? main->GetCurrentScene() : nullptr;
    if (scene && main && current.Get() != scene.Get())
        main->SetCurrentScene(scene, false);
}

// Qt delivers the first click of a double click as a normal press, so mousePressEvent has already
// handled that one. This sends the scene to the program, in studio mode only.
void TVCProjector::mouseDoubleClickEvent(QMouseEvent *event)
{
    TVCQTDisplay::mouseDoubleClickEvent(event);
    TVCMainWindow *main = TVCMainWindow::Get();
    if (type != ProjectorType::Multiview || !mouseSwitch || !transitionOnDoubleClick || !main
        || !main->IsPreviewProgramMode() || event->button() != Qt::LeftButton)
        return;
    const OBSSource scene = SceneAtCell(SceneCellUnder(event->pos()));
    // ---- the program scene and the real transition
    OBSSourceAutoRelease program = main->GetProgramSource();
    // A scene that is already on air is left alone.
    if (scene && scene.Get() != program.Get())
        main->TransitionToScene(scene);
}

void TVCProjector::mouseMoveEvent(QMouseEvent *event)
{
    // The cursor is hidden only in full screen, and never on the multiview, where it is needed to
    // pick cells. The setting is read on each move, so a change takes effect at the next one, and
    // cursorHidden avoids setting the same cursor again.
    if (!windowed && type != ProjectorType::Multiview) {
        config_t *config = globalConfig();
        const bool hide = config && config_get_bool(config, "BasicWindow", "HideProjectorCursor");
        if (hide != cursorHidden) {
            setCursor(hide ? Qt::BlankCursor : Qt::ArrowCursor);
            cursorHidden = hide;
        }
    }
    TVCQTDisplay::mouseMoveEvent(event);
}
