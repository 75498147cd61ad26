#pragma once
// The register parameters kept for the whole run: which register the parameters dialog serves,
// the period, the summary's two options and the year the journal's title names. The dialog's
// opening state and its confirmation are plain functions here, so they are tested without it.
#include "platform/daycount.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace trv {

// Which register the parameters serve.
enum class RegisterId {
    Journal = 0,    // the trip journal
    Unreported = 1, // trips without a report
    Summary = 2,    // the summary cost report
};

struct RegisterParams
{
    RegisterId RegisterKind = RegisterId::Journal;
    DayCount PeriodFrom = 0; // first day, inclusive
    DayCount PeriodTo = 0;   // last day, inclusive
    int OnlyMonth = 0;       // 0: every month; 1..12: the summary takes trips started in it
    bool OnlyTotals = false; // the summary prints its totals alone
    // The years of the last confirmed journal period: its first and its last day's year.
    quint16 JournalYear = 0;
    quint16 JournalYearTo = 0;
    // The years the archive of old trips holds (set by the register command before the dialog
    // opens): the dialog says which of them a period reaches.
    QList<int> ArchiveYears;
    // Archive files a register could not read while it was built (Russian, naming the file).
    mutable QStringList ArchiveProblems;
};

// The archive years the period reaches, `yearsBefore` more before its first year; empty when
// none. The dialog's note: «Период захватывает архив: будут прочитаны и командировки из архива
// за 2023 год.» ("за 2022–2023 годы" for several), or an empty text.
QList<int> archiveYearsOfPeriod(const RegisterParams &params, QDate from, QDate to, int yearsBefore = 0);
QString archiveNote(const RegisterParams &params, QDate from, QDate to);

// What the parameters dialog shows when it opens for a register.
struct ParamsDialogSetup
{
    QString caption;
    bool showOptions = false; // the summary's "Только за " and "Только итоги"
    QDate from;
    QDate to;
    int month = 1; // the month spin edit
    int helpContext = 0;
};

ParamsDialogSetup paramsDialogSetup(RegisterId registerKind, QDate today);

// What the user confirmed with "OK". The period is taken as it stands (a period ending before it
// starts gives an empty register); the options only for the summary, the month only when ticked.
// The journal's years are those of the period's two ends.
void confirmParams(RegisterParams &params, QDate from, QDate to, bool onlyMonth, int month, bool onlyTotals);

// The journal title's year: "2026", or "2025–2026" for a period over two or more years.
QString journalYearText(const RegisterParams &params);

// "за январь" ... "за декабрь" for 1..12; empty otherwise.
QString monthText(int month);

// What the clerk is told instead of an empty register: "За период с 01.03.2024 по 31.03.2024
// командировок без отчета нет", and likewise for the journal and the summary.
QString emptyRegisterMessage(RegisterId registerKind, const RegisterParams &params);

} // namespace trv
