#pragma once
// The text-motion template catalogue: keeps the resource module "textmotion" up to date, reads
// its "textmotion.json" and tells with loadedTextmotionRes when the tables may be read.

#include <QByteArray>
#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <vector>

struct TextMotionTemplateInfo {
    QString itemId;
    QString title;
    QString gifPath;
    QString defaultGifPath;
    QString thumbnailUrl;
};

class TextMotionRemoteDataHandler : public QObject {
    Q_OBJECT

public:
    static TextMotionRemoteDataHandler *instance();
    // The catalogue's path in the user data folder.
    static QString cataloguePath();

    // Main thread only.
    void checkResources();
    void startDownload(const QJsonArray &resources);

    // Copies; read on the main thread after loadedTextmotionRes.
    QMap<int, QString> groupOrder() const { return order; }
    std::vector<TextMotionTemplateInfo> templatesOf(const QString &groupId) const { return templates.value(groupId); }
    QMap<QString, std::vector<TextMotionTemplateInfo>> allTemplates() const { return templates; }

signals:
    void loadedTextmotionRes(bool isSuccess);

private:
    TextMotionRemoteDataHandler() = default;
    void loadTemplateData();
    void clearTables();
    // Fills the tables on the main thread and then emits the signal.
    void loadOnMainThread();

    QMap<int, QString> order;
    QMap<QString, std::vector<TextMotionTemplateInfo>> templates;
    QByteArray catalogue;
};
