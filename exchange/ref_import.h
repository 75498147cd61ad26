#pragma once
// Bringing a reference book in from a CSV file (a payroll system's staff list, a list of
// destinations): the file's encoding and separator found, its rows read into a plan of what
// will be added, what changes an existing row and what is skipped and why; then the plan
// carried out through the reference books' own write routines, all rows in one step.
#include "refbooks/employee.h"
#include "refbooks/ref_ops.h"
#include "store/tables.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trv {

class Messages;

// The books a file can fill: the employees and the five plain lists.
QList<RefKind> importKinds();
QString importKindName(RefKind ref_kind); // "Сотрудники", "Пункты назначения", ...

struct DecodedCsv
{
    QString encoding; // "UTF-8", "UTF-16" or "Windows-1251"
    QChar separator;  // ';', ',' or '\t'
    QList<QStringList> records;
};

// UTF-16 when the bytes begin with its byte order mark; UTF-8 (with or without a byte order
// mark) when the bytes are valid UTF-8; else code page 1251, unless some lines are UTF-8 (the
// file mixes the two: nothing, and the reason names those lines); the separator is the one of ';', ',', tab found most
// often outside quotes in the first lines (';' when none). A file with NUL bytes or other control characters is not a
// text: nothing and the reason.
std::optional<DecodedCsv> decodeCsv(const QByteArray &bytes, QString *error);

struct ImportRow
{
    enum class Action { Add, Change, Skip };
    Action action = Action::Skip;
    int line = 0;       // in the file, from 1
    QStringList values; // as they will be stored (cut where too long), in the book's columns
    QString before;     // a change: the row as it stands now, fields joined by "; "
    QString reason;     // a skip: why
    // Rows the file adds to the professions and departments lists (an employee's position
    // or department that is not in its list yet): the list's ref_kind; RefKind{} for the book's rows.
    RefKind refKind = RefKind{};
};

struct ImportPlan
{
    RefKind ref_kind = RefKind{};
    QString fileName;
    QString encoding;
    QChar separator;
    bool header = false; // the first record was a header row and was not imported
    // The file has no short-name column: each short name was made from the full name.
    bool builtShortNames = false;
    QStringList columns; // the book's column titles, as values are listed
    QList<ImportRow> adds;
    QList<ImportRow> changes;
    QList<ImportRow> skips;
    QList<int> joinedLines; // rows where a line break inside a field became a space
    bool hasWork() const { return !adds.isEmpty() || !changes.isEmpty(); }
};

// The plan for the file's bytes; nothing on an unreadable or empty file, with the reason.
std::optional<ImportPlan> planImport(Tables &tables, RefKind ref_kind, const QByteArray &bytes, const QString &fileName,
                                     QString *error);
// The largest file an import reads: far beyond any staff list.
constexpr qint64 kMaxImportFileSize = 64 * 1024 * 1024;
// Reads the file and plans; the reason names the file when it cannot be read (also when it is
// no regular file, or larger than kMaxImportFileSize).
std::optional<ImportPlan> planImportFile(Tables &tables, RefKind ref_kind, const QString &path, QString *error);

// Carries out every add and change of the plan through sotr_apply and ref_apply; each table
// written is announced once, at the end. Gives how many rows were written.
int applyImport(Tables &tables, Messages &messages, const ImportPlan &plan);

// What the clerk is told once the plan was carried out and `written` rows went in:
// "Загружено: добавлено 5, изменено 1", with the positions and departments the file added to
// their lists; "Загружено записей: 4 из 6" when some could not be written.
QString importDoneText(const ImportPlan &plan, int written);

} // namespace trv
