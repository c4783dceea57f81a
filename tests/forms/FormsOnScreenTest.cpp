// Forms as a clerk meets them inside the main window on the smallest screen the program supports:
// opened from the menu and maximised, each fills the work area and shows every group and panel at
// least at its natural size. With TALLYVO_SCREENSHOTS set to a folder, each screen is also saved
// there (on a real display, the whole screen).
#include "core/FrmDataClass.h"
#include "core/Globals.h"
#include "core/document/DocumentForm.h"
#include "core/report/FrmReportBase.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/text/DateText.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "reports/FrmReportCenter.h"
#include "shell/FrmMainErp.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/LineGridChecks.h"
#include "support/ProgramSession.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <utility>

namespace {

struct ScreenCase {
    int item;         ///< the menu row the form opens from
    const char* shot; ///< the picture's name
    bool newSale = false;
    bool moreContacts = false; ///< the party's other contacts opened, which makes the record taller than a small screen
};

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.shot;
}

QAction* menuItem(shell::TFormMainErp& window, int item)
{
    const QString prefix = QString::number(item) + QLatin1Char('<');
    for (QAction* a : window.menuItems())
        if (shell::TFormMainErp::itemCaption(a).startsWith(prefix))
            return a;
    return nullptr;
}

QSize screenSize()
{
    const QString size = qEnvironmentVariable("TALLYVO_SCREEN_SIZE", QStringLiteral("1366x768"));
    return {size.section(QLatin1Char('x'), 0, 0).toInt(), size.section(QLatin1Char('x'), 1, 1).toInt()};
}

void saveScreen(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("TALLYVO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    ui::processPendingEvents();
    const QSize size = screenSize();
    const QString file = QStringLiteral("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
    // On a real display the screen as a whole, as the user sees it; offscreen the window alone.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && screen)
        screen->grabWindow(0).save(file);
    else
        window.grab().save(file);
}

/// Lets a layout change reach the window: each level of the layout asks the next one by an event.
void settle()
{
    for (int i = 0; i < 10; ++i)
        ui::processPendingEvents();
}

QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString sizes(const QWidget* w, QSize need)
{
    return QStringLiteral("%1 %2x%3 < %4x%5")
        .arg(nameOf(w))
        .arg(w->width())
        .arg(w->height())
        .arg(need.width())
        .arg(need.height());
}

/// Widgets given less room than they need: a squashed group, a record page squashed or not filling
/// its window, a shown value cut off.
QStringList squashedParts(QWidget* form)
{
    QStringList out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Hidden tab pages are laid out when they are shown.
        if (!w->isVisible())
            continue;
        const QSize need = w->minimumSizeHint();
        if (qobject_cast<QGroupBox*>(w) && w->layout() && (w->height() < need.height() || w->width() < need.width()))
            out << sizes(w, need);
        if (auto* page = qobject_cast<widgets::ScrollPage*>(w)) {
            // Scrolled when it must be, never squashed, and filling the window when it fits.
            QWidget* content = page->widget();
            const QSize want = page->viewport()->size().expandedTo(content->minimumSizeHint());
            if (content->size() != want)
                out << sizes(content, want);
        }
        // A total, a name or a date shown in a box the user does not type into must show whole.
        if (auto* box = qobject_cast<QLineEdit*>(w); box && (box->isReadOnly() || box->focusPolicy() == Qt::NoFocus)) {
            const int room = box->contentsRect().width() - 8;
            const int text = box->fontMetrics().horizontalAdvance(box->text());
            if (text > room)
                out << QStringLiteral("%1 \"%2\" %3 > %4").arg(nameOf(box), box->text()).arg(text).arg(room);
        }
    }
    return out;
}

/// What a small firm has on its first day: a store and a shop, the currency, customers, suppliers, products.
void seed(testsupport::ProgramSession& session)
{
    session.exec(QStringLiteral("DELETE FROM STOCK_ITEM"));
    session.exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')"));
    session.exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('B1', '門市')"));
    session.exec(QStringLiteral("DELETE FROM MONEY_ITEM"));
    session.exec(
        QStringLiteral("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('NTD', '新台幣', 1)"));
    for (const auto& [table, id, name] : {std::tuple{"CUSTOMER", "C001", "大同五金行"},
                                          {"CUSTOMER", "C002", "小林超市"},
                                          {"SUPPLIER", "S001", "永信工具股份有限公司"}})
        session.exec(QStringLiteral("INSERT INTO %1 (CORP_ID, CORP_NAME, CORP_SNAME, TAX_FLAG, CORP_TEL) "
                                    "VALUES (?, ?, ?, '0', '02-2345-6789')")
                         .arg(QLatin1String(table)),
                     {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(name).left(4)});
    const std::tuple<const char*, const char*, const char*, double, double> products[] = {
        {"P001", "4710000000011", "螺絲起子 十字 6 吋", 100, 60},
        {"P002", "4710000000028", "尖嘴鉗 8 吋", 250, 150},
        {"P003", "4710000000035", "捲尺 5 公尺", 120, 70}};
    for (const auto& [id, barcode, name, price, cost] : products) {
        session.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, STK_QTY_YN, UNIT_ID, "
                                    "SALE_PRICE, MONEY_ID, TAX_KIND, SUPP_CORP_ID) "
                                    "VALUES (?, ?, ?, 'Y', '支', ?, 'NTD', 'Y', 'S001')"),
                     {QString::fromLatin1(id), QString::fromLatin1(barcode), QString::fromUtf8(name), price});
        session.exec(
            QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, FIRST_COST, STD_COST, LAST_COST, AVG_COST, NOW_QTY) "
                           "VALUES (?, ?, ?, ?, ?, 100)"),
            {QString::fromLatin1(id), cost, cost, cost, cost});
    }
    core::iLoginSeek_cost = 1;
    core::sMain_stockid = QStringLiteral("A1");
    core::sSal_money_id = QStringLiteral("NTD");
    core::fSal_tax = 0.05;
}

/// The main window at the screen's size, shown as the program shows it after the log-in.
std::unique_ptr<shell::TFormMainErp> mainWindow()
{
    auto window = std::make_unique<shell::TFormMainErp>();
    window->setGeometry(QRect(QPoint(0, 0), screenSize()));
    window->show();
    ui::processPendingEvents();
    return window;
}

/// Opens a menu item's form; null (with a failure) when the item or its window is missing.
ui::Form* openItem(shell::TFormMainErp& window, int item)
{
    QAction* action = menuItem(window, item);
    EXPECT_NE(action, nullptr) << item;
    if (!action)
        return nullptr;
    action->trigger();
    QMdiSubWindow* sub = window.MDIClient->activeSubWindow();
    EXPECT_NE(sub, nullptr) << item;
    auto* form = sub ? qobject_cast<ui::Form*>(sub->widget()) : nullptr;
    if (form)
        form->fireFormTimer();
    ui::processPendingEvents();
    return form;
}

/// A document as the menu opens it, at its own size rather than maximised; null when it opens no child window.
ui::Form* openAtOwnSize(shell::TFormMainErp& window, int item)
{
    ui::Form* form = openItem(window, item);
    auto* sub = form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
    EXPECT_NE(sub, nullptr) << item;
    if (!sub)
        return nullptr;
    sub->showNormal();
    return form;
}

