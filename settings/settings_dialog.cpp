#include "settings/settings_dialog.h"

#include "platform/text.h"
#include "platform/widgets/accessible_names.h"
#include "platform/widgets/fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

// A spin edit that holds its value to a range and takes at most `digits` typed digits. Text that
// is not a number (or is below the range) yields the lower bound when it is taken.
class DigitSpinBox : public QSpinBox
{
public:
    DigitSpinBox(int minimum, int maximum, int digits, QWidget *parent)
        : QSpinBox(parent)
        , digits_(digits)
    {
        setRange(minimum, maximum);
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }

protected:
    QValidator::State validate(QString &input, int &pos) const override
    {
        const QValidator::State state = QSpinBox::validate(input, pos);
        // The arrows may reach a value with more digits; its own text stays acceptable.
        if (state != QValidator::Invalid && input.trimmed().size() > digits_ && input != textFromValue(value()))
            return QValidator::Invalid;
        return state;
    }

private:
    int digits_;
};

QLineEdit *textField(const char16_t *name, QWidget *parent)
{
    return cp1251Field(QString::fromUtf16(name), parent);
}

QCheckBox *checkBox(const char16_t *name, const QString &label, QWidget *parent)
{
    auto *c = new QCheckBox(label, parent);
    c->setObjectName(QString::fromUtf16(name));
    return c;
}

QSpinBox *spinEdit(const char16_t *name, int minimum, int maximum, int digits, QWidget *parent)
{
    auto *s = new DigitSpinBox(minimum, maximum, digits, parent);
    s->setObjectName(QString::fromUtf16(name));
    return s;
}

QGroupBox *groupBox(const char16_t *name, const QString &title, QWidget *parent)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromUtf16(name));
    return g;
}

void addRow(QFormLayout *form, const QString &label, QWidget *field)
{
    auto *l = new QLabel(label, form->parentWidget());
    nameFromLabel(l, field);
    form->addRow(l, field);
}

// What the retention term does with the trips older than it.
QString retentionHint()
{
    return u"Сколько дней командировки хранятся в главном окне и в таблице командировок.\n"
           u"Более старые командировки не удаляются: при сохранении таблицы (при выходе из программы\n"
           u"и перед резервным копированием) они переносятся в архив по годам начала — в папку Base\\Архив,\n"
           u"а при работе с сервером в архив на сервере — и остаются доступны в поиске, отчетах\n"
           u"и резервной копии."_s;
}

QString defaultChooser(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

} // namespace

TF_nastr::TF_nastr(SettingsStore &store, Messages &messages, QWidget *parent)
    : QDialog(parent)
    , store_(store)
    , messages_(messages)
    , chooseFolder_(defaultChooser)
{
    setObjectName(u"F_nastr"_s);
    setWindowTitle(u"Настройка параметров"_s);
    setProperty("helpContext", helpContext);
    buildWidgets();
    setMinimumWidth(720); // room for the organisation's full name
    FormCreate();
}

