#pragma once

// The login suites' database: three users (an administrator whose plain password has
// blanks round it, a user whose name ends in a blank, one barred) and no admin.ini.

#include "administration/admin/core/login.h"
#include "shared/core/apphome.h"
#include "support/testdb.h"

#include <QFile>

namespace admin {

class Login : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        apphome::set(tdb().home());
        db().ExecSql("delete from ats_people");
        db().ExecSql("insert into ats_people (id_people, name, pwd, isAdmin, alowLogin) values "
                     "(1, 'Admin', '  secret  ', 1, 1), (2, 'petrov ', 'p1', 0, 1), (3, 'Barred', 'x', 0, 0)");
        QFile::remove(SettingsFilePath("admin.ini"));
        CurrentUserName.clear();
        CurrentUserIsAdmin = false;
    }
    QString storedPwd(int id)
    {
        return db().SelectText(QString("select pwd from ats_people where id_people=%1").arg(id));
    }
};

} // namespace admin
