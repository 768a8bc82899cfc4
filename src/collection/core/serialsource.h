#pragma once

#include "collectorsettings.h"
#include "lineassembly.h"

#include <QObject>
#include <QSerialPort>
#include <QTimer>

// The serial link to the PBX: opens the port with the configured settings (DTR and
// RTS raised, no flow control) and hands every complete line (ended by CR) on.
class SerialSource : public QObject {
    Q_OBJECT
public:
    explicit SerialSource(QObject *parent = nullptr);
    ~SerialSource() override;

    // Closes the port when open, applies the settings and opens it; false with error on failure.
    bool open(const SerialSettings &settings, QString *error);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    // What has been received of the current line.
    const QByteArray &pending() const { return m_assembler.pending(); }

signals:
    void lineReceived(const QByteArray &line);
    void opened();
    void closed();
    // The ring indicator came on.
    void ring();
    // The device went away (unplugged, I/O error); the port has been closed.
    void failed(const QString &message);

private:
    void readAvailable();
    void pollRing();

    QSerialPort m_port;
    QTimer m_ringPoll;
    bool m_ringOn = false;
    QString m_device;
    SerialLineAssembler m_assembler;
};
