#pragma once
// The account page's round profile picture with the badge of the sign-in platform.

#include <QLabel>

class TVCComplexHeaderIcon : public QLabel {
    Q_OBJECT

public:
    explicit TVCComplexHeaderIcon(QWidget *parent = nullptr);

    // An SVG path is drawn; any other path stands for the signed-in user's downloaded picture.
    void setPixmap(const QString &path, const QSize &size);
    void setPlatformPixmap(const QString &path, const QSize &size);
    QLabel *platformLabel() const { return m_platform; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_platform = nullptr;
};
