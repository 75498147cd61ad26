#pragma once
// The three registers' rows as tables for a spreadsheet: the journal, the summary (its detail
// rows followed by its totals; the totals alone when only totals were asked for) and the list
// of trips without a report, each titled with its name and period.
#include "exchange/export_table.h"
#include "registers/numbering.h"
#include "registers/registers.h"

namespace trv {

ExportTable journalTable(const Registers &registers);
ExportTable summaryTable(const Registers &registers);
ExportTable unreportedTable(const Registers &registers);
// The numbering check of a year: its findings, one row each.
ExportTable numberingTable(const NumberingCheck &check);

} // namespace trv