void enterSaleLines(ui::Form* form, std::initializer_list<std::pair<const char*, double>> lines)
{
    auto& sale = dynamic_cast<document::TFormDocument&>(*form);
    sale.newButton->click();
    sale.CDS_DataMaster->fieldByName(QStringLiteral("CUST_CORP_ID"))->setAsString(QStringLiteral("C001"));
    for (const auto& [code, qty] : lines)
        sale.enterLine(QString::fromLatin1(code), qty);
    ui::processPendingEvents();
}

class FormsOnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FormsOnScreen, AMaximisedFormFillsTheWorkAreaAndShowsEveryPanel)
{
    const ScreenCase& c = GetParam();
    testsupport::ProgramSession session(QStringLiteral("screen_%1").arg(c.item));
    seed(session);
    testsupport::DialogScript script;
    auto window = mainWindow();
    ui::Form* form = openItem(*window, c.item);
    ASSERT_NE(form, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showMaximized();
    ui::processPendingEvents();
    if (c.newSale)
        enterSaleLines(form, {{"P001", 3}, {"P002", 1}, {"P003", 2}});
    if (c.moreContacts)
        form->findChild<QToolButton*>(QStringLiteral("SBtnContShowHide"))->click();
    settle();

    EXPECT_EQ(sub->geometry(), window->MDIClient->viewport()->rect());
    EXPECT_EQ(sub->windowTitle(), form->windowTitle());
    EXPECT_FALSE(sub->windowTitle().contains(QLatin1String("app="))) << sub->windowTitle().toStdString();
    EXPECT_EQ(squashedParts(form), QStringList()) << "page shown on opening";
    if (auto* browse = dynamic_cast<core::TFormDataClass*>(form)) {
        EXPECT_FALSE(browse->searchColumn->currentText().isEmpty()) << browse->searchColumn->count();
    }
    saveScreen(*window, QString::fromLatin1(c.shot));
    if (c.moreContacts) {
        // The remark below the contacts is scrolled into view when it takes the focus.
        QApplication::setActiveWindow(window.get());
        auto* remark = form->findChild<QWidget*>(QStringLiteral("Memo1"));
        remark->setFocus();
        settle();
        auto* page = form->findChild<widgets::ScrollPage*>();
        ASSERT_NE(page, nullptr);
        const QRect shown(remark->mapTo(page->viewport(), QPoint(0, 0)), remark->size());
        EXPECT_TRUE(page->viewport()->rect().contains(shown.topLeft())) << shown.y();
    }
    // Every other page, and every page inside the record, is laid out as well when it is shown.
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    const int opened = pages ? pages->currentIndex() : -1;
    bool shot = false;
    for (int i = 0; pages && i < pages->count(); ++i) {
        if (i == opened || !pages->isTabVisible(i))
            continue;
        pages->setCurrentIndex(i);
        settle();
        EXPECT_EQ(squashedParts(form), QStringList()) << "page " << pages->tabText(i).toStdString();
        // The other of a list and its record, or the next page of settings.
        if (!std::exchange(shot, true))
            saveScreen(*window, QString::fromLatin1(c.shot) + QStringLiteral("_2"));
    }
    if (auto* inner = form->findChild<QTabWidget*>(QStringLiteral("PageControl2"))) {
        for (QWidget* p = inner; pages && p != form; p = p->parentWidget())
            if (const int at = pages->indexOf(p); at >= 0)
                pages->setCurrentIndex(at);
        for (int i = 0; i < inner->count(); ++i) {
            if (!inner->isTabVisible(i))
                continue;
            inner->setCurrentIndex(i);
            ui::processPendingEvents();
            EXPECT_EQ(squashedParts(form), QStringList()) << "record page " << inner->tabText(i).toStdString();
        }
    }
    if (c.newSale)
        script.expectMessage(QStringLiteral("確定關閉銷貨單據維護?"), ui::Yes);
    window->close();
}

INSTANTIATE_TEST_SUITE_P(MasterDataAndSale, FormsOnScreen,
                         ::testing::Values(ScreenCase{28, "product"}, ScreenCase{27, "customer", false, true},
                                           ScreenCase{26, "supplier", false, true}, ScreenCase{36, "sale", true},
                                           ScreenCase{80, "users"}, ScreenCase{82, "settings"},
                                           ScreenCase{31, "purchase"}, ScreenCase{45, "adjust"},
                                           ScreenCase{65, "receipt"}, ScreenCase{66, "voucher"}),
                         [](const auto& info) { return std::string(info.param.shot); });

// The home page fills the frame the program opens with.
TEST(FormsOnScreenHome, TheHomePageFillsTheWorkArea)
{
    testsupport::ProgramSession session(QStringLiteral("screen_home"));
    seed(session);
    testsupport::DialogScript script;
    auto window = mainWindow();
    QMdiSubWindow* home = window->MDIClient->activeSubWindow();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(ui::captionOf(home->widget()), "app=Flow");
    EXPECT_EQ(home->windowTitle(), QStringLiteral("首頁"));
    EXPECT_EQ(home->geometry(), window->MDIClient->viewport()->rect());
    EXPECT_EQ(window->statusPanels->panelText(0), QStringLiteral("共開啟1子視窗"));
    saveScreen(*window, QStringLiteral("home"));
    window->close();
}

// A document opened at its own size, not maximised: every total of four digits and more shows whole
// and the totals panel is not cut by the window.
TEST(FormsOnScreenSale, TotalsInThousandsShowWholeAtTheOpeningSize)
{
    testsupport::ProgramSession session(QStringLiteral("screen_sale_totals"));
    seed(session);
    testsupport::DialogScript script;
    auto window = mainWindow();
    ui::Form* form = openAtOwnSize(*window, 36);
    ASSERT_NE(form, nullptr);
    enterSaleLines(form, {{"P002", 4321}, {"P001", 1}});
    settle();
    auto* totals = form->findChild<QWidget*>(QStringLiteral("PanelTotals"));
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(squashedParts(form), QStringList());
    EXPECT_GE(totals->width(), totals->minimumSizeHint().width());
    EXPECT_TRUE(form->rect().contains(QRect(totals->mapTo(form, QPoint(0, 0)), totals->size())));
    saveScreen(*window, QStringLiteral("sale_opening_size"));
    script.expectMessage(QStringLiteral("確定關閉銷貨單據維護?"), ui::Yes);
    window->close();
}

QStringList amountsOutOfSight(QWidget* form);

// A goods receipt opened at its own size, as the menu opens it: its lines show their amount (小計)
// without scrolling, at the whole NT$ a new database ships with.
TEST(FormsOnScreenPurchase, ALineShowsItsWholeAmountAtTheOpeningSize)
{
    testsupport::ProgramSession session(QStringLiteral("screen_purchase_lines"));
    seed(session);
    testsupport::DialogScript script;
    auto window = mainWindow();
    ui::Form* form = openAtOwnSize(*window, 31);
    ASSERT_NE(form, nullptr);
    auto& receipt = dynamic_cast<document::TFormDocument&>(*form);
    receipt.newButton->click();
    receipt.CDS_DataMaster->fieldByName(QStringLiteral("SUPP_CORP_ID"))->setAsString(QStringLiteral("S001"));
    receipt.enterLine(QStringLiteral("P002"), 4321);
    settle();
    const int amount = testsupport::columnOf(*receipt.linesGrid, "AMT");
    ASSERT_GE(amount, 0);
    EXPECT_EQ(receipt.linesGrid->model()->index(0, amount).data(Qt::DisplayRole).toString(), QStringLiteral("648,150"));
    EXPECT_EQ(amountsOutOfSight(form), QStringList());
    saveScreen(*window, QStringLiteral("purchase_opening_size"));
    script.expectMessage(QStringLiteral("確定關閉進貨單據維護?"), ui::Yes);
    window->close();
}

// --- every registered form and report ------------------------------------------------------------

/// A form of the registry opened as the menu opens it: an MDI child in the work area, or a window of
/// its own (the reports).
struct Opened {
    QPointer<ui::Form> form;
    QPointer<QMdiSubWindow> sub;
};

Opened openAsTheMenuDoes(testsupport::ProgramSession& session, shell::TFormMainErp& window, const QString& name)
{
    Opened out;
    // Captioned with its menu row, which its rights are read by; a form no row opens by its name.
    const QVariant item = session.scalar(
        QStringLiteral("SELECT FIRST 1 ITEM_NO || '<' || ITEM_NAME || '>' FROM SYS_MENU WHERE UPPER(WINFORMNAME) = ? "
                       "ORDER BY ITEM_NO"),
        {name.mid(1).toUpper()});
    const QString title = item.isNull() ? name : item.toString();
    if (!ui::guarded([&] { window.CreateChildForm(name, title); }))
        return out;
    const QString caption = QStringLiteral("app=") + title;
    if (QMdiSubWindow* sub = window.MDIClient->activeSubWindow();
        sub && sub->widget() && ui::captionOf(sub->widget()) == caption) {
        out.sub = sub;
        out.form = qobject_cast<ui::Form*>(sub->widget());
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<ui::Form*>(w);
            form && !out.form && form->isVisible() && form->caption() == caption)
            out.form = form;
    if (out.form)
        out.form->fireFormTimer();
    settle();
    return out;
}

void closeOpened(const Opened& o)
{
    if (o.sub)
        delete o.sub.data();
    else if (o.form)
        delete o.form.data();
    ui::processPendingEvents();
}

/// A part of a Qt control (a tab row's arrows, a spin box's editor, a grid's corner) rather than a
/// control of the form.
bool partOfAControl(const QWidget* w, const QWidget* form)
{
    for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<const QTabBar*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QComboBox*>(p) || qobject_cast<const QScrollBar*>(p) ||
            qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QMdiSubWindow*>(p))
            return true;
    return false;
}

