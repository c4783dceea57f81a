#include "platform/ui/Form.h"
#include "platform/Errors.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Mdi.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

/// A form that records its events, with three edits and a button.
class TFormCustomer : public ui::Form {
  public:
    explicit TFormCustomer(QWidget* owner = nullptr) : ui::Form(owner)
    {
        auto* layout = new QVBoxLayout(this);
        for (const char* name : {"DBEdit1", "DBEdit2", "DBEdit3"}) {
            auto* e = new QLineEdit(this);
            e->setObjectName(name);
            e->setProperty("enterMovesFocus", true);
            layout->addWidget(e);
        }
        button = new QPushButton("OK", this);
        button->setObjectName("Button1");
        layout->addWidget(button);
    }
    QStringList events;
    ui::CloseAction closeAction = ui::CloseAction::Free;
    bool replaceEnterByTab = false;
    QPushButton* button;

  protected:
    void onCreate() override { events << "create"; }
    void onShow() override { events << "show"; }
    void onActivate() override { events << "activate"; }
    void onClose(ui::CloseAction& action) override
    {
        events << "close";
        action = closeAction;
    }
    void onTimer() override { events << "timer"; }
    void onKeyPress(ui::Key& key) override
    {
        if (key.text == "x")
            key.swallow();
        if (replaceEnterByTab && key.isEnter())
            key.replace(Qt::Key_Tab);
    }
};
TALLYVO_REGISTER_FORM(TFormCustomer);

QWidget* focused()
{
    return QApplication::focusWidget();
}

TEST(FormRegistry, CreatesByClassNameInAnyCase)
{
    std::unique_ptr<ui::Form> form(ui::createFormByClassName("tformcustomer"));
    ASSERT_NE(dynamic_cast<TFormCustomer*>(form.get()), nullptr);
    EXPECT_EQ(form->objectName(), "FormCustomer");
    EXPECT_EQ(static_cast<TFormCustomer*>(form.get())->events, QStringList({"create"}));
    EXPECT_TRUE(ui::isFormRegistered("TFORMCUSTOMER"));
    EXPECT_FALSE(ui::isFormRegistered("TFormProductPos"));

    try {
        ui::createFormByClassName("TFormProductPos");
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message().split("\r\n"),
                  QStringList({QStringLiteral("無法建立視窗!"), QStringLiteral("類別 TFormProductPos 尚未註冊")}));
    }
    // From a handler, the error reaches the error box.
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("類別 TFormProductPos 尚未註冊"));
    ui::guarded([] { ui::createFormByClassName("TFormProductPos"); });
}

TEST(Form, CloseActionsAndEvents)
{
    QPointer<TFormCustomer> form = ui::makeForm<TFormCustomer>();
    form->setKind(ui::FormKind::TopLevel);
    form->setCaption(QStringLiteral("app=客戶資料"));
    form->show();
    form->hide();
    form->show();
    EXPECT_EQ(form->events, QStringList({"create", "show", "show"})); // OnShow at every show

    form->closeAction = ui::CloseAction::None; // e.g. the user answered No
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    form->closeAction = ui::CloseAction::Hide;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(form);

    auto* child = new QLabel(form);
    QPointer<QLabel> childGuard(child);
    form->show();
    form->closeAction = ui::CloseAction::Free;
    EXPECT_TRUE(form->close());
    ASSERT_TRUE(form); // freeing waits until the loop is idle
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
    EXPECT_FALSE(childGuard); // children go with their form
}

TEST(Form, TheTimerFiresOnceAbout300msAfterCreation)
{
    auto form = std::unique_ptr<TFormCustomer>(ui::makeForm<TFormCustomer>());
    QElapsedTimer clock;
    clock.start();
    while (!form->events.contains("timer") && clock.elapsed() < 3000)
        QTest::qWait(20);
    EXPECT_GE(clock.elapsed(), 250);
    QTest::qWait(400);
    EXPECT_EQ(form->events.count("timer"), 1);
}

