#pragma once

#include <QString>

class QIODevice;

// Password hashes of the program's users (libsodium's crypto_pwhash_str, Argon2id).
namespace passwords {

// The hash to store for a password. Raises AppError when hashing fails (out of memory).
QString Hash(const QString &password);

// True when stored has the form of a hash written by Hash.
bool IsHash(const QString &stored);

// True when password matches the stored hash.
bool Verify(const QString &stored, const QString &password);

// A random password of the given length from letters and digits.
QString Random(int length = 16);

// Where a program takes a password it is given at installation: never a command-line
// argument (any local user reads those in /proc/<pid>/cmdline), but standard input, an
// owner-only file or an environment variable (readable only by the same user).
struct SecretSource {
    enum Kind { None, StandardInput, File, Environment };
    Kind kind = None;
    QString path; // File: the file; Environment: the variable's name
};

// The text that refuses an option which carried the password itself (optionName as
// typed, e.g. "--admin-password"), naming the options to use instead; environmentName is
// the variable that may hold it.
QString CommandLinePasswordRefused(const QString &optionName, const QString &stdinOption, const QString &fileOption,
                                   const QString &environmentName);

// Reads the secret: the first line of standard input (input; the process's standard input
// when null) or of the file, or the variable's value; a trailing CR/LF is dropped. A file
// that its group or others may read or write is refused, as is an empty secret. False with
// the reason in *error.
bool ReadSecret(const SecretSource &source, QString *secret, QString *error, QIODevice *input = nullptr);

} // namespace passwords
