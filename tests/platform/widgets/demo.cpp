// Demo of the platform widgets working together: a browse grid and a bound edit page over one
// in-memory set, the record toolbar with F5..F9, and a confirmation box. With --screenshot <file>
// it answers boxes from a script, saves a picture of the window and exits.
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Form.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"

#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

/// Answers Yes to every question and prints it, so the demo runs unattended.
class PrintingDialogs : public ui::DialogService {
  public:
    // Picks Yes whenever the request offers it and Ok otherwise, so a plain notice is answered
    // too. The text goes to standard output, which leaves a record of what was asked.
    ui::Button message(const ui::MessageRequest& r) override
    {
        std::printf("[%s] %s\n", qPrintable(r.title), qPrintable(r.text));
        return (r.buttons & ui::Yes) ? ui::Yes : ui::Ok;
    }
    std::optional<QString> input(const ui::InputRequest&) override { return std::nullopt; }
    QString fileName(const ui::FileRequest&) override { return {}; }
    int execModal(QDialog&) override { return QDialog::Rejected; }
};

// The constructor works in dependency order: fields, sample rows, data source, then the widgets
// bound to that source. The grid, the edit page and the toolbar all share the one source, so they
// act on the same current record.
class TFormDemo : public ui::Form {
  public:
    TFormDemo()
    {
        setKind(ui::FormKind::TopLevel);
        setObjectName("FormDemo");
        setCaption(QStringLiteral("客戶資料維護"));
        // Qt style sheets write the namespace separator :: as --, so ui--Form matches ui::Form.
        // The second selector depends on the object name Panel7 given to the edit panel below.
        setStyleSheet(QStringLiteral("ui--Form, QWidget#Panel7 { background: #FDDBDD; }"));

        // The order of these fields must match the columns of the rows table, because the loading
        // loop pairs them by index: field(3) is VIP_YN and takes the fourth string.
        set.addField("CORP_ID", data::FieldKind::WideString, 10)->setDisplayLabel(QStringLiteral("客戶編號"));
        set.addField("CORP_NAME", data::FieldKind::WideString, 40)->setDisplayLabel(QStringLiteral("客戶名稱"));
        set.addField("BIRTHDAY", data::FieldKind::WideString, 10)->setDisplayLabel(QStringLiteral("生日"));
        set.addField("VIP_YN", data::FieldKind::WideString, 1)->setDisplayLabel(QStringLiteral("貴賓"));
        set.addField("SEX", data::FieldKind::WideString, 1)->setDisplayLabel(QStringLiteral("性別"));
        set.createDataSet();
        // Dates are text of exactly 10 characters with the slashes included. A blank date keeps
        // its slashes and has spaces for the digits, so it also fills all 10.
        const char* rows[][5] = {{"C001", "台北文具行", "1980/05/12", "Y", "M"},
                                 {"C002", "高雄電子材料股份有限公司", "1975/11/03", "N", "F"},
                                 {"C003", "新竹科技", "    /  /  ", "Y", "M"},
                                 {"C004", "台中精密機械", "1990/01/30", "N", "F"}};
        for (const auto& r : rows) {
            set.append();
            for (int i = 0; i < 5; ++i)
                set.field(i)->setAsString(QString::fromUtf8(r[i]));
            set.post();
        }
        // Folds the appended rows into the base data, so the samples do not count as pending
        // changes. The cursor is left on the last appended row, hence the move to the first.
        set.mergeChangeLog();
        set.first();
        source.setDataSet(&set);
        // Returning normally lets the cancel go ahead; a refusal has to throw, because the hook
        // has no return value to report it with.
        set.beforeCancel = [](data::ClientDataSet&) {
            if (!ui::confirm(QStringLiteral("確定放棄編輯該筆資料  ?")))
                throw platform::SilentAbort();
        };

        auto* layout = new QVBoxLayout(this);
        auto* toolbar = new widgets::RecordToolbar(this);
        toolbar->setObjectName("Panel4");
        toolbar->setDataSource(&source);
        // One entry describes one button, and the table order is the toolbar order. A key of 0
        // means the button gets no shortcut.
        const struct {
            widgets::RecordAction action;
            const char *name, *caption, *hint;
            int key;
        } buttons[] = {{widgets::RecordAction::Insert, "dbSBtnNew1", "新增F5", "Insert", Qt::Key_F5},
                       {widgets::RecordAction::Delete, "dbSBtnDelete1", "刪除F6", "Delete", Qt::Key_F6},
                       {widgets::RecordAction::Edit, "dbSBtnEdit", "修改F7", "Edit", Qt::Key_F7},
                       {widgets::RecordAction::Post, "dbSBtnSave", "儲存F8", "Post", Qt::Key_F8},
                       {widgets::RecordAction::Cancel, "dbSBtnCancel", "還原F9", "Cancel", Qt::Key_F9},
                       {widgets::RecordAction::First, "dbSBtnFirst", "首筆", "首筆記錄", 0},
                       {widgets::RecordAction::Prior, "dbSBtnPrior", "前筆", "前筆記錄", 0},
                       {widgets::RecordAction::Next, "dbSBtnNext", "次筆", "次筆記錄", 0},
                       {widgets::RecordAction::Last, "dbSBtnLast", "末筆", "末筆記錄", 0}};
        for (const auto& b : buttons) {
            widgets::RecordButton* button =
                toolbar->addButton(b.action, b.name, QString::fromUtf8(b.caption), QString::fromUtf8(b.hint));
            // The shortcut clicks the button instead of calling the data set, so key and mouse
            // take the same path. The pointer is captured by value because the variable ends with
            // each pass of the loop.
            if (b.key)
                setKeyAction(b.key, [button] { button->click(); });
        }
        toolbar->addSeparator();
        toolbar->addPlainButton("SBtnExit", QStringLiteral("離開"), QStringLiteral("離開"));
        layout->addWidget(toolbar);

        auto* pages = new widgets::PageControl(this);
        pages->setObjectName("PageControl1");
        QWidget* browse = pages->addPage("TabSheet1", QStringLiteral("資料瀏覽"));
        // Second page, so its index is 1, the value main() selects for --edit-page.
        QWidget* editPage = pages->addPage("TabSheet2", QStringLiteral("檢視編輯"));
        auto* browseLayout = new QVBoxLayout(browse);
        auto* grid = new widgets::DataGrid(browse);
        grid->setObjectName("DBGrid1");
        grid->setDataSource(&source);
        // The BIRTHDAY mask is the same string as the one on DBEdit3, so both editors accept the
        // same format; change them together. The pick list values are the codes stored in SEX.
        grid->setColumns({{"CORP_ID", {}, 80},
                          {"CORP_NAME", {}, 220},
                          widgets::GridColumn("BIRTHDAY", {}, 100).withMask("!0000/99/99;1;_"),
                          widgets::GridColumn("VIP_YN", {}, 50).asCheckBox(),
                          widgets::GridColumn("SEX", {}, 50).withPickList({"M", "F"})});
        browseLayout->addWidget(grid);

        auto* panel = new QWidget(editPage);
        panel->setObjectName("Panel7");
        auto* form = new QFormLayout(panel);
        auto* id = new widgets::DBEdit(panel);
        id->setObjectName("DBEdit1");
        id->setDataSource(&source);
        id->setDataField("CORP_ID");
        id->setUpperCase(true);
        auto* name = new widgets::DBEdit(panel);
        name->setObjectName("DBEdit2");
        name->setDataSource(&source);
        name->setDataField("CORP_NAME");
        auto* birthday = new widgets::DBEdit(panel);
        birthday->setObjectName("DBEdit3");
        birthday->setEditMask("!0000/99/99;1;_");
        birthday->setDataSource(&source);
        birthday->setDataField("BIRTHDAY");
        auto* vip = new widgets::DBCheckBox(QStringLiteral("貴賓客戶"), panel);
        vip->setObjectName("DBCheckBox1");
        vip->setDataSource(&source);
        vip->setDataField("VIP_YN");
        auto* sex = new widgets::DBRadioGroup(QStringLiteral("性別"), panel);
        sex->setObjectName("DBRadioGroup1");
        // Captions and stored values pair up by position: the first caption stands for "M" and the
        // second for "F". Reordering one list alone would swap the meaning of the saved data.
        sex->setItems({QStringLiteral("男"), QStringLiteral("女")}, {"M", "F"});
        sex->setColumns(2);
        sex->setDataSource(&source);
        sex->setDataField("SEX");
        // The check box and the radio group carry their own captions, so their row labels are
        // empty.
        for (auto [label, widget] : std::initializer_list<std::pair<const char*, QWidget*>>{
                 {"客戶編號", id}, {"客戶名稱", name}, {"生日", birthday}, {"", vip}, {"", sex}})
            form->addRow(QString::fromUtf8(label), widget);
        auto* editLayout = new QVBoxLayout(editPage);
        editLayout->addWidget(panel);
        editLayout->addStretch(1);
        // The stretch factor of 1 gives the pages the spare height when the window grows.
        layout->addWidget(pages, 1);

        status = new widgets::PanelStatusBar(this);
        status->setPanelText(0, QStringLiteral("使用者: ADMIN"));
        status->setPanelText(1, QStringLiteral("總公司"));
        // The count is read once, after the loop has posted its four rows, so the text ends in 4.
        status->setPanelText(2, QStringLiteral("筆數: %1").arg(set.recordCount()));
        layout->addWidget(status);
        resize(1000, 600);
    }

