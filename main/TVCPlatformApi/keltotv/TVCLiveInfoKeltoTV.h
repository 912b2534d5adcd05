#pragma once
// The TV channel's live-info dialog: a new live with its title and thumbnail, or one of the
// channel's scheduled lives, and whether it runs as a rehearsal. OK and Rehearsal save the choice
// through the platform, which in the prepare step also creates the new live; the dialog accepts
// only once that succeeded.

#include "TVCLiveInfoBase.h"
#include "TVCPlatformKeltoTV.h"
#include "TVCScheduleComboBox.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace Ui {
class TVCLiveInfoKeltoTV;
}

class TVCLiveInfoKeltoTV : public TVCLiveInfoBase {
    Q_OBJECT

public:
    TVCLiveInfoKeltoTV(TVCPlatformBase *platform, const QVariantMap &record, QWidget *parent = nullptr,
                       TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoKeltoTV() override;

    // The titles' limit in characters.
    static constexpr int kTitleLimit = 75;

public slots:
    void okButtonClicked();
    void cancelButtonClicked();
    void rehearsalButtonClicked();
    void scheduleButtonClicked();
    void scheduleItemClick(const QString &selectID);
    void titleEdited();
    void doUpdateOkState();
    void onImageSelected(const QString &imageFilePath);
    void onApiRequestFailed(bool tokenExpired);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void saveClicked(bool rehearsal);
    void save(bool rehearsal);
    // What the form shows: a scheduled entry, or the new live with the title and picture kept.
    void showScheduled(const TVCPlatformKeltoTV::LiveInfo &live);
    void showNewLive();
    void onConfirmingList(bool ok, int code, const QList<TVCPlatformKeltoTV::LiveInfo> &list);
    void onMenuList(bool ok, const QList<TVCPlatformKeltoTV::LiveInfo> &list);
    const TVCPlatformKeltoTV::LiveInfo *scheduledInfo(int oliveId) const;

    Ui::TVCLiveInfoKeltoTV *ui = nullptr;
    TVCPlatformKeltoTV *tv = nullptr;
    QVariantMap channelRecord;
    std::vector<TVCScheComboxItemData> menuItems;
    int selectedId = -1;
    QList<TVCPlatformKeltoTV::LiveInfo> scheduleInfos;
    QString savedTitle;
    QString savedThumbnailPath;
    bool loadingOnShow = false;
};
