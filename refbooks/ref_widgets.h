#pragma once
// Widgets the three reference dialogs share: text fields that take only what the tables can
// hold, a pick-list that never cuts a long entry silently, and the dialogs' common frame.
#include "platform/widgets/cp1251_validator.h"
#include "platform/widgets/search_combo.h"

#include <QComboBox>
#include <QDialog>
#include <QValidator>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace trv {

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
class RefDialog : public QDialog
{
    Q_OBJECT
public:
    RefDialog(const QString &objectName, const QString &caption, int helpContext, QWidget *parent);

    void reject() override;

    // The buttons every reference dialog has, made by editButtonRow().
    QPushButton *Btn_add = nullptr;
    QPushButton *btn_kor = nullptr;
    QPushButton *Btn_del = nullptr;
    QPushButton *Btn_save = nullptr;
    QPushButton *Btn_exit = nullptr;

protected:
    // What "Выход" does before the dialog closes.
    virtual void leave() = 0;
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
};

} // namespace trv
