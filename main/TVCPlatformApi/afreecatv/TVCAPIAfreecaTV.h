#pragma once
// AfreecaTV has no public API for a broadcaster's live settings: its requests read the
// settings web page and two small JSON endpoints with the channel's login cookie, and post the
// settings form back. The scraper turns the page and the category script into records.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

// The broadcast settings read from the settings page; posted back with a new title.
struct AfreecaTVSettingsData {
    QString work;
    QString category;
    // The category's names from the root, joined by " > " (the platform fills it).
    QString categoryPath;
    QString isWait;
    QString waitValue;
    bool waitEnabled = false;
    QString title;
    QString waitTime;
    QString viewer;
    QString waterMark;
    QString hashTags;
    QString byeBye;
    // Never read from the page.
    QString encodeType = QStringLiteral("normal");
    QString streamKey;
    QString serverUrl;
    bool adultOn = false;
    QString adult;
    bool hiddenOn = false;
    QString hidden;
    bool tuneOutOn = false;
    QString tuneOut;
    bool accessOn = false;
    QString access;
    QString accessCode;

    // Fields the page lacks stay empty or false; a page that is no settings page has no title.
    static AfreecaTVSettingsData parse(const QString &page);
};

// One node of the category tree, its texts as the script has them.
struct AfreecaTVCategory {
    QString cateName;
    QString cateNo;
    QString uccCate;
    QString display;
    QList<AfreecaTVCategory> children;
};

// The categories of a category script, in script order; empty for a script that is not JSON.
QList<AfreecaTVCategory> tvc_afreecatv_read_categories(const QString &script);
// The names from the root to the category of number categoryNo joined by " > "; empty when the
// tree has none.
QString tvc_afreecatv_category_path(const QList<AfreecaTVCategory> &tree, const QString &categoryNo);
// Replaces the AfreecaTV platform's category list when the script yields at least one category.
void parseCategoryScript(const QString &text);
// The path of the number in the AfreecaTV platform's category list.
QString getCategoryPath(const QString &categoryNo);

class TVCAPIAfreecaTV : public QObject {
    Q_OBJECT

public:
    using SuccessCallback = std::function<void(const QByteArray &body)>;
    using FailureCallback =
        std::function<void(int httpStatusCode, const QByteArray &body, QNetworkReply::NetworkError error)>;

    // The Korean-first Accept-Language: always for the settings page, for the others unless the UI is English.
    static const char *const kFixedAcceptLanguage;

    // Every callback runs on the main thread, only while the receiver exists and the application
    // is not exiting.
    static void requestUsersInfoAndChannel(const QObject *receiver, const SuccessCallback &onSuccess,
                                           const FailureCallback &onFailure);
    static void requestUsersNickName(const QString &userId, const QObject *receiver, const SuccessCallback &onSuccess,
                                     const FailureCallback &onFailure);
    static void requestDashboradData(const QObject *receiver, const SuccessCallback &onSuccess,
                                     const FailureCallback &onFailure);
    static void requestCategoryList(const QObject *receiver, const SuccessCallback &onSuccess,
                                    const FailureCallback &onFailure);
    // Posts the settings form of the platform's record with title in place of its own.
    static void updateLiveInfo(const QObject *receiver, const QString &title, const SuccessCallback &onSuccess,
                               const FailureCallback &onFailure);

    // The form updateLiveInfo posts, in its order: options that are off are left out, and the
    // waiting-screen values only go while the broadcast is living.
    static QList<QPair<QString, QString>> updateForm(const AfreecaTVSettingsData &data, const QString &title,
                                                     bool living);
};
