// Draws the register parameters dialog of each register into a picture, to look at it.
//   params_gallery FOLDER
// Writes FOLDER/params0.png (trip journal), params1.png (trips without a report) and
// params2.png (summary cost report).
#include "platform/clock.h"
#include "registers/params_dialog.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace trv;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: params_gallery FOLDER\n");
        return 2;
    }
    QDir().mkpath(args[1]);
    setFixedNow(QDateTime(QDate(2026, 7, 14), QTime(11, 0)));
    for (RegisterId kind : {RegisterId::Journal, RegisterId::Unreported, RegisterId::Summary}) {
        RegisterParams params;
        params.RegisterKind = kind;
        TF_rep dialog(params);
        dialog.show();
        QApplication::processEvents();
        const QString file = args[1] + u"/params%1.png"_s.arg(int(kind));
        if (!dialog.grab().save(file)) {
            std::fprintf(stderr, "params_gallery: %s not written\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
