#pragma once
// The developer dialog that asks one audio capture source of the scene collection to record its
// raw audio (PCM) for a number of seconds, through the source command "save_pcm".

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TVCDialogSavePCM : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCDialogSavePCM(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCDialogSavePCM() override;

public slots:
    void OnStartSaveClicked();

private:
    void buildForm();
    void fillSources();

    QComboBox *audioSourceList = nullptr;
    QLineEdit *pcmSaveDuration = nullptr;
    QLabel *label = nullptr;
    QPushButton *btnStartSavePCM = nullptr;
};
