/*
 * Turns passwords into libsodium's hash strings and checks typed text against them. The cost set
 * here shapes only new hashes: verifying reads the cost from the stored string, so changing it
 * leaves earlier hashes valid. Both paths initialise libsodium first.
 */
#include "platform/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>
#include <stdexcept>

namespace {

PasswordHashCost g_cost = PasswordHashCost::Interactive;

void EnsureSodium()
{
    // Runs once, even with several threads; a failure is kept, so later calls throw too. 1 means
    // already initialised, hence the test for negatives only.
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

void SetPasswordHashCost(PasswordHashCost cost)
{
    g_cost = cost;
}

PasswordHashCost GetPasswordHashCost()
{
    return g_cost;
}

QString HashPassword(const QString& password)
{
    EnsureSodium();
    // VerifyPassword must encode the same way, or passwords with Chinese characters would stop
    // matching.
    const QByteArray bytes = password.toUtf8();
    const bool minimum = g_cost == PasswordHashCost::Minimum;
    const unsigned long long ops = minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), ops, mem) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

bool VerifyPassword(const QString& stored, const QString& typed)
{
    if (!IsPasswordHash(stored))
        return stored == typed;
    EnsureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    // A malformed hash also gives nonzero, so it counts as no match.
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}
