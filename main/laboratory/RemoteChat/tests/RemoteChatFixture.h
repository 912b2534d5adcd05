#pragma once
// The remote chat tests' lab: the chat lab recorded as installed and on, its pages in the user
// folder, and a chat page's WebSocket connection that keeps every message it gets.

#include "TVCLaboratoryManage.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "frontkit-callbacks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QWebSocket>

namespace remote_chat_test {

inline QString userPath(const QString &relative)
{
    return tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + relative;
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lab's folder with the given files (name -> content), recorded as installed and on; true
// when the laboratory then finds it usable. A detail page's address goes into the catalogue.
inline bool installChatLab(const QMap<QString, QByteArray> &files, const QString &detailPage = QString())
{
    const QString id = TVCNetUrlValues::LABORATORY_REMOTECHAT_ID_ACT;
    QJsonObject lab{{"id", id}, {"title", QJsonObject{{"en", "Remote chat"}}}, {"version", "1.0"},
                    {"type", "ZIPType"}, {"needInstall", true},
                    {"settings", QJsonObject{{"downloadUrl", "https://labs.example/remoteChat.zip"}}}};
    if (!detailPage.isEmpty())
        lab.insert("detailPage", detailPage);
    if (!writeFile(userPath("library/Library_Policy_PC/Laboratory.json"), QJsonDocument(QJsonArray{lab}).toJson()))
        return false;
    const QString folder = userPath("laboratory/remoteChat");
    QJsonArray list;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!writeFile(folder + QLatin1Char('/') + it.key(), it.value()))
            return false;
        list.append(folder + QLatin1Char('/') + it.key());
    }
    const QJsonObject record{{"id", id}, {"name", "Remote chat"}, {"version", "1.0"}, {"type", "ZIPType"},
                             {"useState", true}, {"unzipFolderPath", folder}, {"fileListPath", list}};
    if (!writeFile(userPath("laboratory/downloadLab.json"), QJsonDocument(QJsonArray{record}).toJson()))
        return false;
    TVCLaboratoryManage::instance()->initLaboratoryData();
    return TVCLaboratoryManage::instance()->isLabValidForFunction(id);
}

// A chat page's connection that keeps every message it gets.
struct Client {
    explicit Client(const QString &origin = QString()) : socket(origin)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
    }
    // A page of the opening whose token is given.
    bool open(int port, const QString &token)
    {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/?token=%2").arg(port).arg(token)));
        return tvc::test::waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    QStringList types() const
    {
        QStringList list;
        for (const QJsonObject &message : messages)
            list << message.value("type").toString();
        return list;
    }
    QJsonObject last(const QString &type) const
    {
        for (int i = messages.size() - 1; i >= 0; --i)
            if (messages.at(i).value("type").toString() == type)
                return messages.at(i);
        return {};
    }
    void send(const QString &type, const QJsonValue &data)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"type", type}, {"data", data}}).toJson()));
    }
    QWebSocket socket;
    QList<QJsonObject> messages;
};

} // namespace remote_chat_test
