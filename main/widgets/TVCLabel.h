#pragma once
// Labels and a button that keep their full text: scrolling it sideways, or cutting it with an
// ellipsis at the right when it does not fit.

#include <QLabel>
#include <QPushButton>
#include <QString>

class TVCScrollingLabel : public QLabel {
    Q_OBJECT

public:
    explicit TVCScrollingLabel(QWidget *parent = nullptr);
    ~TVCScrollingLabel() override;

    void SetText(const QString &text);

public slots:
    void handleScorllingText();

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void decideScrolling();

    int timerId = -1;
    int offset = 0;
    QString text;
};

class TVCLabel : public QLabel {
    Q_OBJECT

public:
    TVCLabel(const QString &text, bool toolTipEnabled, QWidget *parent, bool elide);
    TVCLabel(QWidget *parent, bool toolTipEnabled, bool elide);

    void SetText(const QString &text);
    QString Text() const { return fullText; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showDisplayText();

    QString fullText;
    bool toolTipEnabled;
    bool elide;
};

class TVCPushButton : public QPushButton {
    Q_OBJECT

public:
    // The text shows from the first resize on.
    explicit TVCPushButton(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showElidedText();

    QString fullText;
};

// A label that elides its text to leave room for a middle mark and an additional text right after it.
class CombinedLabel : public QLabel {
    Q_OBJECT

public:
    explicit CombinedLabel(QWidget *parent = nullptr);

    void SetText(const QString &text);
    void SetSpacing(int spacing);
    void SetAdditionalVisible(bool visible);
    void SetMiddleVisible(bool visible);
    void SetAdditionalText(const QString &text);

public slots:
    void UpdataUi();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitAdditionalLabel();

    QLabel *additionalLabel;
    QLabel *middleLabel;
    int spacing = 5;
    QString text;
    QString additionalText;
};
