// Records as PBX makers' manuals print them (tests/collection/core/corpus-*.txt), each read
// with its family's template preset, stored in ats_cdr and read back. Every file names its
// family, preset, the day the lines are read (for dates printed without a year) and the
// source of its lines; each line ("> ") is followed by the record it must give ("= "):
//   date time | extension | extension as printed | line | number | in/out | seconds | account code | DDI number
// or "= skipped" / "= failed".
#include "collection/core/callstore.h"
#include "collection/core/collectorlogs.h"
#include "collection/core/lineparser.h"
#include "collection/core/templatepresets.h"
#include "collection/core/templatepreview.h"
#include "shared/core/database.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <tuple>
#include <utility>

namespace collection {

namespace {

struct CorpusLine {
    QString line;
    QString expected;
    QString source;
    int lineNo = 0;
};

struct CorpusFile {
    QString name;
    QString family;
    QString preset;
    QDate today;
    QList<CorpusLine> lines;
};

CorpusFile readCorpus(const QString &path)
{
    CorpusFile f;
    f.name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return f;
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QString source;
    for (int i = 0; i < rows.size(); ++i) {
        const QString &row = rows[i];
        auto value = [&](const char *key) {
            const QString prefix = QStringLiteral("# ") + QLatin1String(key) + QLatin1Char(':');
            return row.startsWith(prefix) ? row.mid(prefix.size()).trimmed() : QString();
        };
        if (!value("family").isEmpty())
            f.family = value("family");
        else if (!value("preset").isEmpty())
            f.preset = value("preset");
        else if (!value("today").isEmpty())
            f.today = QDate::fromString(value("today"), Qt::ISODate);
        else if (!value("source").isEmpty())
            source = value("source");
        else if (row.startsWith(QLatin1String("> ")))
            f.lines.append({row.mid(2), QString(), source, i + 1});
        else if (row.startsWith(QLatin1String("= ")) && !f.lines.isEmpty())
            f.lines.last().expected = row.mid(2).trimmed();
    }
    return f;
}

// "a | b |  c" as "a|b|c".
QString normalized(const QString &expected)
{
    QStringList parts = expected.split(QLatin1Char('|'));
    for (QString &p : parts)
        p = p.trimmed();
    return parts.join(QLatin1Char('|'));
}

} // namespace

class Corpus : public DatabaseSuite {
protected:
    // The preset stored through the template dialog's statements and read back as the
    // collector loads its current template.
    static PbxTemplate storedTemplate(const templateediting::TemplatePreset &preset)
    {
        db().ExecSql(templateediting::NewTemplateSql());
        const qint64 id = db().LastInsertId();
        db().ExecSql(templateediting::UpdateSql(preset.entry, id));
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, templateediting::RowSql(id), true);
        PbxTemplate t;
        if (q.next())
            t.readRow(q.record());
        return t;
    }

    static QString lastRow()
    {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q,
                     QStringLiteral("select ats_DateTime, IntNumb, IntNumbText, LineNumb, CallNumb, IncomingMark, "
                                    "secFromATS, accountCode, DdiNumb, SpeakTimeSec from ats_cdr order by id_cdr "
                                    "desc limit 1"),
                     true);
        if (!q.next())
            return QStringLiteral("(no row)");
        QStringList v;
        v << q.value(0).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        for (int i = 1; i <= 4; ++i)
            v << q.value(i).toString();
        v << (q.value(5).toString() == QLatin1String("I") ? QStringLiteral("in") : QStringLiteral("out"));
        v << q.value(6).toString() << q.value(7).toString() << q.value(8).toString();
        // no seconds taken off and no rounding: the counted duration is the printed one
        if (q.value(9).toInt() != q.value(6).toInt())
            v << QStringLiteral("counted ") + q.value(9).toString();
        return v.join(QLatin1Char('|'));
    }
};

