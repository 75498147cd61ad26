// The program's entry: the application, its title, then one run of the program.
#include "app/program.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"trv"_s);
    QApplication::setApplicationDisplayName(u"Трипвед (версия 2.6)"_s);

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
    return program.exec();
}
