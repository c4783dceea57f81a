// Every registered form, this one and any added later, opened in the main window at 1366x768 as the
// administrator and as a clerk without rights: each button and menu entry a person can press does
// something, no list heading shows a raw field name, and no window shows the toolkit's icon.
// With TALLYVO_SCREENSHOTS set to a folder, the administrator's pass keeps a picture of each.
#include "core/Globals.h"
#include "platform/data/Field.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Mdi.h"
#include "platform/widgets/DataGrid.h"
#include "shell/FrmMainErp.h"
#include "support/ProgramSession.h"

#include "support/DialogScript.h"
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

/// Whether a signal of the object has a receiver; receivers() is the object's own business.
struct Receivers : QObject {
    static int of(const QObject* o, const char* signal)
    {
        auto count = &Receivers::receivers;
        return (o->*count)(signal);
    }
};

/// A button that belongs to a Qt control's own make-up (a tab row's arrows, a frame's title bar).
bool partOfAControl(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QTabBar*>(p) || qobject_cast<const QMdiSubWindow*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QScrollBar*>(p) ||
            qobject_cast<const QComboBox*>(p) || qobject_cast<const QCalendarWidget*>(p))
            return true;
    return false;
}

bool connected(const QAction* a)
{
    // A menu, a menu bar or a tool button showing the action listens to it itself.
    int own = 0;
    for (const QObject* o : a->associatedObjects())
        if (qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o) || qobject_cast<const QToolButton*>(o))
            ++own;
    return a->menu() || a->isSeparator() || Receivers::of(a, SIGNAL(triggered(bool))) > own ||
           Receivers::of(a, SIGNAL(toggled(bool))) > 0;
}

bool connected(const QAbstractButton* b)
{
    // A check box or radio button holds a value; pressing it is its own effect.
    if (b->isCheckable() && !qobject_cast<const QToolButton*>(b) && !qobject_cast<const QPushButton*>(b))
        return true;
    if (const auto* tool = qobject_cast<const QToolButton*>(b); tool && (tool->menu() || tool->defaultAction()))
        return !tool->defaultAction() || connected(tool->defaultAction());
    if (const auto* push = qobject_cast<const QPushButton*>(b); push && push->menu())
        return true;
    for (const char* signal :
         {SIGNAL(clicked(bool)), SIGNAL(clicked()), SIGNAL(pressed()), SIGNAL(released()), SIGNAL(toggled(bool))})
        if (Receivers::of(b, signal) > 0)
            return true;
    return false;
}

QString nameOf(const QObject* o)
{
    QString name = o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
    if (const auto* b = qobject_cast<const QAbstractButton*>(o))
        return name + QLatin1Char('"') + b->text() + QLatin1Char('"');
    if (const auto* a = qobject_cast<const QAction*>(o))
        return name + QLatin1Char('"') + a->text() + QLatin1Char('"');
    return name;
}

/// What a person could press on the window and that does nothing; headings that are field names.
QStringList faults(QWidget* form)
{
    QStringList out;
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && !partOfAControl(b) && !connected(b))
            out << QStringLiteral("button ") + nameOf(b);
    for (QMenu* menu : form->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && !connected(a))
                out << QStringLiteral("menu entry ") + nameOf(a);
    static const QRegularExpression rawName(QStringLiteral("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$"));
    for (auto* grid : form->findChildren<widgets::DataGrid*>()) {
        if (!grid->isVisible())
            continue;
        QAbstractItemModel* model = grid->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (!grid->isColumnHidden(c) && rawName.match(title).hasMatch())
                out << QStringLiteral("heading %1 in %2").arg(title, nameOf(grid));
        }
    }
    // A look-up box's list, as it drops down.
    for (auto* box : form->findChildren<QComboBox*>()) {
        auto* list = qobject_cast<QTableView*>(box->view());
        if (!box->isVisible() || !list || list->horizontalHeader()->isHidden())
            continue;
        for (int c = 0; c < list->model()->columnCount(); ++c) {
            const QString title = list->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (!list->isColumnHidden(c) && rawName.match(title).hasMatch())
                out << QStringLiteral("heading %1 in the list of %2").arg(title, nameOf(box));
        }
    }
    if (form->window()->windowIcon().isNull())
        out << QStringLiteral("the toolkit's icon");
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()); sub && sub->windowIcon().isNull())
        out << QStringLiteral("the toolkit's icon on its frame");
    return out;
}

