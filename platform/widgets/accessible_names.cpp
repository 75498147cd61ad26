#include "platform/widgets/accessible_names.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace trv {

namespace {

// The name a drop-down has: its own, else its label's.
QString comboName(const QComboBox *combo)
{
    if (!combo->accessibleName().isEmpty())
        return combo->accessibleName();
    if (const QWidget *parent = combo->parentWidget())
        for (const QObject *o : parent->children())
            if (const auto *label = qobject_cast<const QLabel *>(o); label && label->buddy() == combo)
                return nameOfLabel(label->text());
    return QString();
}

void nameEditor(QComboBox *combo)
{
    if (QLineEdit *editor = combo->lineEdit()) {
        const QString name = comboName(combo);
        if (!name.isEmpty() && editor->accessibleName() != name)
            editor->setAccessibleName(name);
    }
}

// Names the text field a drop-down makes when it becomes editable.
class EditorNamer : public QObject
{
public:
    using QObject::QObject;

    static EditorNamer *instance()
    {
        static EditorNamer *namer = new EditorNamer(qApp);
        return namer;
    }

    void watch(QComboBox *combo)
    {
        combo->removeEventFilter(this);
        combo->installEventFilter(this);
        nameEditor(combo);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished || event->type() == QEvent::Polish || event->type() == QEvent::Show)
            if (auto *combo = qobject_cast<QComboBox *>(watched))
                nameEditor(combo);
        return false;
    }
};

// A drop-down as a screen reader meets it: its name is the one set or its label's, its value the
// chosen line (or the typed text); its children are the list and, when editable, the text field;
// it opens its list on request.
class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
        if (qApp)
            EditorNamer::instance()->watch(combo);
    }

    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return value();
        if (t == QAccessible::Name) {
            const QString name = comboName(combo());
            return name.isEmpty() ? value() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = combo()->isEditable();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        return s;
    }

    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (QLineEdit *editor = combo()->isEditable() ? combo()->lineEdit() : nullptr;
            editor && editor->rect().contains(editor->mapFromGlobal(QPoint(x, y))))
            return QAccessible::queryAccessibleInterface(editor);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return {};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    QString value() const { return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText(); }
};

QAccessibleInterface *namedComboFactory(const QString &className, QObject *object)
{
    if (className == "QComboBox"_L1 && object && object->isWidgetType())
        return new NamedComboBox(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

QString nameOfLabel(const QString &labelText)
{
    QString name;
    name.reserve(labelText.size());
    for (qsizetype i = 0; i < labelText.size(); ++i) {
        if (labelText[i] == u'&' && i + 1 < labelText.size()) {
            ++i; // "&&" is one '&', "&x" is x
        }
        name += labelText[i];
    }
    name.replace(u'\n', u' ');
    name = name.simplified();
    while (name.endsWith(u':'))
        name = name.chopped(1).trimmed();
    return name;
}

void nameFromLabel(QLabel *label, QWidget *field)
{
    label->setBuddy(field);
    if (field->accessibleName().isEmpty())
        setControlName(field, nameOfLabel(label->text()));
    else if (auto *combo = qobject_cast<QComboBox *>(field))
        setControlName(combo, combo->accessibleName());
}

void setControlName(QWidget *field, const QString &name)
{
    installAccessibleNames();
    field->setAccessibleName(name);
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && qApp)
        EditorNamer::instance()->watch(combo);
}

void installAccessibleNames()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QAccessible::installFactory(namedComboFactory);
}

} // namespace trv
