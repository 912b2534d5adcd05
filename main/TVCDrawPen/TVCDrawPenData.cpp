/*
 * Keeps one scene's strokes behind a single mutex and turns mouse points into strokes that can be
 * undone. Points gather through StartStroke and AddPoint until EndStroke makes a stroke of them. A
 * new stroke, an erase and a clear each leave a record on the undo stack and empty the redo stack;
 * Undo and Redo move records between the two stacks while applying them backwards or forwards. A
 * stack turning empty or non-empty is noted under the lock and signalled after its release.
 */
#include "TVCDrawPenData.h"

#include "TVCDrawPenDataMgr.h"

#include <QUuid>

#include <cstdio>

// The text is 38 characters long (32 hex digits, four dashes, two braces), so it fits the buffer
// with its terminator. The third group is printed in lower case, and FindStroke compares ids byte
// by byte, so a reformatted id would no longer match.
QByteArray tvc_new_guid_string()
{
    const QUuid uuid = QUuid::createUuid();
    char text[64];
    // Each id is formatted into a buffer of its own: no shared text, no id handed out twice.
    snprintf(text, sizeof text, "{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}", uuid.data1, uuid.data2,
                                uuid.data3, uuid.data4[0], uuid.data4[1], uuid.data4[2], uuid.data4[3],
                                uuid.data4[4], uuid.data4[5], uuid.data4[6], uuid.data4[7]);
    return QByteArray(text);
}

TVCDrawPenData::TVCDrawPenData()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    connect(this, &TVCDrawPenData::UndoDisabled, mgr, &TVCDrawPenDataMgr::UndoDisabled);
    connect(this, &TVCDrawPenData::RedoDisabled, mgr, &TVCDrawPenDataMgr::RedoDisabled);
}

TVCDrawPenData::~TVCDrawPenData()
{
    disconnect(this, nullptr, nullptr, nullptr);
}

bool TVCDrawPenData::IsVisible() const
{
    std::lock_guard<std::mutex> guard(lock);
    return visible;
}

void TVCDrawPenData::SetVisibleFlag(bool show)
{
    std::lock_guard<std::mutex> guard(lock);
    visible = show;
}

// Points left over from a stroke that was never ended are dropped here.
void TVCDrawPenData::StartStroke(const TVCDrawPenPoint &point)
{
    std::lock_guard<std::mutex> guard(lock);
    points.clear();
    points.push_back(point);
}

void TVCDrawPenData::AddPoint(const TVCDrawPenPoint &point)
{
    std::lock_guard<std::mutex> guard(lock);
    points.push_back(point);
}

// The tool is read once, so the discard test, the geometry and the stored type agree even if the
// setting changes meanwhile.
void TVCDrawPenData::EndStroke()
{
    const TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    const int32_t drawType = mgr->GetDrawType();
    Edges edges;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (points.empty())
            return;
        // The rubber leaves no stroke of its own, and a shape needs two points: one click with
        // Shape is dropped, while one click with another drawing tool still becomes a stroke.
        if (drawType == Rubber || (drawType == Shape && points.size() < 2)) {
            points.clear();
            return;
        }
        TVCDrawPenStroke stroke;
        stroke.added = true;
        stroke.index = -1;
        stroke.lineWidth = mgr->GetLineWidth();
        stroke.shapeType = mgr->GetShapeType();
        stroke.color = mgr->GetColor();
        stroke.drawType = drawType;
        // The stroke and its undo record share this id, which is how Undo finds the stroke again.
        stroke.id = tvc_new_guid_string();
        stroke.geometry = tvc_drawpen_build_geometry(points, drawType, stroke.shapeType, stroke.lineWidth);
        // The geometry above is built from the full path; for a shape only the two end points are
        // kept with it.
        stroke.points = drawType == Shape ? TVCDrawPenPoints{points.front(), points.back()} : points;
        strokes.push_back(stroke);
        PushUndo(stroke, edges);
        ClearRedo(edges);
        points.clear();
    }
    // The mutex is not recursive: a directly connected slot that asks IsUndoEmpty would deadlock
    // if this ran under the guard.
    Emit(edges);
}

TVCDrawPenPoints TVCDrawPenData::GetPoints() const
{
    std::lock_guard<std::mutex> guard(lock);
    return points;
}

TVCDrawPenStrokes TVCDrawPenData::GetStrokes() const
{
    std::lock_guard<std::mutex> guard(lock);
    return strokes;
}

// The caller must hold the lock. An unknown id gives strokes.size(), which callers test before
// using the result as an index.
size_t TVCDrawPenData::FindStroke(const QByteArray &id) const
{
    for (size_t i = 0; i < strokes.size(); ++i)
        if (strokes[i].id == id)
            return i;
    return strokes.size();
}

