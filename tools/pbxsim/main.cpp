// pbxsim: prints call lines the way a PBX of a chosen make does, to standard output,
// a file, a TCP port it listens on, or a pseudo-terminal a serial port reader can open.
#include "pbxsim/pbxlines.h"
#include "pbxsim/simlinks.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

void err(const QString &text)
{
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

// Paces the lines at rate lines per second (0: no pause).
class Pacer {
public:
    explicit Pacer(double rate) : m_rate(rate) { m_clock.start(); }
    void wait(qint64 sent)
    {
        if (m_rate <= 0)
            return;
        const qint64 due = qint64(double(sent) * 1000.0 / m_rate);
        const qint64 now = m_clock.elapsed();
        if (due > now)
            QThread::msleep(quint64(due - now));
    }

private:
    double m_rate;
    QElapsedTimer m_clock;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("PBX simulator: call lines (SMDR) of a chosen make."));
    p.addHelpOption();
    const QCommandLineOption make(QStringLiteral("make"),
                                  QStringLiteral("panasonic, samsung, partner, ldk, alcatel, parus or harris; "
                                                 "delimited records (CSV): ipoffice, asterisk, freeswitch, 3cx."),
                                  QStringLiteral("make"), QStringLiteral("panasonic"));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Lines to send (0: no end)."),
                                   QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Lines per second (0: as fast as possible)."),
                                  QStringLiteral("r"), QStringLiteral("0"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the random calls."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption start(
        QStringLiteral("start"),
        QStringLiteral("Moment of the first call, yyyy-MM-ddThh:mm:ss (default: today 08:00)."),
        QStringLiteral("moment"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("Write the lines to a file."),
                                    QStringLiteral("file"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Listen on this TCP port and send the lines to whoever connects."),
                                    QStringLiteral("port"));
    const QCommandLineOption pty(QStringLiteral("pty"),
                                 QStringLiteral("Send the lines through a new pseudo-terminal."));
    const QCommandLineOption link(
        QStringLiteral("link"), QStringLiteral("With --pty: a symbolic link to the terminal."), QStringLiteral("path"));
    const QCommandLineOption header(QStringLiteral("header"),
                                    QStringLiteral("Over TCP, send a header line first (as many PBXs do)."));
    const QCommandLineOption wait(QStringLiteral("wait"),
                                  QStringLiteral("With --pty: seconds to wait for the reader before sending."),
                                  QStringLiteral("seconds"), QStringLiteral("3"));
    const QCommandLineOption templ(QStringLiteral("template"),
                                   QStringLiteral("Print the template statements for the make and exit."));
    const QCommandLineOption numbered(
        QStringLiteral("numbered"),
        QStringLiteral("Put each line's serial number (1, 2, ...) in the account-code field."));
    const QCommandLineOption connectTo(QStringLiteral("connect"),
                                       QStringLiteral("Connect to a listening collector and push the lines to it."),
                                       QStringLiteral("host:port"));
    const QCommandLineOption login(QStringLiteral("login"),
                                   QStringLiteral("With --listen: demand the Panasonic LAN SMDR login first."));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("The password of --login."),
                                      QStringLiteral("text"), QStringLiteral("PCCSMDR"));
    const QCommandLineOption growing(QStringLiteral("file"),
                                     QStringLiteral("Append the lines to a growing call record file."),
                                     QStringLiteral("path"));
    const QCommandLineOption rotate(QStringLiteral("rotate-every"),
                                    QStringLiteral("With --file: rotate the file after every n lines (0: never)."),
                                    QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption fraudNight(
        QStringLiteral("fraud-night"),
        QStringLiteral("Play a fraud night: --count long international calls from one extension, from 03:00 of the "
                       "night of --start's date (default: last night)."));
    const QCommandLineOption fraudExt(QStringLiteral("fraud-ext"),
                                      QStringLiteral("With --fraud-night: the hijacked extension."),
                                      QStringLiteral("ext"), QStringLiteral("147"));
    p.addOptions({make,   count, rate,     seed,      start, output,   listen,  pty,    link,       wait,
                  header, templ, numbered, connectTo, login, password, growing, rotate, fraudNight, fraudExt});
    p.process(app);

    const pbxsim::Make *m = pbxsim::FindMake(p.value(make));
    if (!m) {
        err(QStringLiteral("unknown make: ") + p.value(make));
        return 2;
    }
    if (p.isSet(templ)) {
        QByteArray out = (m->record.isEmpty()
                              ? QStringLiteral("-- %1: the collector needs [DateFormat] Date=%2 in Setting/admin.ini\n")
                                    .arg(m->atsName)
                                    .arg(m->dateFormat)
                              : QStringLiteral("-- %1: delimited records, the columns of the preset %2\n")
                                    .arg(m->atsName, m->preset))
                             .toUtf8();
        for (const QString &sql : pbxsim::TemplateSql(*m))
            out += sql.toUtf8() + ";\n";
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return 0;
    }

    QDateTime first(QDate::currentDate(), QTime(8, 0));
    if (p.isSet(start)) {
        first = QDateTime::fromString(p.value(start), Qt::ISODate);
        if (!first.isValid()) {
            err(QStringLiteral("bad --start"));
            return 2;
        }
    }
    const qint64 total = p.value(count).toLongLong();
    pbxsim::CallGenerator gen(*m, p.value(seed).toUInt(), first);
    if (p.isSet(numbered))
        gen.numberLines();
    if (p.isSet(fraudNight)) {
        bool ok = false;
        const int ext = p.value(fraudExt).toInt(&ok);
        if (!ok || ext <= 0) {
            err(QStringLiteral("bad --fraud-ext"));
            return 2;
        }
        // The night that begins the day of --start; without it, the one that has just passed.
        gen.playFraudNight(p.isSet(start) ? first.date() : QDate::currentDate(), ext);
    }
    Pacer pacer(p.value(rate).toDouble());
    // Lines go out in code page 1251 (the makes' texts are ASCII) with CR LF.
    auto lineBytes = [&] { return gen.next().toLatin1() + "\r\n"; };
    const pbxsim::Pace pace = [&](qint64 sent) { pacer.wait(sent); };
    if (p.isSet(connectTo))
        return pbxsim::PushLines(p.value(connectTo), total, lineBytes, pace);
    if (p.isSet(growing))
        return pbxsim::WriteGrowingFile(
            p.value(growing), total, p.value(rotate).toLongLong(), [&] { return gen.next().toLatin1() + "\n"; }, pace);

    if (p.isSet(listen)) {
        QTcpServer server;
        if (!server.listen(QHostAddress::Any, quint16(p.value(listen).toUInt()))) {
            err(QStringLiteral("cannot listen: ") + server.errorString());
            return 1;
        }
        err(QStringLiteral("pbxsim: listening on port %1").arg(server.serverPort()));
        qint64 sent = 0;
        QByteArray pending; // a line the last connection did not take
        while (total == 0 || sent < total) {
            if (!server.waitForNewConnection(-1))
                continue;
            QTcpSocket *client = server.nextPendingConnection();
            err(QStringLiteral("pbxsim: connected ") + client->peerAddress().toString());
            if (p.isSet(login) && !pbxsim::PanasonicLogin(*client, p.value(password))) {
                client->disconnectFromHost();
                delete client;
                continue;
            }
            if (p.isSet(header))
                client->write(
                    "STATION MESSAGE DETAIL RECORDING (SMDR)  DATE  TIME  EXT  CO  DIAL NUMBER  DURATION\r\n");
            qint64 sentHere = 0, answered = 0; // the collector answers every line with one of its own
            while ((total == 0 || sent < total) && client->state() == QAbstractSocket::ConnectedState) {
                pacer.wait(sent);
                // The collector's replies; a reader that hung up meanwhile gets no more lines
                // (a line written after its hang-up would be lost with the connection).
                if (client->bytesAvailable() || client->waitForReadyRead(0))
                    answered += client->readAll().count('\n');
                if (client->state() != QAbstractSocket::ConnectedState)
                    break;
                if (pending.isEmpty())
                    pending = lineBytes();
                client->write(pending);
                client->waitForBytesWritten(1000);
                // A line written while the reader hung up may be lost with the connection (the
                // socket drops what it has not sent when it sees the hang-up): it goes to the
                // next reader again, as a PBX repeats a record it is not sure was taken (the
                // collector's duplicate check keeps one of them).
                if (client->state() != QAbstractSocket::ConnectedState)
                    break;
                pending.clear();
                ++sent;
                ++sentHere;
            }
            err(QStringLiteral("pbxsim: %1 lines sent so far").arg(sent));
            // Let the last replies arrive before hanging up: lines the collector has not read
            // yet would be lost with the connection (a collector slower than the lines waits
            // for its database).
            while (client->state() == QAbstractSocket::ConnectedState &&
                   client->waitForReadyRead(answered < sentHere ? 10000 : 500))
                answered += client->readAll().count('\n');
            client->disconnectFromHost();
            delete client;
        }
        return 0;
    }

    int fd = -1;
    int keepSlave = -1;
    QFile file;
    if (p.isSet(pty)) {
        fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
            err(QStringLiteral("cannot open a pseudo-terminal"));
            return 1;
        }
        const QString slave = QString::fromLocal8Bit(ptsname(fd));
        // Keep the terminal open and raw, so lines wait there until a reader opens it.
        keepSlave = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        termios tio{};
        if (keepSlave >= 0 && tcgetattr(keepSlave, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(keepSlave, TCSANOW, &tio);
        }
        if (p.isSet(link)) {
            QFile::remove(p.value(link));
            if (!QFile::link(slave, p.value(link)))
                err(QStringLiteral("cannot create the link ") + p.value(link));
        }
        err(QStringLiteral("pbxsim: serial device ") + slave);
        // A reader purges the port when it opens it: give it time to do so before sending.
        QThread::msleep(quint64(p.value(wait).toDouble() * 1000));

    } else if (p.isSet(output)) {
        file.setFileName(p.value(output));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            err(QStringLiteral("cannot write ") + p.value(output));
            return 1;
        }
        fd = file.handle();
    } else {
        fd = STDOUT_FILENO;
    }
    for (qint64 sent = 0; total == 0 || sent < total; ++sent) {
        pacer.wait(sent);
        const QByteArray b = lineBytes();
        if (::write(fd, b.constData(), size_t(b.size())) != b.size()) {
            err(QStringLiteral("write failed"));
            return 1;
        }
    }
    if (p.isSet(pty)) {
        // Wait until the reader has taken everything.
        for (int i = 0; i < 600; ++i) {
            int queued = 0;
            if (keepSlave < 0 || ioctl(keepSlave, TIOCINQ, &queued) != 0 || queued == 0)
                break;
            QThread::msleep(100);
        }
        ::close(keepSlave);
        ::close(fd);
    }
    return 0;
}
