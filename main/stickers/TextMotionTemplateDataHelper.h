#pragma once
// Template buttons built from the text-motion catalogue; exactly one template is checked across
// all groups.

#include "ITextMotionTemplateHelper.h"
#include "TextMotionRemoteDataHandler.h"

#include <QButtonGroup>
#include <QMap>
#include <QPointer>
#include <QPushButton>

class QLabel;
class QMovie;

class TextMotionTemplateButton : public QPushButton {
    Q_OBJECT

public:
    explicit TextMotionTemplateButton(QWidget *parent = nullptr);

    void setTemplateData(const TextMotionTemplateInfo &info) { templateInfo = info; }
    const TextMotionTemplateInfo &templateData() const { return templateInfo; }
    void setGroupId(const QString &id) { group = id; }
    QString groupId() const { return group; }
    void setLabelText(const QString &text);
    // Shows gifPath when that file exists, else fallbackPath.
    void setGifFiles(const QString &gifPath, const QString &fallbackPath);
    QString movieFile() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followChecked(bool checked);

    QLabel *label = nullptr;
    QMovie *movie = nullptr;
    TextMotionTemplateInfo templateInfo;
    QString group;
};

class TextMotionTemplateDataHelper : public QObject, public ITextMotionTemplateHelper {
    Q_OBJECT

public:
    static TextMotionTemplateDataHelper *instance();

    void initTemplateButtons() override;
    QMap<int, QString> getGroupOrder() override;
    QButtonGroup *getTemplateButtons(const QString &groupId) override;
    void resetButtonsChecked() override;
    QString getGroupIdByTemplateId(int id) override;
    int getDefaultTemplateId() override;

public slots:
    void updateButtonsStyle();

private:
    TextMotionTemplateDataHelper() = default;
    void createButtonGroups();
    // Makes a button for every template; a group new to a later catalogue gets its group then.
    void ensureGroup(const QString &groupId);

    // As the application ends (its destructor's first step, widgets still there): the groups
    // and the buttons nobody parented.
    static void releaseAtEnd();

    QMap<QString, QButtonGroup *> groups;
    // Buttons of the last build; those nobody parented are deleted by the next one.
    QList<QPointer<QAbstractButton>> made;
    bool endHooked = false;
};
