#pragma once
// The label laid over one row of a combo popup list: it shows the row text elided to the row,
// its full text as tool tip when cut, and the hover, current, enabled and position marks that
// the theme selects on.

#include <QLabel>
#include <QString>

class QEvent;
class TVCComboBoxListView;

class TVCComboBoxListViewLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int itemPosition READ itemPosition)

public:
    // itemPosition values: where the label's centre lies among the view's visible rows.
    enum ItemPosition { Top = 0, Bottom = 1, TopAndBottom = 2, Middle = 3 };

    TVCComboBoxListViewLabel(TVCComboBoxListView *view, const QString &text);

    // Computed on every read, so scrolling moves the corner radius with the rows.
    int itemPosition() const;

    int itemWidth() const;
    // Elides the full text to a row of that width, less the scroll bar and the side insets.
    void setItemWidth(int width);
    // A new row text; shown whole until the row has been laid out.
    void setFullText(const QString &text);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TVCComboBoxListView *view;
    int rowWidth = 0;
    QString fullText;
};
