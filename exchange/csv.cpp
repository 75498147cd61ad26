#include "exchange/csv.h"

using namespace Qt::StringLiterals;

namespace trv {

QString csvField(const QString &value, QChar separator)
{
    bool quote = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    for (QChar c : value) {
        if (c == separator || c == u'"' || c == u'\n' || c == u'\r') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return value;
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (QChar c : value) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString csvTextCell(const QString &value)
{
    // A spreadsheet skips blanks of every kind (a no-break space, a byte order mark, a zero-width
    // space) before it looks for a formula, so the first character that counts is the one after
    // them.
    for (const QChar c : value) {
        if (QStringView(u"=+-@\t\r").contains(c))
            return u'\'' + value;
        if (!c.isSpace() && c.category() != QChar::Other_Format)
            break;
    }
    return value;
}

QByteArray csvBytes(const ExportTable &table, QChar separator)
{
    QString text;
    auto record = [&](auto &&cellAt, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            if (i)
                text += separator;
            text += csvField(cellAt(i), separator);
        }
        text += u"\r\n"_s;
    };
    const qsizetype n = table.columns.size();
    record([&](qsizetype i) { return table.columns[i].title; }, n);
    for (const auto &row : table.rows)
        record(
            [&](qsizetype i) {
                if (i >= row.size())
                    return QString();
                const QString cell = cellText(table.columns[i], row[i]);
                return table.columns[i].kind == CellKind::Text ? csvTextCell(cell) : cell;
            },
            n);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

SaveResult writeCsv(const ExportTable &table, const QString &path)
{
    return saveFileAtomically(path, csvBytes(table));
}

QList<QStringList> parseCsv(QStringView text, QChar separator)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;   // inside quotes
    bool anything = false; // the record has a character or a separator
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            anything = true;
        } else if (c == separator) {
            record.append(field);
            field.clear();
            anything = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            if (anything || !field.isEmpty())
                record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            anything = false;
        } else {
            field += c;
            anything = true;
        }
    }
    if (anything || !field.isEmpty()) {
        record.append(field);
        records.append(record);
    }
    return records;
}

} // namespace trv
