#pragma once
// The YouTube live-info dialog: a new broadcast or one of the channel's scheduled ones, with its
// title, privacy, category, description, latency, made-for-kids choice and thumbnail. It edits
// the YouTube platform's records and hands the result to the platform's save sequence.

#include "TVCLiveInfoBase.h"
#include "TVCLiveInfoLayout.h"
#include "TVCScheduleComboBox.h"

#include <QString>
#include <vector>

class TVCPlatformYoutube;

namespace Ui {
class TVCLiveInfoYoutube;
}

class TVCLiveInfoYoutube : public TVCLiveInfoBase {
    Q_OBJECT

public:
    TVCLiveInfoYoutube(TVCPlatformBase *platform, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoYoutube() override;

    const std::vector<TVCScheComboxItemData> &menuItems() const { return scheduleMenuItems; }
    bool liveStopped() const { return isLiveStopped; }

public slots:
    void okButtonClicked();
    void cancelButtonClicked();
    void scheduleButtonClicked();
    void scheduleItemClick(const QString &selectID);
    void reloadScheduleList();
    void selectScheduleCheck();
    void titleEdited();
    void descriptionEdited();
    void refreshTitleDescri();
    void refreshCategory();
    void refreshSchedulePopButton();
    void doUpdateOkState();
    void refreshRadios();
    void setKidsRadioButtonClick(bool checked);
    void setKidsRadioButtonClick();
    void setNotKidsRadioButtonClick(bool checked);
    void setNotKidsRadioButtonClick();
    void refreshUltraTipLabelVisible();
    void refreshThumbnailButton();
    void onImageSelected(const QString &imageFilePath);
    int getUILatency();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshPrivacy();
    void refreshLatency();
    void refreshUI();
    void saveTempNormalDataWhenSwitch();
    void initUi();
    // The end of a failed load: the dialog stays while preparing the live, else it closes.
    void loadFailed(bool alert);

    Ui::TVCLiveInfoYoutube *ui = nullptr;
    TVCLiveInfoLayout layout;
    TVCPlatformYoutube *youtube = nullptr;
    std::vector<TVCScheComboxItemData> scheduleMenuItems;
    bool isLiveStopped = false;
};
