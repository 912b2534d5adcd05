/*
 * Gates messages to the page: sendToPage emits at once while the document is ready and queues
 * otherwise, ready() opens the gate and sends the queue in order, and documentChanging closes it.
 */
#include "PageBridge.h"

#include <utility>

PageBridge::PageBridge(QObject *parent) : QObject(parent) {}

void PageBridge::setHandler(const Handler &handler)
{
    m_handler = handler;
}

void PageBridge::sendToPage(const QString &type, const QString &text)
{
    if (m_ready) {
        emit message(type, text);
        return;
    }
    if (m_waiting.size() >= kMaxWaiting) {
        m_waiting.removeFirst();
    }
    m_waiting.append(qMakePair(type, text));
}

void PageBridge::documentChanging()
{
    m_ready = false;
}

void PageBridge::confirm()
{
    emit ping();
}

void PageBridge::post(const QString &type, const QString &text)
{
    if (m_handler) {
        m_handler(type, text);
    }
}

void PageBridge::ready()
{
    m_ready = true;
    // Emptied before the first emit, so a repeated ready() sends nothing twice.
    const QList<QPair<QString, QString>> waiting = std::exchange(m_waiting, {});
    for (const auto &item : waiting) {
        emit message(item.first, item.second);
    }
}
