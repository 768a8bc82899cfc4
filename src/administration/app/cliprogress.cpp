#include "administration/app/cliprogress.h"

#include "shared/core/sysutils.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace talvora {

namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void onInterrupt(int)
{
    g_interrupted.store(true);
}

void writeErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

TerminalProgress::TerminalProgress() : m_tty(::isatty(STDERR_FILENO) == 1)
{
    m_clock.start();
    g_interrupted.store(false);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

TerminalProgress::~TerminalProgress()
{
    finish();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

rating::JobHooks TerminalProgress::hooks()
{
    rating::JobHooks h;
    h.status = [this](const QString &text) { status(text); };
    h.progress = [this](qint64 done, qint64 total) { progress(done, total); };
    h.cancelled = [] { return g_interrupted.load(); };
    h.notice = [this](const QString &caption, const QString &text, rating::NoticeKind) { notice(caption, text); };
    return h;
}

void TerminalProgress::clearBar()
{
    if (m_barShown) {
        writeErr(QStringLiteral("\r\033[K"));
        m_barShown = false;
    }
}

void TerminalProgress::finish()
{
    if (m_barShown) {
        writeErr(QStringLiteral("\n"));
        m_barShown = false;
    }
}

void TerminalProgress::status(const QString &text)
{
    if (text.isEmpty())
        return;
    clearBar();
    writeErr(text + QLatin1Char('\n'));
}

void TerminalProgress::notice(const QString &caption, const QString &text)
{
    clearBar();
    writeErr(caption + QStringLiteral(": ") + text.trimmed() + QLatin1Char('\n'));
}

void TerminalProgress::progress(qint64 done, qint64 total)
{
    if (!m_tty || total <= 0)
        return;
    const int permille = int(qBound<qint64>(qint64(0), done * 1000 / total, qint64(1000)));
    const qint64 now = m_clock.elapsed();
    if (permille == m_lastPermille && now - m_lastDraw < 500 && done != total)
        return;
    if (now - m_lastDraw < 100 && done != total)
        return;
    m_lastPermille = permille;
    m_lastDraw = now;
    const int width = 40;
    const int filled = permille * width / 1000;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
    writeErr(QStringLiteral("\r[%1] %2% %3/%4 %5\033[K")
                 .arg(bar)
                 .arg(permille / 10.0, 5, 'f', 1)
                 .arg(done)
                 .arg(total)
                 .arg(StopwatchText()));
    m_barShown = true;
}

} // namespace talvora
