#pragma once
// The community channel's live-info dialog: the broadcast's description. While a broadcast
// prepares, OK creates the live in the community and the dialog accepts only once it exists.

#include "TVCLiveInfoBase.h"
#include "TVCLiveInfoLayout.h"

#include <QString>
#include <QVariantMap>

class TVCPlatformCirklo;

namespace Ui {
class TVCLiveInfoCirklo;
}

class TVCLiveInfoCirklo : public TVCLiveInfoBase {
    Q_OBJECT

public:
    TVCLiveInfoCirklo(TVCPlatformBase *platform, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoCirklo() override;

    // The description's limit in UTF-16 code units.
    static constexpr int kDescriptionLimit = 500;

public slots:
    void okButtonClicked();
    void cancelButtonClicked();
    void textChangeHandler();

private:
    void onLiveCreated(int outcome);

    Ui::TVCLiveInfoCirklo *ui = nullptr;
    TVCLiveInfoLayout layout;
    QString description;
    TVCPlatformCirklo *cirklo = nullptr;
};

// The community channel's dialog over the coordinator's platform object: 1 accepted, 0 otherwise.
int showLiveInfoCirklo(const QString &uuid, const QVariantMap &record, QWidget *parent);
