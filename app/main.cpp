// The program's entry: the application, its name, then one run of the program.
#include "app/error_guard.h"
#include "app/identity.h"
#include "app/program.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    trv::GuardedApplication app(argc, argv);
    trv::setApplicationIdentity();

    // Everything the user sees is Russian: dates, month names and the toolkit's own buttons
    // ("Отмена" in the file and print dialogs) too, whatever the desktop's language.
    if (QLocale::system().language() != QLocale::Russian)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian, QLocale::Russia), u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    trv::WidgetMessages messages;
    trv::Program program(messages);
    if (program.started())
        app.setGuard(&program.errorGuard());
    const int code = program.exec();
    app.setGuard(nullptr);
    return code;
}
