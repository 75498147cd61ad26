#pragma once
// A report component on the screen and on the printer: the modal preview with its further save
// command, the small window shown while long reports are prepared, printing the prepared pages,
// and the help the preview opens.
#include "platform/report/report.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace trv {
class Messages;
}

namespace trv::report {

// A further save command of the preview, beside "PDF"; `save` gets the preview as owner.
struct ExtraSave
{
    QString text;
    QString hint;
    std::function<void(QWidget *preview)> save;
};

// Gives the component's preview the save command `text` (tool tip `hint`).
void setExtraSave(Report &component, QString text, QString hint, std::function<void(QWidget *preview)> save);

// Prepares, then opens the modal preview "Предварительный просмотр"; returns when it closes.
// A failure to prepare goes to `messages`. Components that show progress show the window
// "Подготовка отчета" while they are prepared.
bool show(Report &component, Messages &messages, QWidget *parent = nullptr);
// The component's prepared pages to the current printer, one copy, no dialog.
bool printPrepared(Report &component, QString *error = nullptr);

// The program's help, opened from the preview (F1 or its button) with the help context of the
// report component. Unset: the help button does nothing.
void setHelpHandler(std::function<void(int context)> handler);

// Test seams: when set, show hands the prepared report to the hook instead of opening the
// preview, and printPrepared prints into this PDF file instead of the printer.
void setPreviewHookForTests(std::function<void(const PreparedReport &)> hook);
void setPrintToPdfForTests(const QString &pdfPath);

} // namespace trv::report