bool isInputOrButton(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

/// The inputs and buttons a person cannot fully see or reach: smaller than they need, cut off by a
/// group or a panel, outside the window or the screen; and a window larger than the work area.
QStringList outOfReach(const Opened& o, const QRect& workArea)
{
    QStringList out;
    QWidget* form = o.form;
    if (o.sub) {
        const QRect area = o.sub->mdiArea()->viewport()->rect();
        if (!area.contains(o.sub->geometry()))
            out << QStringLiteral("window %1x%2%3%4 outside the work area %5x%6")
                       .arg(o.sub->width())
                       .arg(o.sub->height())
                       .arg(o.sub->x() < 0 ? QString::number(o.sub->x()) : QStringLiteral("+%1").arg(o.sub->x()))
                       .arg(o.sub->y() < 0 ? QString::number(o.sub->y()) : QStringLiteral("+%1").arg(o.sub->y()))
                       .arg(area.width())
                       .arg(area.height());
    } else if (!workArea.contains(form->frameGeometry())) {
        const QRect f = form->frameGeometry();
        out << QStringLiteral("window %1x%2+%3+%4 outside the screen")
                   .arg(f.width())
                   .arg(f.height())
                   .arg(f.x())
                   .arg(f.y());
    }
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisible() || !isInputOrButton(w) || partOfAControl(w, form))
            continue;
        // A box only showing a value need not be as wide as a typed one: its value shows whole.
        const auto* display = qobject_cast<const QLineEdit*>(w);
        // A pixel less is the layout sharing out its room, not a box cut.
        const QSize need = w->sizeHint().boundedTo(w->maximumSize()) - QSize(1, 1);
        if (display && display->isReadOnly()) {
            if (display->fontMetrics().horizontalAdvance(display->text()) > display->contentsRect().width() - 8)
                out << QStringLiteral("%1 \"%2\" cut").arg(nameOf(w), display->text());
        } else if (w->width() < need.width() || w->height() < need.height()) {
            out << sizes(w, need);
        }
        // Shown whole by every group and panel up to the window: a record page that scrolls counts as
        // its window cutting what lies beyond, which the clerk must scroll to find.
        QRect r = w->rect();
        bool cut = false;
        for (QWidget* c = w; c != form && !cut; c = c->parentWidget()) {
            QWidget* p = c->parentWidget();
            if (const auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
                area && area->viewport() == p && !qobject_cast<const widgets::ScrollPage*>(area))
                break;
            r.translate(c->pos());
            cut = (r & p->rect()) != r;
        }
        const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (cut || !workArea.contains(onScreen))
            out << QStringLiteral("%1 cut off").arg(nameOf(w));
    }
    return out;
}

/// Date columns of the form's grids, shown or on a page behind, too narrow to show a date whole.
QStringList narrowDateColumns(QWidget* form)
{
    QStringList out;
    for (const widgets::DataGrid* grid : form->findChildren<widgets::DataGrid*>()) {
        // The style keeps a margin free on either side of a cell's text, and the grid line takes one.
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
        const int need = grid->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/16")) + margins;
        for (int c = 0; c < grid->dataModel()->columnCount(); ++c)
            if (const data::Field* f = grid->dataModel()->fieldAt(c);
                f && !grid->isColumnHidden(c) && platform::isDateMask(f->editMask()) && grid->columnWidth(c) < need)
                out << QStringLiteral("%1 date column %2 %3 < %4")
                           .arg(nameOf(grid), f->fieldName())
                           .arg(grid->columnWidth(c))
                           .arg(need);
    }
    return out;
}

/// Shown grids whose line amount (小計, AMT) lies beyond what the grid shows before it is scrolled:
/// the figure a clerk checks each line by.
QStringList amountsOutOfSight(QWidget* form)
{
    QStringList out;
    for (const widgets::DataGrid* grid : form->findChildren<widgets::DataGrid*>()) {
        if (!grid->isVisible())
            continue;
        const QHeaderView* header = grid->horizontalHeader();
        for (int c = 0; c < grid->dataModel()->columnCount(); ++c)
            if (const data::Field* f = grid->dataModel()->fieldAt(c);
                f && f->fieldName() == QLatin1String("AMT") && !grid->isColumnHidden(c)) {
                const int right = header->sectionPosition(c) + header->sectionSize(c);
                if (right > grid->viewport()->width())
                    out << QStringLiteral("%1 column %2 ends at %3 past %4")
                               .arg(nameOf(grid), grid->model()->headerData(c, Qt::Horizontal).toString())
                               .arg(right)
                               .arg(grid->viewport()->width());
            }
    }
    return out;
}

