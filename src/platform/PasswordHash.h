#pragma once

#include <QString>

// Operators' passwords are stored as one-way hashes (Argon2id strings that carry their own
// salt and cost), never as typed. The empty password is hashed like any other.

// What hashing costs. Interactive is the default; tests that make many year files lower it.
enum class PasswordHashCost { Interactive, Minimum };
void SetPasswordHashCost(PasswordHashCost cost);
PasswordHashCost GetPasswordHashCost();

// The stored form of a password, made with the current cost; a fresh salt every time.
// Throws std::runtime_error when the hashing cannot get its memory.
QString HashPassword(const QString& password);

// Whether a stored text is a hash made by HashPassword (else it is a password still stored
// as typed, in a file written before passwords were hashed).
bool IsPasswordHash(const QString& stored);

// Whether the typed password matches the stored one: a hash is verified; a text stored as
// typed is compared as it stands, so such a file can still be logged in to and converted.
bool VerifyPassword(const QString& stored, const QString& typed);
