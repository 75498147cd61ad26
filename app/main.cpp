// The program's entry: the application, its name, then one run of the program.
#include "app/error_guard.h"
#include "app/identity.h"
#include "app/program.h"
#include "platform/widgets/message_box.h"
#include "store/server_base.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// What `trv --help` prints: Russian, UTF-8, no window opened.
constexpr char kHelp[] = "Использование: trv [ПАРАМЕТР]\n"
                         "Трипвед — подготовка документов для командирования работников и учет отчетных данных\n"
                         "по командировкам: справочники, командировочные удостоверения (Т-10), приказы (Т-9, Т-9а),\n"
                         "служебные задания (Т-10а), авансовые отчеты (АО-1), журналы и резервные копии.\n"
                         "\n"
                         "Без параметров открывает главное окно программы.\n"
                         "\n"
                         "Параметры:\n"
                         "  -h, --help     показать эту справку и выйти\n"
                         "  -v, --version  показать версию программы и выйти\n"
                         "  --setup-server \"СТРОКА\"\n"
                         "                 подготовить базу данных PostgreSQL для общей работы: таблицы,\n"
                         "                 групповые роли trv_kadry, trv_buh, trv_view и их права; СТРОКА —\n"
                         "                 строка подключения libpq роли, которая может создавать роли,\n"
                         "                 например \"host=сервер dbname=trv user=postgres\"; окно не открывается\n"
                         "\n"
                         "База данных (папка Base/) и настройки (trv.ini) программы, установленной для всех\n"
                         "пользователей (в /usr/bin), хранятся в папке данных пользователя ~/.local/share/trv/;\n"
                         "программа, запущенная из папки, которую можно изменять (например, из папки сборки),\n"
                         "хранит их рядом с собой. Подробнее: man trv и «Справка» в главном окне.\n";

// The toolkit's own options (QGuiApplication, QApplication, the X11 platform): they are let
// through, with the value that follows those that have one.
constexpr const char *kToolkitFlags[] = {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"};
constexpr const char *kToolkitValued[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry", "-geometry",   "-qwindowicon",
    "-icon",     "-qwindowtitle",       "-title",         "-session", "-style",           "-stylesheet", "-display",
    "-name",     "-qmljsdebugger"};

template<size_t N> bool isOneOf(const char *a, const char *const (&list)[N])
{
    // "-style", "--style" and "-style=fusion" alike.
    const char *b = a[0] == '-' && a[1] == '-' ? a + 1 : a;
    for (const char *o : list) {
        const size_t n = std::strlen(o);
        if (std::strncmp(b, o, n) == 0 && (b[n] == '\0' || b[n] == '='))
            return true;
    }
    return false;
}

// Answers --help and --version before any window or display is touched, and refuses what the
// program does not know; -1 when the command line asks for none of these.
int answerCommandLine(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0) {
            std::printf("Трипвед (trv) версия %s\n", TRV_VERSION);
            return 0;
        }
        if (std::strcmp(a, "--setup-server") == 0 || std::strncmp(a, "--setup-server=", 15) == 0) {
            const char *connection = a[14] == '=' ? a + 15 : (i + 1 < argc ? argv[i + 1] : nullptr);
            if (!connection) {
                std::fputs("trv: после --setup-server нужна строка подключения, например:\n"
                           "  trv --setup-server \"host=сервер dbname=trv user=postgres\"\n",
                           stderr);
                return 2;
            }
            // No window and no display: the text goes to the terminal.
            QCoreApplication core(argc, argv);
            bool ok = false;
            const QByteArray text = trv::setupServerCommand(QString::fromLocal8Bit(connection), ok).toUtf8();
            std::fputs(text.constData(), ok ? stdout : stderr);
            if (!text.endsWith('\n'))
                std::fputc('\n', ok ? stdout : stderr);
            return ok ? 0 : 1;
        }
        if (isOneOf(a, kToolkitFlags))
            continue;
        if (isOneOf(a, kToolkitValued)) {
            if (!std::strchr(a, '=') && i + 1 < argc)
                ++i;
            continue;
        }
        // The program opens no file given on its command line: saying so is better than a
        // window that ignores it.
        std::fprintf(stderr, "trv: неизвестный параметр «%s». Справка: trv --help\n", a);
        return 2;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerCommandLine(argc, argv); answered >= 0)
        return answered;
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
