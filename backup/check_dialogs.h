#pragma once
// The dialogs of a checked backup: TF_checkcopy, "Проверка резервной копии" (what the archive
// holds, per table, and whether it can be restored), and TF_compare, "Сравнение копии с текущей
// базой" (rows now and after per table, the entries of the reference books that come back or go,
// trips added, removed and changed, advance payments left without their trip), shown before a
// restore replaces the base.
#include "backup/backup_check.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace trv {

class TF_checkcopy : public QDialog
{
    Q_OBJECT
public:
    TF_checkcopy(const QString &archivePath, const BackupCheck &check, QWidget *parent = nullptr);

    QLabel *Lab_result = nullptr;
    QTableWidget *LV_tables = nullptr;
    QPushButton *Btn_close = nullptr;
};

class TF_compare : public QDialog
{
    Q_OBJECT
public:
    TF_compare(const QString &archivePath, const BaseComparison &comparison, QWidget *parent = nullptr);

    QLabel *Lab_trips = nullptr;
    QLabel *Lab_advances = nullptr; // the advance payments left without their trip; hidden when none
    QTableWidget *LV_compare = nullptr;
    QPushButton *Btn_go = nullptr;     // «Продолжить»: on to the restore's confirmation
    QPushButton *Btn_cancel = nullptr; // «Отмена»: nothing is restored
};

// The headline of a check: «Копия "…" исправна: …» or «Копия "…" не годится для восстановления.»
QString checkVerdict(const QString &archivePath, const BackupCheck &check);

} // namespace trv
