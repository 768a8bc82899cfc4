#include "administration/archive/core/arcprotocol.h"

#include "shared/core/cp1251.h"

#include <QRegularExpression>
#include <QtEndian>

namespace archive {

namespace {

qint32 readInt32(const char *p)
{
    return qFromLittleEndian<qint32>(p);
}

QString decoded(const QByteArray &text)
{
    return cp1251::decode(text).trimmed();
}

} // namespace

QByteArray EncodeMessage(qint32 code, const QString &text)
{
    return EncodeMessage(ArcMessage{code, cp1251::encode(text)});
}

QByteArray EncodeMessage(const ArcMessage &message)
{
    QByteArray out(ArcHeaderSize, '\0');
    qToLittleEndian<qint32>(message.code, out.data());
    qToLittleEndian<qint32>(qint32(message.text.size()), out.data() + 4);
    return out + message.text;
}

void ArcFrameReader::append(const QByteArray &bytes)
{
    if (broken())
        return;
    // What was read is dropped before the buffer grows.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

std::optional<ArcMessage> ArcFrameReader::next()
{
    if (broken() || pending() < ArcHeaderSize)
        return std::nullopt;
    const char *head = m_buffer.constData() + m_start;
    const qint32 length = readInt32(head + 4);
    if (length < 0 || length > m_maxTextLength) {
        m_error = QStringLiteral("Неверная длина сообщения: %1").arg(length);
        m_buffer.clear();
        m_start = 0;
        return std::nullopt;
    }
    if (pending() - ArcHeaderSize < length)
        return std::nullopt;
    ArcMessage m;
    m.code = readInt32(head);
    m.text = m_buffer.mid(m_start + ArcHeaderSize, length);
    m_start += ArcHeaderSize + length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return m;
}

QString ReplyLogText(const ArcMessage &reply)
{
    const QString text = decoded(reply.text);
    switch (reply.code) {
    case cmdArchiveSize:
    case cmdAllArchivesSize:
    case cmdFreeSpace:
    case cmdDeleteArchive:
    case cmdSqlDump:
    case cmdRestore:
    case cmdShutdown:
    case cmdReboot:
    case cmdMySqlStatus:
    case rplText:
    case cmdCloseServer:
    case cmdStartMySql:
    case cmdStopMySql:
    case cmdRestartMySql:
        return text;
    case rplArchiving:
        return QStringLiteral("База данных в просессе архивации. Ожидайте...") + text;
    case rplArchiveFailed:
        return QStringLiteral("Ошибка архивации.");
    case rplClosed:
        return QStringLiteral("Сервер закрыл подключение");
    case rplUnknownCommand:
        return QStringLiteral("Ошибка. Неизвестная команда управления.");
    case rplConnected:
        return QStringLiteral("Подключение выполнено успешно. ") + text;
    case rplFolderError:
        return QStringLiteral("Ошибка каталога. - ") + text;
    case rplMySqlError:
        return QStringLiteral("Ошибка подключения к MYSQL серверу... ") + text;
    case rplWait:
        return QStringLiteral("Ждите... ");
    case rplAuthRefused:
        return QStringLiteral("Сервер архивации отказал во входе: ") + text;
    case cmdListArchives:
    case cmdAuthHello:
    case cmdAuthProof:
        return {};
    default:
        return QStringLiteral("Неизвестная ошибка ") + QString::number(reply.code);
    }
}

ArchiveList ParseArchiveList(const QByteArray &text)
{
    ArchiveList list;
    if (!text.isEmpty() && quint8(text[0]) == 0xA6) {
        list.noList = true;
        list.log = QStringLiteral("\r\n") + decoded(text);
        return list;
    }
    const QString trimmed = decoded(text);
    const QString countText = trimmed.left(4);
    bool ok = countText.size() == 4;
    for (const QChar c : countText)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int count = ok ? countText.toInt() : 0;
    // A name of the list is a field between ";"; the text ends with one or not.
    QStringList fields = trimmed.mid(4).split(QLatin1Char(';'));
    if (!fields.isEmpty() && fields.last().trimmed().isEmpty())
        fields.removeLast();
    if (!ok || count > fields.size()) {
        list.malformed = true;
        return list;
    }
    list.log = QStringLiteral("Найдено архивов: ") + QString::number(count);
    for (int i = 0; i < count; ++i)
        list.names << fields[i].trimmed();
    return list;
}

bool IsFullArchiveName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^cdr_[0-9]{10}(_[1-9][0-9]{0,2})?\\.zip$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

QString FullArchiveDateText(const QString &name)
{
    if (!IsFullArchiveName(name))
        return {};
    const QString d = name.mid(4, 10);
    return QLatin1Char('"') + d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 2) + QLatin1Char('.') + d.mid(4, 2) +
           QStringLiteral("  ") + d.mid(6, 2) + QStringLiteral(" часов ") + d.mid(8, 2) + QStringLiteral(" минут\"");
}

} // namespace archive
