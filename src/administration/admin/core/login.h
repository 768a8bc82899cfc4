#pragma once

#include "shared/core/userright.h"

#include <QList>
#include <QString>

#include <functional>

class Database;
class IniFile;

namespace admin {

// The logged-in user of the administration program. Empty name and false before a
// successful login; a wrong password clears both, a failed re-login only the flag.
extern QString CurrentUserName;
extern bool CurrentUserIsAdmin;
// The logged-in user's right, the one the windows hand to the data-changing routines.
UserRight CurrentRight();

// Raised to abort an action quietly (no message box reports it).
struct SilentAbort {};

// One user offered in the login dialog.
struct TPwdObject {
    int id_people = 0;
    QString name; // trimmed
    QString pwd;  // trimmed: a password hash, or a plain password not yet replaced
    quint8 isAdmin = 0;
};

// A row of the user list: the untrimmed name shown and its user.
struct LoginEntry {
    QString shownName;
    TPwdObject user;
};

namespace login {

// The user query of the login dialog.
QString UserQueryText();

// The users who may log in, in name order. Raises AppError on a database failure.
QList<LoginEntry> LoadUsers(Database &db);

// The name of the last user who logged in ([general] lastUser of admin.ini, "Admin" by default).
QString ReadLastUser(const IniFile &ini);
// Writes lastUser; a failure is ignored.
void WriteLastUser(IniFile &ini, const QString &name);

// Index of the first entry whose shown name equals name, ignoring letter case and the
// blanks around (the settings file keeps values trimmed); -1 when none.
int FindUser(const QList<LoginEntry> &entries, const QString &name);

// Whether the typed password (trimmed) matches the stored one: a hash is verified, a
// plain stored password (left from older versions) is compared exactly.
bool PasswordMatches(const TPwdObject &user, const QString &typed);

// The login check of the dialog's OK. On a match sets CurrentUserName and
// CurrentUserIsAdmin, replaces a plain stored password by its hash (a pwd column too
// short for it is widened first; the user's pwd then holds the hash; a failure to
// store it is logged, the plain password stays and the login stands) and writes
// lastUser when ini is given. On a mismatch clears both and returns false.
bool AcceptLogin(Database &db, TPwdObject &user, const QString &typed, IniFile *ini);

// The login at program start: runs showLogin and returns its answer. An error that
// escapes it is raised again as AppError("Ошибка № 3001 " + its text), of the same kind.
bool LoginAtStart(const std::function<bool()> &showLogin);

// Outcome of a password change.
enum class ChangeResult {
    ConfirmMismatch, // new password and confirmation differ: the dialog stays open
    NoSuchUser,      // no row for the name: the dialog closes
    WrongOld,        // the name or the old password do not match: the dialog stays open
    Changed,         // stored; the dialog closes
    Failed,          // the update failed (error set): the dialog closes
};

// The password change for the user named listText (the login list's text): checks the
// confirmation, reads the user's row, compares the old password and writes the hash of
// the new one (trimmed; a pwd column too short for it is widened first). newHash gets
// the stored hash on success.
ChangeResult ChangePassword(Database &db, const QString &listText, const QString &oldPwd, const QString &newPwd,
                            const QString &confirm, QString *newHash = nullptr, QString *error = nullptr);

// The user-select text of the password change.
QString ChangeSelectText(const QString &userName);

} // namespace login

} // namespace admin
