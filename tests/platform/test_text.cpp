// Code page 1251 at the file boundary, fixed-capacity texts and the two orderings.
#include "platform/text.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Checks the text helpers of trv: conversion to and from code page 1251, cutting to a width, and
// comparison by code page and by locale. The conversion tests run all 256 byte values both ways,
// then pin down how characters outside the page turn into question marks, a rule the code-page
// comparison follows too. The locale tests share a fixture that resets the collation around each
// test and compare the texts of one list in pairs and triples. There sign reduces a result to -1,
// 0 or 1, so that a comparison and its reverse can be matched by negation.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(Cp1251, EveryByteSurvivesDecodeAndEncode)
{
    // Includes the zero byte, which QByteArray stores like any other because it keeps a length.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = trv::fromCp1251(all);
    // Fatal, since the loop at the end indexes the text by byte value.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(trv::toCp1251(text), all);
    EXPECT_TRUE(trv::isCp1251Representable(text));
    // Each byte decodes to a different character, so nothing is merged on the way in.
    QString sorted = text;
    // adjacent_find sees equal neighbours only, so duplicates have to be brought together first. A
    // copy is sorted because the text itself must stay in byte order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(trv::cp1251Code(text[b]), b) << "byte " << b;
}

TEST(Cp1251, KnownCharactersHaveTheirCodes)
{
    struct Case
    {
        char16_t ch;
        int code;
    };
    // Capitals run from 0xC0 to 0xDF and small letters from 0xE0 to 0xFF, but Ё and ё lie outside
    // both runs. Byte 0x98 has no printable character in the code page; it pairs with the control
    // character of the same number, which keeps the round trip complete.
    const Case cases[] = {
        {u'A', 0x41}, {u'А', 0xC0},      {u'Я', 0xDF}, {u'а', 0xE0}, {u'я', 0xFF},      {u'Ё', 0xA8},
        {u'ё', 0xB8}, {u'€', 0x88},      {u'№', 0xB9}, {u'«', 0xAB}, {u'»', 0xBB},      {u'—', 0x97},
        {u'–', 0x96}, {u'\u00A0', 0xA0}, {u'Ґ', 0xA5}, {u'і', 0xB3}, {u'\u0098', 0x98},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(trv::cp1251Code(QChar(c.ch)), c.code) << "U+" << std::hex << int(c.ch);
        const QByteArray b = trv::toCp1251(QStringView(&c.ch, 1));
        ASSERT_EQ(b.size(), 1);
        // Plain char may be signed, and 0xC0 would then compare as a negative number.
        EXPECT_EQ(uchar(b[0]), c.code);
    }
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // é, CJK, an emoji (two UTF-16 units), the Greek alpha, the rouble sign.
    const QString outside[] = {u"é"_s, u"中"_s, u"😀"_s, u"α"_s, u"₽"_s};
    for (const QString &s : outside) {
        EXPECT_FALSE(trv::isCp1251Representable(s)) << s.toStdString();
        // Looks at the first UTF-16 unit, which for the emoji is half of a surrogate pair and has
        // no code either.
        EXPECT_EQ(trv::cp1251Code(s[0]), -1);
        // One question mark replaces each UTF-16 unit, so the emoji gives two and the length of a
        // text never changes in conversion.
        EXPECT_EQ(trv::toCp1251(s), QByteArray(s.size(), '?'));
        EXPECT_EQ(trv::cp1251Safe(s), QString(s.size(), u'?'));
    }
    const QString mixed = u"Счёт № 5 — 100 € (café)"_s;
    EXPECT_FALSE(trv::isCp1251Representable(mixed));
    EXPECT_EQ(trv::fromCp1251(trv::toCp1251(mixed)), u"Счёт № 5 — 100 € (caf?)"_s);
    EXPECT_EQ(trv::cp1251Safe(mixed), u"Счёт № 5 — 100 € (caf?)"_s);
    EXPECT_TRUE(trv::isCp1251Representable(u"Счёт № 5 — 100 €"_s));
    // An empty text has no character that could fail.
    EXPECT_TRUE(trv::isCp1251Representable(QString()));
}

