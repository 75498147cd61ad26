#pragma once
// The registers' commands of the main window: the trip journal (menu "Командировки" and the
// toolbar), the summary cost report, the list of trips without a report and the numbering check
// (menu "Отчеты").
// Each asks for its parameters in TF_rep, builds its rows and shows its template from the
// report host. The commands are enabled from the start.
#include "registers/numbering.h"
#include "registers/registers.h"

#include <QObject>

class QWidget;

namespace trv {

class CommandSet;
class TF_fr;
class Tables;

class RegisterCommands : public QObject
{
    Q_OBJECT
public:
    // Gives the host's register components their providers and datasets.
    RegisterCommands(CommandSet &commands, Tables &tables, TF_fr &host, QWidget *owner);

    Registers &registers() { return registers_; }

public Q_SLOTS:
    void N_gurClick();
    void N_svodClick();
    void N_kwithoutClick();
    // "Проверка нумерации...": asks for the year, checks the certificate numbers of the trips
    // table and the archive, shows the report (with its save to Excel).
    void N_nomerClick();

private:
    // Opens TF_rep for the register modally; true when the user confirmed it.
    bool askParams(RegisterId registerKind);
    // An empty register is said in a message instead of a blank preview; true when it was.
    bool sayIfEmpty(RegisterId registerKind, bool empty);
    // Archive files the last register could not read, as warnings.
    void reportArchiveProblems();

    CommandSet &commands_;
    QWidget *owner_;
    Registers registers_;
    Tables &tables_;
    NumberingReport numbering_;
    TF_fr &host_;
};

} // namespace trv
