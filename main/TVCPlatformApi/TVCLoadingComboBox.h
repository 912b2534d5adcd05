#pragma once
// A checkable button that drops down a list fetched from a server: a loading row while the
// dialog waits, then the entries, or a single message row. The choice comes back as the index
// of the entry in the list the dialog supplied.

#include <QLabel>
#include <QMenu>
#include <QMetaType>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class QListWidget;
class QListWidgetItem;
class TVCDpiHelper;

struct TVCLoadingComboxItemData {
    int index = 0;
    QString title;
    // 0 selectable entry, 1 loading row, 2 message row
    int type = 0;
};
Q_DECLARE_METATYPE(TVCLoadingComboxItemData)

class TVCLoadingMenuItem : public QWidget {
    Q_OBJECT

public:
    TVCLoadingMenuItem(const QString &text, double dpi, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setSelected(bool selected);
    QLabel *label() const { return titleLabel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elide();

    QLabel *titleLabel = nullptr;
    QString text;
    double dpi = 1.0;
};

class TVCLoadingTitleItem : public QWidget {
    Q_OBJECT

public:
    explicit TVCLoadingTitleItem(QWidget *parent = nullptr);
    ~TVCLoadingTitleItem() override;

public slots:
    void updateProgress();

private:
    QLabel *loadingLabel = nullptr;
    QTimer progressTimer;
};

class TVCLoadingCombox;

class TVCLoadingComboxMenu : public QMenu {
    Q_OBJECT

public:
    TVCLoadingComboxMenu(QWidget *parent, TVCDpiHelper dpiHelper);

    void showLoading(TVCLoadingCombox *combo);
    void showMessage(TVCLoadingCombox *combo, const QString &text);
    // selected -100 marks nothing.
    void setItems(TVCLoadingCombox *combo, int selected, int type, const QStringList &titles);
    void setSelectedIndex(int index);
    QListWidget *list() const { return listWidget; }
    int rowHeight() const;

signals:
    void itemDidSelect(QListWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearItems();

    QListWidget *listWidget = nullptr;
    QList<TVCLoadingMenuItem *> itemWidgets;
    QPointer<TVCLoadingCombox> combo;
};

class TVCLoadingCombox : public QPushButton {
    Q_OBJECT

public:
    TVCLoadingCombox(QWidget *parent, TVCDpiHelper dpiHelper);

    void setComboxTitleData(const QString &title, const QString &data);
    QString getComboxTitle() const { return title; }
    QString getComboxData() const { return data; }

    void showLoading();
    void showItems(const QStringList &titles);
    void showItemsWithSelection(const QStringList &titles, const QStringList &datas);
    void showItemsWithData(const QStringList &titles, const QStringList &datas);
    void showTitleMessage(const QString &text);
    // Runs the menu in its own event loop under the button; returns when it closes.
    void showMenu();
    void hideMenu();
    TVCLoadingComboxMenu *getMenu() const { return menu; }
    QLabel *getTitleLabel() const { return titleLabel; }
    QLabel *getArrowLabel() const { return arrowLabel; }

signals:
    void clickItemIndex(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setMenuOpen(bool open);
    void applyLook();
    void elideTitle();

    QLabel *titleLabel = nullptr;
    QLabel *arrowLabel = nullptr;
    TVCLoadingComboxMenu *menu = nullptr;
    QString title;
    QString data;
};
