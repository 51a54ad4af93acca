#include "site/Passwords.h"

#include "data/QvErrors.h"

#include <sodium.h>

namespace {

constexpr int GeneratedLength = 14;
constexpr char GeneratedAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

void RequireSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EQvError(QStringLiteral("The password library could not be initialised."));
}

QByteArray Normalized(const QString& password) {
    return password.toUpper().toUtf8();
}

bool HasLetterAndDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }) &&
           std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

QByteArray HashOf(const QByteArray& clear) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, clear.constData(), static_cast<unsigned long long>(clear.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw EQvError(QStringLiteral("Not enough memory to protect the password."));
    return QByteArray(hash);
}

}  // namespace

QString HashPassword(const QString& password) {
    RequireSodium();
    return QString::fromLatin1(HashOf(Normalized(password)));
}

bool VerifyPassword(const QString& hash, const QString& password) {
    RequireSodium();
    const QByteArray stored = hash.toLatin1();
    const QByteArray clear = Normalized(password);
    if (stored.size() >= crypto_pwhash_STRBYTES ||
        crypto_pwhash_str_needs_rehash(stored.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) < 0) {
        // No hash to check against: as much work as checking one, so that the time taken
        // does not tell whether the user exists.
        HashOf(clear);
        return false;
    }
    return crypto_pwhash_str_verify(stored.constData(), clear.constData(),
                                    static_cast<unsigned long long>(clear.size())) == 0;
}

QString GeneratePassword() {
    RequireSodium();
    constexpr auto alphabetSize = static_cast<uint32_t>(sizeof(GeneratedAlphabet) - 1);
    QString password;
    while (!HasLetterAndDigit(password)) {
        password.clear();
        for (int i = 0; i < GeneratedLength; ++i)
            password += QLatin1Char(GeneratedAlphabet[randombytes_uniform(alphabetSize)]);
    }
    return password;
}

std::optional<QString> PasswordWeakness(const QString& userName, const QString& password, int minimumLength,
                                        const QString& currentHash) {
    const QString upper = password.toUpper();
    const QString user = userName.trimmed().toUpper();
    if (upper.size() < minimumLength)
        return QStringLiteral("The password must have at least %1 characters.").arg(minimumLength);
    if (upper.size() > MaxPasswordLength)
        return QStringLiteral("The password must not have more than %1 characters.").arg(MaxPasswordLength);
    if (upper.contains(u' '))
        return QStringLiteral("The password must not contain blanks.");
    if (!HasLetterAndDigit(upper))
        return QStringLiteral("The password must contain letters and digits.");
    if (user.size() >= 3 && upper.contains(user))
        return QStringLiteral("The password must not contain the user name.");
    if (!currentHash.isEmpty() && VerifyPassword(currentHash, password))
        return QStringLiteral("The new password must differ from the current one.");
    return std::nullopt;
}
