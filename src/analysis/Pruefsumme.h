// SHA-256 through OpenSSL's EVP interface: of a byte string, and of a file
// read as a stream. Safe to call from several threads at once.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

namespace Pruefsumme {

using Summe = std::array<unsigned char, 32>;

// The SHA-256 of the bytes.
Summe sha256(QByteArrayView daten);
// The same as 64 lower-case hexadecimal digits.
QString sha256Hex(QByteArrayView daten);
// The SHA-256 of the bytes of the file at the native path, read in large
// pieces, as 64 lower-case hexadecimal digits; the empty text when the file
// cannot be opened or read to its end.
QString dateiSha256Hex(const QByteArray& nativerPfad);

// 64 lower-case hexadecimal digits.
QString hex(const Summe& summe);

} // namespace Pruefsumme
