#pragma once
// Widgets the three reference dialogs share: text fields that take only what the tables can
// hold, a pick-list that never cuts a long entry silently, and the dialogs' common frame.
#include "platform/widgets/cp1251_validator.h"
#include "platform/widgets/search_combo.h"
#include "store/table_changes.h"

#include <QList>

#include <QComboBox>
#include <QDialog>
#include <QValidator>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace trv {

class Tables;
enum class TableId;

// A text field named `name` taking at most `maxLength` characters of code page 1251.
QLineEdit *refTextField(const QString &name, int maxLength, QWidget *parent);
// Read-only fields look read-only: the window's colour instead of the field's.
void setFieldReadOnly(QLineEdit *field, bool readOnly);

// The width that `chars` characters of ordinary Russian text take in `widget`'s font.
int textWidthFor(const QWidget *widget, int chars);

// A combo box that shows a text too long for it cut with "…", with the whole text as its hint;
// its drop-down list is as wide as its longest entry allows on the screen, and an entry still
// too long there is cut with "…" and hinted the same way. As a pick-only list it finds its
// entries by any part of their text as the clerk types (SearchComboBox).
class PickComboBox : public SearchComboBox
{
    Q_OBJECT
public:
    explicit PickComboBox(QWidget *parent = nullptr);

    void showPopup() override;
    // The text the closed box shows, as drawn (cut with "…" when too long).
    QString shownText() const;
    // Hints the whole text when it is shown cut; follows the current text by itself, and is
    // called after a change made with the box's signals blocked.
    void updateHint();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect textRect() const;
};

// The frame of a reference dialog: a fixed-size dialog centred on the screen with its help
// topic. Closing it through the window frame or with Escape runs leave(), as "Выход" does.
// A save that leave() carries out and that is refused on a shared base (another clerk changed
// the entry meanwhile, or the server did not take it) keeps the dialog open with what was typed.
//
// On a shared base a dialog follows the tables it shows (follow()): when one of them is
// announced changed — another clerk's change arrived — refresh() shows it afresh, keeping what
// the clerk has typed and what is pending. An announcement during one of the dialog's own
// commands (a Command lives) waits until the command ends, so that a command never sees its
// lists change under it; refresh() then finds the lists as the command left them, or corrects
// them where the table refused a write.
class RefDialog : public QDialog, public TableListener
{
    Q_OBJECT
public:
    RefDialog(const QString &objectName, const QString &caption, int helpContext, QWidget *parent);
    ~RefDialog() override;

    void reject() override;

    // The buttons every reference dialog has, made by editButtonRow().
    QPushButton *Btn_add = nullptr;
    QPushButton *btn_kor = nullptr;
    QPushButton *Btn_del = nullptr;
    QPushButton *Btn_save = nullptr;
    QPushButton *Btn_exit = nullptr;

    void tableChanged(TableId id) override;

protected:
    // What "Выход" does before the dialog closes; false keeps the dialog open (the save it
    // carried out was refused and what was typed is still pending).
    virtual bool leave() = 0;
    // Shows the followed tables afresh; what is typed into the fields and what is pending stay.
    virtual void refresh() {}
    // Follows the announcements of `watched` in `tables` from now until the dialog goes, when
    // the base is shared (a base in files has no other writer while the dialog is open).
    void follow(Tables &tables, const QList<TableId> &watched);

    // One command of the dialog (a button, the leaving): announcements wait until it ends.
    class Command
    {
    public:
        explicit Command(RefDialog &dialog);
        ~Command();
        Command(const Command &) = delete;
        Command &operator=(const Command &) = delete;

    private:
        RefDialog &dialog_;
    };

    // Closes through leave(); re-entry (a question shown by leave()) is ignored.
    void exitDialog();
    void showEvent(QShowEvent *event) override;
    // Enter on a focused button clicks it, as the desktop does; elsewhere the fields decide.
    void keyPressEvent(QKeyEvent *event) override;

    QPushButton *button(const QString &name, const QString &text);
    // Makes the five buttons and gives their row: "Добавить", "Изменить", "Удалить" on the
    // left, "Сохранить" and "Выход" on the right.
    QHBoxLayout *editButtonRow();

private:
    bool leaving_ = false;
    bool placed_ = false;
    Tables *followed_ = nullptr;
    QList<TableId> watched_;
    int commands_ = 0;
    bool stale_ = false;
};

} // namespace trv
