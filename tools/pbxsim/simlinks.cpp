#include "pbxsim/simlinks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

namespace pbxsim {

namespace {

void err(const QString &text)
{
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

// One line from the client, CR LF or LF ended; empty optional on timeout or hang-up.
bool ReadLine(QTcpSocket &client, QByteArray &buffer, QByteArray &line, const QElapsedTimer &clock, int timeoutMs)
{
    for (;;) {
        const qsizetype end = buffer.indexOf('\n');
        if (end >= 0) {
            line = buffer.left(end).trimmed();
            buffer.remove(0, end + 1);
            return true;
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || client.state() != QAbstractSocket::ConnectedState ||
            (!client.bytesAvailable() && !client.waitForReadyRead(int(left))))
            return false;
        buffer += client.readAll();
    }
}

} // namespace

bool PanasonicLogin(QTcpSocket &client, const QString &password, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray buffer, line;
    client.write("\r\n-");
    if (!ReadLine(client, buffer, line, clock, timeoutMs) || line.toUpper() != "SMDR") {
        err(QStringLiteral("pbxsim: no \"SMDR\" after the prompt"));
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        client.write("\r\nEnter Password:");
        if (!ReadLine(client, buffer, line, clock, timeoutMs))
            return false;
        if (QString::fromLatin1(line) == password) {
            client.write("\r\n");
            err(QStringLiteral("pbxsim: logged in"));
            return true;
        }
        err(QStringLiteral("pbxsim: wrong password"));
    }
    return false;
}

int PushLines(const QString &hostPort, qint64 total, const NextLine &next, const Pace &pace)
{
    const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
    const QString host = hostPort.left(colon);
    const quint16 port = quint16(hostPort.mid(colon + 1).toUInt());
    if (colon <= 0 || port == 0) {
        err(QStringLiteral("bad --connect, HOST:PORT wanted"));
        return 2;
    }
    qint64 sent = 0;
    QByteArray pending;
    while (total == 0 || sent < total) {
        QTcpSocket socket;
        socket.connectToHost(host, port);
        if (!socket.waitForConnected(5000)) {
            err(QStringLiteral("pbxsim: cannot connect to %1: %2").arg(hostPort, socket.errorString()));
            QThread::msleep(1000);
            continue;
        }
        err(QStringLiteral("pbxsim: connected to ") + hostPort);
        while ((total == 0 || sent < total) && socket.state() == QAbstractSocket::ConnectedState) {
            pace(sent);
            if (pending.isEmpty())
                pending = next();
            socket.write(pending);
            socket.waitForBytesWritten(1000);
            if (socket.state() != QAbstractSocket::ConnectedState)
                break; // sent again on the next connection; the duplicate check keeps one
            socket.readAll();
            pending.clear();
            ++sent;
        }
        err(QStringLiteral("pbxsim: %1 lines sent so far").arg(sent));
        if (socket.state() == QAbstractSocket::ConnectedState) {
            socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(5000);
        }
    }
    return 0;
}

int WriteGrowingFile(const QString &path, qint64 total, qint64 rotateEvery, const NextLine &next, const Pace &pace)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        err(QStringLiteral("cannot write ") + path);
        return 1;
    }
    qint64 inFile = 0;
    for (qint64 sent = 0; total == 0 || sent < total; ++sent) {
        pace(sent);
        if (rotateEvery > 0 && inFile == rotateEvery) {
            file.close();
            int last = 1;
            while (QFile::exists(path + QLatin1Char('.') + QString::number(last)))
                ++last;
            for (int i = last; i > 1; --i)
                QFile::rename(path + QLatin1Char('.') + QString::number(i - 1),
                              path + QLatin1Char('.') + QString::number(i));
            QFile::rename(path, path + QStringLiteral(".1"));
            err(QStringLiteral("pbxsim: rotated after %1 lines").arg(sent));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
                return 1;
            inFile = 0;
        }
        const QByteArray b = next();
        if (file.write(b) != b.size() || !file.flush()) {
            err(QStringLiteral("write failed"));
            return 1;
        }
        ++inFile;
    }
    return 0;
}

} // namespace pbxsim
