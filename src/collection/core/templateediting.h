#pragma once

#include <QString>

namespace collection {

// Editing of the PBX templates (`ats_template`): the statements of the template tab
// and the checks of its dialog. GUI-free.
namespace templateediting {

// One template as the dialog edits it (texts as typed).
struct TemplateEntry {
    QString ats_name;
    QString ats_Date, ats_Time, IntNumb, LineNumb, CallNumb, IncomingMark, SpeakTime, accountCode, ats_money;
    QString trimSec;
    QString disa_sec;
    QString clip;
    bool current = false;
};

// A position text: trimmed, 1 to 3 digits, a comma, 1 to 2 digits.
bool IsPositionText(const QString &text);
// The seconds box: trimmed, not empty, digits only.
bool IsSecondsText(const QString &text);

// The boxes in the order the dialog checks them.
enum Field { Name = 0, Date, Time, IntNumb, LineNumb, CallNumb, IncomingMark, SpeakTime, AccountCode, Money, TrimSec };
// Empty when the entry can be saved; else the message of the first failing box (*field).
QString CheckTemplate(const TemplateEntry &entry, Field *field = nullptr);

QString ListSql();         // the template list
QString NewTemplateSql();  // the new template of "Добавить"
QString ClearCurrentSql(); // no template current
QString UpdateSql(const TemplateEntry &entry, qint64 id);
QString DeleteSql(qint64 id);
QString CountCurrentSql();
QString RowSql(qint64 id);

// Messages about the current marking.
QString NoCurrentText();      // after saving
QString NoCurrentApplyText(); // when applying
QString SeveralCurrentText();

} // namespace templateediting

} // namespace collection
