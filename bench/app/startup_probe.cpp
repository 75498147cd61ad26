// Start-up as a whole process, for bench/run-startup:
//   trv_startup_probe window ROOT   the program's start over ROOT/Base (and ROOT/trv.ini) up to
//                                   the first shown, idle main window; then it ends, saving nothing
//   trv_startup_probe floor BASEDIR reads and decodes the nine table files of BASEDIR: the floor
#include "app/main_window.h"
#include "app/program.h"
#include "platform/app_paths.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/tables.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// Nobody answers at a benchmark: every message goes to the error output, questions get No.
class QuietMessages : public trv::Messages
{
public:
    void information(const QString &text, const QString &) override { say(text); }
    void warning(const QString &text, const QString &) override { say(text); }
    void error(const QString &text, const QString &) override { say(text); }
    bool question(const QString &text, const QString &) override
    {
        say(text);
        return false;
    }

private:
    static void say(const QString &text) { std::fprintf(stderr, "%s\n", qUtf8Printable(text)); }
};

int floor(const QString &baseDir)
{
    qint64 chars = 0;
    for (int i = 0; i < trv::kTableCount; ++i) {
        QFile f(QDir(baseDir).filePath(trv::Tables::fileName(trv::TableId(i))));
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        chars += trv::fromCp1251(f.readAll()).size();
    }
    return chars > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: trv_startup_probe window ROOT | floor BASEDIR\n");
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    if (std::strcmp(argv[1], "floor") == 0) {
        QCoreApplication app(argc, argv);
        return floor(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    trv::setDataRootForTests(QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + QStringLiteral("/"));
    QuietMessages messages;
    trv::Program program(messages);
    if (!program.started())
        return 1;
    program.mainWindow().showMaximized();
    // Idle: every event of the start and of showing the window has been handled.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    std::fflush(stdout);
    // The run ends here: nothing was changed, and nothing is saved or closed (the data folder's
    // lock stays behind; bench/run-startup removes it).
    std::_Exit(0);
}
