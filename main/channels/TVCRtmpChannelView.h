#pragma once
// The modal editor of one custom RTMP channel: destination, address, stream key, name and the
// optional user id and password. It edits a copy of the record and hands it back on Accepted.

#include "TVCDialogView.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TVCComboBox;

class TVCRtmpChannelView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCRtmpChannelView(const QVariantMap &record, QWidget *parent = nullptr);
    ~TVCRtmpChannelView() override;

    QVariantMap getChannelData() const;
    bool isModified() const;
    bool isInfoValid();
    bool isRtmpUrlValid() const;

private slots:
    void updateSaveBtnAvailable();
    void on_SaveBtn_clicked();
    void on_CancelBtn_clicked();
    void on_StreamKeyVisible_toggled(bool checked);
    void on_PasswordVisible_toggled(bool checked);
    void on_RTMPUrlEdit_textChanged(const QString &text);
    void on_PlatformCombbox_currentIndexChanged(const QString &text);
    void on_OpenLink_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Form;

    void setupForm();
    void retranslate();
    void fillDestinations();
    void loadRecord();
    void selectStoredDestination();
    void makeNameUnique();
    bool isPresetIndex(int index) const;

    Form *ui;
    QVariantMap channelData;
    bool isEdit = false;
    QMap<QString, QString> presetRtmpUrls;
    QStringList presetRtmpNames;
};
