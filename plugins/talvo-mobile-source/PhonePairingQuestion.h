#pragma once
// The question the studio asks when a phone wants to pair with a phone source: it names the
// phone and its address, and only "Allow" pairs it. At most one is open at a time (the mobile
// source API asks one question at a time); it lives on the GUI thread.

#include <QMessageBox>

#include <functional>

class PhonePairingQuestion : public QMessageBox {
public:
    // answer gets true for "Allow" and false for "Deny" or a closed question, once.
    PhonePairingQuestion(quint64 id, const QString &sourceName, const QString &deviceName, const QString &address,
                         std::function<void(bool allow)> answer, QWidget *parent = nullptr);
    ~PhonePairingQuestion() override;

    // Shows the question for id (any thread); an earlier question still open is withdrawn.
    static void ask(quint64 id, const QString &sourceName, const QString &deviceName, const QString &address,
                    std::function<void(bool allow)> answer);
    // Closes the question for id without an answer (any thread).
    static void withdraw(quint64 id);

    quint64 id() const { return m_id; }

private:
    void give(bool allow);

    quint64 m_id;
    std::function<void(bool allow)> m_answer;
};