TEST(Cp1251, UtfEightGoesStraightIntoTheCodePageAsThroughAText)
{
    const QByteArray cases[] = {
        "",
        "plain ASCII \t 123",
        "Иванов Иван Иванович",
        "ёЁ № « » — €",                 // in the code page, outside the Cyrillic block
        "汉字 and ∑",                   // three-byte characters the code page lacks
        "emoji \xF0\x9F\x98\x80 end",   // outside 16 bits: two units of a QString
        "cut \xD0",                     // a sequence cut off
        "bad \xFF\xFE byte",            // bytes no UTF-8 has
        "overlong \xC0\xAF slash",      // an overlong form
        "surrogate \xED\xA0\x80 coded", // a UTF-16 half written as UTF-8
    };
    for (const QByteArray &utf8 : cases)
        EXPECT_EQ(trv::utf8ToCp1251(utf8), trv::toCp1251(QString::fromUtf8(utf8))) << utf8.toStdString();
}

TEST(CutTo, KeepsAtMostTheWidth)
{
    struct Case
    {
        QString in;
        qsizetype width;
        QString out;
    };
    // The name is 13 characters long: a width of 13 keeps it whole and 12 drops the final dot.
    // Zero and negative widths give an empty text.
    const Case cases[] = {
        {u"Абрамова С.О."_s, 30, u"Абрамова С.О."_s},
        {u"Абрамова С.О."_s, 13, u"Абрамова С.О."_s},
        {u"Абрамова С.О."_s, 12, u"Абрамова С.О"_s},
        {u"Абрамова С.О."_s, 1, u"А"_s},
        {u"Абрамова С.О."_s, 0, QString()},
        {u"Абрамова С.О."_s, -5, QString()},
        {QString(), 10, QString()},
        {QString(300, u'ж'), 250, QString(250, u'ж')},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(trv::cutTo(c.in, c.width), c.out) << c.in.toStdString() << " / " << c.width;
        // The view overload must cut exactly as the QString one does.
        EXPECT_EQ(trv::cutTo(QStringView(c.in), c.width), c.out) << c.in.toStdString() << " / " << c.width;
    }
    // A text that fits is not copied (records are filled from every row of a table).
    const QString fits = u"Россия, Кировская обл., г. Шахты"_s;
    // Comparing addresses proves this: a QString returned unchanged shares its buffer with the
    // argument.
    EXPECT_EQ(trv::cutTo(fits, 100).constData(), fits.constData());
}

// Pairs in strictly increasing code-page order.
TEST(CompareCp1251, OrdersByCodePageCodes)
{
    // The first differing character decides: in the last pair it is the eighth, А (0xC0) against Б
    // (0xC1).
    const std::pair<QString, QString> less[] = {
        {u"Я"_s, u"а"_s}, // capitals before small letters
        {u"Яковлев"_s, u"абрамов"_s},
        {u"Ё"_s, u"А"_s}, // Ё (0xA8) before every capital
        {u"ё"_s, u"А"_s}, // ё (0xB8) too
        {u"Ё"_s, u"ё"_s},
        {u"Ёлкин"_s, u"Абрамов"_s},
        {u"Ежов"_s, u"Есин"_s},
        {u"Иванов"_s, u"Иванов И.И."_s}, // a beginning goes first
        {QString(), u"А"_s},
        {u"Zeta"_s, u"Альфа"_s}, // Latin before Cyrillic
        {u"z"_s, u"А"_s},
        {u"1"_s, u"A"_s},
        {u"Петров А.Б."_s, u"Петров Б.А."_s},
    };
    // Both directions are checked, so a comparison that ignored the order of its arguments would
    // fail.
    for (const auto &[a, b] : less) {
        EXPECT_LT(trv::compareCp1251(a, b), 0) << a.toStdString() << " < " << b.toStdString();
        EXPECT_GT(trv::compareCp1251(b, a), 0) << b.toStdString() << " > " << a.toStdString();
    }
    EXPECT_EQ(trv::compareCp1251(u"Шахты"_s, u"Шахты"_s), 0);
    EXPECT_EQ(trv::compareCp1251(QString(), QString()), 0);
    // Characters outside the code page order as '?'.
    EXPECT_EQ(trv::compareCp1251(u"é"_s, u"?"_s), 0);
    // The question mark is 0x3F and @ is 0x40, so this pins the replacement code from above.
    EXPECT_LT(trv::compareCp1251(u"é"_s, u"@"_s), 0);
}

