#pragma once
// The shopping-live channel's live-info dialog.
// least form until the full dialog lands (schedules, standby image, categories, products): the
// title of a broadcast that starts now; OK creates it as a real broadcast and closes only when
// the service made it.

#include "TVCLiveInfoBase.h"

#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPushButton;
class TVCPlatformKeltoShoppingLIVE;

class TVCLiveInfoKeltoShoppingLIVE : public TVCLiveInfoBase {
    Q_OBJECT

public:
    TVCLiveInfoKeltoShoppingLIVE(TVCPlatformBase *platform, const QVariantMap &record, QWidget *parent = nullptr,
                                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoKeltoShoppingLIVE() override;

    QLineEdit *titleEdit() const { return m_title; }
    QPushButton *okButton() const { return m_ok; }

private:
    void onOk();
    void onCreated(bool ok);

    TVCPlatformKeltoShoppingLIVE *m_platform = nullptr;
    QVariantMap m_record;
    QLabel *m_error = nullptr;
    QLineEdit *m_title = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
