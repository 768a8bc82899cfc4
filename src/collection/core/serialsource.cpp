#include "collection/core/serialsource.h"

#include <QFileInfo>

namespace collection {

namespace {

// What the port takes from the device at most while it is held.
constexpr qint64 kReadBufferBytes = 16 * 1024;

} // namespace

SerialSource::SerialSource(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialSource::readAvailable);
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // Errors while the port is closed are left to open(), which reports them through its own
        // result.
        if (error != QSerialPort::ResourceError || !m_port.isOpen())
            return;
        // The text is fetched before close(), because closing a QIODevice clears it. Listeners get
        // closed() first and failed() after it.
        const QString message = m_port.errorString();
        // A passing read error of a device that is still there (a pseudo-terminal reports
        // "temporarily unavailable") leaves the port open.
        if (QFileInfo::exists(m_device)) {
            m_port.clearError();
            return;
        }
        close();
        emit failed(message);
    });
    // The port reports no ring event of its own: the line is looked at twice a second.
    m_ringPoll.setInterval(500);
    connect(&m_ringPoll, &QTimer::timeout, this, &SerialSource::pollRing);
    m_clock.start();
    m_lineFeedTimer.setSingleShot(true);
    connect(&m_lineFeedTimer, &QTimer::timeout, this, &SerialSource::expireLineFeeds);
}

void SerialSource::pollRing()
{
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    // A failed query returns no signals, just like a quiet line, so only the error state tells
    // them apart. Polling then rests until the next open().
    if (m_port.error() != QSerialPort::NoError) {
        // A device without modem lines (a pseudo-terminal, some adapters): nothing to watch.
        m_port.clearError();
        m_ringPoll.stop();
        return;
    }
    const bool on = pins.testFlag(QSerialPort::RingIndicatorSignal);
    // Reports the change from off to on only, so a signal lasting several polls gives one ring().
    if (on && !m_ringOn)
        emit ring();
    m_ringOn = on;
}

// Disconnecting first keeps the port from calling into an object being destroyed. No closed() is
// emitted on this way out.
SerialSource::~SerialSource()
{
    m_port.disconnect(this);
    m_port.close();
}

bool SerialSource::open(const SerialSettings &settings, QString *error)
{
    close();
    // The item "4" of the data bits: no port driver takes fewer than 5.
    if (settings.dataBits == 0) {
        if (error)
            *error = QStringLiteral("Порт не поддерживает 4 бита данных, выберите от 5 до 8");
        return false;
    }
    m_device = settings.deviceName();
    m_port.setPortName(m_device);
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    static const QSerialPort::StopBits stops[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                  QSerialPort::TwoStop, QSerialPort::OneStop};
    static const QSerialPort::DataBits bits[] = {QSerialPort::Data5, QSerialPort::Data5, QSerialPort::Data6,
                                                 QSerialPort::Data7, QSerialPort::Data8};
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.setReadBufferSize(kReadBufferBytes);
    if (!m_port.open(QIODevice::ReadWrite)) {
        if (error)
            *error = m_port.errorString();
        return false;
    }
    // Settings that the device refuses (a pseudo-terminal takes no odd rates) are not fatal.
    const int rate = SerialSettings::baudRateValue(settings.baudRate);
    if (rate > 0)
        m_port.setBaudRate(rate);
    m_port.setDataBits(bits[std::clamp(settings.dataBits, 0, 4)]);
    m_port.setParity(parities[std::clamp(settings.parity, 0, 4)]);
    m_port.setStopBits(stops[std::clamp(settings.stopBits, 0, 3)]);
    applyModemLines();
    m_port.clear();
    m_assembler.clear();
    m_assembler.setLineFeedDelay(qint64(settings.lineFeedDelay) * 1000);
    m_ringOn = false;
    m_ringPoll.start();
    emit opened();
    return true;
}

// May be called at any time; closed() is emitted only if the port was open. The assembler is not
// emptied, so pending() still shows the unfinished line until the next open().
void SerialSource::close()
{
    m_ringPoll.stop();
    m_lineFeedTimer.stop();
    if (!m_port.isOpen())
        return;
    m_port.close();
    emit closed();
}

void SerialSource::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (m_port.isOpen())
        applyModemLines();
    if (!held)
        QMetaObject::invokeMethod(
            this,
            [this] {
                handOnWaiting();
                if (m_port.isOpen() && !m_held)
                    readAvailable();
            },
            Qt::QueuedConnection);
}

void SerialSource::applyModemLines()
{
    // A device without modem lines (a pseudo-terminal) refuses them: not an error of the link.
    if (!m_port.setDataTerminalReady(!m_held) || !m_port.setRequestToSend(!m_held))
        m_port.clearError();
}

void SerialSource::readAvailable()
{
    if (m_held)
        return;
    const QByteArray bytes = m_port.readAll();
    handOn(m_assembler.feed(bytes, m_clock.elapsed()));
}

void SerialSource::handOnWaiting()
{
    // Each line may hold the link (the receiver could not keep it): the rest waits.
    while (!m_held && !m_waiting.isEmpty())
        emit lineReceived(m_waiting.takeFirst());
}

// Needed because a waiting line feed can fall due while no bytes arrive, when readAvailable()
// would not run.
void SerialSource::expireLineFeeds()
{
    handOn(m_assembler.expire(m_clock.elapsed()));
}

void SerialSource::handOn(const QList<QByteArray> &lines)
{
    for (const QByteArray &cut : m_assembler.takeCut())
        emit lineCut(cut);
    m_waiting << lines;
    handOnWaiting();
    const qint64 deadline = m_assembler.deadline();
    if (deadline < 0)
        m_lineFeedTimer.stop();
    else
        m_lineFeedTimer.start(int(std::max<qint64>(0, deadline - m_clock.elapsed())));
}

} // namespace collection
