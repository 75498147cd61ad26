// Pictures of the main window over a base, for looking at them:
//   trip_gallery ROOT OUTDIR [WxH]
// ROOT holds Base/ (bench/gen-base makes one). Saves day.png (the trips of the busiest listed
// day), editor.png (a trip composed with the longest texts the fields hold) and
// correction.png (a listed trip loaded for correction). Nothing is saved into the base.
#include "app/commands.h"
#include "app/main_window.h"
#include "app/trip_editor.h"
#include "documents/report_host.h"
#include "platform/app_paths.h"
#include "platform/messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

class QuietMessages : public trv::Messages
{
public:
    void information(const QString &t, const QString &) override { std::fprintf(stderr, "%s\n", qUtf8Printable(t)); }
    void warning(const QString &t, const QString &) override { std::fprintf(stderr, "%s\n", qUtf8Printable(t)); }
    void error(const QString &t, const QString &) override { std::fprintf(stderr, "%s\n", qUtf8Printable(t)); }
    bool question(const QString &, const QString &) override { return false; }
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void save(QWidget &w, const QString &path)
{
    settle();
    w.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

// A control of the main window by its object name.
template<class W> W *ctl(const QWidget &window, const char *name)
{
    W *found = window.findChild<W *>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "trip_gallery: no control %s\n", name);
        std::exit(1);
    }
    return found;
}

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: trip_gallery ROOT OUTDIR [WxH]\n");
        return 2;
    }
    QSize size(1024, 768);
    if (argc > 3) {
        const QStringList wh = QString::fromLocal8Bit(argv[3]).split(u'x');
        if (wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    trv::setDataRootForTests(QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u"/"_s);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    out.mkpath(u"."_s);

    QuietMessages messages;
    trv::Settings settings;
    trv::TF_fr host(settings, messages);
    trv::TF_main w(messages, settings, host);
    w.resize(size);
    w.show();
    // The first listed day of the base.
    trv::MemTable &kom = w.tables().kbm_kom;
    kom.setIndexName(u"first"_s);
    kom.first();
    if (!kom.eof())
        ctl<QDateEdit>(w, "DTP3")->setDate(trv::dateFromDayCount(kom.asDateTime(u"datn")).addDays(400));
    save(w, out.filePath(u"day.png"_s));

    // The editor with the longest texts its fields hold.
    if (ctl<QTreeWidget>(w, "LV1")->topLevelItemCount() > 0)
        ctl<QTreeWidget>(w, "LV1")->setCurrentItem(
            ctl<QTreeWidget>(w, "LV1")->topLevelItem(ctl<QTreeWidget>(w, "LV1")->topLevelItemCount() / 2));
    ctl<QLineEdit>(w, "Edit_sotr")->setText(u"Константинопольская-Преображенская Александра Вениаминовна"_s.left(60));
    ctl<QLineEdit>(w, "Edit_prof")
        ->setText(u"Заместитель начальника цеха по подготовке производства и охране труда 1 категории"_s.left(70));
    ctl<QLineEdit>(w, "Edit_otdel")->setText(u"Отдел главного механика и энергетика опытного завода"_s.left(50));
    ctl<QLineEdit>(w, "Edit_tn")->setText(u"1234567890"_s);
    QString wording;
    while (wording.size() < 250)
        wording += u"Россия, Республика Башкортостан, г. Стерлитамак, ПАО «Каустик»; "_s;
    ctl<QLineEdit>(w, "Edit_pr")->setText(wording.left(250));
    ctl<QLineEdit>(w, "Edit_kom")->setText(wording.left(250));
    ctl<QComboBox>(w, "CB3")->setEditText(
        QString(u"Шеф-монтаж и пусконаладочные работы оборудования насосной станции "_s).repeated(4).left(200));
    ctl<QComboBox>(w, "CB4")->setEditText(u"Модернизация котельной установки № 12 ОГЭ"_s.left(40));
    ctl<QSpinBox>(w, "SE1")->setValue(31);
    save(w, out.filePath(u"editor.png"_s));

    // A listed trip loaded for correction.
    if (ctl<QTreeWidget>(w, "LV2")->topLevelItemCount() > 3) {
        ctl<QTreeWidget>(w, "LV2")->clearSelection();
        ctl<QTreeWidget>(w, "LV2")->topLevelItem(3)->setSelected(true);
        w.commands().action(trv::Cmd::kor)->trigger();
    }
    save(w, out.filePath(u"correction.png"_s));
    std::fflush(stdout);
    std::_Exit(0); // nothing is saved
}