// The sweep's own check on a form made here: the button and the menu entry that do nothing are
// named, the ones that do something and a toolkit control's own parts are not.
TEST(FormSweepCheck, NamesWhatDoesNothing)
{
    testsupport::AnswerAll answers;
    ui::Form form(nullptr, ui::FormKind::TopLevel);
    auto* layout = new QVBoxLayout(&form);
    auto* works = new QPushButton(QStringLiteral("存檔"), &form);
    QObject::connect(works, &QPushButton::clicked, &form, [] {});
    auto* idle = new QPushButton(QStringLiteral("列印"), &form);
    idle->setObjectName(QStringLiteral("idle"));
    auto* hidden = new QPushButton(QStringLiteral("隱藏"), &form);
    hidden->hide();
    auto* menuButton = new QToolButton(&form);
    auto* menu = new QMenu(menuButton);
    QObject::connect(menu->addAction(QStringLiteral("匯出")), &QAction::triggered, &form, [] {});
    menu->addAction(QStringLiteral("匯入"))->setObjectName(QStringLiteral("idleEntry"));
    menuButton->setMenu(menu);
    auto* pages = new QTabWidget(&form);
    for (int i = 0; i < 30; ++i)
        pages->addTab(new QWidget(pages), QStringLiteral("頁%1").arg(i));
    for (QWidget* w : {static_cast<QWidget*>(works), static_cast<QWidget*>(idle), static_cast<QWidget*>(hidden),
                       static_cast<QWidget*>(menuButton), static_cast<QWidget*>(pages)})
        layout->addWidget(w);
    form.resize(300, 200);
    form.show();
    ui::processPendingEvents();
    EXPECT_EQ(faults(&form),
              QStringList({QStringLiteral("button idle\"列印\""), QStringLiteral("menu entry idleEntry\"匯入\"")}));
}

struct Who {
    const char* user;
    const char* role;
};

class FormSweep : public ::testing::TestWithParam<Who> {};

TEST_P(FormSweep, EveryButtonDoesSomethingAndNoHeadingIsAFieldName)
{
    const Who who = GetParam();
    testsupport::ProgramSession session(QStringLiteral("sweep_%1").arg(QLatin1String(who.role)), QString(),
                                        QString::fromLatin1(who.user), QString::fromLatin1(who.role));
    if (QLatin1String(who.role) != QLatin1String("ADMIN"))
        session.exec(QStringLiteral("DELETE FROM ORG_POWER WHERE ORG_ID = ?"), {QString::fromLatin1(who.role)});
    testsupport::AnswerAll answers;
    auto window = std::make_unique<shell::TFormMainErp>();
    window->setGeometry(0, 0, 1366, 768);
    window->show();
    QApplication::setActiveWindow(window.get());
    ui::processPendingEvents();

    QStringList found;
    int swept = 0;
    for (const QString& name : ui::registeredForms()) {
        QPointer<ui::Form> form;
        ui::guarded([&] { form = ui::createFormByClassName(name, window.get()); });
        if (!form)
            continue;
        if (form->kind() == ui::FormKind::MdiChild) {
            QMdiSubWindow* sub = ui::addMdiChild(window->MDIClient, form);
            sub->showMaximized();
        } else {
            form->show();
        }
        if (form)
            form->fireFormTimer();
        for (int i = 0; i < 3; ++i)
            ui::processPendingEvents();
        if (!form)
            continue;
        ++swept;
        if (QLatin1String(who.role) == QLatin1String("ADMIN"))
            testsupport::screenshot(window.get(), QStringLiteral("sweep-") + name);
        for (const QString& fault : faults(form))
            found << name + QStringLiteral(": ") + fault;
        // Closed as the program closes it, without a question left to answer.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
            delete sub;
        else
            delete form.data();
        ui::processPendingEvents();
    }
    EXPECT_GT(swept, 30) << ui::registeredForms().size();
    if (window->windowIcon().isNull())
        found << QStringLiteral("main window: the toolkit's icon");
    EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(AdministratorAndClerk, FormSweep, ::testing::Values(Who{"SA", "ADMIN"}, Who{"C01", "CLERK"}),
                         [](const auto& info) { return std::string(info.param.role); });

} // namespace
