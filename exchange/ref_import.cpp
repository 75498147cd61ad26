#include "exchange/ref_import.h"

#include "exchange/csv.h"
#include "platform/regular_file.h"
#include "platform/text.h"
#include "refbooks/list_book.h"
#include "refbooks/ref_apply.h"
#include "refbooks/ref_ops.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace trv {

QList<RefKind> importKinds()
{
    return {RefKind::Sotr, RefKind::Prof, RefKind::Otdel, RefKind::Punkt, RefKind::Org, RefKind::Cel};
}

QString importKindName(RefKind ref_kind)
{
    switch (ref_kind) {
    case RefKind::Sotr:
        return u"Сотрудники"_s;
    case RefKind::Punkt:
        return u"Пункты назначения"_s;
    case RefKind::Org:
        return u"Организации"_s;
    case RefKind::Cel:
        return u"Цели командирования"_s;
    case RefKind::Prof:
        return u"Профессии (должности)"_s;
    case RefKind::Otdel:
        return u"Подразделения"_s;
    case RefKind::Tema:
        break;
    }
    return QString();
}

static DecodedCsv decodeText(const QString &text, const QString &encoding);

std::optional<DecodedCsv> decodeCsv(const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QByteArrayView body(bytes);
    // Excel's "Unicode text": UTF-16 with its byte order mark, tab-separated.
    if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF")) {
        const bool le = body.startsWith("\xFF\xFE");
        QStringDecoder utf16(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        const QString text = utf16.decode(body.sliced(2));
        if (utf16.hasError() || body.size() % 2 != 0)
            return fail(u"Файл начинается как текст UTF-16, но содержит неверные последовательности байтов."_s);
        for (QChar ch : text) {
            if (ch.unicode() < 0x20 && ch != u'\t' && ch != u'\r' && ch != u'\n')
                return fail(u"Файл не похож на текстовый файл CSV: в нем есть двоичные данные."_s);
        }
        return decodeText(text, u"UTF-16"_s);
    }
    bool bom = false;
    if (body.startsWith("\xEF\xBB\xBF")) {
        body = body.sliced(3);
        bom = true;
    }
    for (char c : body) {
        const auto u = uchar(c);
        if (u < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return fail(u"Файл не похож на текстовый файл CSV: в нем есть двоичные данные."_s);
    }
    DecodedCsv out;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        out.encoding = u"UTF-8"_s;
    } else if (bom) {
        return fail(u"Файл начинается как текст UTF-8, но содержит неверные последовательности байтов."_s);
    } else {
        // Code page 1251 for the whole file only when no line of it is UTF-8: a file that mixes
        // the two would show the UTF-8 lines as gibberish.
        QList<int> utf8Lines;
        int line = 0;
        for (QByteArrayView l : QByteArray::fromRawData(body.data(), body.size()).split('\n')) {
            ++line;
            bool ascii = true;
            for (char ch : l)
                ascii = ascii && uchar(ch) < 0x80;
            if (ascii)
                continue;
            QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = check.decode(l);
            if (!check.hasError())
                utf8Lines.append(line);
        }
        if (!utf8Lines.isEmpty()) {
            QStringList shown;
            for (qsizetype i = 0; i < utf8Lines.size() && i < 10; ++i)
                shown.append(QString::number(utf8Lines[i]));
            if (utf8Lines.size() > 10)
                shown.append(u"и еще %1"_s.arg(utf8Lines.size() - 10));
            return fail(
                u"В файле смешаны кодировки: строки %1 записаны в UTF-8, остальные — в Windows-1251. Сохраните файл в одной кодировке и загрузите снова."_s
                    .arg(shown.join(u", "_s)));
        }
        text = fromCp1251(body);
        out.encoding = u"Windows-1251"_s;
    }

    return decodeText(text, out.encoding);
}

