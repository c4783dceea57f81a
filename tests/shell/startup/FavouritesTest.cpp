// Favourites over EMPLOYEE_MENU, on their own and through the main window's side panel.
#include "StartupSupport.h"
#include "core/MorvaneDataMod.h"
#include "platform/db/Connection.h"
#include "platform/widgets/Controls.h"
#include "shell/MainErpFavourites.h"
#include "shell/MainErpStartup.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The number is read from the digits that open the caption. "7<a<b>>" gives 7 although the name
// holds brackets itself, a bare "36" needs no bracket at all, and a caption that does not open
// with a digit, the empty one included, gives 0.
TEST(Favourites, ItemNumberOfACaption)
{
    const struct {
        const char* caption;
        int number;
    } cases[] = {{"36<銷貨單據維護>", 36}, {"7<a<b>>", 7}, {"36", 36}, {"<x>", 0}, {"ab<x>", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(shell::captionItemNumber(QString::fromUtf8(c.caption)), c.number) << c.caption;
}

TEST(Favourites, AddedOncePerUserListedInNumberOrderAndRemoved)
{
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("fav_store"));
    db::Connection c(testsupport::embeddedParams(dbPath));
    shell::Favourites favourites(c);

    EXPECT_TRUE(favourites.add(QStringLiteral("U1"), QStringLiteral("16<商品單位維護>")));
    EXPECT_FALSE(favourites.add(QStringLiteral("U1"), QStringLiteral("16<商品單位維護>"))); // already there
    // The name inside the brackets is not what gets listed: "<x>" goes in here, and list() below
    // returns the name that SYS_MENU has for item 15.
    EXPECT_TRUE(favourites.add(QStringLiteral("U1"), QStringLiteral("15<x>")));
    EXPECT_TRUE(favourites.add(QStringLiteral("U2"), QStringLiteral("16<商品單位維護>")));
    // Neither a blank caption nor one without a leading number names a menu item, so nothing is
    // stored and add() answers false.
    EXPECT_FALSE(favourites.add(QStringLiteral("U1"), QStringLiteral("  ")));
    EXPECT_FALSE(favourites.add(QStringLiteral("U1"), QStringLiteral("關於 Tallyvo")));
    // A quote in a user id is a value, not SQL.
    EXPECT_TRUE(favourites.add(QStringLiteral("O'Neil"), QStringLiteral("15<x>")));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE_MENU WHERE EMPLOYEE_ID = 'U1' AND ITEM_NO = 16"))
                  .toInt(),
              1);

    const std::vector<shell::Favourite> list = favourites.list(QStringLiteral("U1"));
    // An ASSERT, because the next lines index the list. Item 15 was added after 16 and still comes
    // first.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].caption(), QStringLiteral("15<商品分類維護>")); // the name comes from SYS_MENU
    EXPECT_EQ(list[1].caption(), QStringLiteral("16<商品單位維護>"));

    // Only the number in the caption counts for a removal, so the wrong name "whatever" still hits
    // item 16. The result is the number of rows removed.
    EXPECT_EQ(favourites.remove(QStringLiteral("U1"), QStringLiteral("16<whatever>")), 1);
    EXPECT_EQ(favourites.list(QStringLiteral("U1")).size(), 1u);
    EXPECT_EQ(favourites.list(QStringLiteral("U2")).size(), 1u); // another user's favourite stays
}

// The least of a main window that MainErpStartup can work on. The order of members matters: window
// comes first because mdi and status are created as its children, and startup comes last so that
// it is destroyed before the widgets it points to.
struct SidePanel {
    QMainWindow window;
    QMdiArea* mdi = new QMdiArea(&window);
    widgets::PanelStatusBar* status = new widgets::PanelStatusBar(&window, 6);
    QStringList clicked;
    std::unique_ptr<shell::MainErpStartup> startup;

    SidePanel()
    {
        window.setCentralWidget(mdi);
        window.setStatusBar(status);
        shell::MainErpParts parts;
        parts.window = &window;
        parts.mdi = mdi;
        parts.statusBar = status;
        // Records the caption instead of opening a form, so a test can see which menu item a
        // favourite stands for.
        parts.directClick = [this](const QString& caption) { clicked << caption; };
        startup = std::make_unique<shell::MainErpStartup>(parts);
    }
    QList<QToolButton*> items() const
    {
        // Direct children only, so that a tool button nested deeper in the bar is not taken for a
        // favourite.
        return startup->favouritesBar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    }
};

TEST(Favourites, ButtonsActOnTheLastMenuItemClicked)
{
    startuptest::ProgramFolder folder(QStringLiteral("fav-panel"));
    // The module comes before the panel: SidePanel hands over neither a connection nor a user, yet
    // the favourites land in this module's database under U7.
    startuptest::DataModule module(folder, testsupport::freshDatabase(QStringLiteral("fav_panel")),
                                   QStringLiteral("U7"));
    SidePanel panel;

    panel.status->setPanelText(4, QStringLiteral("15<商品分類維護>"));
    panel.startup->addFavouriteButton->click();
    panel.status->setPanelText(4, QStringLiteral("16<商品單位維護>"));
    panel.startup->addFavouriteButton->click();
    panel.startup->addFavouriteButton->click(); // twice: stored once
    ASSERT_EQ(panel.items().size(), 2);
    EXPECT_EQ(panel.items()[0]->text(), QStringLiteral("15<商品分類維護>"));
    EXPECT_EQ(panel.items()[0]->toolTip(), QStringLiteral("商品分類維護"));

    // A click on a favourite clicks the menu item of that number.
    panel.items()[1]->click();
    EXPECT_EQ(panel.clicked, QStringList{QStringLiteral("16<商品單位維護>")});

    // Delete acts on status panel 4 (the last item clicked), not on a favourite of the bar.
    panel.status->setPanelText(4, QStringLiteral("15<商品分類維護>"));
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("確認刪除常用選單.?"), ui::No);
        panel.startup->deleteFavouriteButton->click();
        // Yes is the default button here, so the No above has to be an explicit answer.
        EXPECT_EQ(script.messages().at(0).defaultButton, ui::Yes);
    }
    EXPECT_EQ(panel.items().size(), 2);
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("確認刪除常用選單.?"), ui::Yes);
        panel.startup->deleteFavouriteButton->click();
    }
    ASSERT_EQ(panel.items().size(), 1);
    EXPECT_EQ(panel.items()[0]->text(), QStringLiteral("16<商品單位維護>"));
    // Of the two stored rows one was deleted, so the table agrees with the bar.
    EXPECT_EQ(module.dm()
                  .connection.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE_MENU WHERE EMPLOYEE_ID = 'U7'"))
                  .toInt(),
              1);
}

} // namespace