TEST(CompareCp1251, SortsAListInCodePageOrder)
{
    QStringList names = {u"ёжиков"_s,  u"Яшин"_s,  u"Ёлкин"_s,    u"абрамов"_s,
                         u"Абрамов"_s, u"Zimin"_s, u"Абрамова"_s, u"Ежов"_s};
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return trv::compareCp1251(a, b) < 0; });
    // By first letter: Z 0x5A, Ё 0xA8, ё 0xB8, А 0xC0, Е 0xC5, Я 0xDF, а 0xE0. Абрамов precedes
    // Абрамова as its beginning.
    const QStringList expected = {u"Zimin"_s,    u"Ёлкин"_s, u"ёжиков"_s, u"Абрамов"_s,
                                  u"Абрамова"_s, u"Ежов"_s,  u"Яшин"_s,   u"абрамов"_s};
    EXPECT_EQ(names, expected);
}

// The reset on both sides keeps collation state from passing between these tests and any others in
// the same program.
class CompareLocale : public ::testing::Test
{
protected:
    void SetUp() override { trv::resetLocaleCollation(); }
    void TearDown() override { trv::resetLocaleCollation(); }

    // Texts the collator is likely to call equal or to order differently from code units.
    const QStringList texts = {
        u"Абрамов"_s, u"абрамов"_s, u"АБРАМОВ"_s, u"Абрамова"_s, u"Ёлкин"_s,       u"ёлкин"_s,      u"Елкин"_s,
        u"елкин"_s,   u"Ежов"_s,    u"Zimin"_s,   u"zimin"_s,    u"Петров А.Б."_s, u"Петров А Б"_s, u"Петров-А.Б."_s,
        u"a\u0001"_s, u"a\u0002"_s, u"a\u200B"_s, u"a\u200C"_s,  u"a"_s,           u"é"_s,          u"e\u0301"_s,
        QString(),    u" "_s,       u"10"_s,      u"9"_s,
    };
};

TEST_F(CompareLocale, DistinctTextsNeverCompareEqual)
{
    for (const QString &a : texts)
        for (const QString &b : texts) {
            const int r = trv::compareLocale(a, b);
            // QString equality compares code units, so é as one character and as e with a
            // combining accent are different texts here and must not compare equal, even though a
            // collator may treat them alike.
            if (a == b)
                EXPECT_EQ(r, 0);
            else
                EXPECT_NE(r, 0) << a.toStdString() << " vs " << b.toStdString();
        }
}

// Sorting needs a consistent order: swapping the arguments must flip the sign, and a < b with b <
// c must give a < c. A text paired with itself passes the first check only when the result is
// zero.
TEST_F(CompareLocale, IsATotalOrder)
{
    for (const QString &a : texts)
        for (const QString &b : texts) {
            // Only the sign matters; the size of a result may differ between the two directions.
            const int ab = sign(trv::compareLocale(a, b));
            EXPECT_EQ(ab, -sign(trv::compareLocale(b, a))) << a.toStdString() << " / " << b.toStdString();
            for (const QString &c : texts) {
                if (ab < 0 && trv::compareLocale(b, c) < 0) {
                    EXPECT_LT(trv::compareLocale(a, c), 0)
                        << a.toStdString() << " < " << b.toStdString() << " < " << c.toStdString();
                }
            }
        }
}

TEST_F(CompareLocale, FollowsTheRussianAlphabetAndCase)
{
    // Locale order puts Ё beside Е and a small letter beside its capital, unlike code-page order.
    EXPECT_LT(trv::compareLocale(u"Ежов"_s, u"Ёлкин"_s), 0);
    // Ё falls between Е and Ж here, while by code page it would precede even А.
    EXPECT_LT(trv::compareLocale(u"Ёлкин"_s, u"Жуков"_s), 0);
    // By code units the small а would come after the capital Б; locale order looks at the letter
    // before its case.
    EXPECT_LT(trv::compareLocale(u"абрамов"_s, u"Борисов"_s), 0);
    EXPECT_LT(trv::compareLocale(u"Абрамов"_s, u"Абрамова"_s), 0);
    // Which case goes first is left open; the two must merely differ.
    EXPECT_NE(trv::compareLocale(u"абрамов"_s, u"Абрамов"_s), 0); // case-sensitive
    EXPECT_EQ(trv::compareLocale(u"Шахты"_s, u"Шахты"_s), 0);
}

} // namespace
