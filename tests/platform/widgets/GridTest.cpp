#include "Fixture.h"
#include "platform/Errors.h"
#include "platform/os/IniFile.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/MaskEdit.h"
#include "platform/widgets/RecordButtons.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using widgets::RecordAction;

struct Toolbar {
    widgets::RecordToolbar bar;
    std::map<RecordAction, widgets::RecordButton*> buttons;
    explicit Toolbar(data::DataSource* source)
    {
        bar.setDataSource(source);
        const std::pair<RecordAction, const char*> all[] = {
            {RecordAction::Insert, "dbSBtnNew1"},   {RecordAction::Delete, "dbSBtnDelete1"},
            {RecordAction::Edit, "dbSBtnEdit"},     {RecordAction::Post, "dbSBtnSave"},
            {RecordAction::Cancel, "dbSBtnCancel"}, {RecordAction::First, "dbSBtnFirst"},
            {RecordAction::Prior, "dbSBtnPrior"},   {RecordAction::Next, "dbSBtnNext"},
            {RecordAction::Last, "dbSBtnLast"}};
        for (const auto& [action, name] : all)
            buttons[action] = bar.addButton(action, name, name, name);
    }
    /// The enabled buttons, by name.
    QStringList on() const
    {
        QStringList names;
        for (const auto& [action, b] : buttons)
            if (b->isEnabled())
                names << b->objectName();
        return names;
    }
};

TEST(RecordToolbar, EnablingFollowsTheSetsState)
{
    CustomerSet empty(0);
    Toolbar t(&empty.source);
    EXPECT_EQ(t.on(), QStringList({"dbSBtnNew1"}));
    t.buttons[RecordAction::Insert]->click();
    EXPECT_EQ(t.on(), QStringList({"dbSBtnSave", "dbSBtnCancel"}));

    CustomerSet three(3);
    Toolbar u(&three.source);
    EXPECT_EQ(u.on(), QStringList({"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit", "dbSBtnNext", "dbSBtnLast"}));
    three.set.last();
    EXPECT_EQ(u.on(), QStringList({"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit", "dbSBtnFirst", "dbSBtnPrior"}));
    three.set.setReadOnly(true);
    for (const auto& [action, b] : u.buttons)
        b->updateEnabled(); // read-only is a property, not an event of the set
    for (RecordAction a : {RecordAction::Insert, RecordAction::Delete, RecordAction::Edit})
        EXPECT_FALSE(u.buttons[a]->isEnabled());
    three.set.close();
    EXPECT_TRUE(u.on().isEmpty());
}

TEST(RecordToolbar, HandlerFirstThenStepUnlessTheHandlerRaised)
{
    CustomerSet c(2);
    ui::Form form;
    auto* layout = new QVBoxLayout(&form);
    Toolbar t(&c.source);
    t.bar.setParent(&form);
    layout->addWidget(&t.bar);
    form.setKeyAction(Qt::Key_F5, [&] { t.buttons[RecordAction::Insert]->click(); });

    QStringList steps;
    t.buttons[RecordAction::Insert]->onClick = [&] {
        steps << "handler";
        throw platform::SilentAbort();
    };
    t.buttons[RecordAction::Insert]->click();
    EXPECT_EQ(c.set.recordCount(), 2);
    EXPECT_EQ(steps, QStringList({"handler"}));

    t.buttons[RecordAction::Insert]->onClick = [&] { steps << "handler"; };
    c.set.edit();
    c.set.fieldByName("CORP_NAME")->setAsString("changed");
    ASSERT_FALSE(t.buttons[RecordAction::Insert]->isEnabled());
    form.show();
    QTest::keyClick(&form, Qt::Key_F5); // shown disabled, still acts
    EXPECT_EQ(c.set.state(), data::DataSetState::Insert);
    EXPECT_EQ(c.set.recordCount(), 3);
    EXPECT_TRUE(c.log.contains("beforePost")); // the modified row was posted first
}