TEST_F(Corpus, EveryRecordOfTheMakersManualsIsStoredAsItsPresetReadsIt)
{
    const QDir dir(QStringLiteral(PBX_SOURCE_DIR "/tests/collection/core"));
    const QStringList names = dir.entryList({QStringLiteral("corpus-*.txt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());

    QTemporaryDir folder;
    const CollectorLogs logs(folder.path());
    ParserSettings settings;
    settings.allowIncoming = true;
    settings.minLength = 3;
    settings.roundMode = 0;
    settings.dateFormat = 2;

    QSet<QString> families, presetsUsed;
    int total = 0, right = 0;
    for (const QString &name : names) {
        const CorpusFile file = readCorpus(dir.filePath(name));
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(file.family.isEmpty());
        ASSERT_TRUE(file.today.isValid());
        const templateediting::TemplatePreset *preset = templateediting::FindTemplatePreset(file.preset);
        ASSERT_NE(preset, nullptr) << file.preset.toStdString();
        families.insert(file.family);
        presetsUsed.insert(file.preset);
        ASSERT_FALSE(file.lines.isEmpty());

        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        const PbxTemplate tpl = storedTemplate(*preset);
        // the template as the preset gives it, no position cut on the way; the same as the
        // dialog's try-out builds from the entry before it is saved
        PbxTemplate unsaved = templatepreview::TemplateOfEntry(preset->entry);
        unsaved.id = tpl.id;
        for (const auto &[stored, typed] : {std::pair{tpl.ats_name, unsaved.ats_name},
                                            {tpl.ats_Date, unsaved.ats_Date},
                                            {tpl.ats_Time, unsaved.ats_Time},
                                            {tpl.IntNumb, unsaved.IntNumb},
                                            {tpl.LineNumb, unsaved.LineNumb},
                                            {tpl.CallNumb, unsaved.CallNumb},
                                            {tpl.IncomingMark, unsaved.IncomingMark},
                                            {tpl.SpeakTime, unsaved.SpeakTime},
                                            {tpl.accountCode, unsaved.accountCode},
                                            {tpl.ats_money, unsaved.ats_money},
                                            {tpl.clip, unsaved.clip},
                                            {tpl.IncomingMarks, unsaved.IncomingMarks},
                                            {tpl.OutgoingMarks, unsaved.OutgoingMarks},
                                            {tpl.DdiMarks, unsaved.DdiMarks}})
            EXPECT_EQ(stored, typed);
        EXPECT_EQ(tpl.accountCode, preset->entry.accountCode);
        EXPECT_EQ(std::tuple(tpl.DateFormat, tpl.MinLineLength, tpl.TimeIsEnd, tpl.trimSec),
                  std::tuple(unsaved.DateFormat, unsaved.MinLineLength, unsaved.TimeIsEnd, unsaved.trimSec));
        EXPECT_EQ(
            std::tuple(tpl.RecordKind, tpl.FieldSeparator, tpl.DirectionRule, tpl.InternalDigits),
            std::tuple(unsaved.RecordKind, unsaved.FieldSeparator, unsaved.DirectionRule, unsaved.InternalDigits));
        EXPECT_EQ(tpl.RecordKind, preset->entry.RecordKind);
        LineParser parser;
        parser.setTemplate(tpl);
        parser.setSettings(settings);
        CallStore store(db(), logs);
        const MakeVariant variant = TemplateVariant(tpl);
        ASSERT_NE(variant, MakeVariant::None) << tpl.ats_name.toStdString();

        for (const CorpusLine &c : file.lines) {
            SCOPED_TRACE(QStringLiteral("line %1: %2").arg(c.lineNo).arg(c.line).toStdString());
            EXPECT_FALSE(c.source.isEmpty()) << "every line names its source";
            ASSERT_FALSE(c.expected.isEmpty());
            ++total;
            ParsedLine parsed = parser.parse(c.line, variant, file.today);
            QString got;
            if (parsed.outcome == ParsedLine::Outcome::Failed) {
                got = QStringLiteral("failed");
            } else if (parsed.outcome == ParsedLine::Outcome::Skipped) {
                got = QStringLiteral("skipped");
            } else {
                QStringList memo;
                switch (store.store(c.line, parsed, variant, settings, &memo)) {
                case CallStore::Result::Stored:
                    got = lastRow();
                    break;
                case CallStore::Result::Duplicate:
                    got = QStringLiteral("duplicate");
                    break;
                case CallStore::Result::Skipped:
                    got = QStringLiteral("skipped");
                    break;
                }
            }
            const QString expected = normalized(c.expected);
            EXPECT_EQ(got, expected) << parsed.error.toStdString();
            if (got == expected)
                ++right;
        }
    }
    // every preset is proven by records of its family
    for (const templateediting::TemplatePreset &p : templateediting::TemplatePresets())
        EXPECT_TRUE(presetsUsed.contains(p.key)) << "no records for the preset " << p.key.toStdString();
    std::cout << "corpus: " << total << " lines of " << families.size() << " families (" << names.size() << " files), "
              << right << " read and stored as expected" << std::endl;
}

} // namespace collection
