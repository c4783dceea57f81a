// Forms as a clerk meets them inside the main window on the smallest screen the program supports:
// opened from the menu and maximised, each fills the work area and shows every group and panel at
// least at its natural size. With TALLYVO_SCREENSHOTS set to a folder, each screen is also saved
// there (on a real display, the whole screen).
#include "core/Globals.h"
#include "core/document/DocumentForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/widgets/RecordButtons.h"
#include "shell/FrmMainErp.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {

struct ScreenCase {
    int item;         ///< the menu row the form opens from
    const char* shot; ///< the picture's name
    bool newSale = false;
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

/// Widgets given less room than they need: a squashed group, a panel cut off.
QStringList squashedParts(QWidget* form)
{
    QStringList out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Hidden tab pages are laid out when they are shown.
        if (!w->isVisible() || !w->layout())
            continue;
        const QSize need = w->minimumSizeHint();
        if (qobject_cast<QGroupBox*>(w) && (w->height() < need.height() || w->width() < need.width()))
            out << QStringLiteral("%1 %2x%3 < %4x%5")
                       .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                      : w->objectName())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(need.width())
                       .arg(need.height());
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

class FormsOnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FormsOnScreen, AMaximisedFormFillsTheWorkAreaAndShowsEveryPanel)
{
    const ScreenCase& c = GetParam();
    testsupport::ProgramSession session(QStringLiteral("screen_%1").arg(c.item));
    seed(session);
    testsupport::DialogScript script;
    auto window = std::make_unique<shell::TFormMainErp>();
    window->setGeometry(QRect(QPoint(0, 0), screenSize()));
    window->show();
    ui::processPendingEvents();
    QAction* item = menuItem(*window, c.item);
    ASSERT_NE(item, nullptr);
    item->trigger();
    QMdiSubWindow* sub = window->MDIClient->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* form = qobject_cast<ui::Form*>(sub->widget());
    ASSERT_NE(form, nullptr);
    form->fireFormTimer();
    sub->showMaximized();
    ui::processPendingEvents();
    if (c.newSale) {
        auto& sale = dynamic_cast<document::TFormDocument&>(*form);
        sale.dbSBtnNew1->click();
        sale.CDS_DataMaster->fieldByName(QStringLiteral("CUST_CORP_ID"))->setAsString(QStringLiteral("C001"));
        sale.enterLine(QStringLiteral("P001"), 3);
        sale.enterLine(QStringLiteral("P002"), 1);
        sale.enterLine(QStringLiteral("P003"), 2);
        ui::processPendingEvents();
    }

    EXPECT_EQ(sub->geometry(), window->MDIClient->viewport()->rect());
    EXPECT_EQ(squashedParts(form), QStringList()) << "page shown on opening";
    saveScreen(*window, QString::fromLatin1(c.shot));
    if (auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PageControl1")); pages && pages->count() > 1) {
        pages->setCurrentIndex(pages->currentIndex() == 0 ? 1 : 0);
        ui::processPendingEvents();
        EXPECT_EQ(squashedParts(form), QStringList()) << "other page";
        saveScreen(*window, QString::fromLatin1(c.shot) + QStringLiteral("_2"));
    }
    if (c.newSale)
        script.expectMessage(QStringLiteral("確定關閉銷貨單據維護?"), ui::Yes);
    window->close();
}

INSTANTIATE_TEST_SUITE_P(MasterDataAndSale, FormsOnScreen,
                         ::testing::Values(ScreenCase{28, "product"}, ScreenCase{27, "customer"},
                                           ScreenCase{26, "supplier"}, ScreenCase{36, "sale", true},
                                           ScreenCase{80, "users"}, ScreenCase{82, "settings"}),
                         [](const auto& info) { return std::string(info.param.shot); });

} // namespace
