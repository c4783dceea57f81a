/*
 * Binds edit boxes, choice controls and lookup boxes to an in-memory customer set and checks both
 * directions: what a box shows of its field, and what typing or choosing writes back. A first key
 * puts a browsing set into edit, and the typed text reaches the field when the focus leaves the
 * box or the set posts. In the other direction a change may wait for the event loop or for a read
 * of the box, so several tests compare the text before and after processEvents(). Tests that
 * depend on focus first show a form and make its window the active one.
 */
#include "platform/widgets/DataControls.h"
#include "Fixture.h"
#include "platform/Errors.h"
#include "platform/ui/Form.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

/// A top-level form with two bound edits so that the focus can leave the first.
struct EditPage {
    // Declared before the form because members are destroyed in reverse order: the form deletes
    // its child boxes while the source and set they are bound to still exist.
    CustomerSet customers;
    ui::Form form;
    widgets::DBEdit* name;
    widgets::DBEdit* birthday;

    EditPage()
    {
        form.setKind(ui::FormKind::TopLevel);
        auto* layout = new QVBoxLayout(&form);
        name = new widgets::DBEdit(&form);
        name->setObjectName("DBEdit1");
        name->setDataSource(&customers.source);
        name->setDataField("CORP_NAME");
        birthday = new widgets::DBEdit(&form);
        birthday->setObjectName("DBEdit2");
        // The separators belong to the text: an empty box reads as blanks around two slashes, and
        // eight typed digits give ten characters, the full width of BIRTHDAY.
        birthday->setEditMask("!0000/99/99;1;_");
        birthday->setDataSource(&customers.source);
        birthday->setDataField("BIRTHDAY");
        layout->addWidget(name);
        layout->addWidget(birthday);
        form.show();
        // A child's setFocus() takes effect only in the active window. Without this the boxes
        // would get no focus changes, and leaving one would write nothing.
        QApplication::setActiveWindow(&form);
    }
};

TEST(DBEdit, MaskedTextReachesTheFieldExactly)
{
    EditPage page;
    page.birthday->setFocus();
    EXPECT_EQ(page.birthday->text(), "    /  /  ");
    QTest::keyClicks(page.birthday, "2024");
    EXPECT_EQ(page.birthday->text(), "2024/  /  ");
    EXPECT_EQ(page.customers.set.state(), data::DataSetState::Edit); // the first key started the edit
    // The cursor steps over the slashes, so these digits fill month and day. 2024 is a leap year,
    // so February 29 passes the date check made on leaving.
    QTest::keyClicks(page.birthday, "0229");
    page.name->setFocus();
    EXPECT_EQ(page.customers.set.fieldByName("BIRTHDAY")->asString(), "2024/02/29");
}

// Leaving a date box with an impossible date keeps the focus there and tells why; the field keeps its value.
TEST(DBEdit, AnImpossibleDateIsRefusedOnLeaving)
{
    EditPage page;
    page.birthday->setFocus();
    QTest::keyClicks(page.birthday, "20261345");
    // The script must be ready before the focus moves, because the refusal is raised during that
    // change; pending() at 0 afterwards proves the message came.
    testsupport::DialogScript script;
    script.expectMessage("2026/13/45 不是正確的日期..!");
    page.name->setFocus();
    EXPECT_EQ(script.pending(), 0);
    // The fixture never fills BIRTHDAY, so empty is the value it had before the typing.
    EXPECT_TRUE(page.customers.set.fieldByName("BIRTHDAY")->asString().isEmpty());
}

