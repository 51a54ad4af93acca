#pragma once
// Passwords of the records system's users. They are stored only as salted, slow hashes
// (argon2id). The login dialog turns every typed letter into upper case, so a password is
// hashed and checked upper-cased: to the user, passwords are not case-sensitive.

#include <QString>

#include <optional>

// Longest password the login procedures accept (their Password parameter holds 15 characters).
inline constexpr int MaxPasswordLength = 15;

// Fails with EQvError when the hashing library cannot be used.
QString HashPassword(const QString& password);
// False also for an empty or malformed hash (a user without a password, or no user), which
// takes as long as a wrong password.
bool VerifyPassword(const QString& hash, const QString& password);

// A new strong password from the system's secure random source (never from the seed):
// 14 upper-case letters and digits, without the easily confused O, 0, I and 1.
QString GeneratePassword();

// Why password is not acceptable for userName, or nothing when it is. currentHash, when
// given, is the user's present password, which the new one must differ from.
std::optional<QString> PasswordWeakness(const QString& userName, const QString& password, int minimumLength,
                                        const QString& currentHash = {});