class RegistryOnScreen : public ::testing::Test {
  protected:
    void SetUp() override
    {
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("screen_registry"));
        seed(*session);
        window = mainWindow();
        QApplication::setActiveWindow(window.get());
        ui::processPendingEvents();
    }
    void TearDown() override
    {
        window.reset();
        session.reset();
    }
    /// Answers as AnswerAll does and counts the messages: a refusal a clerk is told of.
    struct CountedAnswers : testsupport::AnswerAll {
        int told = 0;
        QString lastText;
        bool yes = false; ///< a question is answered Yes rather than by its default
        ui::Button message(const ui::MessageRequest& request) override
        {
            ++told;
            lastText = request.text;
            return yes && (request.buttons & ui::Yes) ? ui::Yes : AnswerAll::message(request);
        }
    };
    /// Maximises an opened form's window and starts a new record by F5, as a clerk does: true when
    /// the form then takes one.
    bool startNewRecord(const Opened& o, const core::TFormDataClass& form)
    {
        o.sub->showMaximized();
        QApplication::setActiveWindow(window.get());
        settle();
        testsupport::press(Qt::Key_F5);
        settle();
        return o.form && form.CDS_DataMaster->state() == data::DataSetState::Insert;
    }
    std::unique_ptr<testsupport::ProgramSession> session;
    CountedAnswers answers;
    std::unique_ptr<shell::TFormMainErp> window;
};

// Every registered form and report, opened as the menu opens it, at its first size (its list, then
// its record) and maximised: each input and button shows at its natural size inside its window
// without scrolling, and the window inside the
// screen's work area; each date column of its grids, shown or not, is wide enough for a date.
TEST_F(RegistryOnScreen, EveryInputAndButtonIsWithinReach)
{
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(workArea.size(), screenSize());
    QStringList found;
    int opened = 0;
    for (const QString& name : ui::registeredForms()) {
        const Opened o = openAsTheMenuDoes(*session, *window, name);
        if (!o.form)
            continue;
        ++opened;
        for (const QString& fault : outOfReach(o, workArea) + narrowDateColumns(o.form) + amountsOutOfSight(o.form))
            found << name + QStringLiteral(" first size: ") + fault;
        // The record as the clerk sees it after the list, at the same size.
        auto* records = qobject_cast<core::TFormDataClass*>(o.form.data());
        if (records && records->formPages->currentWidget() != records->editPage) {
            records->showEditPage();
            settle();
            for (const QString& fault : outOfReach(o, workArea) + amountsOutOfSight(o.form))
                found << name + QStringLiteral(" first size, record: ") + fault;
        }
        static const QStringList pictures = {
            QStringLiteral("TForm1001001"), QStringLiteral("TForm1002001"), QStringLiteral("TForm1002007"),
            QStringLiteral("TForm1007006"), QStringLiteral("TForm1010005"), QStringLiteral("TForm2001011"),
            QStringLiteral("TForm3001008"), QStringLiteral("TFormChkRcv"),  QStringLiteral("TFormBankAccount")};
        if (pictures.contains(name))
            saveScreen(o.sub ? static_cast<QWidget&>(*window) : *o.form, name.mid(5).toLower());
        if (o.sub)
            o.sub->showMaximized();
        else
            o.form->showMaximized();
        settle();
        if (o.form)
            for (const QString& fault : outOfReach(o, workArea) + amountsOutOfSight(o.form))
                found << name + QStringLiteral(" maximised: ") + fault;
        closeOpened(o);
    }
    EXPECT_GT(opened, 150) << ui::registeredForms().size();
    EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
}

/// Runs a modal box over the form and closes it as a person would, after `meanwhile` ran while it
/// was up.
void overABox(QDialog& box, const std::function<void()>& meanwhile)
{
    QTimer::singleShot(0, &box, [&box, meanwhile] {
        meanwhile();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Return);
        if (box.isVisible())
            box.accept();
    });
    box.exec();
    // As the window system does: the window under the box is active again.
    if (QWidget* under = box.parentWidget())
        QApplication::setActiveWindow(under->window());
    settle();
}

// The form's keys belong to its window whatever holds the focus: after a picker whose cell editor
// went while it was up, after a message, and after the focused control was switched off (a record
// cancelled), a form key still reaches the form, on every registered form and report.
TEST_F(RegistryOnScreen, FormKeysReachTheFormAfterAPickerAndAMessage)
{
    QStringList found;
    int opened = 0;
    for (const QString& name : ui::registeredForms()) {
        const Opened o = openAsTheMenuDoes(*session, *window, name);
        if (!o.form)
            continue;
        ++opened;
        if (o.sub)
            o.sub->showMaximized();
        QApplication::setActiveWindow(o.form->window());
        settle();
        int reached = 0;
        // A key of the form's own, as F5 to F9 are.
        o.form->setKeyAction(Qt::Key_F12, [&reached] { ++reached; });
        const auto check = [&](const char* after) {
            const int before = reached;
            testsupport::press(Qt::Key_F12);
            if (reached == before) {
                const QWidget* f = QApplication::focusWidget();
                found << QStringLiteral("%1 after %2 (focus on %3)")
                             .arg(name, QLatin1String(after), f ? nameOf(f) : QStringLiteral("nothing"));
            }
        };
        check("opening");
        {
            QPointer<QWidget> focused = QApplication::focusWidget();
            ui::Form picker(o.form, ui::FormKind::Modal);
            auto* box = new QLineEdit(&picker);
            box->setFocus();
            overABox(picker, [focused] {
                if (focused)
                    focused->hide();
            });
            check("a picker");
            if (focused)
                focused->show();
        }
        if (o.form) {
            QMessageBox message(QMessageBox::Information, QStringLiteral("覆核"), QStringLiteral("已覆核"),
                                QMessageBox::Ok, o.form);
            overABox(message, [] {});
            check("a message");
        }
        if (QPointer<QWidget> focused = QApplication::focusWidget(); o.form && focused) {
            focused->setEnabled(false);
            settle();
            check("its control switched off");
            if (focused)
                focused->setEnabled(true);
        }
        if (o.form)
            o.form->setKeyAction(Qt::Key_F12, {});
        closeOpened(o);
    }
    EXPECT_GT(opened, 150);
    EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
}

/// What a person fills in on a report's criteria window, as shown: boxes, lists, check boxes, each
/// choice (the parent of its buttons), 確定 and 取消.
QList<QWidget*> filledInOn(core::TFormReportBase& report)
{
    QList<QWidget*> out;
    for (QWidget* w : report.findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || partOfAControl(w, &report))
            continue;
        const auto* line = qobject_cast<const QLineEdit*>(w);
        if ((line && !line->isReadOnly()) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w))
            out << w;
        else if (qobject_cast<QRadioButton*>(w) && !out.contains(w->parentWidget()))
            out << w->parentWidget();
    }
    return out << report.runButton << report.cancelButton;
}