TEST(RecordToolbar, F9AsksBeforeCancelAndNoKeepsTheEdit)
{
    CustomerSet c(1);
    c.set.beforeCancel = [](data::ClientDataSet&) {
        if (!ui::confirm(QStringLiteral("確定放棄編輯該筆資料  ?")))
            throw platform::SilentAbort();
    };
    ui::Form form;
    Toolbar t(&c.source);
    form.setKeyAction(Qt::Key_F9, [&] { t.buttons[RecordAction::Cancel]->click(); });
    form.show();
    c.set.edit();
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::No);
    QTest::keyClick(&form, Qt::Key_F9);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].title, "確認");
    EXPECT_EQ(script.messages()[0].buttons, ui::Yes | ui::No);
    EXPECT_EQ(script.messages()[0].defaultButton, ui::No);
    EXPECT_EQ(c.set.state(), data::DataSetState::Edit);
}

struct GridPage {
    CustomerSet c{4};
    ui::Form form;
    widgets::DataGrid* grid;
    GridPage()
    {
        form.setKind(ui::FormKind::TopLevel);
        form.setObjectName("FormCustomer");
        auto* layout = new QVBoxLayout(&form);
        grid = new widgets::DataGrid(&form);
        grid->setObjectName("DBGrid1");
        grid->setDataSource(&c.source);
        grid->setColumns({{"CORP_ID", QStringLiteral("編號"), 60},
                          {"CORP_NAME", {}, 120},
                          widgets::GridColumn("BIRTHDAY", QStringLiteral("生日"), 90).withMask("!0000/99/99;1;_"),
                          widgets::GridColumn("VIP_YN", "VIP", 40).asCheckBox(),
                          widgets::GridColumn("SEX", QStringLiteral("性別"), 40).withPickList({"M", "F"})});
        layout->addWidget(grid);
        form.resize(600, 300);
        form.show();
        QApplication::setActiveWindow(&form);
        grid->setFocus();
    }
    QStringList fieldsInOrder() const
    {
        QStringList out;
        for (const auto& l : grid->layout())
            out << l.field + (l.visible ? "" : "(hidden)");
        return out;
    }
};