    data::ClientDataSet set;
    // Declared after the set it points to, so it is destroyed first and does not outlive it.
    data::DataSource source;
    widgets::PanelStatusBar* status;
};

} // namespace

// Without --screenshot this just shows the form and runs the event loop. With it, two chained
// timers drive the form from inside that loop, and quit() ends exec().
int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tallyvo"));
    const QStringList args = QCoreApplication::arguments();
    // Index 0 is the program name and -1 means not found, so only a value above 0 is the switch.
    const int at = int(args.indexOf("--screenshot"));
    // Declared before the form so that it outlives it, since the dialog service is registered by
    // address.
    PrintingDialogs printing;
    if (at > 0)
        ui::setDialogService(&printing);
    TFormDemo form;
    form.show();
    if (at > 0 && at + 1 < args.size()) {
        const QString file = args[at + 1];
        // The file name is copied because its block ends before the timer fires. args can be
        // captured by reference, as main() stays inside exec() until then.
        QTimer::singleShot(400, &form, [&form, file, &args] {
            auto* pages = form.findChild<widgets::PageControl*>("PageControl1");
            if (args.contains("--edit-page"))
                pages->setCurrentIndex(1);
            // Puts the current record, C001 after the constructor's first(), into edit mode so
            // that there is an edit to cancel. The click then reaches beforeCancel, whose question
            // PrintingDialogs prints and answers.
            form.set.edit();
            form.findChild<widgets::RecordButton*>("dbSBtnCancel")->click(); // asks, answered Yes
            // The second delay returns to the event loop, so the form can repaint after the cancel
            // before it is grabbed.
            QTimer::singleShot(200, &form, [&form, file] {
                form.grab().save(file);
                QCoreApplication::quit();
            });
        });
    }
    return app.exec();
}
