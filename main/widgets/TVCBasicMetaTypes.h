#pragma once
// The types that travel through the main window's queued calls and meta-type streams.

#include "qt-wrappers.h"

#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <obs.hpp>

#include <memory>
#include <utility>
#include <vector>

// A reference with the libobs signal connections that end with it.
template<typename T> struct SignalContainer {
    T ref;
    std::vector<std::shared_ptr<OBSSignal>> handlers;
};

// The camera items of a scene, group members included: (source name, item) in scene order.
using DShowSourceVecType = std::vector<std::pair<QString, OBSSceneItem>>;

Q_DECLARE_METATYPE(OBSScene)
Q_DECLARE_METATYPE(OBSSource)
Q_DECLARE_METATYPE(SignalContainer<OBSScene>)
Q_DECLARE_METATYPE(DShowSourceVecType)
Q_DECLARE_METATYPE(obs_media_state)
Q_DECLARE_METATYPE(std::vector<std::shared_ptr<OBSSignal>>)

// Connections do not outlive the process: they stream as nothing and read back empty.
QDataStream &operator<<(QDataStream &out, const std::vector<std::shared_ptr<OBSSignal>> &handlers);
QDataStream &operator>>(QDataStream &in, std::vector<std::shared_ptr<OBSSignal>> &handlers);
// A container streams as its scene's source name and reads back the scene of that name (empty
// when no source has it any more), without connections.
QDataStream &operator<<(QDataStream &out, const SignalContainer<OBSScene> &container);
QDataStream &operator>>(QDataStream &in, SignalContainer<OBSScene> &container);

// Registers the types and stream operators, once.
void RegisterBasicMetaTypes();
