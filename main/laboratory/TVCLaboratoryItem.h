#pragma once
// One entry of the laboratory's lab list: a checkable, auto-exclusive button showing the title.

#include <QPushButton>
#include <QString>

class QLabel;
class QScrollArea;

class TVCLaboratoryItem : public QPushButton {
    Q_OBJECT

public:
    TVCLaboratoryItem(const QString &labId, const QString &title, QWidget *parent = nullptr);

    QString labId() const { return m_labId; }
    QString labTitle() const { return m_title; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    void setScrollArea(QScrollArea *area) { m_scrollArea = area; }
    QSize sizeHint() const override;

public slots:
    void statusChanged(bool isChecked);

private:
    QString m_labId;
    QString m_title;
    QLabel *m_label = nullptr;
    QScrollArea *m_scrollArea = nullptr;
};
