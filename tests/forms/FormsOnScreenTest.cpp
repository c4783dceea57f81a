// Forms as a clerk meets them inside the main window on the smallest screen the program supports:
// opened from the menu and maximised, each fills the work area and shows every group and panel at
// least at its natural size. With TALLYVO_SCREENSHOTS set to a folder, each screen is also saved
// there (on a real display, the whole screen).
#include "core/FrmDataClass.h"
#include "core/Globals.h"
#include "core/document/DocumentForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/RecordButtons.h"
#include "shell/FrmMainErp.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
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

/// What a small firm has on its first day: a store, the currency, customers, suppliers, products.
void seed(testsupport::ProgramSession& session)
{
    session.exec(QStringLiteral("DELETE FROM STOCK_ITEM"));
    session.exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')"));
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

void enterSaleLines(ui::Form* form, std::initializer_list<std::pair<const char*, double>> lines)
{
    auto& sale = dynamic_cast<document::TFormDocument&>(*form);
    sale.dbSBtnNew1->click();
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
    EXPECT_EQ(window->StatusBar1->panelText(0), QStringLiteral("共開啟1子視窗"));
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
    ui::Form* form = openItem(*window, 36);
    ASSERT_NE(form, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showNormal();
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

} // namespace
