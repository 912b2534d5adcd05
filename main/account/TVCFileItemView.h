#pragma once
// One attachment row of the contact dialog: the file name and its delete button.

#include <QFrame>

class QLabel;
class QPushButton;

class TVCFileItemView : public QFrame {
    Q_OBJECT

public:
    explicit TVCFileItemView(int index, QWidget *parent = nullptr);

    void setFileName(const QString &name);
    QString fileName() const;
    QFont nameFont() const;
    int index() const { return m_index; }

signals:
    void deleteItem(int index);

private slots:
    void on_deleteIcon_clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *m_name = nullptr;
    QPushButton *m_delete = nullptr;
    int m_index = 0;
};
