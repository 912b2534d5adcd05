#pragma once
// The drop-down under the product dialog's store button: one row per store of a selective
// account, at most five rows high (more scroll), the current store marked and scrolled to.

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPointer>

#include <functional>

class QScrollArea;
class QScrollBar;

class TVCKeltoShoppingLIVEStalloLabel : public QLabel {
    Q_OBJECT

public:
    TVCKeltoShoppingLIVEStalloLabel(double dpi, const QString &storeId, const QString &storeName, bool selected,
                                    QWidget *parent = nullptr);
    QString getStoreId() const { return storeId; }

signals:
    void storeSelected(const QString &storeId, const QString &storeName);

protected:
    bool event(QEvent *event) override;

private:
    double dpi;
    QString storeId;
    QString storeName;
};

class TVCKeltoShoppingLIVEStoreNameList : public QFrame {
    Q_OBJECT

public:
    using Stores = QList<QPair<QString, QString>>; // id, name

    TVCKeltoShoppingLIVEStoreNameList(double dpi, QWidget *anchor, const Stores &stores, const QString &currentStoreId,
                                      QWidget *dialog);
    ~TVCKeltoShoppingLIVEStoreNameList() override;

    // Opens the list under the anchor, or, on the click that closed the open one, nothing.
    static TVCKeltoShoppingLIVEStoreNameList *popup(QWidget *anchor, QWidget *dialog, const Stores &stores,
                                                    const QString &currentStoreId,
                                                    const std::function<void(const QString &, const QString &)> &callback);
    static bool isToggled() { return toggled; }

    TVCKeltoShoppingLIVEStalloLabel *selectedRow() const { return selected; }
    QScrollArea *scrollArea() const { return area; }

signals:
    void storeSelected(const QString &storeId, const QString &storeName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> anchor;
    TVCKeltoShoppingLIVEStalloLabel *lastRow = nullptr;
    TVCKeltoShoppingLIVEStalloLabel *selected = nullptr;
    QScrollArea *area = nullptr;
    QScrollBar *bar = nullptr;
    static bool toggled;
};
