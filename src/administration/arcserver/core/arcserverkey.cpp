#include "administration/arcserver/core/arcserverkey.h"

#include "administration/archive/core/arcauth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archive {

namespace {

ServerKey failure(const QString &text)
{
    ServerKey k;
    k.error = text;
    return k;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Creates path with a new key unless it exists; false with error when it could not.
bool createExclusively(const QString &path, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        *error = QStringLiteral("Не удалось создать файл ключа сервера архивации %1: %2").arg(path, systemError());
        return false;
    }
    const QByteArray text = NewArcKey().toLatin1() + '\n';
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    if (!ok)
        *error = QStringLiteral("Не удалось записать файл ключа сервера архивации %1: %2").arg(path, systemError());
    ::close(fd);
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

} // namespace

ServerKey LoadServerKey(const QString &path, bool createWhenMissing)
{
    ServerKey result;
    if (path.isEmpty())
        return failure(QStringLiteral("Не указан файл ключа сервера архивации"));
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT || !createWhenMissing)
            return failure(QStringLiteral("Нет файла ключа сервера архивации %1: %2").arg(path, systemError()));
        QString error;
        if (!createExclusively(path, &error))
            return failure(error);
        result.created = true;
        if (::lstat(name.constData(), &st) != 0)
            return failure(QStringLiteral("Нет файла ключа сервера архивации %1: %2").arg(path, systemError()));
    }
    if (!S_ISREG(st.st_mode))
        return failure(QStringLiteral("Файл ключа сервера архивации %1 не обычный файл").arg(path));
    if ((st.st_mode & 077) != 0)
        return failure(QStringLiteral("Файл ключа сервера архивации %1 доступен другим пользователям; ключ не "
                                      "используется. Выполните chmod 600 %1 или создайте новый ключ "
                                      "(talvora-arcserver --init-secret)")
                           .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(
            QStringLiteral("Не удалось прочитать файл ключа сервера архивации %1: %2").arg(path, file.errorString()));
    const QString key = QString::fromUtf8(file.read(4096)).trimmed();
    if (const QString problem = ArcKeyProblem(key); !problem.isEmpty())
        return failure(QStringLiteral("Файл ключа сервера архивации %1: %2").arg(path, problem));
    result.key = key;
    return result;
}

ServerKey WriteNewServerKey(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return failure(
            QStringLiteral("Не удалось создать файл ключа сервера архивации %1: %2").arg(path, file.errorString()));
    ServerKey result;
    result.key = NewArcKey();
    file.write(result.key.toLatin1() + '\n');
    if (!file.commit())
        return failure(
            QStringLiteral("Не удалось записать файл ключа сервера архивации %1: %2").arg(path, file.errorString()));
    result.created = true;
    return result;
}

} // namespace archive
