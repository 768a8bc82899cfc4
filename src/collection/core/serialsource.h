#pragma once

#include "collection/core/collectorsettings.h"
#include "collection/core/lineassembly.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

namespace collection {

// The serial link to the PBX: opens the port with the configured settings (DTR and
// RTS raised, no flow control) and hands every complete line (ended by CR, or by LF
// when the PBX sends no CR, see SerialLineAssembler) on.
//
// The link can be held (the collector can keep no line): DTR and RTS go down, so that a
// PBX that watches them holds its records, nothing more is read from the port, and the
// lines read already wait in memory. Released, the lines go up again and the waiting
// lines are handed on first. The state holds across a close and an open.
class SerialSource : public QObject {
    Q_OBJECT
public:
    explicit SerialSource(QObject *parent = nullptr);
    ~SerialSource() override;

    // Closes the port when open, applies the settings and opens it; false with error on failure.
    bool open(const SerialSettings &settings, QString *error);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    // What has been received of the current line.
    QByteArray pending() const { return m_assembler.pending(); }

signals:
    void lineReceived(const QByteArray &line);
    // A run of bytes without line end too long for a line, cut off the buffer.
    void lineCut(const QByteArray &bytes);
    void opened();
    void closed();
    // The ring indicator came on.
    void ring();
    // The device went away (unplugged, I/O error); the port has been closed.
    void failed(const QString &message);

private:
    void readAvailable();
    void pollRing();
    void expireLineFeeds();
    void handOn(const QList<QByteArray> &lines);
    void handOnWaiting();
    void applyModemLines();

    QSerialPort m_port;
    QTimer m_ringPoll;
    bool m_ringOn = false;
    QString m_device;
    SerialLineAssembler m_assembler;
    QElapsedTimer m_clock;
    QTimer m_lineFeedTimer;
    bool m_held = false;
    QList<QByteArray> m_waiting; // lines read but not handed on
};

} // namespace collection