static DecodedCsv decodeText(const QString &text, const QString &encoding)
{
    DecodedCsv out;
    out.encoding = encoding;
    // The separator most used outside quotes in the first lines.
    int counts[3] = {0, 0, 0};
    const QChar seps[3] = {u';', u',', u'\t'};
    bool quoted = false;
    int lines = 0;
    for (qsizetype i = 0; i < text.size() && lines < 20; ++i) {
        const QChar c = text[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\n')
            ++lines;
        else if (!quoted)
            for (int k = 0; k < 3; ++k)
                counts[k] += c == seps[k];
    }
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (counts[k] > counts[best])
            best = k;
    out.separator = seps[best];
    out.records = parseCsv(text, out.separator);
    return out;
}

namespace {

// A header cell as compared with the known column names: small letters and digits only.
QString norm(const QString &s)
{
    QString out;
    for (QChar c : s.toLower())
        if (c.isLetterOrNumber() || c == u'№')
            out += c == u'ё' ? u'е' : c;
    return out;
}

// The employees' columns: fiokr, fio, tabn, dolgn, otdel.
constexpr int kSotrColumns = 5;
constexpr int kSotrWidth[kSotrColumns] = {30, 60, 10, 70, 50};

int sotrColumnOf(const QString &header)
{
    static const QHash<QString, int> names = [] {
        QHash<QString, int> h;
        const QList<std::pair<int, QStringList>> known = {
            {0,
             {u"fiokr"_s, u"фиократко"_s, u"краткоефио"_s, u"фамилияио"_s, u"фамилияинициалы"_s, u"краткоеимя"_s,
              u"сотрудник"_s}},
            {1,
             {u"fio"_s, u"фио"_s, u"фамилияимяотчество"_s, u"полноеимя"_s, u"полноефио"_s, u"фиополностью"_s,
              u"ф ио"_s}},
            {2, {u"tabn"_s, u"табельныйномер"_s, u"табномер"_s, u"таб№"_s, u"табельный№"_s, u"табельный"_s, u"таб"_s}},
            {3, {u"dolgn"_s, u"должность"_s, u"профессия"_s, u"профессиядолжность"_s}},
            {4, {u"otdel"_s, u"подразделение"_s, u"отдел"_s, u"структурноеподразделение"_s}},
        };
        for (const auto &[col, list] : known)
            for (const QString &n : list)
                h.insert(norm(n), col);
        return h;
    }();
    return names.value(norm(header), -1);
}

bool isListHeader(RefKind ref_kind, const QString &cell)
{
    const RefListKind *k = refListKind(ref_kind);
    const QString n = norm(cell);
    static const QSet<QString> common = {u"naim"_s, u"наименование"_s, u"название"_s, u"dolgn"_s, u"otdel"_s};
    return common.contains(n) || (k && (n == norm(k->label) || n == norm(k->field))) ||
           n == norm(importKindName(ref_kind)) ||
           (ref_kind == RefKind::Prof && (n == u"должность"_s || n == u"профессия"_s)) ||
           (ref_kind == RefKind::Otdel && (n == u"подразделение"_s || n == u"отдел"_s));
}

bool inTable(MemTable &t, const QString &key)
{
    t.setIndexName(u"first"_s);
    return t.findKey({QVariant(key)});
}

// What fails in one row: an empty key, a character outside the code page, a text too long.
QString rowProblem(const QStringList &values, const QStringList &titles, const int *widths)
{
    if (values.value(0).trimmed().isEmpty())
        return u"пустое значение «%1»"_s.arg(titles[0]);
    for (int i = 0; i < values.size(); ++i) {
        if (!isCp1251Representable(values[i]))
            return u"«%1»: символы, которых нет в кодировке Windows-1251: «%2»"_s.arg(titles[i], cp1251Safe(values[i]));
    }
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].size() > widths[i])
            return u"«%1» длиннее поля (%2 знаков из %3): «%4»"_s.arg(titles[i])
                .arg(values[i].size())
                .arg(widths[i])
                .arg(cutTo(values[i], widths[i]));
    }
    return QString();
}

QString joined(const QStringList &v)
{
    return v.join(u"; "_s);
}

} // namespace