// A filled box reached by Tab (or the Enter walk) takes what is typed in place of its value; a click
// puts the cursor where the user points.
TEST(DBEdit, TypingIntoAFilledBoxReachedByTabReplacesItsValue)
{
    EditPage page;
    page.customers.set.edit();
    page.customers.set.fieldByName("CORP_NAME")->setAsString(QStringLiteral("北辰"));
    // The focus goes elsewhere first so that the next line is a real focus change carrying the
    // Backtab reason; a box that already has the focus gets no new event.
    page.birthday->setFocus();
    page.name->setFocus(Qt::BacktabFocusReason);
    QTest::keyClicks(page.name, "ab");
    page.birthday->setFocus();
    EXPECT_EQ(page.customers.set.fieldByName("CORP_NAME")->asString(), "ab");
    // Entered with the mouse reason the stored "ab" is not replaced, so the typed "c" joins it to
    // make "abc".
    page.name->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(page.name, "c");
    EXPECT_EQ(page.name->text(), "abc");
}

TEST(DBEdit, DisplayTextUnfocusedEditTextFocused)
{
    EditPage page;
    // The brackets reveal which text the box asked for: display text while another box has the
    // focus, plain text once it can be typed into. Row 2 thus alternates between the two forms as
    // the focus moves.
    page.customers.set.fieldByName("CORP_NAME")->setOnGetText([](data::Field& f, bool display) {
        return display ? "[" + f.asString() + "]" : f.asString();
    });
    page.birthday->setFocus();
    page.customers.set.next();
    EXPECT_EQ(page.name->text(), QStringLiteral("[客戶2]"));
    page.name->setFocus();
    EXPECT_EQ(page.name->text(), QStringLiteral("客戶2"));
    page.birthday->setFocus();
    EXPECT_EQ(page.name->text(), QStringLiteral("[客戶2]"));
}

// A form gives a field its text (an amount with its thousands) as the set opens, and later where the
// text follows something else: every box showing the field shows it so at once, the box the user may
// type into as well as the read-only one, on the row the set opens on.
TEST(DBEdit, ABoxShowsTheTextItsFieldIsGivenWhileItShowsIt)
{
    EditPage page;
    auto* shownOnly = new widgets::DBEdit(&page.form);
    shownOnly->setReadOnly(true);
    shownOnly->setDataSource(&page.customers.source);
    shownOnly->setDataField("CORP_NAME");
    page.form.layout()->addWidget(shownOnly);
    page.birthday->setFocus();
    // The returned handler keeps the bare pointers and runs long after this call, so pass only
    // string literals or other text that lives as long as the field uses the handler.
    const auto givenText = [](const char* open, const char* close) {
        return [open, close](data::Field& f, bool display) {
            return display ? QString::fromLatin1(open) + f.asString() + QString::fromLatin1(close) : f.asString();
        };
    };
    // Loading these same rows again below opens the set anew and runs afterOpen, so the handler
    // arrives after the boxes were bound and without any move to another row.
    const data::DataPacket rows = page.customers.set.data();
    page.customers.set.afterOpen = [&](data::ClientDataSet& s) {
        s.fieldByName("CORP_NAME")->setOnGetText(givenText("[", "]"));
    };
    page.customers.set.setData(rows);
    QCoreApplication::processEvents();
    // The qualified call goes past DBEdit's own text(), which may bring the box up to date when
    // read, and so checks what the box already holds for drawing.
    EXPECT_EQ(page.name->MaskEdit::text(), QStringLiteral("[客戶1]"));
    EXPECT_EQ(shownOnly->MaskEdit::text(), QStringLiteral("[客戶1]"));
    page.customers.set.fieldByName("CORP_NAME")->setOnGetText(givenText("<", ">"));
    QCoreApplication::processEvents();
    EXPECT_EQ(page.name->MaskEdit::text(), QStringLiteral("<客戶1>"));
    EXPECT_EQ(shownOnly->MaskEdit::text(), QStringLiteral("<客戶1>"));
    // The box being typed into keeps the plain value.
    page.name->setFocus();
    EXPECT_EQ(page.name->text(), QStringLiteral("客戶1"));
}

