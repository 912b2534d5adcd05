#pragma once
// Worker of the music dock that tests, off the user interface, whether a disabled song's file or
// address opens again.

#include "TVCBgmItemData.h"

#include <QObject>

class CheckValidThread : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void CheckUrlAvailable(TVCBgmItemData data);

signals:
    void checkFinished(TVCBgmItemData data, bool result);
};