std::optional<ImportPlan> planImport(Tables &tables, RefKind ref_kind, const QByteArray &bytes, const QString &fileName,
                                     QString *error)
{
    const RefListKind *list = refListKind(ref_kind);
    if (ref_kind != RefKind::Sotr && !list) {
        if (error)
            *error = u"Этот справочник не загружается из файла."_s;
        return std::nullopt;
    }
    QString why;
    auto decoded = decodeCsv(bytes, &why);
    if (!decoded) {
        if (error)
            *error = u"Файл \"%1\" не прочитан: %2"_s.arg(fileName, why);
        return std::nullopt;
    }
    ImportPlan plan;
    plan.ref_kind = ref_kind;
    plan.fileName = fileName;
    plan.encoding = decoded->encoding;
    plan.separator = decoded->separator;
    const QList<QStringList> &records = decoded->records;

    int start = 0;
    QList<int> map; // the file's column of each book column; -1: not in the file
    int widths[kSotrColumns];
    if (ref_kind == RefKind::Sotr) {
        plan.columns = {u"Фамилия, И.О."_s, u"Ф.И.О. полностью"_s, u"Табельный номер"_s, u"Должность"_s,
                        u"Подразделение"_s};
        std::copy(std::begin(kSotrWidth), std::end(kSotrWidth), widths);
        map = {0, 1, 2, 3, 4};
        if (!records.isEmpty()) {
            QList<int> found(kSotrColumns, -1);
            int known = 0;
            for (int i = 0; i < records[0].size(); ++i) {
                const int c = sotrColumnOf(records[0][i]);
                if (c >= 0 && found[c] < 0) {
                    found[c] = i;
                    ++known;
                }
            }
            if (known >= 2 || (known == 1 && records[0].size() == 1)) {
                // A payroll export has the full name only: the short names are made from it.
                plan.builtShortNames = found[0] < 0 && found[1] >= 0;
                if (found[0] < 0 && !plan.builtShortNames) {
                    if (error)
                        *error =
                            u"Файл \"%1\": в строке заголовка нет ни столбца краткого имени (\"Фамилия, И.О.\"), ни столбца полного ФИО."_s
                                .arg(fileName);
                    return std::nullopt;
                }
                plan.header = true;
                start = 1;
                map = found;
            }
        }
    } else {
        plan.columns = {list->label};
        widths[0] = list->width;
        map = {0};
        if (!records.isEmpty() && !records[0].isEmpty() && isListHeader(ref_kind, records[0][0])) {
            plan.header = true;
            start = 1;
        }
    }

    QSet<QString> seen;    // keys of the file, as stored
    QSet<QString> newProf; // positions and departments the file brings in
    QSet<QString> newOtdel;
    for (int r = start; r < records.size(); ++r) {
        const QStringList &rec = records[r];
        ImportRow row;
        row.line = r + 1;
        bool blank = true;
        for (const QString &v : rec)
            blank = blank && v.trimmed().isEmpty();
        if (blank)
            continue; // an empty line is no row
        QStringList raw;
        bool hadBreak = false;
        for (int c = 0; c < map.size(); ++c) {
            QString v = map[c] >= 0 ? rec.value(map[c]) : QString();
            // A line break inside a quoted field (Alt+Enter in a spreadsheet) has no place in a
            // one-line field: it becomes one space.
            if (v.contains(u'\n') || v.contains(u'\r')) {
                static const QRegularExpression breaks(u"[ \\t]*[\\r\\n]+[ \\t]*"_s);
                v.replace(breaks, u" "_s);
                hadBreak = true;
            }
            raw.append(v.trimmed());
        }
        if (hadBreak)
            plan.joinedLines.append(row.line);
        if (plan.builtShortNames)
            raw[0] = shortNameFromFull(raw[1]);
        for (int c = 0; c < raw.size(); ++c)
            row.values.append(cutTo(raw[c], widths[c]));
        const QString problem = rowProblem(raw, plan.columns, widths);
        if (!problem.isEmpty()) {
            row.reason = problem;
            plan.skips.append(row);
            continue;
        }
        const QString key = row.values[0];
        if (seen.contains(key)) {
            row.reason = u"повтор в файле: «%1» уже встречалось выше"_s.arg(key);
            plan.skips.append(row);
            continue;
        }
        seen.insert(key);
        if (ref_kind == RefKind::Sotr) {
            Tsotr now;
            if (find_sotr(tables, now, key)) {
                const QStringList old{now.fiokr, now.fio, now.tabn, now.dolgn, now.otdel};
                // A column the file does not have keeps the stored value.
                for (int c = 0; c < kSotrColumns; ++c)
                    if (map[c] < 0)
                        row.values[c] = old[c];
                if (old == row.values) {
                    row.reason = u"уже есть в справочнике, без изменений"_s;
                    plan.skips.append(row);
                    continue;
                }
                row.action = ImportRow::Action::Change;
                row.before = joined(old);
                plan.changes.append(row);
            } else {
                row.action = ImportRow::Action::Add;
                plan.adds.append(row);
            }
            auto listAdd = [&](RefKind kind, const QString &value, QSet<QString> &planned) {
                const RefListKind *k = refListKind(kind);
                if (value.isEmpty() || planned.contains(value) || inTable(tables.table(k->table), value))
                    return;
                planned.insert(value);
                ImportRow extra;
                extra.action = ImportRow::Action::Add;
                extra.line = row.line;
                extra.values = {value};
                extra.refKind = kind;
                plan.adds.append(extra);
            };
            listAdd(RefKind::Prof, row.values[3], newProf);
            listAdd(RefKind::Otdel, row.values[4], newOtdel);
        } else {
            if (inTable(tables.table(list->table), key)) {
                row.reason = u"уже есть в справочнике"_s;
                plan.skips.append(row);
                continue;
            }
            row.action = ImportRow::Action::Add;
            plan.adds.append(row);
        }
    }
    return plan;
}

