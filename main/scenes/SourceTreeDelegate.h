#pragma once
// Paints the rows of the source list: background by state, drop lines, a group's expand toggle,
// the type icon, the elided name, and the eye and padlock while the row is hovered.

#include <QRect>
#include <QStyledItemDelegate>

class SourceTree;

class SourceTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SourceTreeDelegate(SourceTree *tree);

    // Where a row's parts sit within its rectangle; empty rectangles for parts the row does not
    // show (the toggles while the row is not hovered, the expand toggle but for groups).
    struct Parts {
        QRect expand;
        QRect icon;
        QRect name;
        QRect eye;
        QRect lock;
    };
    Parts PartsOf(const QRect &rect, int row) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    QPixmap picture(const QString &path, int size, qreal ratio) const;

    SourceTree *m_tree;
};
