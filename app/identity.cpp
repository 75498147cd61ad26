#include "app/identity.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace trv {

void setApplicationIdentity()
{
    // No display name: Qt would append it to the caption of every window and message box.
    QGuiApplication::setApplicationName(u"trv"_s);
    QGuiApplication::setDesktopFileName(u"trv"_s);
}

} // namespace trv