std::optional<ImportPlan> planImportFile(Tables &tables, RefKind ref_kind, const QString &path, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    // Only a regular file of a sane size is read: a FIFO or a link to an endless device in the
    // file dialog's place is refused at once.
    const FileRead read = readRegularFile(path, kMaxImportFileSize);
    if (!read.ok()) {
        if (error)
            *error = u"Файл \"%1\" не прочитан: %2."_s.arg(name, read.reason);
        return std::nullopt;
    }
    const QByteArray &bytes = read.bytes;
    return planImport(tables, ref_kind, bytes, name, error);
}

int applyImport(Tables &tables, Messages &messages, const ImportPlan &plan)
{
    // Each list written is announced once, when the import is over.
    const TableChanges::Batch batch(tables.changes());
    int written = 0;
    // The lists first, so the employees' positions and departments are there when they come.
    for (const ImportRow &row : plan.adds) {
        const RefKind kind = row.refKind != RefKind{} ? row.refKind : plan.ref_kind;
        if (kind == RefKind::Sotr)
            continue;
        written += ref_apply(tables, messages, kind, kRefOpAdd, QString(), row.values[0]);
    }
    if (plan.ref_kind != RefKind::Sotr)
        return written;
    auto sotr = [](const ImportRow &row) {
        Tsotr s;
        s.fiokr = row.values[0];
        s.fio = row.values[1];
        s.tabn = row.values[2];
        s.dolgn = row.values[3];
        s.otdel = row.values[4];
        return s;
    };
    for (const ImportRow &row : plan.adds)
        if (row.refKind == RefKind{})
            written += sotr_apply(tables, messages, kRefOpAdd, QString(), sotr(row));
    for (const ImportRow &row : plan.changes)
        written += sotr_apply(tables, messages, kRefOpChange, row.values[0], sotr(row));
    return written;
}

QString importDoneText(const ImportPlan &plan, int written)
{
    const qsizetype planned = plan.adds.size() + plan.changes.size();
    if (written != planned)
        return u"Загружено записей: %1 из %2"_s.arg(written).arg(planned);
    qsizetype added = 0;
    qsizetype listed = 0;
    for (const ImportRow &row : plan.adds)
        ++(row.refKind != RefKind{} ? listed : added);
    QString text = u"Загружено: добавлено %1, изменено %2"_s.arg(added).arg(plan.changes.size());
    if (listed > 0)
        text += u"; в списки должностей и подразделений добавлено %1"_s.arg(listed);
    return text;
}

} // namespace trv