void TF_nastr::buildWidgets()
{
    auto *top = new QVBoxLayout(this);

    auto *head = new QFormLayout;
    Edit1 = textField(u"Edit1", this);
    Edit2 = textField(u"Edit2", this);
    Edit3 = textField(u"Edit3", this);
    SE = spinEdit(u"SE", 31, 1826, 4, this);
    top->addLayout(head);
    addRow(head, u"Наименование предприятия"_s, Edit1);
    addRow(head, u"Должность руководителя"_s, Edit2);
    addRow(head, u"И.О.Фамилия руководителя"_s, Edit3);
    addRow(head, u"Срок хранения данных о командировках (дней)"_s, SE);
    // Old trips are archived, not deleted: the field's hint and its label's say so.
    const QString keptHint = retentionHint();
    SE->setToolTip(keptHint);
    if (auto *label = qobject_cast<QLabel *>(head->labelForField(SE)))
        label->setToolTip(keptHint);

    GroupBox3 = groupBox(u"GroupBox3", u"Для приказа"_s, this);
    {
        auto *l = new QVBoxLayout(GroupBox3);
        CB_tema = checkBox(u"CB_tema", u"Добавлять слово \"тема\" в графу \"за счет средств\""_s, GroupBox3);
        CB_pr9a = checkBox(u"CB_pr9a", u"Использовать форму № 9а приказа для групповых командировок"_s, GroupBox3);
        l->addWidget(CB_tema);
        l->addWidget(CB_pr9a);
    }
    top->addWidget(GroupBox3);

    GroupBox4 = groupBox(u"GroupBox4", u"Для командировочного удостоверения"_s, this);
    {
        auto *l = new QVBoxLayout(GroupBox4);
        auto *numRow = new QHBoxLayout;
        CB_num = checkBox(u"CB_num", u"Автоматическая нумерация командировок"_s, GroupBox4);
        SE_beg = spinEdit(u"SE_beg", 1, 65000, 4, GroupBox4);
        auto *begLabel = new QLabel(u"Начинать с №"_s, GroupBox4);
        nameFromLabel(begLabel, SE_beg);
        numRow->addWidget(CB_num);
        numRow->addStretch();
        numRow->addWidget(begLabel);
        numRow->addWidget(SE_beg);
        l->addLayout(numRow);
        CB_date = checkBox(u"CB_date", u"Проставлять текущую дату в командировках"_s, GroupBox4);
        CB_avtvib = checkBox(u"CB_avtvib", u"Автоматическое заполнение выбытия"_s, GroupBox4);
        l->addWidget(CB_date);
        l->addWidget(CB_avtvib);
        auto *form = new QFormLayout;
        l->addLayout(form);
        ED_vibiz = textField(u"ED_vibiz", GroupBox4);
        Ed_v_dolgn = textField(u"Ed_v_dolgn", GroupBox4);
        Ed_v_fio = textField(u"Ed_v_fio", GroupBox4);
        addRow(form, u"Выбыл из"_s, ED_vibiz);
        addRow(form, u"Должность лица, отмечающего выбытие"_s, Ed_v_dolgn);
        addRow(form, u"Расшифровка подписи"_s, Ed_v_fio);
    }
    top->addWidget(GroupBox4);

    GroupBox2 = groupBox(u"GroupBox2", u"Для служебного задания"_s, this);
    {
        auto *l = new QVBoxLayout(GroupBox2);
        CB_is_rsp = checkBox(u"CB_is_rsp", u"Вносить данные о руководителе структурного подразделения"_s, GroupBox2);
        l->addWidget(CB_is_rsp);
        auto *form = new QFormLayout;
        l->addLayout(form);
        Ed_dolg_rsp = textField(u"Ed_dolg_rsp", GroupBox2);
        Ed_fio_rsp = textField(u"Ed_fio_rsp", GroupBox2);
        Ed_osn = textField(u"Ed_osn", GroupBox2);
        addRow(form, u"Должность руководителя\nподразделения"_s, Ed_dolg_rsp);
        addRow(form, u"И.О.Фамилия руководителя\nподразделения"_s, Ed_fio_rsp);
        addRow(form, u"Основание"_s, Ed_osn);
    }
    top->addWidget(GroupBox2);

    GroupBox1 = groupBox(u"GroupBox1", u"Параметры резервного копирования"_s, this);
    {
        auto *l = new QVBoxLayout(GroupBox1);
        CB_autocopy =
            checkBox(u"CB_autocopy", u"Автоматическое резервное копирование при выходе из программы"_s, GroupBox1);
        l->addWidget(CB_autocopy);
        auto *form = new QFormLayout;
        l->addLayout(form);
        SE_gen = spinEdit(u"SE_gen", 1, 50, 2, GroupBox1);
        addRow(form, u"Количество сохраняемых поколений резервных копий"_s, SE_gen);
        auto *dirRow = new QHBoxLayout;
        Edit_dir = textField(u"Edit_dir", GroupBox1);
        SpeedButton1 = new QToolButton(GroupBox1);
        SpeedButton1->setObjectName(u"SpeedButton1"_s);
        SpeedButton1->setText(u"..."_s);
        SpeedButton1->setAccessibleName(u"Выбрать каталог для копий"_s);
        dirRow->addWidget(Edit_dir);
        dirRow->addWidget(SpeedButton1);
        auto *dirLabel = new QLabel(u"Устройство, каталог для копий"_s, GroupBox1);
        nameFromLabel(dirLabel, Edit_dir);
        form->addRow(dirLabel, dirRow);
    }
    top->addWidget(GroupBox1);

    // Where the base lives: on the row of the OK button, so the dialog keeps its height; the
    // server's parameters in a small dialog of their own.
    CB_base = new QComboBox(this);
    CB_base->setObjectName(u"CB_base"_s);
    CB_base->addItems({u"папка Base"_s, u"сервер PostgreSQL"_s});
    SB_server = new QToolButton(this);
    SB_server->setObjectName(u"SB_server"_s);
    SB_server->setText(u"Сервер..."_s);

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(u"ОК"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    auto *baseLabel = new QLabel(u"База данных:"_s, this);
    nameFromLabel(baseLabel, CB_base);
    buttons->addWidget(baseLabel);
    buttons->addWidget(CB_base);
    buttons->addWidget(SB_server);
    buttons->addStretch();
    buttons->addWidget(Button1);
    top->addLayout(buttons);

    connect(SE_beg, &QSpinBox::valueChanged, this, &TF_nastr::SE_begChange);
    connect(CB_num, &QCheckBox::clicked, this, &TF_nastr::CB_numClick);
    connect(CB_is_rsp, &QCheckBox::toggled, this, &TF_nastr::CB_is_rspClick);
    connect(CB_avtvib, &QCheckBox::toggled, this, &TF_nastr::CB_avtvibClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TF_nastr::SpeedButton1Click);
    connect(CB_base, &QComboBox::currentIndexChanged, this, &TF_nastr::CB_baseChange);
    connect(SB_server, &QToolButton::clicked, this, &TF_nastr::SB_serverClick);
    connect(Button1, &QPushButton::clicked, this, &TF_nastr::Button1Click);
}

void TF_nastr::FormCreate()
{
    if (!store_.load())
        messages_.error(u"Не удалось прочитать файл настроек: %1. Используются значения по умолчанию; "
                        u"файл настроек в этом сеансе не будет перезаписан."_s.arg(store_.loadError()));
    QString problem;
    location_ = readBaseLocation(store_.ini(), &problem);
    if (!problem.isEmpty())
        messages_.warning(problem);
    fillControls();
}

void TF_nastr::CB_baseChange(int index)
{
    SB_server->setEnabled(index == 1);
}

void TF_nastr::SB_serverClick()
{
    // The server's parameters in a dialog of their own; what it takes is kept until OK of the
    // settings writes it.
    QDialog d(this);
    d.setObjectName(u"F_server"_s);
    d.setWindowTitle(u"Сервер PostgreSQL"_s);
    auto *l = new QVBoxLayout(&d);
    auto *form = new QFormLayout;
    l->addLayout(form);
    QLineEdit *host = textField(u"Ed_host", &d);
    QLineEdit *port = textField(u"Ed_port", &d);
    port->setValidator(new QIntValidator(1, 65535, port));
    port->setMaxLength(5);
    QLineEdit *dbname = textField(u"Ed_dbname", &d);
    QLineEdit *user = textField(u"Ed_user", &d);
    auto *ssl = new QComboBox(&d);
    ssl->setObjectName(u"CB_sslmode"_s);
    ssl->addItems(sslModes());
    addRow(form, u"Сервер (имя, адрес или папка сокета)"_s, host);
    addRow(form, u"Порт"_s, port);
    addRow(form, u"Имя базы данных"_s, dbname);
    addRow(form, u"Пользователь"_s, user);
    addRow(form, u"Шифрование (sslmode)"_s, ssl);
    auto *note = new QLabel(
        u"Пароль не хранится в настройках: он берется из файла паролей PostgreSQL (~/.pgpass) или запрашивается при запуске программы."_s,
        &d);
    note->setWordWrap(true);
    l->addWidget(note);
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(u"ОК"_s, &d);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"Отмена"_s, &d);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    l->addLayout(row);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    d.setMinimumWidth(520);
    host->setText(pending_.host);
    port->setText(pending_.port);
    dbname->setText(pending_.dbname);
    user->setText(pending_.user);
    ssl->setCurrentIndex(std::max<int>(0, int(sslModes().indexOf(pending_.sslmode))));
    if (d.exec() != QDialog::Accepted)
        return;
    pending_.host = host->text().trimmed();
    pending_.port = port->text().trimmed().isEmpty() ? u"5432"_s : port->text().trimmed();
    pending_.dbname = dbname->text().trimmed();
    pending_.user = user->text().trimmed();
    pending_.sslmode = ssl->currentText();
}

