#pragma once
// One scene's drawing: its finished strokes, the stroke in progress and its undo and redo
// history. A container with a lock; it draws nothing.

#include "TVCDrawPenGeometry.h"

#include <QByteArray>
#include <QObject>

#include <mutex>
#include <vector>

// A finished stroke, and also an undo or redo action: an add (added), an erase (not added,
// index = its former place) or a clear (not added, savedStrokes = what it removed).
struct TVCDrawPenStroke {
    bool added = true;
    int32_t lineWidth = 0;
    int64_t index = -1;
    uint32_t color = 0;
    QByteArray id;
    uint32_t shapeType = 0;
    int32_t drawType = 0;
    TVCDrawPenGeometryPtr geometry;
    TVCDrawPenPoints points;
    std::vector<TVCDrawPenStroke> savedStrokes;
};
using TVCDrawPenStrokes = std::vector<TVCDrawPenStroke>;

// A fresh identifier of its own: "{XXXXXXXX-XXXX-xxxx-XXXX-XXXXXXXXXXXX}".
QByteArray tvc_new_guid_string();

class TVCDrawPenData : public QObject {
    Q_OBJECT

public:
    TVCDrawPenData();
    ~TVCDrawPenData() override;

    bool IsVisible() const;
    void SetVisibleFlag(bool visible);

    void StartStroke(const TVCDrawPenPoint &point);
    void AddPoint(const TVCDrawPenPoint &point);
    // Turns the points so far into a stroke with the manager's current tool settings.
    void EndStroke();
    TVCDrawPenPoints GetPoints() const;
    TVCDrawPenStrokes GetStrokes() const;
    void EraseStroke(const QByteArray &id);
    void ClearStrokes();
    void Undo();
    void Redo();
    bool IsUndoEmpty() const;
    bool IsRedoEmpty() const;

signals:
    void UndoDisabled(bool disabled);
    void RedoDisabled(bool disabled);

private:
    // Stack edges found under the lock, signalled once it is released.
    struct Edges {
        int undo = 0; // 0 none, 1 became non-empty, 2 became empty
        int redo = 0;
    };
    void PushUndo(const TVCDrawPenStroke &record, Edges &edges);
    void PopUndo(Edges &edges);
    void PushRedo(const TVCDrawPenStroke &record, Edges &edges);
    void PopRedo(Edges &edges);
    void ClearRedo(Edges &edges);
    void Emit(const Edges &edges);
    size_t FindStroke(const QByteArray &id) const;

    mutable std::mutex lock;
    bool visible = true;
    TVCDrawPenPoints points;
    TVCDrawPenStrokes strokes;
    TVCDrawPenStrokes undoStack;
    TVCDrawPenStrokes redoStack;
};
