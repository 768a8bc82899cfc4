#include "collection/core/tcploginscript.h"

#include "shared/core/cp1251.h"

namespace collection {

namespace {

bool IsBlank(char c)
{
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0';
}

qsizetype FindNoCase(const QByteArray &haystack, const QByteArray &needle)
{
    return needle.isEmpty() ? 0 : haystack.toLower().indexOf(needle.toLower());
}

// A prompt is the last thing the PBX sends before it waits for an answer: the text received
// so far ends with it (blanks after it aside). A "-" inside a banner is no prompt.
qsizetype PromptEnd(const QByteArray &received, const QByteArray &prompt)
{
    if (prompt.isEmpty())
        return 0;
    qsizetype end = received.size();
    while (end > 0 && IsBlank(received[end - 1]))
        --end;
    const QByteArray p = prompt.trimmed().toLower();
    if (end < p.size() || received.mid(end - p.size(), p.size()).toLower() != p)
        return -1;
    return received.size();
}

} // namespace

void LoginExchange::start(const LoginSettings &settings)
{
    m_settings = settings;
    m_step = 0;
    m_buffer.clear();
    m_failure.clear();
    m_state = settings.enabled() ? State::Waiting : State::Done;
}

int LoginExchange::timerMs() const
{
    if (m_state == State::Waiting)
        return std::max(1, m_settings.timeoutSeconds) * 1000;
    return m_state == State::Settling ? kSettleMs : -1;
}

QByteArray LoginExchange::answer(const LoginStep &step) const
{
    QString text = step.send;
    text.replace(LoginSettings::kPasswordMark, m_settings.password);
    return cp1251::encode(text);
}

LoginExchange::Output LoginExchange::feed(const QByteArray &bytes)
{
    Output out;
    if (!inProgress())
        return out;
    m_buffer += bytes;
    run(out);
    return out;
}

void LoginExchange::run(Output &out)
{
    while (m_state == State::Waiting) {
        const LoginStep &step = m_settings.steps[m_step];
        const QByteArray wait = cp1251::encode(step.wait);
        const qsizetype end = PromptEnd(m_buffer, wait);
        if (end < 0)
            return;
        m_buffer.remove(0, end);
        if (!step.send.isEmpty())
            out.send << answer(step);
        out.restartTimer = true;
        if (++m_step == m_settings.steps.size())
            m_state = State::Settling;
    }
    if (m_state != State::Settling)
        return;
    const LoginStep &last = m_settings.steps.last();
    const QByteArray prompt = cp1251::encode(last.wait);
    const QByteArray sent = answer(last);
    const QByteArray password = cp1251::encode(m_settings.password);
    for (;;) {
        qsizetype start = 0;
        while (start < m_buffer.size() && IsBlank(m_buffer[start]))
            ++start;
        m_buffer.remove(0, start);
        if (!prompt.isEmpty() && FindNoCase(m_buffer, prompt) >= 0) {
            m_state = State::Failed;
            m_failure = QStringLiteral("АТС снова прислала приглашение \"") + last.wait +
                        QStringLiteral("\": ответ не принят (неверный пароль?)");
            m_buffer.clear();
            return;
        }
        qsizetype end = 0;
        while (end < m_buffer.size() && m_buffer[end] != '\r' && m_buffer[end] != '\n')
            ++end;
        if (end == m_buffer.size())
            return; // a line not yet complete
        const QByteArray line = m_buffer.left(end).trimmed();
        if (line == sent.trimmed() || (!password.isEmpty() && line.contains(password))) {
            m_buffer.remove(0, end); // the PBX echoes what it was sent
            continue;
        }
        m_state = State::Done;
        out.data = m_buffer;
        m_buffer.clear();
        return;
    }
}

LoginExchange::Output LoginExchange::expire()
{
    Output out;
    if (m_state == State::Waiting) {
        m_state = State::Failed;
        m_failure = QStringLiteral("АТС не прислала приглашение \"%1\" за %2 с")
                        .arg(m_settings.steps[m_step].wait)
                        .arg(m_settings.timeoutSeconds);
    } else if (m_state == State::Settling) {
        // No refusal came: the login is through; a line begun meanwhile is data.
        m_state = State::Done;
        out.data = m_buffer;
        m_buffer.clear();
    }
    return out;
}

} // namespace collection
