#pragma once

// What the finance form tests share: a program session of a clerk with rights on the finance
// menu items, forms opened from their menu rows as the main window does, typing into boxes.

#include "core/FrmDataClass.h"
#include "core/MainWindowLink.h"
#include "finance/BooksCheck.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace financetest {

inline const QString kDeleteQuestion = QStringLiteral("確定刪除該筆資料  ?");

class FinanceForms : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("financeforms"), QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        QDir().mkpath(session->dir() + QStringLiteral("/component"));
        for (int item : {51, 52, 60, 61, 62, 63, 66})
            session->grantAll(QStringLiteral("CLERK"), item);
    }
    static void TearDownTestSuite() { session.reset(); }
    void TearDown() override
    {
        core::setMainWindowLink({});
        EXPECT_BOOKS(conn());
        forms.clear();
    }

    static db::Connection& conn() { return session->connection(); }
    static QVariant value(const QString& sql, const QVariantList& values = {}) { return conn().scalar(sql, values); }
    static int count(const QString& sql, const QVariantList& values = {}) { return value(sql, values).toInt(); }

    /// Opens the form of a menu row: "T" + WINFORMNAME, captioned with the item and, as another form
    /// hands a document over, the caption's parameters ("&sourcetype=...&sourceid=...&action=1").
    template <typename Form = core::TFormDataClass> Form& open(int item, const QString& params = {})
    {
        db::Query q(conn(), "SELECT ITEM_NAME, WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?");
        q.bind(0, item);
        q.open();
        EXPECT_TRUE(q.next()) << item;
        auto* form = dynamic_cast<Form*>(ui::createFormByClassName("T" + q.asString(1)));
        EXPECT_NE(form, nullptr) << item;
        showOpened(*form, QStringLiteral("app=%1<%2>").arg(item).arg(q.asString(0)) + params);
        form->fireFormTimer();
        forms.emplace_back(form);
        return *form;
    }

    /// Shows a form as the main window shows one it opens: its caption carries what it is handed,
    /// full screen at 1366x768, active.
    static void showOpened(core::TFormDataClass& form, const QString& caption)
    {
        form.setCaption(caption);
        form.setKind(ui::FormKind::TopLevel);
        form.show();
        form.resize(1366, 768);
        QApplication::setActiveWindow(&form);
        form.activateWindow();
        QCoreApplication::processEvents();
    }

    /// The forms other forms ask the main window for open as it opens them, each after `asked` has
    /// seen it and agreed (none refused when it is empty). TearDown leaves the main window link.
    void openAskedForms(const std::function<bool(const QString& cls, const QString& title)>& asked = {})
    {
        core::setMainWindowLink(
            {[this, asked](const QString&, const QString&, const QString& cls, const QString& title) {
                 if (asked && !asked(cls, title))
                     return;
                 auto* form = dynamic_cast<core::TFormDataClass*>(ui::createFormByClassName(cls));
                 showOpened(*form, QStringLiteral("app=") + title);
                 ui::guarded([form] { form->fireFormTimer(); });
                 forms.emplace_back(form);
             },
             {}});
    }

    static void type(QWidget* box, const QString& text) { testsupport::typeOver(box, text); }
    /// Picks an entry of a drop-down list by the arrow keys.
    static void choose(QComboBox* box, const QString& entry)
    {
        ASSERT_NE(box, nullptr);
        box->setFocus();
        const int target = box->findText(entry);
        ASSERT_GE(target, 0) << entry.toStdString();
        for (int guard = 0; box->currentIndex() != target && guard < 20; ++guard)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    /// Clicks a row of a grid, as the clerk picks the line to act on.
    static void clickRow(widgets::DataGrid* grid, int row, int column = 1)
    {
        const QModelIndex cell = grid->model()->index(row, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QCoreApplication::processEvents();
    }
    /// Types into a cell of the grid's current row and leaves it with Enter.
    static void typeCell(widgets::DataGrid* grid, const char* field, const QString& text)
    {
        grid->setFocus();
        grid->editField(field);
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    /// A column's values of a table's rows of one document, in key order, joined by blanks.
    static QString inKeyOrder(const char* table, const char* column, const QString& number)
    {
        db::Query q(conn(), QStringLiteral("SELECT %1 FROM %2 WHERE MASTERBILLID = ? ORDER BY KEYINTIME")
                                .arg(QLatin1String(column), QLatin1String(table)));
        q.bind(0, number);
        q.open();
        QStringList out;
        while (q.next())
            out << q.asString(0);
        return out.join(QLatin1Char(' '));
    }
    template <typename W = QWidget> static W* child(QWidget& form, const char* name)
    {
        auto* w = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static data::Field* field(core::TFormDataClass& form, const char* name)
    {
        return form.CDS_DataMaster->fieldByName(QString::fromLatin1(name));
    }
    /// An amount that is no finite number, pasted into its box and left or written by the program, is
    /// refused naming the field (`label`); the amount, its local amount and the box keep what they held.
    static void refusesAmountsThatAreNotNumbers(core::TFormDataClass& form, QLineEdit* box, const char* amountField,
                                                const char* localField, const QString& label)
    {
        data::Field* amount = field(form, amountField);
        const data::Field* local = field(form, localField);
        const QVariant amountBefore = amount->value(), localBefore = local->value();
        testsupport::DialogScript script;
        auto unchanged = [&] {
            EXPECT_EQ(amount->value(), amountBefore);
            EXPECT_EQ(local->value(), localBefore);
            EXPECT_EQ(box->text(), box->hasFocus() ? amount->editText() : amount->displayText());
        };
        for (const char* pasted : {"nan", "inf", "-inf", "1e999"}) {
            SCOPED_TRACE(pasted);
            box->setFocus();
            box->selectAll();
            QGuiApplication::clipboard()->setText(QString::fromLatin1(pasted));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(box->text(), QString::fromLatin1(pasted));
            script.expectMessage(platform::notValidMessage(label, QString::fromLatin1(pasted), QStringLiteral("數值")));
            QTest::keyClick(box, Qt::Key_Tab);
            QCoreApplication::processEvents();
            EXPECT_EQ(script.pending(), 0);
            unchanged();
        }
        // As a computation, an import or another form's hand-over writes it.
        for (const double written : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            SCOPED_TRACE(written);
            script.expectMessage(
                platform::notValidMessage(label, platform::floatToStr(written), QStringLiteral("數值")));
            ui::guarded([&] { amount->setAsFloat(written); });
            QCoreApplication::processEvents();
            EXPECT_EQ(script.pending(), 0);
            unchanged();
        }
    }

  public:
    static inline std::unique_ptr<testsupport::ProgramSession> session;

  protected:
    std::vector<std::unique_ptr<core::TFormDataClass>> forms;
};

} // namespace financetest
