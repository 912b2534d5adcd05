/*
 * Declares one struct of widget pointers per wizard page, each with a setupUi that creates the
 * widgets as children of the page passed in. The pointers have no initial values, so setupUi must
 * run before one is read. Deleting a struct frees only the pointers; the widgets go with their
 * page.
 */
#pragma once
// The forms of the wizard's pages, built in code with the object names the pages connect by.

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// Pointers need no more than these declarations, but code that calls into the spin box has to
// include its header.
class QWizardPage;
class TVCSpinBox;

struct Ui_AutoConfigStartPage {
    QRadioButton *prioritizeStreaming;
    QRadioButton *prioritizeRecording;

    void setupUi(QWizardPage *page);
};

struct Ui_AutoConfigVideoPage {
    QLabel *canvasResLabel;
    QComboBox *canvasRes;
    QLabel *fpsLabel;
    QComboBox *fps;
    QLabel *warningLabel;

    void setupUi(QWizardPage *page);
};

struct Ui_AutoConfigStreamPage {
    // Kept because the stream page changes the margins of this layout and of the two section
    // layouts after setup.
    QVBoxLayout *topLayout;
    QLabel *serviceLabel;
    QComboBox *service;
    QStackedWidget *stackedWidget;
    QWidget *loginPage;
    QVBoxLayout *loginPageLayout;
    QPushButton *connectAccount;
    QPushButton *useStreamKey;
    QWidget *streamkeyPage;
    QFormLayout *formLayout;
    QLabel *serverLabel;
    QStackedWidget *serverStackedWidget;
    QWidget *servicePage;
    QComboBox *server;
    QWidget *customPage;
    QLineEdit *customServer;
    QLabel *streamKeyLabel;
    QWidget *streamKeyWidget;
    QLineEdit *key;
    QPushButton *show;
    QLabel *bitrateLabel;
    TVCSpinBox *bitrate;
    QCheckBox *preferHardware;
    QCheckBox *doBandwidthTest;
    QGroupBox *region;
    QCheckBox *regionUS;
    QCheckBox *regionEU;
    QCheckBox *regionAsia;
    QCheckBox *regionOther;
    // Sits on the key page; its click is forwarded to connectAccount, so both buttons share one
    // handler.
    QPushButton *connectAccount2;
    QPushButton *disconnectAccount;

    void setupUi(QWizardPage *page);
};

struct Ui_AutoConfigTestPage {
    QStackedWidget *stackedWidget;
    QWidget *testPage;
    QLabel *progressLabel;
    QLabel *subProgressLabel;
    QProgressBar *progressBar;
    QWidget *finishPage;
    QVBoxLayout *finishPageLayout;
    QLabel *finalResultLabel;
    QLabel *finalResultLabel_2;
    QWidget *errorPage;
    QLabel *errorLabel;

    void setupUi(QWizardPage *page);
};