// Every report's criteria window goes by keys: Tab, from its first box round to it again, reaches
// every shown box, list, choice, check box and both buttons, and Enter all of them up to 確定; passing
// through a range's boxes chooses nothing, and nothing keeps the keys.
TEST_F(RegistryOnScreen, EveryReportWindowIsGoneThroughByTabAndEnter)
{
    QStringList found;
    int reports = 0;
    for (const QString& name : ui::registeredForms()) {
        const Opened o = openAsTheMenuDoes(*session, *window, name);
        auto* report = qobject_cast<core::TFormReportBase*>(o.form.data());
        if (!report) {
            closeOpened(o);
            continue;
        }
        ++reports;
        QApplication::setActiveWindow(report);
        settle();
        const QList<QWidget*> inputs = filledInOn(*report);
        QList<bool> checked;
        const QList<QRadioButton*> radios = report->findChildren<QRadioButton*>();
        for (const QRadioButton* r : radios)
            checked << r->isChecked();
        const auto holding = [](const QWidget* input, const QWidget* focus) {
            return focus && (input == focus || input->isAncestorOf(focus) || focus->focusProxy() == input);
        };
        const auto walk = [&](int key, const char* by) {
            report->cancelButton->setFocus(Qt::OtherFocusReason);
            testsupport::press(Qt::Key_Tab); // round to the first
            QList<QWidget*> missing = inputs;
            for (int step = 0; step < 2 * inputs.size() + 4 && !missing.isEmpty(); ++step) {
                QWidget* focus = QApplication::focusWidget();
                missing.removeIf([&](const QWidget* w) { return holding(w, focus); });
                if (key == Qt::Key_Return && focus == report->runButton)
                    break; // Enter there runs the report
                testsupport::press(key);
            }
            missing.removeAll(key == Qt::Key_Return ? report->cancelButton : nullptr);
            for (const QWidget* w : missing)
                found << QStringLiteral("%1 %2 misses %3").arg(name, QLatin1String(by), nameOf(w));
        };
        walk(Qt::Key_Tab, "Tab");
        walk(Qt::Key_Return, "Enter");
        for (qsizetype i = 0; i < radios.size(); ++i)
            if (radios[i] && radios[i]->isChecked() != checked[i])
                found << QStringLiteral("%1 passing through changed %2").arg(name, nameOf(radios[i]->parentWidget()));
        closeOpened(o);
    }
    EXPECT_GT(reports, 100);
    EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
}

// The main window fills the screen's work area the first time the program starts, and each next start
// opens it where and as large as the last one left it, also when nothing changed in between and at the
// screen's top edge, where a title bar is looked for.
TEST(FormsOnScreenMain, TheFirstStartFillsTheScreenAndTheNextKeepsTheUsersSize)
{
    testsupport::ProgramSession session(QStringLiteral("screen_main"));
    testsupport::DialogScript script;
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    // One start: shown as last left, `change` done to it, closed; where it showed at first (the
    // window's own area, and its outer one) and whether maximised.
    const auto start = [](const std::function<void(shell::TFormMainErp&)>& change = {}) {
        shell::TFormMainErp window;
        window.showAsLastLeft();
        settle();
        const std::tuple shown{window.geometry(), window.frameGeometry(), window.isMaximized()};
        if (change) {
            change(window);
            settle();
        }
        window.close();
        return shown;
    };
    const auto first = start([](shell::TFormMainErp& w) { saveScreen(w, QStringLiteral("main_first_start")); });
    const auto [firstArea, firstFrame, firstMaximized] = first;
    EXPECT_TRUE(firstMaximized);
    EXPECT_TRUE(workArea.contains(firstFrame));
    EXPECT_GE(firstFrame.width(), workArea.width() - 2);
    EXPECT_GE(firstFrame.height(), workArea.height() - 2);
    EXPECT_EQ(start(), first) << "a start after one that changed nothing";
    EXPECT_EQ(start(), first);

    // Left by the user at the work area's corner, then elsewhere.
    for (const QPoint corner : {workArea.topLeft(), QPoint(100, 80)}) {
        QRect left;
        start([&](shell::TFormMainErp& w) {
            w.showNormal();
            w.resize(900, 600);
            w.move(corner);
            settle();
            left = w.geometry();
        });
        for (int again = 0; again < 2; ++again) {
            const auto [area, frame, maximized] = start();
            EXPECT_EQ(area, left) << "start " << again;
            EXPECT_EQ(frame.topLeft(), corner);
            EXPECT_FALSE(maximized);
        }
    }

    // As left on a larger screen: wider than this one and partly past its right edge.
    start([&](shell::TFormMainErp& w) {
        w.showNormal();
        w.setGeometry(workArea.right() - 300, workArea.top() + 40, workArea.width() + 400, workArea.height());
    });
    shell::TFormMainErp fromLargerScreen;
    fromLargerScreen.showAsLastLeft();
    settle();
    EXPECT_TRUE(workArea.contains(fromLargerScreen.frameGeometry())) << fromLargerScreen.frameGeometry().width();
    fromLargerScreen.close();
}

