#pragma once
// TF_nastr, the settings dialog "Настройка параметров". Created once after the main window, it
// loads the settings file and stays alive, hidden, for the run; the main window shows it modally.
#include "platform/messages.h"
#include "settings/base_location.h"
#include "settings/settings_store.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace trv {

class TF_nastr : public QDialog
{
    Q_OBJECT
public:
    // The help topic of the dialog, read by the main window's help routine on F1.
    static constexpr int helpContext = 18;

    TF_nastr(SettingsStore &store, Messages &messages, QWidget *parent = nullptr);

    // The folder browser; tests put a function here instead of the system dialog.
    // Gets the parent, the caption and the current folder; returns the chosen folder or empty.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &start)>;
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

    // On a shared base the organisation's data, the retention and the counter live on the
    // server: OK hands them to this writer, and a refusal (its message) keeps the dialog open.
    using SharedWriter = std::function<std::optional<QString>(const Settings &values)>;
    void setSharedWriter(SharedWriter writer) { sharedWriter_ = std::move(writer); }
    // Shows the in-memory values again (after the shared ones were read from the server).
    void refill() { fillControls(); }

public Q_SLOTS:
    void SE_begChange(int value);
    void CB_numClick(bool checked);
    void CB_is_rspClick(bool checked);
    void CB_avtvibClick(bool checked);
    void CB_baseChange(int index);
    void SB_serverClick();
    void SpeedButton1Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void buildWidgets();
    void fillControls();
    void showCounter();
    int counterFromSE_beg() const;

    SettingsStore &store_;
    Messages &messages_;
    FolderChooser chooseFolder_;
    SharedWriter sharedWriter_;
    BaseLocation location_; // as read from trv.ini
    BaseLocation pending_;  // as the server dialog left it, written by OK

    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QSpinBox *SE = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QCheckBox *CB_tema = nullptr;
    QCheckBox *CB_pr9a = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    QCheckBox *CB_num = nullptr;
    QSpinBox *SE_beg = nullptr;
    QCheckBox *CB_date = nullptr;
    QCheckBox *CB_avtvib = nullptr;
    QLineEdit *ED_vibiz = nullptr;
    QLineEdit *Ed_v_dolgn = nullptr;
    QLineEdit *Ed_v_fio = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QCheckBox *CB_is_rsp = nullptr;
    QLineEdit *Ed_dolg_rsp = nullptr;
    QLineEdit *Ed_fio_rsp = nullptr;
    QLineEdit *Ed_osn = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *CB_autocopy = nullptr;
    QSpinBox *SE_gen = nullptr;
    QLineEdit *Edit_dir = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QComboBox *CB_base = nullptr;
    QToolButton *SB_server = nullptr;
    QPushButton *Button1 = nullptr;
};

} // namespace trv
