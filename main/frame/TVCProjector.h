#pragma once
// A projector: one picture of the studio (a source, a scene, the preview, the program or the
// multiview) drawn into its own libobs display, in a window or full screen on a monitor.

#include "TVCQTDisplay.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

#include <obs.hpp>

enum class ProjectorType : int32_t {
    Source = 0,
    Scene = 1,
    Preview = 2,
    StudioProgram = 3,
    Multiview = 4,
};

class TVCProjector : public TVCQTDisplay {
    Q_OBJECT

public:
    TVCProjector(QWidget *parent, obs_source_t *source, int monitor, QString title, ProjectorType type);
    ~TVCProjector() override;

    int GetMonitor() const { return monitor; }
    ProjectorType GetProjectorType() const { return type; }
    // A new reference; null for the preview, the program and the multiview.
    obs_source_t *GetSource() const;
    void SetTitle(const QString &name);
    QString GetName() const { return name; }
    // Every windowed projector of that name takes the new one.
    static void RenameProjector(const QString &oldName, const QString &newName);
    static const QList<TVCProjector *> &multiviewProjectors();
    void RebuildMultiview();

    // Multiview cell geometry, for tests.
    size_t UsedSceneCells() const { return usedSceneCells; }
    size_t MaxSceneCells() const { return maxSceneCells; }
    // The label texts, "EDIT" and "LIVE" first.
    QStringList LabelTexts() const;
    // The scene cell under (x, y) of a drawing of size (width, height) in the given layout, or -1.
    static int SceneCellAt(int layout, double canvasRatio, int width, int height, int x, int y);

public slots:
    void EscapeTriggered();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    struct LabelTexture {
        gs_texrender_t *render = nullptr;
        gs_texture_t *copy = nullptr;
        uint32_t cx = 0;
        uint32_t cy = 0;
    };

    static void DrawSingle(void *data, uint32_t cx, uint32_t cy);
    static void DrawMultiview(void *data, uint32_t cx, uint32_t cy);
    static void SourceRemoved(void *data, calldata_t *params);
    static obs_source_t *CreateLabel(const char *text, size_t h);

    void ClearMultiview();
    void UpdateSceneCellPosition(size_t i);
    void UpdateBigCellPositions(float offset, bool program);
    void RenderScene(obs_source_t *scene, float x, float y, float w, float h, float sx, float sy) const;
    void RenderLabel(size_t index, float x, float y, float boxWidth, float extraHeight, bool clip);
    int SceneCellUnder(const QPoint &pos) const;
    OBSSource SceneAtCell(int index) const;

    obs_source_t *source = nullptr;
    OBSSignal removedSignal;
    int monitor = -1;
    bool windowed = true;
    QString name;
    ProjectorType type = ProjectorType::Source;
    std::vector<OBSWeakSource> multiviewScenes;
    std::vector<OBSSource> multiviewLabels;
    std::vector<std::shared_ptr<LabelTexture>> labelTextures;
    gs_vertbuffer_t *guides[6] = {};
    gs_effect_t *solid = nullptr;
    gs_eparam_t *color = nullptr;
    float labelOffset = 0.0f;
    float bigCellWidth = 0, bigCellHeight = 0, cellX = 0, cellY = 0, labelLeft = 0, labelTop = 0;
    float sceneCellWidth = 0, sceneCellHeight = 0, bigInnerWidth = 0, bigInnerHeight = 0;
    float sceneInnerX = 0, sceneInnerY = 0, sceneInnerWidth = 0, sceneInnerHeight = 0;
    float bigScaleX = 0, bigScaleY = 0, sceneScaleX = 0, sceneScaleY = 0;
    float canvasWidth = 0, canvasHeight = 0, canvasRatio = 1;
    // Set by the main thread, read by the draw callbacks on the graphics thread.
    std::atomic<bool> ready{false};
    bool cursorHidden = false;
    std::atomic<int> sceneCount{0};
    std::atomic<int> labelCount{0};
    std::atomic<int> labelTextureCount{0};
    std::atomic<bool> updating{false};
    bool drawNames = true, drawAreas = false, mouseSwitch = true, transitionOnDoubleClick = true;
    uint8_t layout = 0;
    size_t maxSceneCells = 8;
    size_t usedSceneCells = 0;
};
