#include "collection/core/templatepreview.h"

#include "collection/core/callstore.h"
#include "collection/core/collectorengine.h"
#include "collection/core/lineassembly.h"
#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlRecord>
#include <QVariant>

namespace collection {

namespace templatepreview {

using templateediting::TemplateEntry;

namespace {

// The raw logs hold what came in; a check reads no more than their end.
constexpr qint64 kTailBytes = 1024 * 1024;

QString noVariantText()
{
    return QStringLiteral("Не найден шаблон. Обратитесь к разработчику программы (в марке АТС нет ни одного из слов ") +
           MakeKeywords().join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The characters at pos as the parser cuts them (start from 1, 0 behaves as 1).
QString cut(const QString &line, const FieldPos &pos)
{
    if (!pos.error.isEmpty() || pos.length <= 0)
        return {};
    const qsizetype start = std::max(pos.start, 1) - 1;
    if (start >= line.size())
        return {};
    return line.mid(start, pos.length);
}

QString withoutLead(const QString &text)
{
    return text.startsWith(QLatin1String(", ")) ? text.mid(2) : text;
}

// The store's tests by the settings (CallStore::RefusalBySettings): empty when the call
// passes, else why it is refused. The record gets the caller number of an incoming call
// for the variants that read it, as stored.
QString refusalBySettings(ParsedLine &parsed, MakeVariant variant, const ParserSettings &settings)
{
    switch (CallStore::RefusalBySettings(parsed.record, variant, settings)) {
    case CallStore::Refusal::None:
        break;
    case CallStore::Refusal::ZeroDuration:
        return QStringLiteral("нулевая длительность (включено «Игнорировать звонки с \"нулевой\" длительностью»)");
    case CallStore::Refusal::IncomingOff:
        return QStringLiteral("входящий звонок, а «Вести запись входящих» выключено");
    case CallStore::Refusal::ShortNumber:
        return QStringLiteral("номер короче %1 цифр («Длинна номера»)").arg(settings.minLength);
    }
    return {};
}

// Why the parser passed over a line: the number length test, when the line parses
// without it; else a service line of the PBX.
QString skipReason(const PbxTemplate &tpl, const ParserSettings &settings, const QString &line, MakeVariant variant,
                   const QDate &today)
{
    if (settings.minLength > 0) {
        ParserSettings without = settings;
        without.minLength = 0;
        LineParser parser;
        parser.setTemplate(tpl);
        parser.setSettings(without);
        if (parser.parse(line, variant, today).outcome != ParsedLine::Outcome::Skipped)
            return QStringLiteral("номер короче %1 цифр («Длинна номера»)").arg(settings.minLength);
    }
    return QStringLiteral("служебная строка АТС, не звонок (признак «D», «EXT», нет номера линии или нулевое время)");
}

} // namespace

PbxTemplate TemplateOfEntry(const TemplateEntry &e, const QSqlRecord &stored)
{
    QSqlRecord row = stored;
    auto put = [&row](const char *name, const QVariant &value) {
        const QString fieldName = QString::fromLatin1(name);
        if (row.indexOf(fieldName) < 0)
            row.append(QSqlField(fieldName, value.metaType()));
        row.setValue(fieldName, value);
    };
    if (row.indexOf(QStringLiteral("id")) < 0)
        put("id", 0);
    put("ats_name", e.ats_name.trimmed());
    put("ats_Date", e.ats_Date.trimmed());
    put("ats_Time", e.ats_Time.trimmed());
    put("IntNumb", e.IntNumb.trimmed());
    put("LineNumb", e.LineNumb.trimmed());
    put("CallNumb", e.CallNumb.trimmed());
    put("IncomingMark", e.IncomingMark.trimmed());
    put("SpeakTime", e.SpeakTime.trimmed());
    put("accountCode", e.accountCode.trimmed());
    put("ats_money", e.ats_money.trimmed());
    put("trimSec", e.trimSec.trimmed());
    put("current", QString(e.current ? QStringLiteral("1") : QStringLiteral("0")));
    put("disa_sec", OptionalPosition(e.disa_sec));
    put("clip", OptionalPosition(e.clip));
    put("IncomingMarks", e.IncomingMarks.trimmed());
    put("OutgoingMarks", e.OutgoingMarks.trimmed());
    put("DdiMarks", e.DdiMarks.trimmed());
    put("DateFormat", e.DateFormat);
    put("MinLineLength", MinLineLengthOf(e));
    put("TimeIsEnd", e.TimeIsEnd ? 1 : 0);
    put("RecordKind", e.RecordKind == 1 ? 1 : 0);
    put("FieldSeparator", e.FieldSeparator.size() == 1 ? e.FieldSeparator : e.FieldSeparator.trimmed());
    put("DirectionRule", e.DirectionRule == 1 ? 1 : 0);
    put("InternalDigits", e.InternalDigits.trimmed());
    PbxTemplate tpl;
    tpl.readRow(row);
    return tpl;
}

QString OptionalPosition(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("0,0") : t;
}

QString CheckOptionalPositions(const TemplateEntry &e, bool *disaBox)
{
    const struct {
        const QString *text;
        bool disa;
        const char *message;
    } boxes[] = {
        {&e.disa_sec, true,
         "Не правильно указан шаблон секунд DISA. Если его нет, - оставьте поле пустым или укажите \"0,0\". Должно "
         "быть \"*,*\" (начало,длинна)"},
        {&e.clip, false,
         "Не правильно указан шаблон номера звонящего (CLIP). Если его нет, - оставьте поле пустым или укажите "
         "\"0,0\". Должно быть \"*,*\" (начало,длинна)"},
    };
    if (e.RecordKind == PbxTemplate::Delimited) {
        // a field number; the caller number of a delimited record is the number field of an incoming call
        if (!e.disa_sec.trimmed().isEmpty() && !templateediting::IsColumnText(e.disa_sec)) {
            if (disaBox)
                *disaBox = true;
            return QStringLiteral(
                "Не правильно указано поле секунд DISA. Должен быть номер поля записи (0 - поля нет)");
        }
        return {};
    }
    for (const auto &b : boxes) {
        if (!b.text->trimmed().isEmpty() && !templateediting::IsPositionText(*b.text)) {
            if (disaBox)
                *disaBox = b.disa;
            return QString::fromUtf8(b.message);
        }
    }
    return {};
}

LinePreview PreviewLine(const PbxTemplate &tpl, const ParserSettings &settings, const QString &line, const QDate &today,
                        const LineLookup &lookup)
{
    LinePreview p;
    p.variant = TemplateVariant(tpl);
    if (tpl.isDelimited()) {
        // the cut fields are the columns of the record: the one of an outgoing call, and
        // after a slash the one of an incoming call where it is another
        QString splitError;
        const QStringList columns = SplitDelimitedRecord(line, tpl.separatorChar(), &splitError);
        const struct {
            const char *title;
            const QString *text;
        } fields[] = {
            {"дата звонка", &tpl.ats_Date},          {"время звонка", &tpl.ats_Time},
            {"внутр. номер телефона", &tpl.IntNumb}, {"номер линии", &tpl.LineNumb},
            {"Набранный номер", &tpl.CallNumb},      {"признак входящего звонка", &tpl.IncomingMark},
            {"длительность", &tpl.SpeakTime},        {"код авторизации", &tpl.accountCode},
            {"стоимость", &tpl.ats_money},           {"disa", &tpl.disa_sec},
        };
        auto columnText = [&](int n) { return n >= 1 && n <= columns.size() ? columns[n - 1] : QString(); };
        for (const auto &f : fields) {
            const FieldColumn c = FieldColumn::parse(*f.text);
            QString text = columnText(c.outgoing);
            if (c.incoming != c.outgoing)
                text += QStringLiteral(" / ") + columnText(c.incoming);
            p.fields.append({QString::fromUtf8(f.title), *f.text, text, c.error.isEmpty() ? splitError : c.error});
        }
    }
    const PbxTemplate::Positions pos = tpl.positions();
    const struct {
        const char *title;
        const QString *text;
        const FieldPos *pos;
        bool callerOnly;
    } fields[] = {
        {"дата звонка", &tpl.ats_Date, &pos.date, false},
        {"время звонка", &tpl.ats_Time, &pos.time, false},
        {"внутр. номер телефона", &tpl.IntNumb, &pos.intNumb, false},
        {"номер линии", &tpl.LineNumb, &pos.lineNumb, false},
        {"Набранный номер", &tpl.CallNumb, &pos.callNumb, false},
        {"признак входящего звонка", &tpl.IncomingMark, &pos.incomingMark, false},
        {"длительность", &tpl.SpeakTime, &pos.speakTime, false},
        {"код авторизации", &tpl.accountCode, &pos.accountCode, false},
        {"стоимость", &tpl.ats_money, &pos.money, false},
        {"disa", &tpl.disa_sec, &pos.disa, false},
        {"CLIP", &tpl.clip, &pos.clip, true},
    };
    for (const auto &f : fields) {
        if (tpl.isDelimited())
            break;
        // The caller number is read by the makes that print it only.
        if (f.callerOnly && !HasCallerNumber(p.variant) && p.variant != MakeVariant::None)
            continue;
        p.fields.append({QString::fromUtf8(f.title), *f.text, cut(line, *f.pos), f.pos->error});
    }

    if (p.variant == MakeVariant::None) {
        p.outcome = LinePreview::Outcome::Failed;
        p.reason = noVariantText();
        return p;
    }
    LineParser parser;
    parser.setTemplate(tpl);
    parser.setSettings(settings);
    p.parsed = parser.parse(line, p.variant, today);
    switch (p.parsed.outcome) {
    case ParsedLine::Outcome::Failed:
        p.outcome = LinePreview::Outcome::Failed;
        p.reason = p.parsed.error;
        return p;
    case ParsedLine::Outcome::Skipped:
        p.outcome = LinePreview::Outcome::Refused;
        p.reason = skipReason(tpl, settings, line, p.variant, today);
        // a delimited record tells why: no mark of a direction, no internal number
        if (tpl.isDelimited() && !p.parsed.notes.isEmpty() && p.reason.startsWith(QStringLiteral("служебная")))
            p.reason = withoutLead(p.parsed.notes.first().log);
        return p;
    case ParsedLine::Outcome::Parsed:
        break;
    }
    p.reason = refusalBySettings(p.parsed, p.variant, settings);
    p.outcome = p.reason.isEmpty() ? LinePreview::Outcome::Stored : LinePreview::Outcome::Refused;
    p.lineText = QString::number(p.parsed.record.LineNumb);
    if (settings.convertLine && lookup) {
        try {
            const LineInfo info = lookup(p.parsed.record.LineNumb);
            if (!info.number.isEmpty())
                p.lineText = info.number;
        } catch (const std::exception &) {
            // Without the database the line stays as printed.
        }
    }
    return p;
}

QList<QPair<QString, QString>> RecordRows(const LinePreview &p, const ParserSettings &settings)
{
    QList<QPair<QString, QString>> rows;
    if (p.parsed.outcome != ParsedLine::Outcome::Parsed)
        return rows;
    const CallRecord &r = p.parsed.record;
    const bool incoming = r.IncomingMark == QLatin1String("I");
    auto row = [&rows](const char *title, const QString &value) { rows.append({QString::fromUtf8(title), value}); };
    row("Дата и время",
        r.date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + r.time.toString(QStringLiteral("hh:mm:ss")));
    row("Внутренний номер", QString::number(r.IntNumb));
    QString lineValue = p.lineText.isEmpty() ? QString::number(r.LineNumb) : p.lineText;
    if (lineValue != QString::number(r.LineNumb))
        lineValue += QStringLiteral(" (линия %1 по таблице «Линии»)").arg(r.LineNumb);
    row("Линия", lineValue);
    row("Номер", r.CallNumb);
    row("Направление", incoming ? QStringLiteral("входящий") : QStringLiteral("исходящий"));
    QString seconds = QString::number(r.SpeakTimeSec);
    QStringList how{QStringLiteral("по АТС %1 с").arg(p.parsed.secFromATS)};
    if (r.trimSec > 0)
        how << QStringLiteral("не учитывается %1 с").arg(r.trimSec);
    if (settings.roundMode == 1)
        how << QStringLiteral("округлено до целых минут");
    row("Длительность, с", seconds + QStringLiteral(" (") + how.join(QStringLiteral(", ")) + QLatin1Char(')'));
    row("Код счёта", r.accountCode);
    row("Стоимость", QString::number(r.ats_money, 'f', 2));
    if (r.disa_sec != 0)
        row("Секунды DISA", QString::number(r.disa_sec));
    if (HasCallerNumber(p.variant))
        row("Номер звонящего (CLIP)", r.callerNumber);
    for (const ParseNote &note : p.parsed.notes)
        if (!note.log.isEmpty())
            row("Замечание", withoutLead(note.log));
    return rows;
}

QString OutcomeText(const LinePreview &p)
{
    switch (p.outcome) {
    case LinePreview::Outcome::Stored:
        return QStringLiteral("Будет записан в базу (если такого звонка в ней ещё нет)");
    case LinePreview::Outcome::Refused:
        return QStringLiteral("Не будет записан: ") + p.reason;
    case LinePreview::Outcome::Failed:
        break;
    }
    return QStringLiteral("Ошибка: ") + p.reason;
}

ReceivedLines LastReceivedLines(const QString &folder, bool tcpMode, int count)
{
    ReceivedLines out;
    const QString serial = folder + QStringLiteral("ComPort.log");
    const QString tcp = folder + QStringLiteral("atsLog.log");
    QString path = tcpMode ? tcp : serial;
    if (!QFileInfo::exists(path)) {
        path = tcpMode ? serial : tcp;
        if (!QFileInfo::exists(path))
            return out;
    }
    out.file = path;
    out.tcpBlocks = path == tcp;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString();
        return out;
    }
    const qint64 size = file.size();
    const bool tail = size > kTailBytes;
    if (tail)
        file.seek(size - kTailBytes);
    const QByteArray bytes = file.readAll();
    QStringList lines = SavedFileLines(cp1251::decode(bytes));
    if (tail && !lines.isEmpty())
        lines.removeFirst(); // begun in the middle
    QStringList kept;
    for (auto it = lines.crbegin(); it != lines.crend() && kept.size() < count; ++it)
        if (!it->trimmed().isEmpty())
            kept.prepend(*it);
    out.lines = kept;
    return out;
}

int MinLineLengthOf(const templateediting::TemplateEntry &entry)
{
    return templateediting::IsLineLengthText(entry.MinLineLength) ? entry.MinLineLength.trimmed().toInt()
                                                                  : kDefaultMinLineLength;
}

bool ReceivedRecord(const QString &received, bool tcpBlock, int minLineLength, QString *line, bool delimited)
{
    if (!tcpBlock) {
        *line = received;
        return true;
    }
    // The log keeps a block without its line end; the acceptance looks for it.
    const QString block = received + QStringLiteral("\r\n");
    return delimited ? AcceptDelimitedText(block, line) : AcceptTcpText(block, line, minLineLength);
}

TemplateCheck CheckTemplateOnLines(const PbxTemplate &tpl, const ParserSettings &settings, const QStringList &lines,
                                   bool tcpBlocks, const QDate &today, int examples)
{
    TemplateCheck check;
    for (const QString &received : lines) {
        ++check.lines;
        QString line;
        if (!ReceivedRecord(received, tcpBlocks, tpl.MinLineLength, &line, tpl.isDelimited())) {
            ++check.headers;
            continue;
        }
        LinePreview p = PreviewLine(tpl, settings, line, today);
        switch (p.outcome) {
        case LinePreview::Outcome::Stored:
            ++check.stored;
            break;
        case LinePreview::Outcome::Refused:
            if (p.parsed.outcome == ParsedLine::Outcome::Skipped)
                ++check.skipped;
            else
                ++check.filtered;
            break;
        case LinePreview::Outcome::Failed:
            ++check.failed;
            if (check.failures.size() < examples)
                check.failures.append({line, p.reason});
            break;
        }
    }
    return check;
}

QString CheckSummary(const TemplateCheck &c, const QString &file)
{
    QString text = QStringLiteral("Проверено строк: %1 (%2)\nБудут записаны: %3\nОтброшены: %4")
                       .arg(c.lines)
                       .arg(file.isEmpty() ? QStringLiteral("нет принятых строк") : QFileInfo(file).fileName())
                       .arg(c.stored)
                       .arg(c.refused());
    QStringList parts;
    if (c.headers > 0)
        parts << QStringLiteral("заголовки и итоги АТС: %1").arg(c.headers);
    if (c.skipped > 0)
        parts << QStringLiteral("служебные строки и короткие номера: %1").arg(c.skipped);
    if (c.filtered > 0)
        parts << QStringLiteral("по настройкам сборщика: %1").arg(c.filtered);
    if (!parts.isEmpty())
        text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    text += QStringLiteral("\nОшибки: %1").arg(c.failed);
    for (const TemplateCheck::Example &e : c.failures)
        text += QStringLiteral("\n->") + e.line + QStringLiteral("<-\n    ") + e.error;
    return text;
}

} // namespace templatepreview

} // namespace collection