void TF_nastr::fillControls()
{
    const Settings &v = store_.values();
    // Filling is not the user's change: the counter must not follow SE_beg here.
    const QSignalBlocker block(SE_beg);
    Edit1->setText(v.pname);
    Edit2->setText(v.dolgn);
    Edit3->setText(v.fio);
    SE->setValue(v.srok); // shown clamped; the value itself stays until OK
    CB_tema->setChecked(v.param_tema);
    CB_pr9a->setChecked(v.use_9a);
    CB_num->setChecked(v.autoNum);
    SE_beg->setValue(v.num);
    CB_date->setChecked(v.cur_date);
    CB_avtvib->setChecked(v.auto_vib);
    ED_vibiz->setText(v.vib_is);
    Ed_v_dolgn->setText(v.vib_dolgn);
    Ed_v_fio->setText(v.vib_fio);
    CB_is_rsp->setChecked(v.rsp_is);
    Ed_dolg_rsp->setText(v.rsp_dolg);
    Ed_fio_rsp->setText(v.rsp_fio);
    Ed_osn->setText(v.osn);
    CB_autocopy->setChecked(v.copy_auto);
    SE_gen->setValue(v.copy_gen);
    Edit_dir->setText(v.copy_dir);
    CB_is_rspClick(v.rsp_is);
    CB_avtvibClick(v.auto_vib);
    CB_base->setCurrentIndex(location_.onServer ? 1 : 0);
    pending_ = location_;
    CB_baseChange(CB_base->currentIndex());
}