// The home page fills the work area again when a maximised child over it closes, and a child
// opened at its own size opens at the area's corner every time.
TEST(FormsOnScreenHome, TheHomePageStaysWholeAndChildrenOpenInOnePlace)
{
    testsupport::ProgramSession session(QStringLiteral("screen_home_back"));
    seed(session);
    testsupport::DialogScript script;
    auto window = mainWindow();
    QMdiSubWindow* home = window->MDIClient->activeSubWindow();
    ASSERT_NE(home, nullptr);
    ui::Form* product = openItem(*window, 28);
    ASSERT_NE(product, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(product->parentWidget());
    sub->showMaximized();
    settle();
    sub->close();
    settle();
    EXPECT_EQ(home->geometry(), window->MDIClient->viewport()->rect());
    EXPECT_TRUE(home->widget()->rect().contains(home->widget()->childrenRect()));

    // Opened at its own size twice: the same place and size both times.
    home->showMinimized();
    QList<QRect> places;
    for (int i = 0; i < 2; ++i) {
        ui::Form* form = openItem(*window, 28);
        ASSERT_NE(form, nullptr);
        auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        frame->showNormal();
        settle();
        places << frame->geometry();
        frame->close();
        settle();
    }
    EXPECT_EQ(places.value(0).topLeft(), QPoint(0, 0));
    EXPECT_EQ(places.value(0), places.value(1));
    window->close();
}

// The report center fills the work area however it comes back: opened again from the menu while
// open, after a maximised child over it closes, and closed and opened anew.
TEST(FormsOnScreenHome, TheReportCenterComesBackFillingTheWorkArea)
{
    testsupport::ProgramSession session(QStringLiteral("screen_report_center"));
    seed(session);
    testsupport::DialogScript script;
    auto window = mainWindow();
    const QRect area = window->MDIClient->viewport()->rect();
    const auto fills = [&](const QMdiSubWindow* sub) { return sub && (sub->isMaximized() || sub->geometry() == area); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ui::Form* center = openItem(*window, 90);
        ASSERT_NE(center, nullptr);
        QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(center->parentWidget());
        settle();
        EXPECT_TRUE(fills(frame)) << frame->geometry().width() << "x" << frame->geometry().height();
        frame->showMaximized();
        settle();
        ui::Form* product = openItem(*window, 28);
        ASSERT_NE(product, nullptr);
        qobject_cast<QMdiSubWindow*>(product->parentWidget())->showMaximized();
        settle();
        product->parentWidget()->close();
        settle();
        EXPECT_TRUE(fills(frame)) << frame->geometry().width() << "x" << frame->geometry().height();
        EXPECT_EQ(openItem(*window, 90), center);
        settle();
        EXPECT_TRUE(fills(frame)) << frame->geometry().width() << "x" << frame->geometry().height();
        frame->close();
        settle();
    }
    window->close();
}

// A report's criteria window opened from the report center goes when the center closes, and the
// form opened next takes its keys at once: F5 there starts a new record without a click first.
TEST(FormsOnScreenHome, AReportWindowGoesWithTheReportCenterAndTheNextFormTakesTheKeys)
{
    testsupport::ProgramSession session(QStringLiteral("screen_report_window"));
    seed(session);
    testsupport::DialogScript script;
    auto window = mainWindow();
    QApplication::setActiveWindow(window.get());
    auto* center = qobject_cast<reports::TFormReportCenter*>(openItem(*window, 90));
    ASSERT_NE(center, nullptr);
    QTreeWidgetItem* stockBook = nullptr;
    for (QTreeWidgetItemIterator it(center->reportTree); *it; ++it)
        if ((*it)->text(2) == QLatin1String("1009010"))
            stockBook = *it;
    ASSERT_NE(stockBook, nullptr);
    stockBook->parent()->setExpanded(true);
    center->reportTree->scrollToItem(stockBook);
    settle();
    const QPoint row = center->reportTree->visualItemRect(stockBook).center();
    // The view takes a double click on the row pressed first.
    QTest::mousePress(center->reportTree->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(center->reportTree->viewport(), Qt::LeftButton, {}, row);
    settle();
    QPointer<ui::Form> report;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<core::TFormReportBase*>(w); form && form->isVisible())
            report = form;
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(QApplication::activeWindow(), report.data());
    testsupport::screenshot(window.get(), QStringLiteral("report_over_center"));

    center->parentWidget()->close();
    settle();
    EXPECT_TRUE(report.isNull() || !report->isVisible());
    auto* account = qobject_cast<core::TFormDataClass*>(openItem(*window, 52));
    ASSERT_NE(account, nullptr);
    testsupport::press(Qt::Key_F5);
    EXPECT_EQ(account->CDS_DataMaster->state(), data::DataSetState::Insert);
    if (account->CDS_DataMaster->state() == data::DataSetState::Insert) {
        script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
        testsupport::press(Qt::Key_F9);
    }
    window->close();
}

// A window opened by a link of the maximised home page comes in front of it with the focus, the first
// time and again when the home page was brought forward meanwhile, and at the size of its fields.
TEST(FormsOnScreenHome, AWindowOpenedFromTheFlowChartComesInFront)
{
    testsupport::ProgramSession session(QStringLiteral("screen_home_link"));
    seed(session);
    QDir().mkpath(session.dir() + QStringLiteral("/Corvilow"));
    QFile page(session.dir() + QStringLiteral("/Corvilow/tallyvoflow.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(
        QStringLiteral("<html><body><p><a href=\"tallyvoflow.html?90&lt;報表中心&gt;\">報表中心</a></p></body></html>")
            .toUtf8());
    page.close();
    testsupport::DialogScript script;
    auto window = mainWindow();
    QApplication::setActiveWindow(window.get());
    QMdiSubWindow* home = window->MDIClient->activeSubWindow();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(home->isMaximized());
    auto* browser = home->widget()->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    const auto clickTheLink = [&] {
        const QTextBlock block = browser->document()->firstBlock();
        QTextCursor at(browser->document());
        at.setPosition(block.position() + 1);
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(at).center());
        settle();
    };
    const auto inFront = [&]() -> QMdiSubWindow* {
        QMdiSubWindow* active = window->MDIClient->activeSubWindow();
        const auto stack = window->MDIClient->subWindowList(QMdiArea::StackingOrder);
        EXPECT_TRUE(!stack.isEmpty() && stack.last() == active) << "the active window is not on top";
        EXPECT_TRUE(active && active->widget()->isAncestorOf(QApplication::focusWidget()));
        return active;
    };
    clickTheLink();
    QMdiSubWindow* reports = inFront();
    ASSERT_NE(reports, nullptr);
    EXPECT_EQ(ui::captionOf(reports->widget()), QStringLiteral("app=90<報表中心>"));

    window->MDIClient->setActiveSubWindow(home);
    home->showMaximized();
    settle();
    ASSERT_EQ(window->MDIClient->activeSubWindow(), home);
    clickTheLink();
    EXPECT_EQ(inFront(), reports);
    const QSize room = window->MDIClient->viewport()->size();
    EXPECT_EQ(reports->size(), reports->size().expandedTo(reports->sizeHint()).boundedTo(room));
    saveScreen(*window, QStringLiteral("home_link"));
    window->close();
}

// Grids a clerk fills row by row take a new row by keys as the document lines do: Down in the empty
// grid, with a new record and with a stored one.
TEST(FormsOnScreenGrids, EditableGridsTakeARowByKeys)
{
    testsupport::ProgramSession session(QStringLiteral("screen_grids"));
    seed(session);
    testsupport::AnswerAll answers;
    auto window = mainWindow();
    struct GridCase {
        int item;
        const char* grid;
        const char* page; ///< the page of the record that holds it; null: the first
    };
    const GridCase cases[] = {{27, "DBGrid_Cont", nullptr},
                              {27, "DBGrid2", "TabFrei"},
                              {27, "DBGrid3", "TabDo"},
                              {26, "DBGrid_Cont", nullptr},
                              {64, "DBGrid4", "TabSheetCheque"}};
    for (const GridCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + c.grid);
        ui::Form* form = openItem(*window, c.item);
        ASSERT_NE(form, nullptr);
        qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
        QApplication::setActiveWindow(window.get());
        settle();
        testsupport::press(Qt::Key_F5);
        settle();
        if (auto* more = form->findChild<QToolButton*>(QStringLiteral("SBtnContShowHide")); more && !c.page)
            more->click();
        if (c.page) {
            auto* page = form->findChild<QWidget*>(QLatin1String(c.page));
            ASSERT_NE(page, nullptr);
            auto* pages = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
            ASSERT_NE(pages, nullptr);
            pages->setCurrentWidget(page);
        }
        settle();
        auto* grid = form->findChild<widgets::DataGrid*>(QLatin1String(c.grid));
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->isVisible());
        grid->setFocus();
        const int before = grid->model()->rowCount();
        QTest::keyClick(grid, Qt::Key_Down);
        settle();
        EXPECT_EQ(grid->model()->rowCount(), before + 1);
        if (c.item == 64)
            saveScreen(*window, QStringLiteral("pay_cheques"));
        testsupport::press(Qt::Key_F9);
        settle();
        delete form->parentWidget();
        settle();
    }
    window->close();
}

/// Whether a person can type into some column of the grid: the rows it shows are a clerk's to fill.
bool editable(const widgets::DataGrid* grid)
{
    const widgets::DataSetModel* model = grid->dataModel();
    const data::ClientDataSet* set = model->dataSet();
    if (!grid->isEnabled() || model->readOnly() || !set || !set->active() || !set->canModify())
        return false;
    for (int c = 0; c < model->columnCount(); ++c) {
        const data::Field* f = model->fieldAt(c);
        if (f && !model->columns().at(size_t(c)).readOnly && !f->readOnly() && !f->isCalculated() &&
            !grid->isColumnHidden(c))
            return true;
    }
    return false;
}

/// Brings forward every page that holds the widget.
void showPagesOf(QWidget* w)
{
    for (QWidget* c = w; c && c->parentWidget(); c = c->parentWidget())
        if (auto* pages = qobject_cast<QTabWidget*>(c->parentWidget()->parentWidget()); pages && pages->indexOf(c) >= 0)
            pages->setCurrentWidget(c);
}