TEST(Form, EnterAndEscMoveTheFocusAndHandlersSeeKeysFirst)
{
    TFormCustomer form;
    form.setKind(ui::FormKind::TopLevel);
    form.show();
    QApplication::setActiveWindow(&form);
    auto* e1 = form.findChild<QLineEdit*>("DBEdit1");
    auto* e2 = form.findChild<QLineEdit*>("DBEdit2");
    auto* e3 = form.findChild<QLineEdit*>("DBEdit3");
    e1->setFocus();
    ASSERT_EQ(focused(), e1);

    QTest::keyClick(e1, Qt::Key_Return);
    EXPECT_EQ(focused(), e2);
    QTest::keyClick(e2, Qt::Key_Escape);
    EXPECT_EQ(focused(), e1); // Esc goes back, and does not reject the dialog
    EXPECT_TRUE(form.isVisible());

    QTest::keyClicks(e1, "axb");
    EXPECT_EQ(e1->text(), "ab"); // the form swallowed "x" before the edit saw it

    form.replaceEnterByTab = true; // a handler replaces Enter by Tab
    form.setEnterEscNavigation(false);
    e2->setFocus();
    QTest::keyClick(e2, Qt::Key_Enter);
    EXPECT_EQ(focused(), e3);

    // Enter on a button is not moved by the form; with navigation on, no default button fires.
    form.replaceEnterByTab = false;
    form.setEnterEscNavigation(true);
    int clicked = 0;
    QObject::connect(form.button, &QPushButton::clicked, [&] { ++clicked; });
    form.button->setDefault(true);
    e3->setProperty("enterMovesFocus", false);
    e3->setFocus();
    QTest::keyClick(e3, Qt::Key_Return);
    EXPECT_EQ(clicked, 0);

    int f5 = 0;
    form.setKeyAction(Qt::Key_F5, [&] { ++f5; });
    QTest::keyClick(e3, Qt::Key_F5);
    EXPECT_EQ(f5, 1);

    e1->setFocus();
    ui::sendTab();
    EXPECT_EQ(focused(), e2);
}

// A box a form opens is a window of its own: Esc there closes the box, and neither steps back in the
// form behind nor runs that form's own Esc, whether the form is a window of its own or a child in the
// work area.
TEST(Form, ABoxTheFormOpenedTakesItsOwnEsc)
{
    const struct Case {
        const char* what;
        bool inWorkArea;
        bool escAction; // the form's own Esc, else Esc steps back a control
    } cases[] = {
        {"a window of its own, Esc stepping back", false, false},
        {"a window of its own with an Esc of its own", false, true},
        {"a child in the work area, Esc stepping back", true, false},
        {"a child in the work area with an Esc of its own", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<TFormCustomer> form = ui::makeForm<TFormCustomer>();
        bool ranEsc = false;
        if (c.escAction)
            form->setKeyAction(Qt::Key_Escape, [&ranEsc] { ranEsc = true; });
        std::unique_ptr<QMainWindow> main;
        if (c.inWorkArea) {
            main = std::make_unique<QMainWindow>();
            auto* area = new QMdiArea(main.get());
            main->setCentralWidget(area);
            main->resize(800, 600);
            main->show();
            ui::addMdiChild(area, form);
            form->show();
            QApplication::setActiveWindow(main.get());
        } else {
            form->setKind(ui::FormKind::TopLevel);
            form->show();
            QApplication::setActiveWindow(form);
        }
        auto* e2 = form->findChild<QLineEdit*>("DBEdit2");
        e2->setFocus();
        ASSERT_EQ(focused(), e2);

        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("客戶資料"), QStringLiteral("已存檔"),
                                    QMessageBox::Ok, form);
        int escapes = 0;
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != box || !box->isActiveWindow())
                return;
            if (++escapes > 3) {
                box->reject(); // the keys never reach it
                return;
            }
            testsupport::pressAtWindow(Qt::Key_Escape);
        });
        presser.start(20);
        box->exec();
        presser.stop();
        EXPECT_EQ(escapes, 1) << "the first Esc closes the box";
        EXPECT_EQ(form->focusWidget(), e2) << "the form behind stays where it was";
        EXPECT_FALSE(ranEsc);
        EXPECT_TRUE(form->isVisible());
        main.reset();
        delete form.data();
    }
}

