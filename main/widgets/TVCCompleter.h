#pragma once
// A fixed word list offered under a line edit: the popup lists the words containing the text typed
// so far, and a click puts the word into the line edit.

#include "TVCDpiHelper.h"
#include "TVCToplevelView.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

class QLabel;
class QLineEdit;
class QScrollArea;
class TVCCompleterPopupList;

class TVCCompleter : public QObject {
    Q_OBJECT

public:
    // Null when the line edit already took a completer; parent becomes the popup's parent.
    static TVCCompleter *attachLineEdit(QWidget *parent, QLineEdit *lineEdit, const QStringList &words);
    // The line edit stays marked and takes no further completer.
    static void detachLineEdit(QLineEdit *lineEdit);

    TVCCompleter(QWidget *parent, QLineEdit *lineEdit, const QStringList &words);
    ~TVCCompleter() override;

signals:
    // A picked word changed the line edit's text.
    void activated(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *lineEdit;
    // Guarded: the popup's parent may go first and take the popup with it.
    QPointer<TVCCompleterPopupList> popup;
    bool eatFocusOut = true;
};

class TVCCompleterPopupList : public TVCWidgetDpiAdapterHelper<QFrame> {
    Q_OBJECT

public:
    TVCCompleterPopupList(QWidget *parent, QLineEdit *lineEdit, const QStringList &words, TVCDpiHelper dpiHelper);

    bool containsGlobalPos(const QPoint &globalPos) const;

signals:
    void activated(const QString &text);

public slots:
    void showPopup(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *lineEdit;
    QScrollArea *scrollArea;
    QList<QLabel *> labels;
    // Making the popup's window activates it, which moves the focus to the line edit, whose focus
    // shows the popup: that inner show would make a second window over the first.
    bool showing = false;
};
