#pragma once
// The report engine: preparing a loaded template into pages of positioned drawing items, asking
// a value provider for every bracketed name and walking the user datasets of its bands.
#include "platform/money.h"
#include "platform/report/prepared.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace trv::report {

// The value of one bracketed name. The engine formats it with the display format of the text
// object that holds the name.
using Value = std::variant<QString, qint64, QDate, Money, double>;
// Asked for every bracketed name, exactly as written between the brackets (case matters);
// answers a value, or nothing to leave the name to the engine's system names ("PAGE#").
using ValueProvider = std::function<std::optional<Value>(const QString &name)>;

// A cursor the engine drives over rows the program keeps: First once per preparation of its
// band, the end check before every row, Next after every row.
struct UserDataset
{
    std::function<void()> first;
    std::function<void()> next;
    std::function<bool()> eof;
};

struct Template; // a loaded template (template.h)

PreparedReport prepare(const Template &t, const ValueProvider &provider,
                       const QHash<QString, UserDataset> &datasets = {},
                       const std::function<void(int rows)> &progress = {});

// The text of one value under a display format ("####0.00", "dd.mm.yy", "short", ...) and the
// hide-zero setting: a numeric zero (and the zero date 30.12.1899) prints nothing, a text "0" stays.
QString formatValue(const Value &value, const QString &format, bool hideZero);

} // namespace trv::report
