// A child program for the atomic-file tests, run as another user.
//
//   atomic_save FILE TEXT   saves TEXT (UTF-8) into FILE through the atomic replacement; prints
//                           "saved", or the error the save gave.
#include "platform/atomic_file.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: atomic_save FILE TEXT\n");
        return 2;
    }
    const trv::SaveResult r = trv::saveFileAtomically(args[1], args[2].toUtf8());
    std::printf("%s\n", r.ok ? "saved" : r.error.toUtf8().constData());
    return 0;
}
