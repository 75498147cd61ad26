// The program's entry: the application, its title, then one run of the program.
#include "app/program.h"
#include "platform/widgets/message_box.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"trv"_s);
    QApplication::setApplicationDisplayName(u"Трипвед (версия 2.6)"_s);
    trv::WidgetMessages messages;
    trv::Program program(messages);
    return program.exec();
}
