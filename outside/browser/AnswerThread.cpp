#include "AnswerThread.h"

#include <QMetaObject>

AnswerThread::AnswerThread() : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("obs-browser cookie answers"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

AnswerThread::~AnswerThread()
{
    m_thread.quit();
    m_thread.wait();
    delete m_context; // its thread has ended, so the events still queued for it go unrun
}

void AnswerThread::post(const std::function<void()> &answer)
{
    QMetaObject::invokeMethod(m_context, [answer] { answer(); }, Qt::QueuedConnection);
}