TEST(DBEdit, AReadOnlyBoxShowsEachChangeOnceTheEventLoopRunsOrItIsRead)
{
    EditPage page;
    page.name->setReadOnly(true);
    page.birthday->setFocus();
    int shown = 0;
    // Counts changes of the drawn text, not of the field: three posted names give 0 before the
    // event loop turns and 1 after it, with the last name showing.
    QObject::connect(page.name, &QLineEdit::textChanged, [&] { ++shown; });
    for (const char* name : {"甲", "乙", "丙"}) {
        page.customers.set.edit();
        page.customers.set.fieldByName("CORP_NAME")->setAsString(QString::fromUtf8(name));
        page.customers.set.post();
    }
    EXPECT_EQ(shown, 0) << "nothing drawn in between";
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(page.name->MaskEdit::text(), QStringLiteral("丙"));
    page.customers.set.next();
    EXPECT_EQ(page.name->text(), QStringLiteral("客戶2")) << "read before the event loop ran";
    // Reopened with other fields, the box finds its field anew.
    page.customers.set.close();
    page.customers.set.clearFields();
    page.customers.set.addField("CORP_NAME", data::FieldKind::WideString, 40);
    page.customers.set.createDataSet();
    page.customers.set.append();
    page.customers.set.fieldByName("CORP_NAME")->setAsString(QStringLiteral("新客戶"));
    page.customers.set.post();
    // The set was rebuilt with a new CORP_NAME field, so a field pointer the box had kept from
    // before would fail this comparison.
    EXPECT_EQ(page.name->field(), page.customers.set.fieldByName("CORP_NAME"));
    EXPECT_EQ(page.name->text(), QStringLiteral("新客戶"));
}

// A calculated value changes with the fields it is worked out from, in the row being typed and
// after the post.
TEST(DBEdit, ABoxOfACalculatedFieldFollowsTheFieldsItIsWorkedOutFrom)
{
    CustomerSet customers;
    // Only the set and its link to the source are reused; the customer fields must go before the
    // three number fields can define the new rows.
    customers.set.close();
    customers.set.clearFields();
    customers.set.addField("QTY", data::FieldKind::Float, 0);
    customers.set.addField("PRICE", data::FieldKind::Float, 0);
    customers.set.addField("AMT", data::FieldKind::Float, 0, data::FieldRole::Calculated);
    // AMT gets its value only here. With PRICE 5 and QTY 3 the box reads 15 before the row is
    // posted; QTY 4 then makes it 20.
    customers.set.onCalcFields = [](data::ClientDataSet& s) {
        s.fieldByName("AMT")->setAsFloat(s.fieldByName("QTY")->asFloat() * s.fieldByName("PRICE")->asFloat());
    };
    customers.set.createDataSet();
    ui::Form form;
    // Lives on the stack although the form is its parent, so it must be declared after the form:
    // it is then destroyed first and leaves the form's child list, instead of being deleted by the
    // form.
    widgets::DBEdit amount(&form);
    amount.setDataSource(&customers.source);
    amount.setDataField("AMT");
    customers.set.append();
    customers.set.fieldByName("PRICE")->setAsFloat(5);
    customers.set.fieldByName("QTY")->setAsFloat(3);
    EXPECT_EQ(amount.text(), "15") << "while typed";
    customers.set.post();
    customers.set.edit();
    customers.set.fieldByName("QTY")->setAsFloat(4);
    customers.set.post();
    EXPECT_EQ(amount.text(), "20") << "after the post";
}