TEST(DataGrid, ReadsTheSetAndFollowsItsRow)
{
    GridPage p;
    EXPECT_EQ(p.grid->model()->rowCount(), 4);
    EXPECT_EQ(p.grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("客戶名稱"));
    EXPECT_EQ(p.grid->model()->index(1, 1).data().toString(), QStringLiteral("客戶2"));
    EXPECT_EQ(p.grid->model()->index(0, 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    p.c.set.last();
    EXPECT_EQ(p.grid->currentIndex().row(), 3);
    p.grid->setCurrentIndex(p.grid->model()->index(1, 1));
    EXPECT_EQ(p.c.set.recNo(), 2);
}

TEST(DataGrid, TypingInBrowseStartsTheEditAndTheCellWritesTheField)
{
    GridPage p;
    p.grid->setCurrentIndex(p.grid->model()->index(1, 1));
    QTest::keyClicks(p.grid, "Z");
    EXPECT_EQ(p.c.set.state(), data::DataSetState::Edit);
    EXPECT_TRUE(p.c.log.contains("beforeEdit"));
    EXPECT_EQ(p.grid->editorText(), "Z");
    EXPECT_EQ(p.grid->selectedField()->fieldName(), "CORP_NAME");
    auto* editor = p.grid->findChild<widgets::MaskEdit*>("InplaceEditor");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits a cell on Enter through a queued call
    EXPECT_EQ(p.c.set.fieldByName("CORP_NAME")->asString(), "Z");
    p.grid->setCurrentIndex(p.grid->model()->index(2, 1)); // leaving the row posts it
    EXPECT_EQ(p.c.set.state(), data::DataSetState::Browse);
    EXPECT_TRUE(p.c.log.contains("beforePost"));

    p.c.set.beforeEdit = [](data::ClientDataSet&) { throw platform::SilentAbort(); };
    QTest::keyClicks(p.grid, "Q");
    EXPECT_EQ(p.c.set.state(), data::DataSetState::Browse);
    EXPECT_EQ(p.c.set.fieldByName("CORP_NAME")->asString(), QStringLiteral("客戶3"));
}

// An editor left open while its row is posted from elsewhere (a document's save posts its lines)
// writes nothing when it closes untouched, so no edit starts on a row that is only browsed.
TEST(DataGrid, AnUntouchedEditorWritesNothingWhenItCloses)
{
    GridPage p;
    p.grid->setCurrentIndex(p.grid->model()->index(1, 1));
    QTest::keyClick(p.grid, Qt::Key_F2);
    auto* editor = p.grid->findChild<widgets::MaskEdit*>("InplaceEditor");
    ASSERT_NE(editor, nullptr);
    p.c.set.post();
    p.c.log.clear();
    p.c.set.beforeEdit = [&](data::ClientDataSet&) {
        p.c.log << "beforeEdit";
        throw platform::SilentAbort();
    };
    emit p.grid->itemDelegate()->commitData(editor);
    EXPECT_EQ(p.c.set.state(), data::DataSetState::Browse);
    EXPECT_FALSE(p.c.log.contains("beforeEdit"));
}

// A value the set refuses keeps its cell, with what was typed in its editor, whether Enter walks the
// cells or Tab moves on; the value put right moves on as usual.
TEST(DataGrid, ARefusedValueKeepsItsCellAndTheTypedText)
{
    for (const bool enterWalks : {true, false}) {
        SCOPED_TRACE(enterWalks ? "Enter walks" : "Tab");
        GridPage p;
        p.grid->setEnterWalksCells(enterWalks);
        p.c.set.fieldByName("CORP_NAME")->onValidate = [](data::Field& f) {
            if (f.asString() == QLatin1String("BAD"))
                throw platform::SilentAbort();
        };
        const int key = enterWalks ? Qt::Key_Return : Qt::Key_Tab;
        p.grid->setCurrentIndex(p.grid->model()->index(1, 1));
        QTest::keyClick(p.grid, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), "BAD");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCoreApplication::processEvents();
        EXPECT_EQ(p.grid->selectedField()->fieldName(), "CORP_NAME");
        EXPECT_TRUE(p.grid->isEditingCell());
        EXPECT_EQ(p.grid->editorText(), "BAD");
        EXPECT_EQ(p.c.set.fieldByName("CORP_NAME")->asString(), QStringLiteral("客戶2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), "X");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCoreApplication::processEvents();
        EXPECT_EQ(p.c.set.fieldByName("CORP_NAME")->asString(), "BADX");
        EXPECT_EQ(p.grid->selectedField()->fieldName(), "BIRTHDAY");
    }
}

// A grid that takes rows by keys moves on by Enter as a document's lines do: from a typed cell to the
// next one, so the next text goes there, and past a row's last cell into the next row or a new one.
TEST(DataGrid, AGridTakingRowsMovesOnByEnter)
{
    GridPage p;
    p.grid->setRowsAddable(true);
    p.grid->setCurrentIndex(p.grid->model()->index(1, 1));
    QTest::keyClicks(p.grid, "Z");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.c.set.fieldByName("CORP_NAME")->asString(), "Z");
    EXPECT_EQ(p.grid->selectedField()->fieldName(), "BIRTHDAY");
    struct Case {
        int row;
        int rowAfter;
    } cases[] = {{1, 2}, {3, 4}};
    for (const Case& c : cases) {
        p.grid->setCurrentIndex(p.grid->model()->index(c.row, 4)); // the row's last cell to type
        QTest::keyClick(p.grid, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(p.grid->currentIndex().row(), c.rowAfter) << c.row;
        EXPECT_EQ(p.grid->selectedField()->fieldName(), "CORP_ID") << c.row;
    }
    EXPECT_EQ(p.grid->model()->rowCount(), 5);
}

// A grid set to take Enter as Tab moves to the next cell by it, and from a row's last cell to the
// next row's first, adding no row.
TEST(DataGrid, EnterActsAsTabWhereTheGridTakesNoRows)
{
    GridPage p;
    p.grid->setEnterActsAsTab(true);
    const int rows = p.grid->model()->rowCount();
    struct Case {
        int row, column, rowAfter, columnAfter;
    } cases[] = {{1, 1, 1, 2}, {1, 4, 2, 0}};
    for (const Case& c : cases) {
        p.grid->setCurrentIndex(p.grid->model()->index(c.row, c.column));
        QTest::keyClick(p.grid, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(p.grid->currentIndex().row(), c.rowAfter) << c.column;
        EXPECT_EQ(p.grid->currentIndex().column(), c.columnAfter) << c.column;
    }
    EXPECT_EQ(p.grid->model()->rowCount(), rows);
}

// A cell with an ellipsis answers Ctrl+Enter, with its editor open or not, and a double click, as a
// click on its button; other cells keep Enter and the double click for editing.
TEST(DataGrid, AnEllipsisAnswersCtrlEnterAndADoubleClick)
{
    GridPage p;
    p.grid->setColumns(
        {widgets::GridColumn("CORP_ID", QStringLiteral("編號"), 60).withButton(), {"CORP_NAME", {}, 120}});
    QList<int> clicked;
    QObject::connect(p.grid, &widgets::DataGrid::editButtonClick, [&](int column) { clicked << column; });

    p.grid->setCurrentIndex(p.grid->model()->index(1, 0));
    QTest::keyClick(p.grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicked, QList<int>{0});
    QTest::mouseDClick(p.grid->viewport(), Qt::LeftButton, {},
                       p.grid->visualRect(p.grid->model()->index(2, 0)).center());
    EXPECT_EQ(clicked, QList<int>({0, 0}));
    EXPECT_EQ(p.c.set.recNo(), 3) << "the clicked row becomes current";
    EXPECT_FALSE(p.grid->isEditingCell());

    QTest::mouseDClick(p.grid->viewport(), Qt::LeftButton, {},
                       p.grid->visualRect(p.grid->model()->index(2, 1)).center());
    EXPECT_EQ(clicked.size(), 2) << "a plain cell has no picker";

    p.grid->setCurrentIndex(p.grid->model()->index(0, 0));
    QTest::keyClicks(p.grid, "X");
    ASSERT_TRUE(p.grid->isEditingCell());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, QList<int>({0, 0, 0}));
    EXPECT_TRUE(p.grid->isEditingCell()) << "the typed text waits in its cell";
    EXPECT_EQ(p.grid->editorText(), "X");
    EXPECT_NE(p.c.set.fieldByName("CORP_ID")->asString(), "X");
}

// A picker behind an ellipsis may leave the focus anywhere when its dialog closes (the cell editor it
// came from is gone): the keys come back to the grid, so Tab walks on from the picked cell.
TEST(DataGrid, KeysComeBackToTheGridAfterItsPicker)
{
    GridPage p;
    p.grid->setColumns(
        {widgets::GridColumn("CORP_ID", QStringLiteral("編號"), 60).withButton(), {"CORP_NAME", {}, 120}});
    auto* elsewhere = new QLineEdit(&p.form);
    elsewhere->show();
    QObject::connect(p.grid, &widgets::DataGrid::editButtonClick, [&](int) {
        p.grid->discardTypedText();
        elsewhere->setFocus();
        if (!p.c.set.isEditing())
            p.c.set.edit();
        p.c.set.fieldByName("CORP_ID")->setAsString("C009");
    });
    struct Case {
        const char* how;
        bool typedFirst;
        const char* name; // one key: the first opens the cell's editor
    } cases[] = {{"Ctrl+Enter on a typed cell", true, "Y"}, {"Ctrl+Enter on a cell", false, "W"}};
    for (const Case& c : cases) {
        p.grid->setFocus();
        p.grid->setCurrentIndex(p.grid->model()->index(1, 0));
        if (c.typedFirst)
            QTest::keyClicks(p.grid, "X");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui::isInside(QApplication::focusWidget(), p.grid)) << c.how;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), c.name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(p.c.set.fieldByName("CORP_ID")->asString(), "C009") << c.how;
        EXPECT_EQ(p.c.set.fieldByName("CORP_NAME")->asString(), c.name) << c.how;
    }
}

// A box of the edit page that the edit made read-only (a code in use) refuses the same field in the
// grid: typed keys, the editor and a written value alike. The rule is read when the edit starts.
TEST(DataGrid, CellsFollowTheEditPagesReadOnlyBoxes)
{
    GridPage p;
    auto* code = new widgets::DBEdit(&p.form);
    code->setDataSource(&p.c.source);
    code->setDataField("CORP_ID");
    p.c.set.beforeEdit = [&](data::ClientDataSet& s) {
        code->setReadOnly(s.fieldByName("CORP_ID")->asString() == "C002");
    };
    const QModelIndex locked = p.grid->model()->index(1, 0);
    p.grid->setCurrentIndex(locked);
    QTest::keyClicks(p.grid, "Z");
    EXPECT_EQ(p.grid->findChild<widgets::MaskEdit*>("InplaceEditor"), nullptr);
    EXPECT_FALSE(p.grid->model()->setData(locked, "Z", Qt::EditRole));
    EXPECT_EQ(p.c.set.fieldByName("CORP_ID")->asString(), "C002");
    EXPECT_TRUE(p.grid->model()->setData(p.grid->model()->index(1, 1), "新名", Qt::EditRole))
        << "other columns of the row stay open";
    p.c.set.post();

    const QModelIndex free = p.grid->model()->index(2, 0);
    p.grid->setCurrentIndex(free);
    EXPECT_TRUE(p.grid->model()->setData(free, "C009", Qt::EditRole));
    EXPECT_EQ(p.c.set.fieldByName("CORP_ID")->asString(), "C009");
}

// A field the program fills takes nothing from the person, in a cell or a box: typed keys, a pick
// list's key, a paste; the program's own write passes and shows.
TEST(DataGrid, AFieldTheProgramFillsTakesOnlyTheProgramsWrites)
{
    GridPage p;
    auto* box = new widgets::DBEdit(&p.form);
    box->setDataSource(&p.c.source);
    box->setDataField("CORP_NAME");
    box->show();
    data::Field* name = p.c.set.fieldByName("CORP_NAME");
    data::Field* sex = p.c.set.fieldByName("SEX");
    name->setProgramWritten(true);
    sex->setProgramWritten(true);
    p.c.set.next(); // C002, 客戶2, F
    for (int column : {1, 4}) {
        p.grid->setCurrentIndex(p.grid->model()->index(1, column));
        QTest::keyClicks(p.grid, "M");
        EXPECT_EQ(p.grid->findChild<widgets::MaskEdit*>("InplaceEditor"), nullptr) << column;
        EXPECT_FALSE(p.grid->model()->flags(p.grid->currentIndex()) & Qt::ItemIsEditable) << column;
    }
    box->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("貼上"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(box, "Y");
    EXPECT_EQ(name->asString(), QStringLiteral("客戶2"));
    EXPECT_EQ(sex->asString(), "F");
    EXPECT_EQ(p.c.set.state(), data::DataSetState::Browse);

    p.c.set.edit();
    name->setAsString(QStringLiteral("程式寫入"));
    sex->setAsString("M");
    EXPECT_EQ(box->text(), QStringLiteral("程式寫入"));
    p.c.set.post();
    EXPECT_EQ(p.grid->model()->index(1, 4).data().toString(), "M");
}

TEST(DataGrid, CtrlDelAsksThenDeletesAndMultiSelectionKeepsItsOrder)
{
    GridPage p;
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("確定刪除該筆資料  ?"), ui::Cancel)
            .expectMessage(QStringLiteral("確定刪除該筆資料  ?"), ui::Ok);
        QTest::keyClick(p.grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(p.c.set.recordCount(), 4);
        QTest::keyClick(p.grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(p.c.set.recordCount(), 3);
        p.grid->setCtrlDeleteEnabled(false);
        QTest::keyClick(p.grid, Qt::Key_Delete, Qt::ControlModifier); // no box now
    }
    p.grid->setMultiSelect(true);
    p.grid->clearSelection();
    for (int row : {2, 0, 1})
        p.grid->selectionModel()->select(p.grid->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(p.grid->selectedRowsInOrder(), QList<int>({2, 0, 1}));
    EXPECT_EQ(p.grid->selectedValues("CORP_ID"), QStringList({"C004", "C002", "C003"}));
}

TEST(DataGrid, LayoutIsSavedRestoredAndReset)
{
    const QString dir = testsupport::tempDir() + "/component";
    QDir().mkpath(dir);
    const widgets::GridLayoutFile file{dir + "/FormCustomer_DBGrid1", {}};
    QFile::remove(file.path);
    const QStringList design = {"CORP_ID", "CORP_NAME", "BIRTHDAY", "VIP_YN", "SEX"};
    {
        GridPage p;
        p.grid->loadLayout(file); // missing file: nothing changes
        EXPECT_EQ(p.fieldsInOrder(), design);
        QHeaderView* h = p.grid->horizontalHeader();
        h->moveSection(h->visualIndex(2), 0); // column 3 to position 1
        p.grid->setColumnWidth(1, 222);       // widen column 2
        p.grid->setColumnHidden(3, true);     // hide column 4
        p.grid->saveLayout(file);
    }
    {
        GridPage p;
        p.grid->loadLayout(file);
        EXPECT_EQ(p.fieldsInOrder(), QStringList({"BIRTHDAY", "CORP_ID", "CORP_NAME", "VIP_YN(hidden)", "SEX"}));
        EXPECT_EQ(p.grid->layout()[2].width, 222);
        EXPECT_EQ(p.grid->layout()[0].title, QStringLiteral("生日"));
    }
    {
        // A field that no longer exists is skipped; a new one is appended.
        QFile f(file.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        text.replace("Field=CORP_ID", "Field=OLD_FIELD");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        GridPage p;
        p.grid->loadLayout(file);
        EXPECT_EQ(p.fieldsInOrder(), QStringList({"BIRTHDAY", "CORP_NAME", "VIP_YN(hidden)", "SEX", "CORP_ID"}));
        p.grid->resetLayout(file);
        EXPECT_FALSE(QFile::exists(file.path));
        EXPECT_EQ(p.fieldsInOrder(), design);
    }
}

// One layout file serves every user of a PC: a column one user's grid leaves out (a cost for a clerk
// without the right) keeps its place for the next, and a title saved as the bare column name, before
// the column had a caption, gives way to the caption.
TEST(DataGrid, ALayoutKeepsTheColumnsAUserDidNotSeeAndTakesCaptionsOverBareNames)
{
    const QString dir = testsupport::tempDir() + "/component";
    QDir().mkpath(dir);
    const widgets::GridLayoutFile file{dir + "/FormCustomer_DBGrid1", {}};
    QFile::remove(file.path);
    {
        GridPage p;
        QHeaderView* h = p.grid->horizontalHeader();
        h->moveSection(h->visualIndex(4), 0); // SEX first
        p.grid->saveLayout(file);
    }
    {
        // The grid of a user who may not read the birthday.
        GridPage p;
        p.grid->setColumns({{"CORP_ID", QStringLiteral("編號"), 60},
                            {"CORP_NAME", {}, 120},
                            {"VIP_YN", "VIP", 40},
                            {"SEX", QStringLiteral("性別"), 40}});
        p.grid->loadLayout(file);
        EXPECT_EQ(p.fieldsInOrder(), QStringList({"SEX", "CORP_ID", "CORP_NAME", "VIP_YN"}));
        p.grid->saveLayout(file);
    }
    {
        GridPage p;
        p.grid->loadLayout(file);
        EXPECT_EQ(p.fieldsInOrder(), QStringList({"SEX", "CORP_ID", "CORP_NAME", "BIRTHDAY", "VIP_YN"}));
    }
    std::vector<widgets::ColumnLayout> saved = widgets::readGridLayout(file);
    for (widgets::ColumnLayout& c : saved)
        c.title = c.field;
    widgets::saveGridLayout(file, saved);
    GridPage p;
    p.grid->loadLayout(file);
    QStringList titles;
    for (const widgets::ColumnLayout& c : p.grid->layout())
        titles << c.title;
    // CORP_NAME has no caption of its own: its saved name stays.
    EXPECT_EQ(titles, QStringList({"性別", "編號", "CORP_NAME", "生日", "VIP"}));
}

TEST(GridLayout, SectionsOfASharedFileLeaveTheRestAlone)
{
    const QString path = testsupport::tempDir() + "/FormSearchProd.ini";
    QFile::remove(path);
    os::IniFile(path).writeString("Search", "COMBO", "1");
    const widgets::GridLayoutFile file{path, "Grid1."};
    widgets::saveGridLayout(file, {{"PROD_ID", "A", 50, true}, {"PROD_NAME", "B", 80, false}});
    EXPECT_EQ(widgets::readGridLayout(file).size(), 2u);
    widgets::resetGridLayout(file);
    EXPECT_TRUE(widgets::readGridLayout(file).empty());
    EXPECT_EQ(os::IniFile(path).readInt("search", "combo"), 1);
}

} // namespace

namespace {

TEST(DataGrid, RepaintsARowForTheFieldsItShowsOrItsColour)
{
    GridPage p;
    p.grid->setColumns({{"CORP_ID", {}, 60}});
    p.c.set.edit();
    QSignalSpy changed(p.grid->model(), &QAbstractItemModel::dataChanged);
    p.c.set.fieldByName("CORP_NAME")->setAsString("x");
    EXPECT_EQ(changed.count(), 0) << "a field no column shows";
    p.c.set.fieldByName("CORP_ID")->setAsString("y");
    EXPECT_EQ(changed.count(), 1);
    p.grid->dataModel()->rowTextColor = [] { return QColor(); };
    p.c.set.fieldByName("CORP_NAME")->setAsString("z");
    EXPECT_EQ(changed.count(), 2) << "the row colour may follow any field";
}

} // namespace

namespace {

/// The rows whose cells are all selected, and whether any other cell is.
QList<int> selectedRows(const widgets::DataGrid& grid)
{
    QList<int> rows;
    int cells = 0;
    for (const QModelIndex& i : grid.selectionModel()->selectedIndexes()) {
        ++cells;
        if (!rows.contains(i.row()))
            rows << i.row();
    }
    std::sort(rows.begin(), rows.end());
    return cells == int(rows.size()) * grid.model()->columnCount() ? rows : QList<int>{-1};
}

// Lines entered one after another, with no turn of the event loop between them, come to the view
// as one insert, on the grid's next turn or as soon as anything reaches the grid; the grid is then
// on the last one and has it selected, as when each line was followed on its own. Whatever moves
// the grid next starts from that selection.
TEST(DataGrid, RowsAppendedInARowEndCurrentAndSelected)
{
    struct Case {
        const char* then;
        std::function<void(GridPage&)> act;
        int current;
        QList<int> selected;
    };
    const Case cases[] = {
        {"a paint", [](GridPage& p) { p.grid->viewport()->repaint(); }, 6, {6}},
        {"the event loop", [](GridPage&) { QCoreApplication::processEvents(); }, 6, {6}},
        {"a key", [](GridPage& p) { QTest::keyClick(p.grid, Qt::Key_Up); }, 5, {5}},
        {"a click",
         [](GridPage& p) {
             QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {},
                               p.grid->visualRect(p.grid->model()->index(1, 1)).center());
         },
         1,
         {1}},
        {"the grid moved by code", [](GridPage& p) { p.grid->setCurrentIndex(p.grid->model()->index(2, 0)); }, 2, {2}},
        {"a multi selection",
         [](GridPage& p) {
             p.grid->setMultiSelect(true);
             p.grid->selectionModel()->select(p.grid->model()->index(0, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
         },
         6,
         {0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.then);
        GridPage p;
        QCoreApplication::processEvents();
        QSignalSpy inserts(p.grid->model(), &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 3; ++i) {
            const data::ControlsDisabled quiet(p.c.set);
            p.c.set.append();
            p.c.set.fieldByName("CORP_ID")->setAsString(QStringLiteral("N%1").arg(i));
            p.c.set.post();
        }
        c.act(p);
        EXPECT_EQ(p.grid->model()->rowCount(), 7);
        ASSERT_EQ(inserts.count(), 1) << "one insert for the three lines";
        EXPECT_EQ(inserts[0][1].toInt(), 4);
        EXPECT_EQ(inserts[0][2].toInt(), 6);
        EXPECT_EQ(p.grid->currentIndex().row(), c.current);
        EXPECT_EQ(selectedRows(*p.grid), c.selected);
        EXPECT_EQ(p.grid->model()->index(6, 0).data().toString(), QStringLiteral("N2"));
    }
}

// Whatever comes while lines made in one go are still to be told, the view ends with the set's rows
// in the set's order, on the set's current row.
TEST(DataGrid, RowsHeldBackMeetOtherChangesOfTheSet)
{
    struct Case {
        const char* then;
        std::function<void(data::ClientDataSet&)> act;
    };
    const Case cases[] = {
        {"nothing", [](data::ClientDataSet&) {}},
        {"a row inserted among the rows shown",
         [](data::ClientDataSet& s) {
             const data::ControlsDisabled quiet(s);
             s.setRecNo(2);
             s.insert();
             s.fieldByName("CORP_ID")->setAsString("M");
             s.post();
         }},
        {"a row inserted among the rows held",
         [](data::ClientDataSet& s) {
             s.insert();
             s.fieldByName("CORP_ID")->setAsString("M");
             s.post();
         }},
        {"a line more in one go, then one with the controls on",
         [](data::ClientDataSet& s) {
             {
                 const data::ControlsDisabled quiet(s);
                 s.append();
                 s.fieldByName("CORP_ID")->setAsString("N2");
                 s.post();
             }
             s.append();
             s.fieldByName("CORP_ID")->setAsString("N3");
             s.post();
         }},
        {"the set moved onto a row not shown yet", [](data::ClientDataSet& s) { s.setRecNo(5); }},
        {"a row deleted",
         [](data::ClientDataSet& s) {
             s.setRecNo(1);
             s.deleteRecord();
         }},
        {"the set emptied", [](data::ClientDataSet& s) { s.emptyDataSet(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.then);
        GridPage p;
        QCoreApplication::processEvents();
        for (int i = 0; i < 2; ++i) {
            const data::ControlsDisabled quiet(p.c.set);
            p.c.set.append();
            p.c.set.fieldByName("CORP_ID")->setAsString(QStringLiteral("N%1").arg(i));
            p.c.set.post();
        }
        c.act(p.c.set);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QStringList set, shown;
        for (int r = 0; r < p.c.set.recordCount(); ++r) {
            data::ClientDataSet::RowScope row(p.c.set, r);
            set << p.c.set.fieldByName("CORP_ID")->asString();
        }
        for (int r = 0; r < p.grid->model()->rowCount(); ++r)
            shown << p.grid->model()->index(r, 0).data().toString();
        EXPECT_EQ(shown, set);
        EXPECT_EQ(p.grid->currentIndex().row(), p.c.set.currentIndex());
    }
}

} // namespace

namespace {

// A grid on a page behind another (a document's list behind its edit page) tells its view nothing
// of the values that change meanwhile, and all of them once it shows again.
TEST(DataGrid, AHiddenGridCatchesUpWhenItShows)
{
    GridPage p;
    p.c.set.edit();
    QSignalSpy changed(p.grid->model(), &QAbstractItemModel::dataChanged);
    p.grid->parentWidget()->hide();
    p.c.set.fieldByName("CORP_NAME")->setAsString(QStringLiteral("甲"));
    p.c.set.fieldByName("CORP_NAME")->setAsString(QStringLiteral("乙"));
    EXPECT_EQ(changed.count(), 0);
    p.grid->parentWidget()->show();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), p.grid->model()->index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), p.grid->model()->index(3, 4));
    EXPECT_EQ(p.grid->model()->index(0, 1).data().toString(), QStringLiteral("乙"));
    p.c.set.fieldByName("CORP_NAME")->setAsString(QStringLiteral("丙"));
    EXPECT_EQ(changed.count(), 2) << "shown, each change is told at once";
}

} // namespace

namespace {

// A row appended and given up, or a row removed, before the view next paints: the grid's selection
// names only rows that exist, the current one, as the view shows it.
TEST(DataGrid, SelectionAfterAnAppendedRowIsGivenUpOrARowGoesAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(data::ClientDataSet&)> act;
        int current;
    };
    const Case cases[] = {
        {"appended and cancelled",
         [](data::ClientDataSet& s) {
             s.append();
             s.cancel();
         },
         3},
        {"appended, posted and removed",
         [](data::ClientDataSet& s) {
             s.append();
             s.fieldByName("CORP_ID")->setAsString(QStringLiteral("N9"));
             s.post();
             s.deleteRecord();
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridPage p;
        QCoreApplication::processEvents();
        c.act(p.c.set);
        EXPECT_EQ(p.grid->currentIndex().row(), c.current);
        EXPECT_EQ(p.grid->selectedRowsInOrder(), QList<int>{c.current});
        QCoreApplication::processEvents();
        EXPECT_EQ(p.grid->selectedRowsInOrder(), QList<int>{c.current});
        EXPECT_EQ(selectedRows(*p.grid), QList<int>{c.current});
        EXPECT_EQ(p.grid->selectedValues(QStringLiteral("CORP_ID")).size(), 1);
    }
}

} // namespace
