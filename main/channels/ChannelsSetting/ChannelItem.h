#pragma once
// One stored channel in the settings dialog's grid: its avatar, its name (or its error) and the
// check box that says whether the channel area shows it.

#include "ComplexHeaderIcon.h"

#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVariantMap>

class QCheckBox;

class ChannelItem : public QPushButton {
    Q_OBJECT

public:
    explicit ChannelItem(QWidget *parent = nullptr);
    ~ChannelItem() override;

    void setData(const QVariantMap &record);

signals:
    void sigSelectionChanged(const QString &uuid, bool isChecked);

private slots:
    void on_checkBox_toggled(bool checked);
    void onSelectStateChanged(bool checked);
    void updateTextLabel();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Form;

    Form *ui;
    QVariantMap channelData;
    QString channelUuid;
};
