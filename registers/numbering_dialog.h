#pragma once
// TF_nomer, "Проверка нумерации": the year whose certificate numbers are checked (the current
// year at first), OK and Отмена.
#include <QDialog>

class QPushButton;
class QSpinBox;

namespace trv {

class TF_nomer : public QDialog
{
    Q_OBJECT
public:
    explicit TF_nomer(QWidget *parent = nullptr);

    int year() const;

    QSpinBox *SE_god = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
};

} // namespace trv