// Enter skips what the user cannot see or type into: a control clipped away by a squashed group, one
// of no size, a hidden one, a disabled one and a read-only one, both ways, so nothing is typed into an
// unseen box.
TEST(Form, EnterStopsOnlyAtControlsTheUserSees)
{
    ui::Form form;
    form.setKind(ui::FormKind::TopLevel);
    auto* layout = new QVBoxLayout(&form);
    auto edit = [&](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setProperty("enterMovesFocus", true);
        return e;
    };
    QLineEdit* first = edit(&form, "first");
    layout->addWidget(first);
    auto* squashed = new QWidget(&form); // a group that got no height
    squashed->setFixedHeight(0);
    edit(squashed, "clipped")->setGeometry(0, 0, 80, 24);
    layout->addWidget(squashed);
    QLineEdit* empty = edit(&form, "empty");
    empty->setFixedSize(0, 0);
    layout->addWidget(empty);
    QLineEdit* hidden = edit(&form, "hidden");
    layout->addWidget(hidden);
    hidden->hide();
    QLineEdit* disabled = edit(&form, "disabled");
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    QLineEdit* readOnly = edit(&form, "readOnly");
    readOnly->setReadOnly(true);
    layout->addWidget(readOnly);
    QLineEdit* last = edit(&form, "last");
    layout->addWidget(last);
    form.resize(300, 200);
    form.show();
    QApplication::setActiveWindow(&form);
    first->setFocus();

    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(focused(), last);
    QTest::keyClick(last, Qt::Key_Escape);
    EXPECT_EQ(focused(), first);
}

// Past the last box of a page the walk starts the page again, both ways: the side bar after the pages
// takes no Enter of its own and would end the walk there.
TEST(Form, EnterGoesRoundThePageBeingTyped)
{
    ui::Form form;
    form.setKind(ui::FormKind::TopLevel);
    auto* layout = new QVBoxLayout(&form);
    auto* pages = new QTabWidget(&form);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    QList<QLineEdit*> boxes;
    for (const char* name : {"first", "second", "last"}) {
        auto* e = new QLineEdit(page);
        e->setObjectName(name);
        pageLayout->addWidget(e);
        boxes << e;
    }
    pages->addTab(page, "edit");
    layout->addWidget(pages);
    auto* sideBar = new QLineEdit(&form);
    layout->addWidget(sideBar);
    form.show();
    QApplication::setActiveWindow(&form);

    boxes.last()->setFocus();
    QTest::keyClick(boxes.last(), Qt::Key_Return);
    EXPECT_EQ(focused(), boxes.first());
    QTest::keyClick(boxes.first(), Qt::Key_Escape);
    EXPECT_EQ(focused(), boxes.last());
    // Outside the pages nothing changes: Tab reaches the side bar as ever.
    ui::sendTab();
    EXPECT_EQ(focused(), sideBar);
}

/// A page made bottom up and right to left, as a form whose boxes come from its base and its own
/// code is: a date and a party on the left, a group of two boxes beside them, a choice of three
/// below (the second chosen), a grid of lines and a footer box.
struct MadeOutOfOrder {
    ui::Form form;
    QLineEdit* footer = nullptr;
    QTableWidget* lines = nullptr;
    QLineEdit* right2 = nullptr;
    QLineEdit* right1 = nullptr;
    QLineEdit* party = nullptr;
    QLineEdit* date = nullptr;
    QRadioButton* chosen = nullptr;

