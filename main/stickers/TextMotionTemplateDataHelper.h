#pragma once
// The text-motion templates found on disk: the user folder's "TalvoCast/textmotion/<category>/"
// holds one folder per template, named "<prefix>_<default id>_..._<id>". There is no download
// here: a check reports what the folders hold.

#include "ITextMotionTemplateHelper.h"

#include <QButtonGroup>
#include <QMap>
#include <QPushButton>
#include <QStringList>

#include <memory>
#include <vector>

class TextMotionTemplateButton : public QPushButton {
    Q_OBJECT

public:
    explicit TextMotionTemplateButton(const QString &name, QWidget *parent = nullptr);
};

class TextMotionTemplateDataHelper : public QObject, public ITextMotionTemplateHelper {
    Q_OBJECT

public:
    static TextMotionTemplateDataHelper *instance();
    // The templates' root folder.
    static QString templateRoot();

    void initTemplateButtons() override;
    QMap<int, QString> getTemplateGroups() override;
    QButtonGroup *getTemplateButtonGroup(const QString &name) override;
    void resetTemplateButtons() override;
    QString findTemplateGroupName(int id) override;
    int defaultTemplateId() override;

    // Reads the folders again and ends with TextMotionRemoteDataHandler::loadedTextmotionRes
    // (queued), true when at least one template was found.
    void checkResources();

private:
    TextMotionTemplateDataHelper() = default;
    void scan();

    struct Category {
        QString name;
        QStringList templates;
        std::unique_ptr<QButtonGroup> group;
    };
    std::vector<Category> categories;
};
