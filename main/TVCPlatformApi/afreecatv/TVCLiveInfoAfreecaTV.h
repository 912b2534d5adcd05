#pragma once
// The AfreecaTV live-info dialog: it loads the broadcaster's settings when shown, lets the user
// change the title (the category is shown read-only) and writes a changed title back on OK.

#include "TVCLiveInfoBase.h"
#include "TVCLiveInfoLayout.h"

#include <QVariantMap>

class TVCPlatformAfreecaTV;

namespace Ui {
class TVCLiveInfoAfreecaTV;
}

class TVCLiveInfoAfreecaTV : public TVCLiveInfoBase {
    Q_OBJECT

public:
    static constexpr int kTitleLimit = 75;

    TVCLiveInfoAfreecaTV(TVCPlatformBase *platform, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoAfreecaTV() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void okButtonClicked();
    void cancelButtonClicked();
    void titleEdited();

private:
    void loaded(bool ok);

    Ui::TVCLiveInfoAfreecaTV *ui = nullptr;
    TVCLiveInfoLayout layout;
    TVCPlatformAfreecaTV *afreeca = nullptr;
};

// The dialog for the record's platform object, run modally: 1 accepted, 0 rejected or no platform.
int showLiveInfoAfreecaTV(const QString &uuid, const QVariantMap &record, QWidget *parent);
