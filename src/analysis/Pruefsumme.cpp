#include "analysis/Pruefsumme.h"

#include "archive/Dateien.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

const EVP_MD* verfahren()
{
    // Fetched once: the implicit lookup of EVP_sha256() costs time per call.
    static const EVP_MD* const md = [] {
        const EVP_MD* geholt = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return geholt ? geholt : EVP_sha256();
    }();
    return md;
}

// One digest context per thread, reused for every sum.
struct Kontext {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Kontext() { EVP_MD_CTX_free(ctx); }
};

EVP_MD_CTX* kontext()
{
    thread_local Kontext k;
    if (!k.ctx)
        throw std::bad_alloc();
    return k.ctx;
}

// Streams a file's bytes into the context; false on any read error.
bool dateiEinlesen(EVP_MD_CTX* ctx, int fd)
{
    constexpr std::size_t groesse = 256 * 1024;
    thread_local std::unique_ptr<unsigned char[]> puffer(new unsigned char[groesse]);
    while (true) {
        const ssize_t gelesen = ::read(fd, puffer.get(), groesse);
        if (gelesen == 0)
            return true;
        if (gelesen < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (EVP_DigestUpdate(ctx, puffer.get(), std::size_t(gelesen)) != 1)
            return false;
    }
}

} // namespace

namespace Pruefsumme {

Summe sha256(QByteArrayView daten)
{
    EVP_MD_CTX* ctx = kontext();
    Summe summe{};
    unsigned int laenge = 0;
    if (EVP_DigestInit_ex2(ctx, verfahren(), nullptr) != 1
        || EVP_DigestUpdate(ctx, daten.data(), std::size_t(daten.size())) != 1
        || EVP_DigestFinal_ex(ctx, summe.data(), &laenge) != 1 || laenge != summe.size())
        throw std::bad_alloc(); // only when OpenSSL cannot allocate
    return summe;
}

QString sha256Hex(QByteArrayView daten)
{
    return hex(sha256(daten));
}

QString dateiSha256Hex(const QByteArray& nativerPfad)
{
    // A device or pipe in the source folder is never read: it could give
    // bytes for ever or block the open.
    const int fd = Dateien::regulaerOeffnen(nativerPfad);
    if (fd < 0)
        return QString();
    EVP_MD_CTX* ctx = kontext();
    Summe summe{};
    unsigned int laenge = 0;
    const bool gut = EVP_DigestInit_ex2(ctx, verfahren(), nullptr) == 1 && dateiEinlesen(ctx, fd)
        && EVP_DigestFinal_ex(ctx, summe.data(), &laenge) == 1 && laenge == summe.size();
    ::close(fd);
    return gut ? hex(summe) : QString();
}

QString hex(const Summe& summe)
{
    static constexpr char ziffern[] = "0123456789abcdef";
    QString text(qsizetype(2 * summe.size()), Qt::Uninitialized);
    QChar* p = text.data();
    for (const unsigned char b : summe) {
        *p++ = QLatin1Char(ziffern[b >> 4]);
        *p++ = QLatin1Char(ziffern[b & 0xF]);
    }
    return text;
}

} // namespace Pruefsumme