// Every grid a clerk types rows into, on every registered form with a new record started by F5,
// takes a new row by Down on its last row, as the document line grids do, or says why it does not,
// and Enter in the new row's cell moves on.
TEST_F(RegistryOnScreen, EveryEditableGridTakesARowByKeys)
{
    // Rows that come from elsewhere: the documents a settlement or an invoice loads, a product's
    // price levels and its stores.
    static const QStringList madeByTheProgram = {
        QStringLiteral("TFormPay DBGrid2"),     QStringLiteral("TFormRec DBGrid2"),
        QStringLiteral("TFormInvoice DBGrid2"), QStringLiteral("TFormOutvoice DBGrid2"),
        QStringLiteral("TFormProduct DBGrid2"), QStringLiteral("TFormProduct DBGrid3")};
    QStringList found;
    int grids = 0;
    for (const QString& name : ui::registeredForms()) {
        const Opened o = openAsTheMenuDoes(*session, *window, name);
        auto* form = qobject_cast<core::TFormDataClass*>(o.form.data());
        if (!form || !o.sub) {
            closeOpened(o);
            continue;
        }
        if (startNewRecord(o, *form))
            for (widgets::DataGrid* grid : form->findChildren<widgets::DataGrid*>()) {
                if (grid == form->browseGrid || !editable(grid) ||
                    madeByTheProgram.contains(name + QLatin1Char(' ') + grid->objectName()))
                    continue;
                showPagesOf(grid);
                settle();
                if (!grid->isVisible())
                    continue;
                ++grids;
                grid->setFocus();
                const int before = grid->model()->rowCount();
                if (before > 0)
                    grid->setCurrentIndex(grid->model()->index(before - 1, grid->currentIndex().column()));
                const int told = answers.told;
                QTest::keyClick(grid, Qt::Key_Down);
                settle();
                // A row, or a message saying why not (a document's lines wait for its party).
                if (grid->model()->rowCount() <= before && answers.told == told) {
                    found << name + QStringLiteral(" ") + grid->objectName();
                    continue;
                }
                // Enter in the new row's cell moves on, so the next text goes into the next cell.
                const QModelIndex typed = grid->currentIndex();
                testsupport::press(Qt::Key_Return);
                settle();
                if (answers.told == told && grid->currentIndex() == typed)
                    found << name + QStringLiteral(" ") + grid->objectName() + QStringLiteral(" Enter stays");
            }
        if (o.form)
            testsupport::press(Qt::Key_F9);
        settle();
        closeOpened(o);
    }
    EXPECT_GT(grids, 10);
    EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
}

// A date is typed as a date wherever it is edited, the field knowing it holds one: in the boxes of
// the records and documents and in the date cells of their grids, digits alone fill its places and
// a text that is no date is refused as it is written, the field keeping what it held.
TEST_F(RegistryOnScreen, EveryDateBoxAndDateCellTakesDigitsAsADate)
{
    const struct {
        const char* form;
        const char* grid; ///< the grid whose cell of the field is typed in; null: the field's box
        const char* field;
    } cases[] = {
        {"TFormBankAccount", nullptr, "OPEN_DATE"}, {"TFormEmployee", nullptr, "BIRTH_DAY"},
        {"TFormProject", nullptr, "INI_DATE"},      {"TFormFixBill", nullptr, "CALL_DATE"},
        {"TFormCustSale", nullptr, "INVOICE_DATE"}, {"TFormCustQuote", nullptr, "END_DATE"},
        {"TFormCustomer", "DBGrid3", "DO_DATE"},    {"TFormRec", "DBGrid4", "EXPDATE"},
        {"TFormRec", "DBGrid1", "BILL_DATE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.field);
        const Opened o = openAsTheMenuDoes(*session, *window, QLatin1String(c.form));
        auto* form = qobject_cast<core::TFormDataClass*>(o.form.data());
        ASSERT_TRUE(form && o.sub);
        ASSERT_TRUE(startNewRecord(o, *form));
        QWidget* control = c.grid ? form->findChild<QWidget*>(QLatin1String(c.grid)) : nullptr;
        if (!c.grid)
            for (widgets::DBEdit* box : form->findChildren<widgets::DBEdit*>())
                if (box->dataField() == QLatin1String(c.field))
                    control = box;
        ASSERT_NE(control, nullptr);
        if (control == form->browseGrid)
            form->formPages->setCurrentWidget(form->browsePage);
        showPagesOf(control);
        settle();
        ASSERT_TRUE(control->isVisible());
        auto* grid = qobject_cast<widgets::DataGrid*>(control);
        data::Field* field = nullptr;
        int column = -1;
        if (grid) {
            grid->setFocus();
            if (grid->model()->rowCount() == 0)
                testsupport::press(Qt::Key_Down);
            settle();
            for (int i = 0; i < grid->dataModel()->columnCount(); ++i)
                if (data::Field* f = grid->dataModel()->fieldAt(i); f && f->fieldName() == QLatin1String(c.field))
                    std::tie(field, column) = std::pair(f, i);
        } else {
            field = qobject_cast<widgets::DBEdit*>(control)->field();
        }
        ASSERT_TRUE(field && field->fieldName() == QLatin1String(c.field));
        for (const auto& [typed, kept] : {std::pair("20261216", true), std::pair("20261399", false)}) {
            SCOPED_TRACE(typed);
            if (grid) {
                grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), column));
                grid->setFocus();
            } else {
                control->setFocus();
                qobject_cast<QLineEdit*>(control)->selectAll();
            }
            const int told = answers.told;
            testsupport::type(QString::fromLatin1(typed));
            testsupport::press(Qt::Key_Tab);
            settle();
            EXPECT_EQ(field->asString(), QStringLiteral("2026/12/16"));
            if (kept) {
                EXPECT_EQ(answers.told, told) << answers.lastText.toStdString();
            } else {
                EXPECT_EQ(answers.told, told + 1);
                EXPECT_EQ(answers.lastText, QStringLiteral("2026/13/99 不是正確的日期..!"));
            }
        }
        testsupport::press(Qt::Key_Escape);
        settle();
        closeOpened(o);
    }
}

// A date refused in a row being typed, told by a real message box (its own event loop) and
// closed by Enter, leaves the cell to be typed again: the Enter that ended the cell went on to a
// second commit of the same editor while the box's loop closed it, and the program fell over.
TEST_F(RegistryOnScreen, ARefusedDateToldByARealMessageBoxLeavesTheCellToBeTypedAgain)
{
    const Opened o = openAsTheMenuDoes(*session, *window, QStringLiteral("TFormCustomer"));
    auto* form = qobject_cast<core::TFormDataClass*>(o.form.data());
    ASSERT_TRUE(form && o.sub);
    ASSERT_TRUE(startNewRecord(o, *form));
    auto* grid = form->findChild<widgets::DataGrid*>(QStringLiteral("DBGrid3"));
    ASSERT_NE(grid, nullptr);
    showPagesOf(grid);
    settle();
    grid->setFocus();
    testsupport::press(Qt::Key_Down);
    settle();
    QStringList told;
    QTimer pressEnter;
    QObject::connect(&pressEnter, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    ui::setDialogService(nullptr);
    pressEnter.start(100);
    testsupport::type(QStringLiteral("20261399"));
    testsupport::press(Qt::Key_Return);
    QTest::qWait(500);
    pressEnter.stop();
    ui::setDialogService(&answers);
    EXPECT_EQ(told, QStringList{QStringLiteral("2026/13/99 不是正確的日期..!")});
    data::Field* date = grid->dataModel()->dataSet()->fieldByName(QStringLiteral("DO_DATE"));
    EXPECT_TRUE(date->isNull()) << date->asString().toStdString();
    grid->setFocus();
    testsupport::press(Qt::Key_Escape);
    settle();
    testsupport::press(Qt::Key_F9);
    settle();
    closeOpened(o);
}

/// What a clerk types into on a record's page as shown: boxes, lists, check boxes, text areas, each
/// choice (the parent of its radio buttons) and each grid taking typing, a grid being one stop.
QList<QWidget*> typedInto(QWidget* page, QWidget* form)
{
    QList<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || partOfAControl(w, form))
            continue;
        if (qobject_cast<QRadioButton*>(w)) {
            if (!out.contains(w->parentWidget()))
                out << w->parentWidget();
            continue;
        }
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        const auto* line = qobject_cast<const QLineEdit*>(w);
        const auto* text = qobject_cast<const QPlainTextEdit*>(w);
        const auto* grid = qobject_cast<const widgets::DataGrid*>(w);
        if ((line && !line->isReadOnly()) || (text && !text->isReadOnly()) || (grid && editable(grid)) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            out << w;
    }
    return out;
}

