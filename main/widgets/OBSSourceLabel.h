#pragma once
// A label showing a source's name that follows the source's renaming and removal.

#include <QLabel>

#include <obs.hpp>

class OBSSourceLabel : public QLabel {
    Q_OBJECT

public:
    explicit OBSSourceLabel(const obs_source_t *source, QWidget *parent = nullptr);

signals:
    void Renamed(const char *name);
    void Removed();
    void Destroyed();

private:
    static void SourceRenamed(void *data, calldata_t *params);
    static void SourceRemoved(void *data, calldata_t *params);
    static void SourceDestroyed(void *data, calldata_t *params);

    OBSSignal renamedSignal;
    OBSSignal removedSignal;
    OBSSignal destroyedSignal;
};