void TF_nastr::showCounter()
{
    // SE_beg shows what it held, as every control does. Trips numbered since the last showing
    // may have advanced the counter past it; then it shows where the counter stands, so that
    // OK cannot set it back and hand out a number twice.
    const QSignalBlocker block(SE_beg);
    SE_beg->interpretText();
    SE_beg->setValue(std::max(SE_beg->value(), store_.values().num));
}

void TF_nastr::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        setProperty("helpContext", helpContext);
        showCounter();
    }
    QDialog::showEvent(event);
}

int TF_nastr::counterFromSE_beg() const
{
    // A counter past the spin edit's range is shown clamped to its maximum. Every number below
    // the counter has been handed out, so the clamped value left as it is stands for the counter
    // itself and must not set it back.
    const int counter = store_.values().num;
    const int shown = SE_beg->value();
    if (counter > SE_beg->maximum() && shown == SE_beg->maximum())
        return counter;
    return shown;
}

void TF_nastr::SE_begChange(int)
{
    if (CB_num->isChecked())
        store_.values().num = counterFromSE_beg();
}

void TF_nastr::CB_numClick(bool checked)
{
    if (checked) {
        SE_beg->interpretText();
        store_.values().num = counterFromSE_beg();
    }
}

void TF_nastr::CB_is_rspClick(bool checked)
{
    Ed_dolg_rsp->setEnabled(checked);
    Ed_fio_rsp->setEnabled(checked);
}

void TF_nastr::CB_avtvibClick(bool checked)
{
    ED_vibiz->setEnabled(checked);
}

void TF_nastr::SpeedButton1Click()
{
    const QString chosen = chooseFolder_(this, u"Выбрать каталог для хранения копий"_s, Edit_dir->text());
    if (chosen.isEmpty())
        return;
    const QString folder = QDir::toNativeSeparators(chosen);
    if (!isCp1251Representable(folder) || folder.contains(u'\n') || folder.contains(u'\r')) {
        messages_.warning(u"Путь к папке \"%1\" содержит знаки, которые нельзя сохранить в файле настроек. "
                          u"Выберите другую папку."_s.arg(folder));
        return;
    }
    Edit_dir->setText(folder);
}

void TF_nastr::Button1Click()
{
    for (QSpinBox *s : {SE, SE_beg, SE_gen})
        s->interpretText();
    Settings &v = store_.values();
    v.pname = Edit1->text();
    v.dolgn = Edit2->text();
    v.fio = Edit3->text();
    v.srok = SE->value();
    v.param_tema = CB_tema->isChecked();
    v.use_9a = CB_pr9a->isChecked();
    v.autoNum = CB_num->isChecked();
    v.num = counterFromSE_beg();
    v.cur_date = CB_date->isChecked();
    v.auto_vib = CB_avtvib->isChecked();
    v.vib_is = ED_vibiz->text();
    v.vib_dolgn = Ed_v_dolgn->text();
    v.vib_fio = Ed_v_fio->text();
    v.rsp_is = CB_is_rsp->isChecked();
    v.rsp_dolg = Ed_dolg_rsp->text();
    v.rsp_fio = Ed_fio_rsp->text();
    v.osn = Ed_osn->text();
    v.copy_auto = CB_autocopy->isChecked();
    v.copy_gen = SE_gen->value();
    v.copy_dir = Edit_dir->text();
    if (sharedWriter_) {
        if (const std::optional<QString> refused = sharedWriter_(v)) {
            messages_.error(*refused);
            return;
        }
    }
    if (!store_.saveAll()) {
        messages_.error(u"Unable to write to "_s + QDir::toNativeSeparators(store_.path()));
        return;
    }
    BaseLocation chosen = pending_;
    chosen.onServer = CB_base->currentIndex() == 1;
    if (!(chosen == location_)) {
        if (chosen.onServer && (chosen.dbname.isEmpty() || chosen.user.isEmpty())) {
            messages_.warning(u"Для работы с сервером PostgreSQL укажите имя базы данных и пользователя."_s);
            return;
        }
        if (const SaveResult r = writeBaseLocation(store_.ini(), chosen); !r) {
            messages_.error(r.error);
            return;
        }
        location_ = chosen;
        messages_.information(u"Место базы данных изменено. Оно будет использовано при следующем запуске программы."_s);
    }
    accept();
}

} // namespace trv
