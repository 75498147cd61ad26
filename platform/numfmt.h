#pragma once
// The display formats of lists, documents and registers, in the style of Delphi's FormatFloat:
// "0" a digit always shown, "#" a digit shown when significant, "." the decimal separator,
// "," (anywhere in the integer part) thousands separators every three digits, any other
// character a literal ("### ##0.00" groups with a literal space). The decimal and thousands
// separators are the system locale's unless given.
#include "platform/money.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace trv {

struct NumberSeparators
{
    QChar decimal = u'.';
    QChar group = u' ';
    static NumberSeparators fromLocale(const QLocale &locale);
    static NumberSeparators system();
};

QString formatFloat(double value, QStringView format, const NumberSeparators &sep = NumberSeparators::system());
// The same over an exact money value (no binary rounding on the way).
QString formatMoney(Money value, QStringView format, const NumberSeparators &sep = NumberSeparators::system());
// An amount as the advances' dialogs, messages and register show it: every three digits grouped
// with a plain space (as the amount fields read it back), two decimals, the system's decimal
// separator ("999 999 999,99"; the lists' "### ##0.00" would give "999999 999,99").
QString moneyText(Money value);
QString formatInteger(qint64 value, QStringView format, const NumberSeparators &sep = NumberSeparators::system());

// Date formats "dd.mm.yyyy", "dd.mm.yy", "d.m.yy" and the like: d/dd day, m/mm month,
// yy/yyyy year; other characters literal. An invalid date gives an empty text.
QString formatDate(QDate date, QStringView format);

// The system's short date format applied to a date (lists show dates this way).
QString shortDate(QDate date);

// A file's size as a clerk reads it: "512 байт", "36 КБ", "7,9 МБ" (the system's decimal
// separator; 1 КБ = 1024 байта).
// "1 таблица", "3 таблицы", "9 таблиц": the number and the noun in the form Russian takes
// after it (one: after 1, 21, 31...; few: after 2-4, 22-24...; many: the rest).
QString countText(qint64 n, const QString &one, const QString &few, const QString &many);

QString fileSizeText(qint64 bytes, const NumberSeparators &sep = NumberSeparators::system());

} // namespace trv