    MadeOutOfOrder()
    {
        form.setKind(ui::FormKind::TopLevel);
        auto* layout = new QGridLayout(&form);
        const auto edit = [](QWidget* parent, const char* name) {
            auto* e = new QLineEdit(parent);
            e->setObjectName(name);
            e->setProperty("enterMovesFocus", true);
            return e;
        };
        footer = edit(&form, "footer");
        lines = new QTableWidget(3, 2, &form);
        lines->setObjectName("lines");
        lines->setItem(1, 1, new QTableWidgetItem("12"));
        auto* group = new QGroupBox("group", &form);
        right2 = edit(group, "right2");
        right1 = edit(group, "right1");
        auto* stacked = new QVBoxLayout(group);
        stacked->addWidget(right1);
        stacked->addWidget(right2);
        party = edit(&form, "party");
        date = edit(&form, "date");
        auto* choice = new QWidget(&form);
        choice->setProperty("enterMovesFocus", true);
        auto* row = new QHBoxLayout(choice);
        for (const char* name : {"a", "b", "c"}) {
            auto* radio = new QRadioButton(name, choice);
            radio->setObjectName(name);
            row->addWidget(radio);
        }
        chosen = choice->findChild<QRadioButton*>("b");
        chosen->setChecked(true);
        layout->addWidget(date, 0, 0);
        layout->addWidget(party, 1, 0);
        layout->addWidget(group, 0, 1, 2, 1);
        layout->addWidget(choice, 2, 0, 1, 2);
        layout->addWidget(lines, 3, 0, 1, 2);
        layout->addWidget(footer, 4, 0);
        form.show();
        QApplication::setActiveWindow(&form);
    }
};

QString nameOfFocused()
{
    return focused() ? focused()->objectName() : QStringLiteral("nothing");
}