TEST(FigureBox, ShowsTheLastOfManyFiguresOnceTheEventLoopRunsOrItIsRead)
{
    QWidget window;
    auto* box = new widgets::FigureBox(&window);
    window.show();
    int shown = 0;
    QObject::connect(box, &QLineEdit::textChanged, [&] { ++shown; });
    for (const char* figure : {"1.00", "2.00", "3.00"})
        box->setText(QString::fromLatin1(figure));
    EXPECT_EQ(shown, 0) << "nothing drawn in between";
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(box->QLineEdit::text(), "3.00");
    box->setText("4.00");
    // The clear must also drop the 4.00 still waiting to be shown, or that figure would reappear
    // on the next turn of the event loop.
    box->clear();
    EXPECT_EQ(box->text(), "") << "read before the event loop ran, a clear after a figure stands";
    QCoreApplication::processEvents();
    EXPECT_EQ(box->QLineEdit::text(), "");

    // A figure given as the way to make its text is made once, when shown or read.
    int made = 0;
    // Each figure is captured by value because its function runs after the loop has moved on. Only
    // the last of the three runs, and the text read as "7" is not made again when the event loop
    // turns, so the count stays at 1.
    for (int figure : {5, 6, 7})
        box->setText([&made, figure] {
            ++made;
            return QString::number(figure);
        });
    EXPECT_EQ(box->text(), "7");
    QCoreApplication::processEvents();
    EXPECT_EQ(made, 1);
    box->setText([] { return QStringLiteral("8"); });
    box->setText(QStringLiteral("9"));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->QLineEdit::text(), "9") << "a plain text given later stands";
}

TEST(DBEdit, ARefusedEditDropsTheKeyAndARefusedValueComesBack)
{
    EditPage page;
    // Throwing here vetoes the edit that the first key would start, so the "x" is dropped and the
    // set stays in browse. No dialog is scripted for this SilentAbort, unlike the platform::Error
    // below, whose text is shown.
    page.customers.set.beforeEdit = [](data::ClientDataSet&) { throw platform::SilentAbort(); };
    page.name->setFocus();
    QTest::keyClicks(page.name, "x");
    EXPECT_EQ(page.name->text(), QStringLiteral("客戶1"));
    EXPECT_EQ(page.customers.set.state(), data::DataSetState::Browse);

    page.customers.set.beforeEdit = {};
    page.customers.set.fieldByName("CORP_NAME")->onValidate = [](data::Field& f) {
        if (f.asString().contains('!'))
            throw platform::Error(QStringLiteral("名稱不可有驚嘆號"));
    };
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("名稱不可有驚嘆號"));
    QTest::keyClicks(page.name, "!");
    page.birthday->setFocus();
    EXPECT_EQ(page.name->text(), QStringLiteral("客戶1")); // what is shown is what is stored
    // The focus can return only once the change that was refused has run its course, so events are
    // processed before the check.
    QTest::qWait(10);
    EXPECT_EQ(QApplication::focusWidget(), page.name); // and the focus stays
}

TEST(DBEdit, PendingTextIsWrittenBeforeThePost)
{
    EditPage page;
    page.name->setFocus();
    QTest::keyClicks(page.name, "A");
    // The post itself must make the box hand over its text first; otherwise the row would be
    // stored as 客戶1 and the "A" lost.
    page.customers.set.post(); // the focus never left the edit
    EXPECT_EQ(page.customers.set.fieldByName("CORP_NAME")->asString(), QStringLiteral("客戶1A"));
}

TEST(DBEdit, ACancelRefusedBeforeItStartsKeepsTheTypedText)
{
    EditPage page;
    // The exception leaves cancel() before anything is undone, so the box may drop its typing only
    // when a cancel really goes ahead. The "A" therefore survives to be posted.
    page.customers.set.beforeCancel = [](data::ClientDataSet&) { throw platform::SilentAbort(); }; // "No"
    page.name->setFocus();
    QTest::keyClicks(page.name, "A");
    EXPECT_THROW(page.customers.set.cancel(), platform::SilentAbort);
    EXPECT_EQ(page.name->text(), QStringLiteral("客戶1A"));
    page.customers.set.post();
    EXPECT_EQ(page.customers.set.fieldByName("CORP_NAME")->asString(), QStringLiteral("客戶1A"));

    page.customers.set.beforeCancel = {};
    // The box now holds 客戶1AB over a stored 客戶1A, so the accepted cancel takes back only the "B".
    QTest::keyClicks(page.name, "B");
    page.customers.set.cancel();
    EXPECT_EQ(page.name->text(), QStringLiteral("客戶1A")) << "an accepted cancel drops the typing";
}