/// The grid holding the focus (or its cell editor), or null.
widgets::DataGrid* gridHolding(QWidget* focus)
{
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (auto* grid = qobject_cast<widgets::DataGrid*>(w))
            return grid;
    return nullptr;
}

// Every registered form, opened as the menu opens it with a new record started by F5, is typed by
// keys from its first box: Enter reaches every box, list, check box, choice and grid shown on the
// record, a grid being one stop, which keeps Enter and Tab for its cells and which Ctrl+Down leaves
// for the next box (the payment's footer after its lines).
TEST_F(RegistryOnScreen, EnterReachesEveryShownInputOfANewRecord)
{
    QStringList found;
    int forms = 0;
    for (const QString& name : ui::registeredForms()) {
        const Opened o = openAsTheMenuDoes(*session, *window, name);
        auto* form = qobject_cast<core::TFormDataClass*>(o.form.data());
        if (!form || !o.sub) {
            closeOpened(o);
            continue;
        }
        if (startNewRecord(o, *form)) {
            ++forms;
            const QList<QWidget*> inputs = typedInto(form->editPage, form);
            QList<QPointer<QWidget>> missing;
            for (QWidget* w : inputs)
                missing << w;
            const auto holding = [](const QWidget* input, const QWidget* focus) {
                return focus && (input == focus || input->isAncestorOf(focus) || focus->focusProxy() == input);
            };
            QStringList walk;
            const int told = answers.told;
            for (int step = 0; step < 3 * inputs.size() + 6 && o.form && !missing.isEmpty(); ++step) {
                QWidget* focus = QApplication::focusWidget();
                missing.removeIf([&](const QPointer<QWidget>& w) { return !w || holding(w, focus); });
                if (const QString at = focus ? nameOf(focus) : QStringLiteral("nothing");
                    walk.isEmpty() || walk.last() != at)
                    walk << at;
                // A code the record cannot be without is typed as the clerk would, when its refusal names it.
                const int before = answers.told;
                if (gridHolding(focus)) {
                    testsupport::press(Qt::Key_Down, Qt::ControlModifier);
                    static const QStringList pictures = {QStringLiteral("TFormCustSale"), QStringLiteral("TFormPay"),
                                                         QStringLiteral("TFormAsmWork")};
                    if (pictures.contains(name) && walk.count(walk.last()) == 1) {
                        settle();
                        saveScreen(*window, name.mid(5).toLower() + QStringLiteral("_past_its_lines"));
                    }
                } else {
                    testsupport::press(Qt::Key_Return);
                }
                settle();
                if (answers.told > before && QApplication::focusWidget() == focus)
                    for (const auto& [named, code] :
                         {std::pair("客戶", "C001"), {"廠商", "S001"}, {"撥入倉", "B1"}, {"倉", "A1"}})
                        if (answers.lastText.contains(QString::fromUtf8(named))) {
                            testsupport::type(QString::fromLatin1(code));
                            break;
                        }
            }
            QStringList unreached;
            for (const QPointer<QWidget>& w : missing)
                if (w)
                    unreached << nameOf(w);
            if (!unreached.isEmpty())
                found << QStringLiteral("%1 misses %2 (Enter went %3; %4 messages, the last \"%5\")")
                             .arg(name, unreached.join(QLatin1Char(' ')), walk.join(QStringLiteral(" > ")))
                             .arg(answers.told - told)
                             .arg(answers.told > told ? answers.lastText : QString());
            // F9 gives the record up and switches its boxes off under the focus; the keys stay the
            // form's, and F5 starts the next record.
            answers.yes = true;
            testsupport::press(Qt::Key_F9);
            answers.yes = false;
            settle();
            if (o.form && form->CDS_DataMaster->state() == data::DataSetState::Browse) {
                testsupport::press(Qt::Key_F5);
                settle();
                if (o.form && form->CDS_DataMaster->state() != data::DataSetState::Insert)
                    found << name + QStringLiteral(" F5 after F9 started no record");
            } else if (o.form) {
                found << name + QStringLiteral(" F9 gave up nothing");
            }
        }
        if (o.form)
            testsupport::press(Qt::Key_F9);
        settle();
        closeOpened(o);
    }
    EXPECT_GT(forms, 40);
    EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
}

// Every registered form whose rows are named by a code the clerk types refuses to save a new row
// whose code box was left empty (or holds only blanks), in words that name the box, which takes the
// focus; nothing is stored.
TEST_F(RegistryOnScreen, EveryTypedCodeIsRequiredAtTheSave)
{
    QStringList found;
    int forms = 0;
    for (const QString& name : ui::registeredForms()) {
        const Opened o = openAsTheMenuDoes(*session, *window, name);
        auto* form = qobject_cast<core::TFormDataClass*>(o.form.data());
        if (!form || !o.sub || form->browseTable().keyEntry != core::BrowseTable::KeyEntry::Typed) {
            closeOpened(o);
            continue;
        }
        const core::BrowseTable table = form->browseTable();
        const bool started = startNewRecord(o, *form);
        data::Field* code = o.form ? form->CDS_DataMaster->findField(table.key) : nullptr;
        if (code && started) {
            ++forms;
            const int before = session->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.table)).toInt();
            for (const QString& typed : {QString(), QStringLiteral("  ")}) {
                // A form may refuse blanks as they are typed; the save must refuse what is left.
                ui::guarded([&] { code->setAsString(typed); });
                const int told = answers.told;
                testsupport::press(Qt::Key_F8);
                settle();
                const QWidget* focused = QApplication::focusWidget();
                const auto* box = qobject_cast<const widgets::DBEdit*>(focused);
                if (answers.told == told || form->CDS_DataMaster->state() != data::DataSetState::Insert)
                    found << name + QStringLiteral(": saved without a code \"") + typed + QLatin1Char('"');
                else if (!box || box->field() != code)
                    found << name + QStringLiteral(": focus on %1 after \"%2\"")
                                        .arg(focused ? nameOf(focused) : QStringLiteral("nothing"), answers.lastText);
                else if (answers.lastText.contains(table.key, Qt::CaseInsensitive))
                    found << name + QStringLiteral(": \"%1\" names the column, not the box").arg(answers.lastText);
            }
            if (session->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.table)).toInt() != before)
                found << name + QStringLiteral(": a row was stored");
        }
        closeOpened(o);
    }
    EXPECT_GT(forms, 15);
    EXPECT_EQ(found, QStringList()) << found.join(QLatin1Char('\n')).toStdString();
}

} // namespace
