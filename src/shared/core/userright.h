#pragma once

#include "shared/core/apperror.h"

#include <QString>

class Database;

// The right a routine that changes or deletes data is called with: that of the user on
// whose behalf it runs. The windows pass the logged-in user's (admin::CurrentRight());
// the command line, which works with the database account of the owner-only admin.ini
// and has no login, passes Administrator.
enum class UserRight { User, Administrator };

// The text of a refused change, as the login's box says it.
QString NotAdministratorText();

// Raised by a data-changing routine called without the administrator right; nothing has
// been changed then.
class NotAdministrator : public AppError {
public:
    NotAdministrator() : AppError(NotAdministratorText(), ErrorKind::Other) {}
};

// Raises NotAdministrator unless right is Administrator.
void RequireAdministrator(UserRight right);

// One data-changing statement of a window whose core only builds it: sent after
// RequireAdministrator. Raises AppError as Database::ExecSql.
void ExecChange(Database &db, UserRight right, const QString &sql);
