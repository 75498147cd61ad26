#include "app/dialog_sizes.h"

#include "settings/window_state.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

constexpr const char *kOpenedAt = "trvOpenedSize";

} // namespace

DialogSizes::DialogSizes(IniFile &ini, QObject *parent)
    : QObject(parent)
    , ini_(ini)
{
    qApp->installEventFilter(this);
}

DialogSizes::~DialogSizes()
{
    qApp->removeEventFilter(this);
}

QString DialogSizes::keyOf(const QWidget *w)
{
    const auto *d = qobject_cast<const QDialog *>(w);
    if (!d || !d->isWindow() || qobject_cast<const QMessageBox *>(d) || qobject_cast<const QFileDialog *>(d) ||
        qobject_cast<const QInputDialog *>(d) || qobject_cast<const QProgressDialog *>(d) ||
        qobject_cast<const QColorDialog *>(d) || qobject_cast<const QFontDialog *>(d))
        return QString();
    if (d->minimumSize() == d->maximumSize())
        return QString(); // of a fixed size
    const QString key = d->property("sizeKey").toString();
    return key.isEmpty() ? d->objectName() : key;
}

bool DialogSizes::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    const QString key = keyOf(w);
    if (key.isEmpty())
        return false;
    if (type == QEvent::Show) {
        if (const std::optional<QSize> kept = readDialogSize(ini_, key)) {
            const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
            const QSize free = screen ? screen->availableGeometry().size() : QSize();
            w->resize(fitDialogSize(*kept, w->minimumSize().expandedTo(w->minimumSizeHint()), w->maximumSize(), free));
        }
        w->setProperty(kOpenedAt, w->size());
    } else if (w->property(kOpenedAt).toSize() != w->size()) {
        // Resized by the clerk: kept for the next opening.
        w->setProperty(kOpenedAt, w->size());
        const SaveResult saved = writeDialogSize(ini_, key, w->size());
        if (!saved)
            qWarning("%s", qUtf8Printable(saved.error));
    }
    return false;
}

} // namespace trv
