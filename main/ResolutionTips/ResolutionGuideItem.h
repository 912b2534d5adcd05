#pragma once
// One row of the resolution guide: the platform's avatar, its preferred resolution with an apply
// button, and the description points in the user's language.

#include <QFrame>
#include <QVariantMap>

class ComplexHeaderIcon;
class QLabel;
class QPushButton;

class ResolutionGuideItem : public QFrame {
    Q_OBJECT

public:
    explicit ResolutionGuideItem(QWidget *parent = nullptr);

    void setItemInfo(const QVariantMap &entry);
    // The description table of a text whose lines are the points.
    static QString descriptionHtml(const QString &text);

signals:
    void sigResolutionSelected(QString solution);

protected:
    void changeEvent(QEvent *event) override;

private:
    void onApplyButtonClicked();

    ComplexHeaderIcon *m_icon = nullptr;
    QLabel *m_resolution = nullptr;
    QPushButton *m_apply = nullptr;
    QLabel *m_description = nullptr;
};
