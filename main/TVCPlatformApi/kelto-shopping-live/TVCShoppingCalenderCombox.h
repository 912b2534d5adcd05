#pragma once
// The date, AM/PM, hour and minute pickers of the shopping-live live-info dialog: a button that
// opens a small modal popup with a calendar or a list, marks the current value and reports the
// picked one. The calendar offers days from two weeks back on.

#include "TVCDpiHelper.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <QStringList>

class QListWidget;

class TVCShoppingCalenderWidget : public QCalendarWidget {
    Q_OBJECT

public:
    explicit TVCShoppingCalenderWidget(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    void setChosenDate(const QDate &date);
    QDate getEarliestDate() const { return earliestDate; }

signals:
    void sizeChanged(QSize size);

public slots:
    void onbtnClicked();

protected:
    void paintCell(QPainter *painter, const QRect &rect, const QDate &date) const override;

private:
    void refresh();

    QWidget *tableView = nullptr;
    QPushButton *leftButton = nullptr;
    QPushButton *rightButton = nullptr;
    QWidget *topWidget = nullptr;
    class QLabel *titleLabel = nullptr;
    QDate earliestDate;
    QDate chosenDate;
};

class TVCShoppingComboxMenu : public QDialog {
    Q_OBJECT

public:
    explicit TVCShoppingComboxMenu(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    void showCalendar(const QDate &date);
    void showApList(const QString &current);
    void showHourList(const QString &current);
    void showMinuteList(const QString &current);
    TVCShoppingCalenderWidget *getCalendar() const { return calendar; }
    QListWidget *getListWidget() const { return list; }
    const QStringList &getApNames() const { return apNames; }

signals:
    void isShow(bool isVisiable);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList(const QStringList &texts, int width);
    void markList(const QString &current, int width, int visibleRows);

    TVCShoppingCalenderWidget *calendar = nullptr;
    QListWidget *list = nullptr;
    QStringList itemTexts;
    QStringList apNames;
};

class TVCShoppingCalenderCombox : public QPushButton {
    Q_OBJECT

public:
    explicit TVCShoppingCalenderCombox(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    void setDate(const QDate &value) { date = value; }
    QDate getDate() const { return date; }
    QStringList getApNames() const { return menu->getApNames(); }
    TVCShoppingComboxMenu *getMenu() const { return menu; }

    // Each returns when the popup closes.
    void showCalendar();
    void showApList(const QString &current);
    void showHourList(const QString &current);
    void showMinuteList(const QString &current);

signals:
    void clickDate(QDate date);
    void clickTime(QString time);

private:
    void run(int top);

    TVCShoppingComboxMenu *menu = nullptr;
    QDate date;
};

// The calendar's month title for the month of `first`: "MMMM yyyy" in English; in Korean the
// numbers of the long date form with its unit characters in normal weight (rich text).
QString tvc_shopping_month_title(const QDate &first, bool korean);
