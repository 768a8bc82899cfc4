#pragma once

#include <QString>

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

} // namespace passwords
