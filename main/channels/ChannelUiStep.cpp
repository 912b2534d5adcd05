/*
 * Writes a user-interface step to the trace log, taking the class name from the object's
 * meta-object, so object must not be null.
 */
#include "ChannelUiStep.h"

#include "tracelog.h"

#include <QMetaObject>
#include <QObject>

void channelUiStep(const QObject *object, const QString &action)
{
    const QByteArray controls =
        QStringLiteral(" UI :%1 , ").arg(QString::fromLatin1(object->metaObject()->className())).toUtf8();
    tvc_ui_step(false, "Channels", controls.constData(), action.toUtf8().constData(), __FILE__, __LINE__);
}
