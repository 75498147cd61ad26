#pragma once
// The current-employee record and the lookup of an employee by short name.
#include "store/fixed_text.h"
#include "store/tables.h"

#include <QString>

namespace trv {

// One employee; each text keeps at most its width.
struct Tsotr
{
    FixedText<30> fiokr; // short name: surname and initials
    FixedText<60> fio;   // full name
    FixedText<10> tabn;  // personnel number
    FixedText<70> dolgn; // profession (position)
    FixedText<50> otdel; // department

    friend bool operator==(const Tsotr &, const Tsotr &) = default;
};

// Positions kbm_sotr on the employee whose short name is `fiokr` and copies the five fields
// into cur_sotr. When nobody has that short name, only cur_sotr.fiokr is emptied: the other
// four fields keep the previous lookup's values, so callers test cur_sotr.fiokr. Shows
// nothing. Gives whether the employee was found.
//
// cur_sotr is the program's one current-employee record; it is owned by the run-wide state
// created in app/ and handed down by reference.
bool find_sotr(Tables &tables, Tsotr &cur_sotr, const QString &fiokr);

// The short name «Фамилия И.О.» made from a full name "Фамилия Имя Отчество": the surname as
// written (a double-barrelled one too), then the initials of the name and the patronymic, each
// with its dot ("Петрова-Водкина А.С.", "Ким С." without a patronymic, "Жан-Поль" gives
// "Ж.-П."). Blanks are collapsed; "оглы", "кызы" and the like after the patronymic are left out.
// An empty text gives an empty text.
QString shortNameFromFull(const QString &fio);

// The employee of the current row of kbm_sotr.
Tsotr SotrFromRow(const MemTable &kbm_sotr);

} // namespace trv
