#pragma once
// One source type of the add-source dialog: a checkable button with the type's icon, name and
// status mark, knowing the column it sits in.

#include <QPushButton>
#include <QString>

class QLabel;
class QScrollArea;

class TVCAddSourceItem : public QPushButton {
    Q_OBJECT

public:
    // iconKey picks the item's pictures and its description ("plugin" for a type outside the
    // catalogue).
    TVCAddSourceItem(const QString &id, const QString &displayName, const QString &iconKey, QWidget *parent = nullptr);

    QString sourceId() const { return m_id; }
    QString displayName() const { return m_displayName; }
    QString iconKey() const { return m_iconKey; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    void setScrollArea(QScrollArea *area) { m_scrollArea = area; }
    // The icon at the size the dialog's scale gives.
    void setDpi(double dpi);
    // A button's own hints leave out the icon and text its layout holds.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void statusChanged(bool checked);

private:
    QString m_id;
    QString m_displayName;
    QString m_iconKey;
    QScrollArea *m_scrollArea = nullptr;
    double m_dpi = 1.0;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_status = nullptr;
};
