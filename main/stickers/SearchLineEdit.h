#pragma once
// The Giphy search field with its search icon: it reports Return and Enter and asks for the
// search history popup.

#include <QLineEdit>

class QToolButton;

class SearchLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit SearchLineEdit(QWidget *parent = nullptr);

signals:
    void SearchTrigger(QString key);
    void SearchMenuRequested(bool show);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QToolButton *searchButton = nullptr;
};
