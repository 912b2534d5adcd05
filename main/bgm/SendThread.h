#pragma once
// Worker of the music dock that hands the ID3v2 tag of the song starting to play to the live
// stream.

#include "TVCBgmItemData.h"

#include <QObject>

class SendThread : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void DoWork(TVCBgmItemData data);
};
