#pragma once

#include "shared/core/userright.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class Database;

namespace directory {

// The routines that change data take the caller's right and raise NotAdministrator
// (nothing changed) for anybody but an administrator.

// The employee book ("Сотрудники/абоненты АТС"): the statements, the administrator
// rules, the searches, the equipment handed to employees and the photo checks. GUI-free.

// The list of employees with the names of their books (the base of every search); the
// password and the photo are not in it.
QString PeopleListSql();
// The search options of the list.
enum class SearchBy { Number, Name, Port };
// The list of employees whose number, name or port contains text (trimmed; matched literally).
QString PeopleSearchSql(SearchBy by, const QString &text);

// A unit an employee heads: a department (ats_departm.id_dep) or a division
// (ats_division.id_div). The head sees the unit's calls on the web portal.
struct HeadedUnit {
    enum Kind { Department = 1, Division = 2 } kind = Department;
    qint64 id = 0;
    bool operator==(const HeadedUnit &) const = default;
};

// One employee as the edit dialog changes it. Keys are 0 when unset.
struct PersonEntry {
    QString name;
    QString ext;
    qint64 org = 0;
    qint64 departm = 0;
    qint64 division = 0;
    qint64 doljnost = 0;
    qint64 id_room = 0;
    qint64 markaTa = 0;
    QString accCode;
    QString portAts;
    QString prim;
    bool isAdmin = false;
    bool alowLogin = false;
    // A newly typed password (trimmed); empty keeps the stored one.
    QString newPassword;
    // The e-mail address (reports are mailed to it); empty for none.
    QString email;
    // The units the employee heads (the table ats_unit_heads).
    QList<HeadedUnit> headedUnits;
};

// Statements of add, edit and delete. pwdHash: the hash to store; on update an empty
// hash leaves the stored password alone.
QString InsertPersonSql(const PersonEntry &entry, const QString &pwdHash);
QString UpdatePersonSql(const PersonEntry &entry, qint64 key, const QString &pwdHash);
// Deletes the employee with the units they head.
QString DeletePersonSql(qint64 key);
QString AdminCountSql();
QString IsAdminSql(qint64 key);

// The dialog's checks on OK: empty when the entry may be saved, else the message;
// *field gets 1 (name), 2 (internal number), 3 (an administrator without "Разрешен вход")
// or 4 (the e-mail address).
QString CheckPerson(const PersonEntry &entry, int *field = nullptr);

// Why an e-mail address cannot be stored; empty when it can (an empty address can).
QString EmailProblem(const QString &email);

// The units an employee heads, departments first; and the statements that make them
// the given ones (duplicates and units without an id left out).
QString HeadedUnitsSql(qint64 people);
QList<HeadedUnit> ReadHeadedUnits(Database &db, qint64 people);
QStringList HeadedUnitsStatements(qint64 people, const QList<HeadedUnit> &units);
// Stores the units the employee heads in one transaction; administrators only
// (NotAdministrator, nothing changed, for anybody else).
void SaveHeadedUnits(Database &db, UserRight right, qint64 people, const QList<HeadedUnit> &units);
// The units a head can be given: every department and division, departments first
// ("kind" 1 or 2, "id", "name").
QString HeadUnitChoicesSql();

// The administrator rules. Whether the administrator flag may be taken from an
// administrator: not when no other administrator would remain.
bool MayDropAdmin(Database &db);
// Whether an employee may be deleted: not an administrator (a missing row counts as one,
// so nothing is deleted).
bool MayDeletePerson(Database &db, qint64 key);

// Saves the employee and the units they head: a typed password is stored as its hash
// (the pwd column widened first when too short). key 0 inserts; returns the key. Raises
// AppError, also (nothing saved) for an administrator without "Разрешен вход" and for an
// e-mail address that is none.
qint64 SavePerson(Database &db, UserRight right, const PersonEntry &entry, qint64 key);

// The report "Печать всех".
QString PrintAllPeopleSql();
// The telephone sets an employee can get (warehouse items marked as sets).
QString PhoneSetPickSql();
// The employees of the equipment dialog.
QString PeoplePickSql();

// --- equipment handed to an employee ---------------------------------------------------

struct EquipmentEntry {
    qint64 idSotr = 0;
    QString Equipment;
    QDate dateVydachi; // null: none (written as the zero date)
    QDate dateSdachi;
    QString serNomer;
    qint64 idSklad = 0;
    QString prim;
};

// The equipment of one employee.
QString EquipmentListSql(qint64 idSotr);
QString InsertEquipmentSql(const EquipmentEntry &entry);
QString UpdateEquipmentSql(const EquipmentEntry &entry, qint64 key);
QString DeleteEquipmentSql(qint64 key);
// The equipment dialog's check: empty or "Заполните поле \"Название оборудования\"".
QString CheckEquipment(const EquipmentEntry &entry);

// The date written for an empty date box.
QDate ZeroDate();
// A stored date as a date box shows it: null for the zero date and for no date.
QDate ShownDate(const QVariant &value);
// A date as the statements write it: "yyyy-mm-dd" in quotes; a null date as the zero date.
QString DateOrZero(const QDate &date);

// --- photos ------------------------------------------------------------------------------

// The largest photo stored, in bytes.
constexpr qint64 kMaxPhotoBytes = 1024 * 1024;
// The picture formats a photo may have.
enum class PhotoFormat { None, Png, Jpeg, Bmp };
// The format of the bytes by their signature; None for anything else.
PhotoFormat DetectPhotoFormat(const QByteArray &bytes);
// Why a file of this size and these first bytes cannot be a photo; empty when it can.
QString PhotoProblem(qint64 size, const QByteArray &head);
// Reads the file at path and checks it: the bytes, or empty with *error set.
QByteArray ReadPhotoFile(const QString &path, QString *error);

QString StorePhotoSql(qint64 key, const QByteArray &bytes); // empty bytes clear the photo
QString PhotoSelectSql(qint64 key);
void StorePhoto(Database &db, UserRight right, qint64 key, const QByteArray &bytes);
// The stored photo; empty when there is none (or no such employee).
QByteArray ReadPhoto(Database &db, qint64 key);

} // namespace directory
