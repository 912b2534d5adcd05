#pragma once
// The Facebook live-info dialog: target (timeline, group or page), privacy or group or page,
// title, description and game. Its OK checks the target's permissions and then creates the live
// video (going live), updates it (living) or refreshes the channel card; it accepts only when
// that succeeded.

#include "TVCLiveInfoBase.h"
#include "TVCPlatformFacebook.h"
#include "TVCWidgetDpiAdapter.h"

#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTextEdit;
class QHBoxLayout;
class TVCLoadingCombox;

// The game field: every text change asks for a search; the clear and search buttons sit inside
// the field at its right end.
class TVCFacebookGameLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TVCFacebookGameLineEdit(QWidget *parent = nullptr);

    QPushButton *clearButton() const { return pushButtonClear; }
    QPushButton *searchButtonWidget() const { return searchButton; }

signals:
    void searchKeyword(const QString &keyword);
    void clearText();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void onTextChanged(const QString &text);

    QPushButton *pushButtonClear = nullptr;
    QPushButton *searchButton = nullptr;
};

// The game results under the field.
class TVCLiveInfoFacebookListWidget : public QListWidget, public TVCWidgetDpiAdapter {
    Q_OBJECT

public:
    explicit TVCLiveInfoFacebookListWidget(QWidget *parent = nullptr);
    ~TVCLiveInfoFacebookListWidget() override;

    QWidget *selfWidget() const override { return const_cast<TVCLiveInfoFacebookListWidget *>(this); }
    QByteArray saveGeometry() const override { return TVCWidgetDpiAdapter::saveGeometry(selfWidget()); }
    bool restoreGeometry(const QByteArray &geometry) override
    {
        return TVCWidgetDpiAdapter::restoreGeometry(selfWidget(), geometry);
    }

protected:
    bool event(QEvent *event) override;
    bool needQtProcessDpiChangedEvent() const override { return false; }
};

class TVCLiveInfoFacebook : public TVCLiveInfoBase {
    Q_OBJECT

public:
    // The title's limit in UTF-8 bytes.
    static constexpr int kTitleBytes = 250;

    TVCLiveInfoFacebook(TVCPlatformBase *platform, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoFacebook() override;

    // The text cut to at most maxBytes of UTF-8 without splitting a character.
    static QString cutUtf8(const QString &text, int maxBytes);

    TVCLoadingCombox *firstCombo() const { return shareFirstObject; }
    TVCLoadingCombox *secondCombo() const { return shareSecondObject; }
    QLineEdit *titleEdit() const { return titleField; }
    QTextEdit *descriptionEdit() const { return descriptionTitle; }
    TVCFacebookGameLineEdit *gameEdit() const { return gameLineEdit; }
    QListWidget *gameList() const { return gameListWidget; }
    QPushButton *okButtonWidget() const { return okButton; }
    QPushButton *cancelButtonWidget() const { return cancelButton; }
    QStringList failedIds() const { return failedObjectIds; }

    // The target and second-object choices, as their menus make them.
    void chooseTarget(int index);
    void chooseSecondObject(int index);

public slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupForm();
    void updateOkButton();
    void checkTitle();
    void onSecondObjectPressed();
    void onListLoaded(TVCAPIFacebookType result, bool group);
    void saveFields();
    void onSaveResult(TVCAPIFacebookType result, bool itemInfoOnly);
    void showErrorAlert(TVCAPIFacebookType result);
    void showNetworkAlert();
    void handleTokenExpired();
    bool isTarget(int index) const;
    bool isPlaceholder(const QString &title) const;
    QString secondKind() const;

    // Game search.
    void searchGame(const QString &keyword);
    void fillGameList(int rowHeight, int border, int margin);
    void showGameList();
    void hideGameList();
    void setGameListMask();
    void placeGameList(int rows, int rowHeight, int border, int margin);
    void onGameItemClicked(QListWidgetItem *item);
    void onFocusChanged(QWidget *old, QWidget *now);

    TVCPlatformFacebook *facebook = nullptr;
    QLabel *platformNameLabel = nullptr;
    QLabel *labelOpen = nullptr;
    TVCLoadingCombox *shareFirstObject = nullptr;
    TVCLoadingCombox *shareSecondObject = nullptr;
    QLineEdit *titleField = nullptr;
    QTextEdit *descriptionTitle = nullptr;
    TVCFacebookGameLineEdit *gameLineEdit = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QHBoxLayout *buttonRow = nullptr;
    TVCLiveInfoFacebookListWidget *gameListWidget = nullptr;
    QStringList failedObjectIds;
    bool isStartingLive = false;
    bool isTokenAlertShowing = false;
    FacebookPrepareLiveInfo savedLiveInfo;
};

// The dialog for the record's platform object, run modally: 1 accepted, 0 rejected or no platform.
int showLiveInfoFacebook(const QString &uuid, const QVariantMap &record, QWidget *parent);