TEST(BoundChoices, CheckBoxRadioGroupAndComboWriteTheirValues)
{
    CustomerSet c;
    widgets::DBCheckBox vip(QStringLiteral("VIP"));
    vip.setDataSource(&c.source);
    vip.setDataField("VIP_YN");
    widgets::DBRadioGroup sex(QStringLiteral("性別"));
    // The two lists run in parallel: the item at an index is the caption, the value at the same
    // index is what the field stores.
    sex.setItems({QStringLiteral("男"), QStringLiteral("女")}, {"M", "F"});
    sex.setColumns(2);
    sex.setDataSource(&c.source);
    sex.setDataField("SEX");
    int clicked = 0;
    QObject::connect(&sex, &widgets::DBRadioGroup::clicked, [&] { ++clicked; });

    struct Row {
        bool checked;
        int sexIndex;
    } rows[] = {{true, 0}, {false, 1}, {false, 1}}; // "?" shows unchecked
    for (const Row& r : rows) {
        EXPECT_EQ(vip.isChecked(), r.checked) << c.set.recNo();
        EXPECT_EQ(sex.itemIndex(), r.sexIndex) << c.set.recNo();
        // The third call finds no further row and leaves row 3 current, so the checks and clicks
        // below work on its "?" and "F".
        c.set.next();
    }
    EXPECT_EQ(c.set.fieldByName("VIP_YN")->asString(), "?"); // nothing written by showing it
    vip.click();
    EXPECT_EQ(c.set.fieldByName("VIP_YN")->asString(), "Y");
    sex.findChildren<QRadioButton*>()[0]->click();
    EXPECT_EQ(c.set.fieldByName("SEX")->asString(), "M");
    // Showing three rows changed the selected item without a signal; only the click on the button
    // counts.
    EXPECT_EQ(clicked, 1);
    // "X" matches neither stored value, so no button is selected.
    c.set.fieldByName("SEX")->setAsString("X");
    EXPECT_EQ(sex.itemIndex(), -1);
}

TEST(BoundChoices, LookupNameBoxShowsTheNameAndStoresTheKey)
{
    CustomerSet c;
    data::ClientDataSet levels;
    levels.addField("CODE", data::FieldKind::WideString, 1);
    levels.addField("NAME", data::FieldKind::WideString, 10);
    levels.createDataSet();
    for (const auto& [code, name] : {std::pair{"M", "男性"}, std::pair{"F", "女性"}}) {
        levels.append();
        levels.fieldByName("CODE")->setAsString(code);
        levels.fieldByName("NAME")->setAsString(QString::fromUtf8(name));
        levels.post();
    }
    widgets::DBLookupComboBox box;
    box.setDataSource(&c.source);
    box.setDataField("SEX");
    box.setList(&levels, "CODE", "NAME");
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.currentText(), QStringLiteral("男性"));
    c.set.next();
    EXPECT_EQ(box.currentText(), QStringLiteral("女性"));
    c.set.edit();
    c.set.fieldByName("SEX")->setAsString("X");
    EXPECT_EQ(box.currentIndex(), -1) << "a key the list lacks shows no name";
    c.set.cancel();

    // A choice in browse starts the edit and stores the key through the field's validation.
    QStringList validated;
    // Records every value offered and refuses "M" on row 3 only, so the same choice succeeds on
    // row 2 and fails on the next row.
    c.set.fieldByName("SEX")->onValidate = [&](data::Field& f) {
        validated << f.asString();
        if (f.asString() == "M" && c.set.recNo() == 3)
            throw platform::SilentAbort();
    };
    // QComboBox sends this signal for a user's choice, not for a change made by code, so emitting
    // it stands for picking item 0, whose key is "M".
    emit box.activated(0);
    EXPECT_TRUE(c.set.isEditing());
    EXPECT_EQ(c.set.fieldByName("SEX")->asString(), "M");
    c.set.post();
    c.set.next();
    emit box.activated(0);
    EXPECT_EQ(c.set.fieldByName("SEX")->asString(), "F") << "a refused key leaves the value";
    EXPECT_EQ(box.currentText(), QStringLiteral("女性"));
    // One entry for each choice, the accepted and the refused; putting the old name back in the
    // box validates nothing.
    EXPECT_EQ(validated, (QStringList{"M", "M"}));
}

