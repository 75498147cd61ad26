#pragma once
// TF_rep, the report parameters dialog: the period of a register and, for the summary, the two
// options "Только за " (a month) and "Только итоги". It is created for one register command,
// shown modally and destroyed; what it confirms goes into the run's register parameters.
#include "registers/register_params.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QSpacerItem;
class QSpinBox;

namespace trv {

class TF_rep : public QDialog
{
    Q_OBJECT
public:
    // params.RegisterKind says which register the dialog serves.
    explicit TF_rep(RegisterParams &params, QWidget *parent = nullptr);

    QDateEdit *DTP1 = nullptr;
    QDateEdit *DTP2 = nullptr;
    QFrame *Panel2 = nullptr; // the options
    QCheckBox *CB_mon = nullptr;
    QSpinBox *SE1 = nullptr;
    QCheckBox *CB_itog = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    // Says that the period reaches the archive of old trips, and which years of it are read.
    QLabel *Lab_arch = nullptr;

public Q_SLOTS:
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormShow();
    void fitCaption(); // the dialog at least as wide as its caption
    void updateArchiveNote();

    RegisterParams &params_;
    QSpacerItem *captionRoom_ = nullptr; // holds the dialog as wide as its caption
    bool shown_ = false;
};

} // namespace trv
