#pragma once
// "Сохранить в Excel...": the user names the file (a workbook .xlsx or a CSV file), the table
// is written through the atomic save, a failure is shown and leaves no file behind.
#include "exchange/export_table.h"

#include <functional>

class QWidget;

namespace trv {

class Messages;

// Asks for the file, then writes; false when the user cancelled or the write failed (shown).
bool exportWithDialog(QWidget *parent, Messages &messages, const ExportTable &table, const QString &suggestedName);

// Test seam: answers the file dialog (an empty path cancels).
void setExportPathForTests(std::function<QString(const QString &suggested)> chooser);

} // namespace trv
