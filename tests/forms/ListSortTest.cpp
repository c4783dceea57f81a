// The orders the lists offer: every registered form's list, this one and any added later, sorted by
// each entry of its sort list, reads its first screen down an index; the server never sorts the
// table first. The database is the one the program makes, so its indexes are the upgrade's.
#include "core/FrmDataClass.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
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
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The caller passes the list's own command text, so the plan judged is that of the statement the
// list holds, not of one rebuilt for the test.
QString planOf(db::Connection& c, const QString& sql)
{
    db::Query q(c, sql);
    return q.plan();
}

TEST(ListSorts, EveryOrderAListOffersIsWalkedDownAnIndex)
{
    testsupport::ProgramSession session(QStringLiteral("list_sorts"));
    testsupport::AnswerAll answers;
    auto window = std::make_unique<shell::TFormMainErp>();
    window->setGeometry(0, 0, 1366, 768);
    window->show();
    ui::processPendingEvents();

    QStringList found;
    int lists = 0, orders = 0;
    for (const QString& name : ui::registeredForms()) {
        QPointer<ui::Form> form;
        ui::guarded([&] { form = ui::createFormByClassName(name, window.get()); });
        auto* list = qobject_cast<core::TFormDataClass*>(form.data());
        // The cast also gives null when no form was made; deleting a null pointer does nothing, so
        // one branch serves both cases.
        if (!list) {
            delete form.data();
            continue;
        }
        QMdiSubWindow* sub =
            list->kind() == ui::FormKind::MdiChild ? ui::addMdiChild(window->MDIClient, list) : nullptr;
        if (sub)
            sub->showMaximized();
        else
            list->show();
        list->fireFormTimer();
        for (int i = 0; i < 3; ++i)
            ui::processPendingEvents();
        // A form with no browse table, or whose dataset is still closed after the timer and the
        // events, is passed over and not counted.
        if (list && !list->browseTable().table.isEmpty() && list->CDS_DataMaster->active()) {
            ++lists;
            const core::BrowseTable& browse = list->browseTable();
            // A list of more than its key column offers more than its key.
            if (list->browseGrid->layout().size() > 1 && list->sortList->count() < 2)
                found << name + QStringLiteral(": no order beyond its key");
            for (int row = 0; list && row < list->sortList->count(); ++row) {
                const QString title = list->sortList->item(row)->text();
                ui::guarded([&] { list->sortListClick(row); });
                const QString sql = list->CDS_DataMaster->commandText();
                const QString plan = planOf(session.connection(), sql);
                ++orders;
                // Takes the text after the last ORDER BY. With key CORP_ID, "CORP_NAME, CORP_ID"
                // passes and "CORP_NAME" alone is reported: without the key at the end, rows of
                // equal name have no fixed order.
                const QString order = sql.section(QStringLiteral("ORDER BY"), -1).trimmed();
                if (order != browse.key && !order.endsWith(QStringLiteral(", ") + browse.key))
                    found << name + QStringLiteral(" by ") + title + QStringLiteral(": not then by its key: ") + order;
                // Both words are looked at, since a plan with neither SORT nor ORDER reads the
                // table in no promised order and must be reported too.
                if (plan.contains(QLatin1String("SORT")) || !plan.contains(QLatin1String("ORDER")))
                    found << name + QStringLiteral(" by ") + title + QStringLiteral(": ") + plan;
            }
        }
        // Deleting the sub-window deletes the form inside it, so the form is deleted directly only
        // when it was shown without one.
        if (sub)
            delete sub;
        else
            delete form.data();
        ui::processPendingEvents();
    }
    // These floors keep the test from passing because forms were skipped: 31 lists are the fewest
    // allowed, and they need at least 94 orders between them.
    EXPECT_GT(lists, 30);
    EXPECT_GT(orders, 3 * lists);
    EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
    window.reset();
}

} // namespace
