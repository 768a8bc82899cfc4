#pragma once

#include "collection/core/collectorsettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace collection {

// The login exchange at the start of a TCP connection to a PBX that gives its records
// only after a login (Panasonic LAN SMDR: "-" → "SMDR", "Enter Password:" → the password).
// A step's prompt counts once the text received so far ends with it (any case).
// Everything the PBX sends until the login is through belongs to the login: it is never
// handed on, logged or parsed. After the last answer the exchange settles: blank lines and
// the echo of what was sent are dropped, the last prompt coming again means the answer was
// refused, and the first other line (or the settle time passing quietly) ends the login;
// what came from that line on is the PBX's data. The caller runs the timer (timerMs).
class LoginExchange {
public:
    enum class State { Off, Waiting, Settling, Done, Failed };
    static constexpr int kSettleMs = 3000;

    struct Output {
        QList<QByteArray> send; // answers to send, each followed by the link's line end
        QByteArray data;        // the PBX's data once the login is done
        bool restartTimer = false;
    };

    // A new connection: Waiting for the first prompt, or Done at once without steps.
    void start(const LoginSettings &settings);
    void reset() { m_state = State::Off; }
    Output feed(const QByteArray &bytes);
    // The timer of the current state ran out.
    Output expire();

    State state() const { return m_state; }
    bool inProgress() const { return m_state == State::Waiting || m_state == State::Settling; }
    // Why the login failed; never holds the password.
    const QString &failure() const { return m_failure; }
    int timerMs() const;

private:
    void run(Output &out);
    QByteArray answer(const LoginStep &step) const;

    LoginSettings m_settings;
    State m_state = State::Off;
    int m_step = 0;
    QByteArray m_buffer;
    QString m_failure;
};

} // namespace collection
