// The whole program measured as a user meets it: process start to the first idle pass of the
// event loop with the main window shown (the base beside the program, as in an office), the
// peak memory at that moment, then one trip changed and the program closed as the user closes
// it (the changed tables saved), and the peak of the whole run with that save. Prints one line
// of key=value pairs:
//   trv_start BASE_PARENT    (the folder that holds Base/; trv.ini is written there)
#include "app/error_guard.h"
#include "app/main_window.h"
#include "app/program.h"
#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/widgets/message_box.h"
#include "store/tables.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Seconds since the process was started (its start time in /proc, in clock ticks since boot).
double sinceProcessStart()
{
    QFile stat(u"/proc/self/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double started = f.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started;
}

long statusKb(const char *key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: trv_start BASE_PARENT\n");
        return 2;
    }
    trv::GuardedApplication app(argc, argv);
    trv::setDataRootForTests(QString::fromLocal8Bit(argv[1]));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    trv::WidgetMessages messages;
    trv::Program program(messages);
    if (!program.started())
        return 1;
    QTimer::singleShot(0, [&] {
        const double idle = sinceProcessStart();
        const long peakKb = statusKb("VmHWM:");
        const long rssKb = statusKb("VmRSS:");
        trv::TF_main *main = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<trv::TF_main *>(w))
                main = m;
        int trips = 0;
        double closeS = -1;
        if (main) {
            trv::MemTable &kom = main->tables().kbm_kom;
            trips = kom.recordCount();
            kom.first();
            kom.edit();
            kom.setString(u"cel", kom.asString(u"cel") == u"Проверка"_s ? u"Наладка"_s : u"Проверка"_s);
            kom.post();
            if (!main->tables().MarkTableChanged(trv::TableId::Kom))
                std::fprintf(stderr, "bench_start: the change before the closing save was refused\n");
            QElapsedTimer t;
            t.start();
            main->saveUnplanned();
            closeS = double(t.nsecsElapsed()) / 1e9;
        }
        // The peak over the whole run, the closing save included.
        const long closePeakKb = statusKb("VmHWM:");
        // The floor of that save: the same bytes through the same atomic save (1 MiB writes,
        // fdatasync, rename, folder fsync) into a file beside it, read after the peak was taken.
        double floorS = -1;
        if (main) {
            const QString saved = main->tables().filePath(trv::TableId::Kom);
            QFile f(saved);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                QElapsedTimer t;
                t.start();
                if (trv::saveFileAtomically(saved + u".floor"_s, bytes))
                    floorS = double(t.nsecsElapsed()) / 1e9;
                QFile::remove(saved + u".floor"_s);
            }
        }
        std::printf("trips=%d start_to_idle_s=%.3f us_per_trip=%.2f peak_mb=%.1f rss_mb=%.1f "
                    "peak_kb_per_trip=%.3f close_after_change_s=%.3f close_peak_mb=%.1f close_peak_x_idle=%.3f "
                    "close_floor_s=%.3f close_x_floor=%.3f\n",
                    trips, idle, trips ? idle * 1e6 / trips : 0.0, double(peakKb) / 1024, double(rssKb) / 1024,
                    trips ? double(peakKb) / trips : 0.0, closeS, double(closePeakKb) / 1024,
                    rssKb > 0 ? double(closePeakKb) / double(rssKb) : 0.0, floorS, floorS > 0 ? closeS / floorS : 0.0);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return program.exec();
}