// Enter walks a page as it reads, row by row from the top and left to right (the boxes beside a group
// two rows high before it), a group read whole, whatever order its boxes were made in, and round
// from its end; a choice is one stop, at
// its chosen button. A grid keeps Enter and Tab for its cells: Ctrl+Down leaves it for the box after
// it, Ctrl+Up for the one before, also from an open cell editor. Esc walks back.
TEST(Form, EnterFollowsThePageAsItReadsAndCtrlDownLeavesAGrid)
{
    MadeOutOfOrder page;
    page.date->setFocus();
    QStringList walked{nameOfFocused()};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(focused(), Qt::Key_Return);
        walked << nameOfFocused();
    }
    EXPECT_EQ(walked, QStringList({"date", "party", "right1", "right2", "b", "lines"}));
    page.lines->setCurrentCell(1, 1);
    QTest::keyClick(focused(), Qt::Key_Return);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(page.lines->isAncestorOf(focused()) || focused() == page.lines) << "Enter and Tab stay in the grid";
    page.lines->editItem(page.lines->item(1, 1));
    ASSERT_NE(focused(), page.lines) << "a cell editor open";
    QTest::keyClick(focused(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(focused(), page.footer);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), page.date) << "round the page";
    EXPECT_TRUE(page.chosen->isChecked()) << "passing through a choice chooses nothing";

    page.lines->setFocus();
    QTest::keyClick(focused(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(nameOfFocused(), "b");
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(focused(), page.right2);
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(focused(), page.right1);
}

// An enter order takes the keys along it, and past its end hands on to the page as it reads, to the
// boxes it does not hold: the party straight to the lines, and from the lines to the footer rather
// than back into the order.
TEST(Form, PastItsEndAnEnterOrderGoesOnAsThePageReads)
{
    MadeOutOfOrder page;
    page.form.setEnterOrder({page.date, page.party, page.lines});
    page.date->setFocus();
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), page.party);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), page.lines);
    QTest::keyClick(focused(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(focused(), page.footer);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(focused(), page.date) << "a box the order does not hold goes on as the page reads";
}

// A window whose every control is in its enter order (a report's criteria) is gone through by Tab
// and Shift+Tab along that order, round from either end, each choice entered at its chosen button,
// and a panel holding a choice and a box, or two choices, gone into; Enter moves on from a box or a
// choice and presses a button it reaches.
TEST(Form, AnOrderOfEveryControlTakesTabAndEnterPressesItsButton)
{
    ui::Form form;
    form.setKind(ui::FormKind::TopLevel);
    auto* layout = new QVBoxLayout(&form);
    const auto panelOf = [&form] {
        auto* panel = new QFrame(&form);
        new QHBoxLayout(panel);
        return panel;
    };
    // A choice of two in the panel, the second chosen.
    const auto choiceIn = [](QFrame* panel) {
        auto* choice = new QGroupBox(panel);
        auto* row = new QHBoxLayout(choice);
        QRadioButton* chosen = nullptr;
        for (int i = 0; i < 2; ++i) {
            chosen = new QRadioButton(QString::number(i), choice);
            row->addWidget(chosen);
        }
        chosen->setChecked(true);
        panel->layout()->addWidget(choice);
        return chosen;
    };
    auto* first = new QLineEdit(&form);
    QFrame* mixed = panelOf();
    QRadioButton* chosen = choiceIn(mixed);
    auto* inPanel = new QLineEdit(mixed);
    mixed->layout()->addWidget(inPanel);
    QFrame* options = panelOf();
    QRadioButton* firstOption = choiceIn(options);
    QRadioButton* secondOption = choiceIn(options);
    auto* last = new QLineEdit(&form);
    auto* run = new QPushButton("run", &form);
    for (QWidget* w : QList<QWidget*>{first, mixed, options, last, run})
        layout->addWidget(w);
    // Made in another order than the window reads, as a report's base and its own boxes are.
    QWidget::setTabOrder(run, last);
    QWidget::setTabOrder(last, inPanel);
    QWidget::setTabOrder(inPanel, first);
    int ran = 0;
    QObject::connect(run, &QPushButton::clicked, [&] { ++ran; });
    form.setEnterOrder(ui::Form::controlsInReadingOrder(layout) << run, ui::Form::OrderKeys::EnterAndTab);
    form.show();
    QApplication::setActiveWindow(&form);

    const QList<QWidget*> stops{first, chosen, inPanel, firstOption, secondOption, last, run};
    run->setFocus();
    for (QWidget* expected : stops) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focused(), expected) << "Tab";
    }
    for (qsizetype i = stops.size() - 1; i >= 0; --i) {
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), stops[(i + stops.size() - 1) % stops.size()]) << "Shift+Tab";
    }
    first->setFocus();
    for (QWidget* expected : stops.mid(1)) {
        QTest::keyClick(focused(), Qt::Key_Return);
        EXPECT_EQ(focused(), expected) << "Enter";
    }
    EXPECT_TRUE(chosen->isChecked() && firstOption->isChecked() && secondOption->isChecked())
        << "passing through a choice chooses nothing";
    EXPECT_EQ(ran, 0);
    QTest::keyClick(run, Qt::Key_Return);
    EXPECT_EQ(ran, 1);
}

TEST(Mdi, FindsRaisesAndCountsChildren)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    QApplication::setActiveWindow(&area);
    auto* a = ui::makeForm<TFormCustomer>();
    a->setCaption(QStringLiteral("app=36<銷貨單據維護>"));
    auto* b = ui::makeForm<TFormCustomer>();
    b->setCaption(QStringLiteral("app=客戶資料"));
    QMdiSubWindow* subA = ui::addMdiChild(&area, a);
    QMdiSubWindow* subB = ui::addMdiChild(&area, b);
    EXPECT_EQ(ui::mdiChildCount(&area), 2);
    EXPECT_EQ(ui::findMdiChild(&area, QStringLiteral("app=客戶資料")), subB);
    EXPECT_EQ(ui::findMdiChild(&area, QStringLiteral("app=客戶")), nullptr); // exact captions only

    subA->showMaximized();
    EXPECT_EQ(ui::maximizedChildren(&area), QList<QMdiSubWindow*>({subA}));
    area.setActiveSubWindow(subB);
    a->events.clear();
    subA->move(50, 50);
    ui::bringToFront(subA);
    EXPECT_EQ(area.activeSubWindow(), subA);
    EXPECT_FALSE(subA->isMaximized());
    EXPECT_EQ(subA->pos(), QPoint(0, 0));
    EXPECT_TRUE(a->events.contains("activate"));

    b->closeAction = ui::CloseAction::Free;
    subB->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui::mdiChildCount(&area), 1);
}

