#pragma once
// The wizard's stream page: service, server, stream key or account, the bandwidth-test and
// region choices, the bit rate when no test runs, and the hardware preference.

#include "AutoConfig.h"

#include <QString>

#include <memory>

class Auth;
struct Ui_AutoConfigStreamPage;

class AutoConfigStreamPage : public WizardPage {
    Q_OBJECT

    friend class AutoConfig;

public:
    explicit AutoConfigStreamPage(QWidget *parent = nullptr);
    ~AutoConfigStreamPage() override;

    bool isComplete() const override;
    int nextId() const override;
    bool validatePage() override;

    std::shared_ptr<Auth> account;

public slots:
    void on_show_clicked();
    void on_connectAccount_clicked();
    void on_disconnectAccount_clicked();
    void on_useStreamKey_clicked();
    void ServiceChanged();
    void UpdateKeyLink();
    void UpdateServerList();
    void UpdateCompleted();

private:
    void FillServiceList(bool showAll);
    void AccountConnected();
    void ApplyAccountStreamKey();

    Ui_AutoConfigStreamPage *ui;
    QString rememberedService;
    bool complete = false;
};
