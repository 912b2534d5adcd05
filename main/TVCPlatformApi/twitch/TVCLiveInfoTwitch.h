#pragma once
// The Twitch live-info dialog: the live title, the category searched as it is typed (a popup
// list with box art) and the ingest server. It loads and saves through the Twitch platform; only
// the box art is fetched by the dialog itself.

#include "TVCLiveInfoBase.h"
#include "TVCPlatformRequests.h"
#include "TVCWidgetDpiAdapter.h"

#include <QJsonObject>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QLabel;
class QListWidgetItem;
class QPushButton;
class TVCPlatformTwitch;

namespace Ui {
class TVCLiveInfoTwitch;
}

// The category suggestions: a frameless window under the category field that never takes focus.
class TVCLiveInfoTwitchListWidget : public QListWidget, public TVCWidgetDpiAdapter {
    Q_OBJECT

public:
    explicit TVCLiveInfoTwitchListWidget(QWidget *parent = nullptr);
    ~TVCLiveInfoTwitchListWidget() override;

    QWidget *selfWidget() const override { return const_cast<TVCLiveInfoTwitchListWidget *>(this); }
    QByteArray saveGeometry() const override { return TVCWidgetDpiAdapter::saveGeometry(selfWidget()); }
    bool restoreGeometry(const QByteArray &geometry) override
    {
        return TVCWidgetDpiAdapter::restoreGeometry(selfWidget(), geometry);
    }

protected:
    bool needQtProcessDpiChangedEvent() const override { return false; }
    bool event(QEvent *event) override;
};

class TVCLiveInfoTwitch : public TVCLiveInfoBase {
    Q_OBJECT

public:
    TVCLiveInfoTwitch(TVCPlatformBase *platform, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoTwitch() override;

    // Category name to id, from the latest search answer that matched the field.
    const QVariantMap &getCategoryIds() const { return categoryIds; }
    TVCLiveInfoTwitchListWidget *getCategoryList() const { return categoryList; }

public slots:
    void doOk();
    void doGetCategory(QJsonObject root, QString request);
    void doUpdateChannel(TVCPlatformApiResult result);
    void doUpdateOkState();
    void refreshChannel(TVCPlatformApiResult result);
    void refreshServer(TVCPlatformApiResult result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void checkTitle();
    void onCategoryTextChanged(const QString &text);
    void onFocusChanged(QWidget *old, QWidget *now);
    void onItemClicked(QListWidgetItem *item);
    void showCategoryList();
    void addCategoryItem(const QString &name, const QString &boxArtUrl);
    // The position in the platform's server list of the box's current item; -1 none.
    int chosenServerIndex() const;
    bool isModified() const;

    Ui::TVCLiveInfoTwitch *ui = nullptr;
    // The application's focus changes, cut before the form goes (hiding the dialog changes focus).
    QMetaObject::Connection m_focusConnection;
    QVariantMap categoryIds;
    QPushButton *clearButton = nullptr;
    QPushButton *searchButton = nullptr;
    TVCLiveInfoTwitchListWidget *categoryList = nullptr;
    TVCPlatformTwitch *twitch = nullptr;
};

// The dialog for the record's platform object, run modally: 1 accepted, 0 rejected or no platform.
int showLiveInfoTwitch(const QString &uuid, const QVariantMap &record, QWidget *parent);
