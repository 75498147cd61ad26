#include "platform/text.h"

#include <QCollator>
#include <QLocale>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace trv {
namespace {

// Code page 1251, bytes 0x80..0xBF; 0xC0..0xFF are А..я in order. 0x98 is undefined in the
// code page and maps to U+0098 both ways so that no byte is lost.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

struct Tables
{
    std::array<char16_t, 256> toUnicode{};
    std::array<qint16, 0x10000> toCode{};

    Tables()
    {
        // Zero is a valid byte, so the unmapped entries need -1, which is also why the type is
        // wider than a byte. The fill must precede the loop that sets the 256 known codes.
        toCode.fill(-1);
        for (int b = 0; b < 256; ++b) {
            char16_t u;
            if (b < 0x80)
                u = char16_t(b);
            else if (b < 0xC0)
                u = kHigh[b - 0x80];
            else
                u = char16_t(0x0410 + (b - 0xC0));
            // Byte 0xE0, for example, gives 0x0410 + 0x20 = 0x0430, and toCode[0x0430] leads back
            // to 0xE0.
            toUnicode[b] = u;
            toCode[u] = qint16(b);
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

QString fromCp1251(QByteArrayView bytes)
{
    const auto &t = tables().toUnicode;
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    // Bytes from 0x80 up would be negative indexes where char is signed.
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = t[src[i]];
    return out;
}

QByteArray toCp1251(QStringView text)
{
    const auto &t = tables().toCode;
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qint16 c = t[text[i].unicode()];
        dst[i] = c < 0 ? '?' : char(c);
    }
    return out;
}

QByteArray utf8ToCp1251(QByteArrayView utf8)
{
    const auto &t = tables().toCode;
    const auto *src = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype n = utf8.size();
    qsizetype i = 0;
    while (i < n && src[i] < 0x80)
        ++i;
    if (i == n)
        return utf8.toByteArray(); // plain ASCII: the same bytes
    // At most one byte per character; a character outside the 16-bit range is two UTF-16
    // units in a QString and so two '?' there, here too. Anything not valid UTF-8 goes the
    // long way, as QString::fromUtf8 reads it.
    QByteArray out(n, Qt::Uninitialized);
    char *dst = out.data();
    std::memcpy(dst, src, size_t(i));
    qsizetype o = i;
    while (i < n) {
        const unsigned char b = src[i];
        char32_t c = 0;
        int len = 0;
        if (b < 0x80) {
            dst[o++] = char(b);
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0)
            c = b & 0x1F, len = 2;
        else if ((b & 0xF0) == 0xE0)
            c = b & 0x0F, len = 3;
        else if ((b & 0xF8) == 0xF0)
            c = b & 0x07, len = 4;
        else
            return toCp1251(QString::fromUtf8(utf8));
        if (i + len > n)
            return toCp1251(QString::fromUtf8(utf8));
        for (int k = 1; k < len; ++k) {
            if ((src[i + k] & 0xC0) != 0x80)
                return toCp1251(QString::fromUtf8(utf8));
            c = (c << 6) | (src[i + k] & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return toCp1251(QString::fromUtf8(utf8));
        i += len;
        if (c > 0xFFFF) {
            dst[o++] = '?';
            dst[o++] = '?';
            continue;
        }
        const qint16 code = t[c];
        dst[o++] = code < 0 ? '?' : char(code);
    }
    out.truncate(o);
    return out;
}

int cp1251Code(QChar c)
{
    return tables().toCode[c.unicode()];
}

bool isCp1251Representable(QStringView text)
{
    const auto &t = tables().toCode;
    for (QChar c : text)
        if (t[c.unicode()] < 0)
            return false;
    return true;
}

QString cp1251Safe(QStringView text)
{
    QString out = text.toString();
    const auto &t = tables().toCode;
    for (QChar &c : out)
        if (t[c.unicode()] < 0)
            c = u'?';
    return out;
}

QString cutTo(QStringView text, qsizetype width)
{
    // A negative width counts as 0 and gives an empty text.
    if (width < 0)
        width = 0;
    return text.size() <= width ? text.toString() : text.left(width).toString();
}

QString cutTo(const QString &text, qsizetype width)
{
    if (width < 0)
        width = 0;
    return text.size() <= width ? text : text.left(width);
}

int compareCp1251(QStringView a, QStringView b)
{
    const auto &t = tables().toCode;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        int ca = t[a[i].unicode()];
        int cb = t[b[i].unicode()];
        // Two different characters outside the code page both become '?' and tie here;
        // compareLocale() separates them later.
        if (ca < 0)
            ca = '?';
        if (cb < 0)
            cb = '?';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

// The one collator of the locale order. Tables are compared on several threads at once (the
// several-core reader, the clerks of the load test): the collator is made and its ICU collator
// opened under a lock once, and then only read (ICU collators are safe for concurrent
// comparisons).
std::unique_ptr<QCollator> &collatorSlot()
{
    static std::unique_ptr<QCollator> c;
    return c;
}

std::atomic<QCollator *> &collatorReady()
{
    static std::atomic<QCollator *> ready{nullptr};
    return ready;
}

std::mutex &collatorLock()
{
    static std::mutex m;
    return m;
}

QCollator &collator()
{
    if (QCollator *ready = collatorReady().load(std::memory_order_acquire))
        return *ready;
    const std::lock_guard<std::mutex> lock(collatorLock());
    auto &c = collatorSlot();
    if (!c) {
        c = std::make_unique<QCollator>(QLocale());
        c->setCaseSensitivity(Qt::CaseSensitive);
        c->setNumericMode(false);
        c->setIgnorePunctuation(false);
        // QCollator opens its ICU collator at the first comparison: done here, under the lock.
        (void)c->compare(QStringView(u"а"), QStringView(u"б"));
    }
    collatorReady().store(c.get(), std::memory_order_release);
    return *c;
}

} // namespace

int compareLocale(QStringView a, QStringView b)
{
    const int r = collator().compare(a, b);
    // The collator promises only a sign, so the result is reduced to -1 or 1.
    if (r != 0)
        return r < 0 ? -1 : 1;
    const int c = compareCp1251(a, b);
    if (c != 0)
        return c;
    // Equal in code page order but different texts (characters outside the code page):
    // the UTF-16 code units decide, so distinct texts never collide.
    const int u = a.compare(b, Qt::CaseSensitive);
    return u < 0 ? -1 : (u > 0 ? 1 : 0);
}

QString localeCollationName()
{
    return collator().locale().name();
}

void resetLocaleCollation()
{
    const std::lock_guard<std::mutex> lock(collatorLock());
    collatorReady().store(nullptr, std::memory_order_release);
    collatorSlot().reset();
}

} // namespace trv