TEST(LookupCombo, ACodeTypedAsTheListDropsDownIsKeptAndEnterTakesItsRow)
{
    data::ClientDataSet codes;
    codes.addField("CODE", data::FieldKind::WideString, 10);
    codes.createDataSet();
    data::DataSource source;
    source.setDataSet(&codes);
    ui::Form form;
    form.setKind(ui::FormKind::TopLevel);
    auto* layout = new QVBoxLayout(&form);
    auto* box = new widgets::LookupCombo(&form);
    box->setLookup(&source, "CODE", {{"CODE", "代號", 10}});
    // Read when it first drops down, as the report forms' ranges read their lists.
    box->beforeDropDown = [&] {
        for (const char* code : {"K1", "K2", "K3"}) {
            codes.append();
            codes.fieldByName("CODE")->setAsString(code);
            codes.post();
        }
        // Removing the handler makes the list fill once; otherwise the next drop-down would append
        // K1 to K3 again.
        box->beforeDropDown = nullptr;
        return true;
    };
    layout->addWidget(box);
    form.show();
    QApplication::setActiveWindow(&form);
    box->setFocus();
    // Keys where the keyboard sends them: the dropped-down list takes them while it is open.
    testsupport::type(QStringLiteral("K2"));
    ASSERT_TRUE(box->view()->isVisible());
    EXPECT_EQ(box->text(), "K2");
    testsupport::press(Qt::Key_Return);
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(box->text(), "K2");

    // With the list read, the code completed from the first key gives way to the next; a code the
    // list lacks stays as typed.
    for (Qt::Key close : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(int(close));
        box->setText({});
        testsupport::type(QStringLiteral("K3"));
        EXPECT_EQ(box->text(), "K3");
        testsupport::press(Qt::Key_Backspace);
        testsupport::type(QStringLiteral("9"));
        testsupport::press(close);
        EXPECT_FALSE(box->view()->isVisible());
        EXPECT_EQ(box->text(), "K9");
    }
}

TEST(SearchEdit, LocatesByPrefixWhileFocused)
{
    CustomerSet c(5);
    ui::Form form;
    form.setKind(ui::FormKind::TopLevel);
    auto* layout = new QVBoxLayout(&form);
    auto* search = new widgets::SearchEdit(&form);
    auto* other = new QLineEdit(&form);
    layout->addWidget(search);
    layout->addWidget(other);
    search->setDataSource(&c.source);
    search->setDataField("CORP_ID");
    form.show();
    QApplication::setActiveWindow(&form);
    // Without the focus the search box follows the current row, which is why it reads C005 after
    // last().
    other->setFocus();
    c.set.last();
    EXPECT_EQ(search->text(), "C005");
    search->setFocus();
    search->clear();
    // Case is ignored and the first match wins: "c00" fits all five codes and moves from row 5 to
    // row 1, then "c003" fits only row 3.
    QTest::keyClicks(search, "c00");
    EXPECT_EQ(c.set.recNo(), 1);
    QTest::keyClicks(search, "3");
    EXPECT_EQ(c.set.recNo(), 3);
    QTest::keyClicks(search, "9"); // "c0039": no match, no move
    EXPECT_EQ(c.set.recNo(), 3);
}

} // namespace
