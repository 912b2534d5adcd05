#pragma once
// The video service's live-info dialog: the profile that broadcasts, a new live or one of the
// service's schedules, the board the live is posted on (with who may read it and where), the
// title and, for a new live, the thumbnail. The selection and the lists live in the platform; OK
// and Rehearsal save through it, and the dialog accepts only once the save succeeded.

#include "TVCLiveInfoBase.h"
#include "TVCScheduleComboBox.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QHBoxLayout;
class TVCPlatformZorbi;
class TVCSelectImageButton;

class TVCLiveInfoZorbi : public TVCLiveInfoBase {
    Q_OBJECT

public:
    static constexpr int kTitleLimit = 100;

    TVCLiveInfoZorbi(TVCPlatformBase *platform, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoZorbi() override;

public slots:
    void okButtonClicked();
    void cancelButtonClicked();
    void rehearsalButtonClicked();
    void saveDateWhenClickButton();
    void scheduleButtonClicked();
    void scheduleItemClick(const QString &selectID);
    void scheduleItemExpired(std::vector<QString> &ids);
    void profileComboxClicked();
    void profileMenuItemClick(const QString &selectID);
    void updateProfileComboxItems();
    void boardComboxClicked();
    void boardMenuItemClick(const QString &selectID);
    void updateBoardComboxItems();
    void titleEdited();
    void refreshSchedulePopButton();
    void updateScheduleComboxItems();
    void doUpdateOkState();
    void onImageSelected(const QString &imageFilePath);
    void saveTempNormalDataWhenSwitch();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm(TVCDpiHelper dpiHelper);
    void setupFirstUI();
    void refreshUI();
    void refreshTitle();
    void refreshThumbnail();
    void refreshProfileAndBoard();
    void updateUIEnabled();
    void refreshUserLabel();
    void refreshCountryLabels();

    TVCPlatformZorbi *zorbi = nullptr;
    std::vector<TVCScheComboxItemData> scheduleItems;

public:
    // The form's widgets, by their object names.
    QWidget *titleWidget = nullptr;
    QHBoxLayout *titleRow = nullptr;
    QLabel *titleLabel = nullptr;
    QWidget *thumWidget = nullptr;
    TVCSelectImageButton *thumbnailButton = nullptr;
    QLabel *thumDetailLabel = nullptr;
    QLabel *profileLabel = nullptr;
    TVCScheduleCombox *profileCombox = nullptr;
    QLabel *scheduleLabel = nullptr;
    TVCScheduleCombox *scheCombox = nullptr;
    QLabel *boardLabel = nullptr;
    TVCScheduleCombox *boardCombox = nullptr;
    QLabel *liveTitleLabel = nullptr;
    QLineEdit *lineEditTitle = nullptr;
    QScrollArea *uerScrollArea = nullptr;
    QWidget *userWidget = nullptr;
    QFormLayout *userForm = nullptr;
    QLabel *userBoardLeftLabel = nullptr;
    QLabel *usrLabel = nullptr;
    QLabel *countryLeftLabel = nullptr;
    QLabel *countryLabel = nullptr;
    QLabel *placeholder_label = nullptr;
    QLabel *boardTipLabel = nullptr;
    QWidget *bottomButtonWidget = nullptr;
    QHBoxLayout *buttonRow = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *rehearsalButton = nullptr;
    QPushButton *okButton = nullptr;
};

// The dialog of the channel's platform, run modally: 1 accepted, 0 otherwise.
int showLiveInfoZorbi(const QString &uuid, const QVariantMap &record, QWidget *parent);
