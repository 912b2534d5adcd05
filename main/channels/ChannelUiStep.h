#pragma once
// The user-interface step of a channel dialog or widget, under the module "Channels" with the
// object's class in the controls text.

#include <QString>

class QObject;

void channelUiStep(const QObject *object, const QString &action);
