#include "TVCBasicMetaTypes.h"

#include "TVCFileDownloader.h"

QDataStream &operator<<(QDataStream &out, const std::vector<std::shared_ptr<OBSSignal>> &)
{
    return out;
}

QDataStream &operator>>(QDataStream &in, std::vector<std::shared_ptr<OBSSignal>> &handlers)
{
    handlers.clear();
    return in;
}

QDataStream &operator<<(QDataStream &out, const SignalContainer<OBSScene> &container)
{
    obs_source_t *source = obs_scene_get_source(container.ref);
    return out << QString::fromUtf8(source ? obs_source_get_name(source) : "");
}

QDataStream &operator>>(QDataStream &in, SignalContainer<OBSScene> &container)
{
    QString name;
    in >> name;
    container.handlers.clear();
    const QByteArray utf8 = name.toUtf8();
    OBSSourceAutoRelease source = name.isEmpty() ? nullptr : obs_get_source_by_name(utf8.constData());
    container.ref = obs_scene_from_source(source);
    return in;
}

void RegisterBasicMetaTypes()
{
    qRegisterMetaType<OBSScene>("OBSScene");
    qRegisterMetaType<OBSSceneItem>("OBSSceneItem");
    qRegisterMetaType<OBSSource>("OBSSource");
    qRegisterMetaType<obs_hotkey_id>("obs_hotkey_id");
    qRegisterMetaType<SignalContainer<OBSScene>>("SignalContainer<OBSScene>");
    qRegisterMetaType<DShowSourceVecType>("DShowSourceVecType");
    qRegisterMetaType<TaskResponData>("TaskResponData");
    qRegisterMetaType<obs_media_state>("obs_media_state");
    // The source list hands removed rows over in a queued call.
    qRegisterMetaType<QVector<OBSSceneItem>>("QVector<OBSSceneItem>");

    qRegisterMetaTypeStreamOperators<std::vector<std::shared_ptr<OBSSignal>>>(
        "std::vector<std::shared_ptr<OBSSignal>>");
    qRegisterMetaTypeStreamOperators<OBSScene>("OBSScene");
    qRegisterMetaTypeStreamOperators<OBSSceneItem>("OBSSceneItem");
    qRegisterMetaTypeStreamOperators<SignalContainer<OBSScene>>("SignalContainer<OBSScene>");
}
