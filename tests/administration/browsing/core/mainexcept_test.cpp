// The program's handler of unhandled errors: the box an AppError gets follows the kind
// its raiser gave it, not only the database box.
#include "administration/browsing/core/mainexcept.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/sqltext.h"
#include "shared/core/textutils.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace browsing {

TEST(MainExcept, AppErrorsGetTheBoxOfTheirKind)
{
    QTemporaryDir dir;
    const QString noFolder = dir.filePath(QStringLiteral("no/such/folder/error.log"));
    struct Case {
        const char *what;
        std::function<void()> raise;
        ExceptKind kind;
        const char *caption;
        int seconds;
    };
    const Case cases[] = {
        {"failed statement", [] { throw AppError(QStringLiteral("Ошибка № 129 Table 'x' doesn't exist")); },
         ExceptKind::Database,
         "Ошибка получения данных. Если эта ошибка возникнет повторно, - перезапустите программу.  ", 30},
        {"date that cannot be written", [] { SqlDateTime(QDateTime(), nullptr); }, ExceptKind::Conversion,
         "Ошибка преобразования типов", 10},
        {"duration of a day or more", [] { SecondsToTime(24 * 3600); }, ExceptKind::Conversion,
         "Ошибка преобразования типов", 10},
        {"log in a missing folder", [&] { AppendLogLine(noFolder, QStringLiteral("x")); }, ExceptKind::FileIo,
         "Сообщение обработки     ", 10},
        {"other failure", [] { throw AppError(QStringLiteral("нет экрана"), ErrorKind::Other); }, ExceptKind::Other,
         "Ошибка времени обработки     ", 10},
    };
    for (const Case &c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const AppError &e) {
            const ExceptReport r = MakeExceptReport(e);
            EXPECT_EQ(r.kind, c.kind) << c.what;
            EXPECT_TRUE(r.show) << c.what;
            EXPECT_EQ(r.caption, QString::fromUtf8(c.caption)) << c.what;
            EXPECT_EQ(r.seconds, c.seconds) << c.what;
            EXPECT_TRUE(r.text.endsWith(e.text())) << c.what;
        }
    }
}

} // namespace browsing
