#pragma once
// The channel handlers of the platforms whose refresh comes with their platform code: they name
// their platform and whether one login yields several channels, and start no refresh yet.

#include "ChannelDataBaseHandler.h"

#include <QObject>

class TVCAfreecaTVDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("afreecaTV"); }
};

class TVCKeltoTVDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("KELTO TV"); }
    bool isMultiChildren() override { return true; }
};

class TVCZorbiDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("ZORBI"); }
    bool isMultiChildren() override { return true; }
};

class TVCCirkloDataHandler : public QObject, public ChannelDataBaseHandler {
    Q_OBJECT

public:
    QString getPlatformName() override { return QStringLiteral("CIRKLO"); }
    bool isMultiChildren() override { return true; }
};

class TVCFacebookDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("Facebook"); }
};

class TVCKeltoShoppingLIVEDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("Kelto Shopping LIVE"); }
};
