#pragma once
// A top-level browser window holding one browser widget; made by newBrowserDialog.

#include "BrowserAlias.h"

#include <QDialog>
#include <QJsonObject>

namespace tvc::browser {

class LIBWEBVIEW_API BrowserDialog : public QDialog, public BrowserAlias {
    Q_OBJECT

public:
    ~BrowserDialog() override;

signals:
    void loadEnded();
    void msgRecevied(const QString &type, const QJsonObject &msg);

protected:
    explicit BrowserDialog(QWidget *parent = nullptr);
};

} // namespace tvc::browser
