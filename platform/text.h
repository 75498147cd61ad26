#pragma once
// Texts at the file boundary (code page 1251), fixed-capacity texts and the two orderings.
// Inside the program every text is a QString; bytes in code page 1251 exist only where a
// table file or trv.ini is read or written.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace trv {

// Decodes code page 1251 bytes. Every byte has a meaning (0x98 reads as U+0098), so decoding
// never fails and encode(decode(b)) == b for any bytes.
QString fromCp1251(QByteArrayView bytes);

// Encodes into code page 1251. A character the code page cannot hold is written as '?', so
// what is saved always reads back the same. Input fields refuse such characters beforehand.
QByteArray toCp1251(QStringView text);
// The same for UTF-8 bytes (what a PostgreSQL server sends), without a QString in between:
// equal to toCp1251(QString::fromUtf8(utf8)) for valid UTF-8.
QByteArray utf8ToCp1251(QByteArrayView utf8);

// The code page 1251 byte of one character, or -1 when the code page has none for it.
int cp1251Code(QChar c);
bool isCp1251Representable(QStringView text);
// The text with every character the code page cannot hold replaced by '?'.
QString cp1251Safe(QStringView text);

// A fixed-capacity text keeps at most `width` characters; a longer value is cut.
QString cutTo(QStringView text, qsizetype width);
// The same for a QString; a value that fits is handed back shared, without a copy.
QString cutTo(const QString &text, qsizetype width);

// Code-page order: character by character by code page 1251 code (capitals А..Я before small
// letters, Ё and ё before both); a text that is the beginning of another goes first.
// Returns <0, 0, >0. Characters outside the code page order as '?'.
int compareCp1251(QStringView a, QStringView b);

// Locale order, case-sensitive, as the table indexes use: the user's locale collation; when
// the collator calls two different texts equal, their code-page order decides, so two distinct
// keys never compare equal. Returns <0, 0, >0.
int compareLocale(QStringView a, QStringView b);

// The name of the collation compareLocale() follows (the locale's name), recorded in table
// files beside an order sorted by it.
QString localeCollationName();

// Re-reads the locale for compareLocale (after a test changes QLocale::setDefault).
void resetLocaleCollation();

} // namespace trv
