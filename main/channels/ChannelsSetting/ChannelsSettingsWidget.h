#pragma once
// The modal dialog in which the user chooses which stored channels the channel area shows. It
// works on a copy of the records and writes only the changed display states when confirmed.

#include "TVCDialogView.h"

#include <QMap>
#include <QString>
#include <QStyledItemDelegate>
#include <QVariantMap>

class QCloseEvent;

// Keeps each item widget at its own size, centred in its cell.
class GeometryDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~GeometryDelegate() override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};

class ChannelsSettingsWidget : public TVCDialogView {
    Q_OBJECT

public:
    ChannelsSettingsWidget(QWidget *parent, TVCDpiHelper dpiHelper);
    ~ChannelsSettingsWidget() override;

    void setChannelsInfos(const QMap<QString, QVariantMap> &records, int index);
    void setChannelsInfos(const QMap<QString, QVariantMap> &records, const QString &platformName);

public slots:
    void on_ChannelsListCombox_currentIndexChanged(const QString &text);
    void onSelectionChanged(const QString &uuid, bool isSelected);
    void on_ApplySettingsBtn_clicked();
    void on_Cancel_clicked();
    void on_GotoLoginBtn_clicked();
    void setGuidePageInfo(const QString &platfom);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Form;

    void setupForm();
    void retranslate();
    void fillPlatforms();
    bool isAnyChannelDisplayed() const;
    void applyChanges();
    bool isRtmpSelected() const;
    QString currentPlatform() const;

    Form *ui;
    QMap<QString, QVariantMap> channelsInfos;
    QMap<QString, QVariantMap> initialInfos;
};
