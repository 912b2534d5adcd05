#pragma once
// A browser that a caller puts into its own layout; made by newBrowserWidget.

#include "BrowserAlias.h"

#include <QJsonObject>
#include <QWidget>

namespace tvc::browser {

class LIBWEBVIEW_API BrowserWidget : public QWidget, public BrowserAlias {
    Q_OBJECT

public:
    ~BrowserWidget() override;

signals:
    void titleChanged(const QString &title);
    void loadEnded();
    void msgRecevied(const QString &type, const QJsonObject &msg);

protected:
    explicit BrowserWidget(QWidget *parent = nullptr);
};

} // namespace tvc::browser
