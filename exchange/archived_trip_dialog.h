#pragma once
// TF_archkom, "Командировка из архива": a trip of the archive of old trips, found with
// «включая архив». Its fields are shown read-only and its documents can be printed; it cannot
// be corrected, deleted or reported on (it is no longer in the trips table).
#include "store/trip.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace trv {

class TF_archkom : public QDialog
{
    Q_OBJECT
public:
    // Each document command gets the trip as a one-trip selection.
    using Print = std::function<void(const QList<Tkom> &trips)>;
    TF_archkom(const Tkom &trip, Print certificate, Print order, Print assignment, QWidget *parent = nullptr);

    QPushButton *Btn_kom = nullptr; // «Удостоверение...»
    QPushButton *Btn_pr = nullptr;  // «Приказ...»
    QPushButton *Btn_sz = nullptr;  // «Служебное задание...»
    QPushButton *Btn_close = nullptr;
};

} // namespace trv