TEST(Components, KindsAreTagsAndCaptionsReadAndWriteUniformly)
{
    ui::Form form;
    auto* label = new QLabel(QStringLiteral("客戶編號"), &form);
    label->setObjectName("Label1");
    ui::setKind(label, ui::Kind::Label);
    auto* plain = new QLabel("not tagged", &form); // a label subclass without the tag does not count
    Q_UNUSED(plain);
    auto* tabs = new QTabWidget(&form);
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    tabs->addTab(page, QStringLiteral("資料瀏覽"));
    ui::setKind(page, ui::Kind::TabPage);

    EXPECT_EQ(ui::componentsOfKind(&form, ui::Kind::Label), QList<QObject*>({label}));
    ASSERT_EQ(ui::componentsOfKind(&form, ui::Kind::TabPage), QList<QObject*>({page}));
    EXPECT_EQ(ui::caption(page), QStringLiteral("資料瀏覽"));
    ui::setCaption(page, QStringLiteral("资料浏览"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("资料浏览"));
    ui::setCaption(label, "X");
    ui::setHint(label, QStringLiteral("快速查詢區\r請選擇查詢欄"));
    EXPECT_EQ(label->text(), "X");
    EXPECT_EQ(ui::hint(label), QStringLiteral("快速查詢區\n請選擇查詢欄"));

    QObject field; // a non-widget component with a display label
    field.setProperty("displayLabel", QStringLiteral("名稱"));
    EXPECT_EQ(ui::caption(&field), QStringLiteral("名稱"));
}

TEST(Components, FocusHighlightComesAndGoes)
{
    ui::Form form;
    form.setKind(ui::FormKind::TopLevel);
    auto* layout = new QVBoxLayout(&form);
    auto* a = new QLineEdit(&form);
    auto* b = new QLineEdit(&form);
    layout->addWidget(a);
    layout->addWidget(b);
    ui::installFocusHighlight(a, Qt::yellow);
    form.show();
    QApplication::setActiveWindow(&form);
    b->setFocus();
    const QColor before = a->palette().color(QPalette::Base);
    a->setFocus();
    EXPECT_EQ(a->palette().color(QPalette::Base), QColor(Qt::yellow));
    b->setFocus();
    EXPECT_EQ(a->palette().color(QPalette::Base), before);
}

} // namespace

// The window title shows what the user knows the form by; the caption keeps the protocol's key.
TEST(FormCaption, TheTitleLeavesOutTheInternalKey)
{
    const struct {
        const char* caption;
        const char* title;
    } cases[] = {
        {"app=28<商品基本資料維護>", "商品基本資料維護"},
        {"app=900<測試表單>&sourcetype=ZZ&sourceid=B002&action=2", "測試表單"},
        {"app=關於 Tallyvo", "關於 Tallyvo"},
        {"表報預覽", "表報預覽"},
    };
    for (const auto& c : cases) {
        ui::Form form;
        form.setCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.title)) << c.caption;
        EXPECT_EQ(form.caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(ui::captionOf(&form), QString::fromUtf8(c.caption));
    }
    // The home page goes by an internal key; the user reads the title it gave itself.
    ui::Form home;
    home.setWindowTitle(QStringLiteral("首頁"));
    home.setCaption(QStringLiteral("app=Flow"));
    EXPECT_EQ(home.windowTitle(), QStringLiteral("首頁"));
    EXPECT_EQ(home.caption(), QStringLiteral("app=Flow"));
}
