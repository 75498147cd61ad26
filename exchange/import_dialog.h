#pragma once
// TF_import, "Импорт справочника": the book and the CSV file chosen, then the preview of what
// the file brings (added, changed, skipped with the reason). Nothing is written until
// "Загрузить"; then every row goes in at once through the reference books' write routines.
#include "exchange/ref_import.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace trv {

class TF_import : public QDialog
{
    Q_OBJECT
public:
    TF_import(Tables &tables, Messages &messages, QWidget *parent = nullptr);

    // Chooses the book (ref_kind) and the file, and shows what it would bring.
    void setKind(RefKind ref_kind);
    void setFile(const QString &path);
    // "Выбрать файл...".
    void browse();
    // "Загрузить": carries out the plan and closes the dialog.
    void load();

    RefKind kind() const;
    const std::optional<ImportPlan> &plan() const { return plan_; }
    // How many rows "Загрузить" wrote (0 before it).
    int written() const { return written_; }
    // The books whose rows changed, for what the main window refreshes.
    QList<RefKind> changedKinds() const;

    // Test seam: answers the open-file dialog.
    static void setOpenPathForTests(std::function<QString()> chooser);

private:
    void replan();
    void fillTable(QTableWidget *t, const QList<ImportRow> &rows, int extra);

    Tables &tables_;
    Messages &messages_;
    QComboBox *CB_kind_;
    QLineEdit *Edit_file_;
    QLabel *Lab_info_;
    QTabWidget *tabs_;
    QTableWidget *LV_add_;
    QTableWidget *LV_change_;
    QTableWidget *LV_skip_;
    QPushButton *Btn_load_;
    std::optional<ImportPlan> plan_;
    int written_ = 0;
};

} // namespace trv
