/*
 * Declares the popup and its parts: a history row, the list that keeps such rows with the latest
 * on top, the list of word buttons, and the frame that holds both lists. Signals travel from row
 * to list to menu, so a listener needs only the menu's ItemClicked and ItemDelete. The accessors
 * lend pointers to child widgets, which stay owned by their Qt parents.
 */
#pragma once
// The drop-down under the Giphy search field: the user's recent searches, each with a delete
// button, and the fixed recommended words. It keeps no storage: the panel feeds and saves it.

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class FlowLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class HistorySearchItem : public QFrame {
    Q_OBJECT

public:
    explicit HistorySearchItem(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return fullText; }
    QPushButton *contentButton() const { return content; }

signals:
    void Clicked(QString content);
    void Deleted(HistorySearchItem *item);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshText();

    // The whole search text; the button may show a shortened form of it.
    QString fullText;
    QPushButton *content = nullptr;
    QPushButton *deleteButton = nullptr;
};

class HistorySearchList : public QFrame {
    Q_OBJECT

public:
    static constexpr int kMaxItems = 7;
    explicit HistorySearchList(QWidget *parent = nullptr);
    void addItem(const QString &text);
    void addItems(const QStringList &texts);
    int itemCount() const { return items.size(); }
    QStringList texts() const;
    // Gives nullptr for an index out of range, as QList::value() returns a default value there.
    HistorySearchItem *item(int index) const { return items.value(index); }

signals:
    void Clicked(QString content);
    void UpdateContentHeight();
    // Sent when the row has already left the list, so itemCount() no longer includes it.
    void ItemDelete(QString key);

public slots:
    void OnItemDeleted(HistorySearchItem *item);

private:
    void moveToTop(HistorySearchItem *item);

    QVBoxLayout *column = nullptr;
    // Top row first, in the same order as the widgets in column.
    QList<HistorySearchItem *> items;
};

class RecommendSearchList : public QFrame {
    Q_OBJECT

public:
    explicit RecommendSearchList(QWidget *parent = nullptr);
    void setWords(const QStringList &words);
    void clear();
    QList<QPushButton *> wordButtons() const { return buttons; }

signals:
    void UpdateContentHeight();
    void RecommendItemClicked(QString key);

private:
    FlowLayout *flow = nullptr;
    QList<QPushButton *> buttons;
};

class TVCSearchPopupMenu : public QFrame {
    Q_OBJECT

public:
    explicit TVCSearchPopupMenu(QWidget *parent = nullptr);

    void addHistory(const QString &text);
    void setRecommendWords(const QStringList &words);
    void setContentWidth(int width);
    void showAt(const QPoint &position, int width);

    HistorySearchList *historyList() const { return history; }
    RecommendSearchList *recommendList() const { return recommend; }
    QLabel *spaceLabel() const { return space; }
    int topMargin() const;

signals:
    void ItemClicked(QString key);
    void ItemDelete(QString key);

public slots:
    void UpdateContentHeight();
    void resizeToContent();

private:
    QVBoxLayout *column = nullptr;
    HistorySearchList *history = nullptr;
    QLabel *space = nullptr;
    RecommendSearchList *recommend = nullptr;
    // Width for the next resize; it stays 0 until setContentWidth() or showAt() sets it.
    int contentWidth = 0;
};