// An unknown id changes nothing and leaves no record. Erasing B from A, B, C records index 1, so
// Undo puts it back between A and C.
void TVCDrawPenData::EraseStroke(const QByteArray &id)
{
    Edges edges;
    {
        std::lock_guard<std::mutex> guard(lock);
        const size_t at = FindStroke(id);
        if (at == strokes.size())
            return;
        TVCDrawPenStroke record = strokes[at];
        record.added = false;
        record.index = int64_t(at);
        PushUndo(record, edges);
        strokes.erase(strokes.begin() + long(at));
        ClearRedo(edges);
    }
    Emit(edges);
}

void TVCDrawPenData::ClearStrokes()
{
    Edges edges;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Undo and Redo tell a clear from an erase by savedStrokes not being empty, so clearing an
        // empty drawing must not be recorded.
        if (strokes.empty())
            return;
        TVCDrawPenStroke record;
        record.added = false;
        record.index = -1;
        record.id = tvc_new_guid_string();
        record.savedStrokes = strokes;
        PushUndo(record, edges);
        strokes.clear();
        ClearRedo(edges);
    }
    Emit(edges);
}

void TVCDrawPenData::Undo()
{
    Edges edges;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (undoStack.empty())
            return;
        // This is a copy because PopUndo destroys the stack's own element below.
        const TVCDrawPenStroke record = undoStack.back();
        if (record.added) {
            const size_t at = FindStroke(record.id);
            if (at < strokes.size())
                strokes.erase(strokes.begin() + long(at));
        } else if (record.savedStrokes.empty()) {
            // An erased last stroke takes the append path: index 2 of three strokes meets a size
            // of 2.
            if (record.index < 0 || uint64_t(record.index) >= strokes.size())
                strokes.push_back(record);
            else
                strokes.insert(strokes.begin() + long(record.index), record);
        } else {
            // Actions made after the clear have been undone by now, so appending restores the
            // former order.
            strokes.insert(strokes.end(), record.savedStrokes.begin(), record.savedStrokes.end());
        }
        PushRedo(record, edges);
        PopUndo(edges);
    }
    Emit(edges);
}

// Applies the record forwards and returns it to the undo stack. The remaining redo records must
// survive, so ClearRedo is not called here.
void TVCDrawPenData::Redo()
{
    Edges edges;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (redoStack.empty())
            return;
        const TVCDrawPenStroke record = redoStack.back();
        if (record.added) {
            strokes.push_back(record);
        } else if (record.savedStrokes.empty()) {
            const size_t at = FindStroke(record.id);
            if (at < strokes.size())
                strokes.erase(strokes.begin() + long(at));
        } else {
            strokes.clear();
        }
        PushUndo(record, edges);
        PopRedo(edges);
    }
    Emit(edges);
}

bool TVCDrawPenData::IsUndoEmpty() const
{
    std::lock_guard<std::mutex> guard(lock);
    return undoStack.empty();
}

bool TVCDrawPenData::IsRedoEmpty() const
{
    std::lock_guard<std::mutex> guard(lock);
    return redoStack.empty();
}

// An edge that turns back within one operation cancels out; the last one stands.
void TVCDrawPenData::PushUndo(const TVCDrawPenStroke &record, Edges &edges)
{
    undoStack.push_back(record);
    if (undoStack.size() == 1)
        edges.undo = edges.undo == 2 ? 0 : 1;
}

void TVCDrawPenData::PopUndo(Edges &edges)
{
    undoStack.pop_back();
    // A push onto an empty stack notes 1; popping it again in the same operation brings the note
    // back to 0, and nothing is signalled.
    if (undoStack.empty())
        edges.undo = edges.undo == 1 ? 0 : 2;
}

void TVCDrawPenData::PushRedo(const TVCDrawPenStroke &record, Edges &edges)
{
    redoStack.push_back(record);
    if (redoStack.size() == 1)
        edges.redo = edges.redo == 2 ? 0 : 1;
}

void TVCDrawPenData::PopRedo(Edges &edges)
{
    redoStack.pop_back();
    if (redoStack.empty())
        edges.redo = edges.redo == 1 ? 0 : 2;
}

// Returning early on an empty stack avoids signalling a change that did not happen.
void TVCDrawPenData::ClearRedo(Edges &edges)
{
    if (redoStack.empty())
        return;
    redoStack.clear();
    edges.redo = edges.redo == 1 ? 0 : 2;
}

// Call without the lock. The first stroke of a fresh drawing has undo 1 and redo 0, so it emits
// UndoDisabled(false) and nothing for redo.
void TVCDrawPenData::Emit(const Edges &edges)
{
    if (edges.undo)
        emit UndoDisabled(edges.undo == 2);
    if (edges.redo)
        emit RedoDisabled(edges.redo == 2);
}
