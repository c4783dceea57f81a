/*
 * Writes real workbooks through a report form's spreadsheet export and reads them back with
 * Python's openpyxl, so the checks see what a spreadsheet program would find in the file. The
 * fixture opens a program session, creates the form and fills a two-row dataset, and the tests
 * then either call the export directly with a path and a kind or go through the form's run button
 * with scripted dialogs. What comes back is a JSON array with the sheet names first and one array
 * for each row after it. The session has to exist before the form and outlive it.
 */
#include "TestReport.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRegistry.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

/// Every row of the workbook's only sheet as [sheet name, [cell, ...], ...], read by openpyxl; nothing
/// when the system's Python has no openpyxl.
std::optional<QJsonArray> readWorkbook(const QString& file)
{
    // In the raw string the '\r' reaches Python as an escape, which turns it into a carriage
    // return there. An empty cell is None in openpyxl and so null in the JSON. With ensure_ascii
    // the output is plain ASCII, so Chinese text does not depend on the console's encoding.
    const char* script = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
out = [wb.sheetnames]
for row in ws.iter_rows(values_only=True):
    # a carriage return is stored as the escape _x000D_, which spreadsheet programs read back
    out.append([c.replace('_x000D_', '\r') if isinstance(c, str) else c for c in row])
print(json.dumps(out, ensure_ascii=True))
)";
    QProcess p;
    p.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c", script, file});
    // A Python that cannot start, a failed import and a workbook that cannot be opened all end
    // here as nothing.
    if (!p.waitForFinished() || p.exitCode() != 0)
        return std::nullopt;
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

class DataToExcel : public ::testing::Test {
  protected:
    void SetUp() override
    {
        session = std::make_unique<testsupport::ProgramSession>("report_excel");
        // The cast is unchecked: the class name has to stand for a form derived from
        // core::TFormReport.
        form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1099001"));
        rows = new data::ClientDataSet(form);
        rows->addField("CODE", data::FieldKind::String, 10)->setDisplayLabel("代號");
        rows->addField("NAME", data::FieldKind::WideString, 40)->setDisplayLabel("名稱");
        rows->addField("NOTE", data::FieldKind::String, 40); // no label of its own
        rows->addField("AMOUNT", data::FieldKind::Float)->setDisplayLabel("金額");
        rows->addField("CHG_USER", data::FieldKind::String, 10)->setDisplayLabel("修改者");
        rows->createDataSet();
        // The first row carries both kinds of line break, the second empty texts beside a zero, so
        // that an empty cell can be told from the number 0.
        add("A01", "甲\r\n公司", "第一行\n第二行", 1234.5, "SA");
        add("B02", "", "", 0, "");
    }
    void TearDown() override
    {
        // The form goes before the session it was created in; deleting a null pointer would do
        // nothing.
        delete form.data();
        session.reset();
    }
    void add(const char* code, const char* name, const char* note, double amount, const char* user)
    {
        rows->append();
        rows->fieldByName("CODE")->setAsString(code);
        rows->fieldByName("NAME")->setAsString(QString::fromUtf8(name));
        rows->fieldByName("NOTE")->setAsString(QString::fromUtf8(note));
        rows->fieldByName("AMOUNT")->setAsFloat(amount);
        rows->fieldByName("CHG_USER")->setAsString(user);
        rows->post();
    }
    QString file(const QString& name) const { return session->folder().file(name); }

    std::unique_ptr<testsupport::ProgramSession> session;
    QPointer<core::TFormReport> form;
    data::ClientDataSet* rows = nullptr;
};

} // namespace

TEST_F(DataToExcel, LabelRowAndValueRules)
{
    form->DataToExcel(rows, file("chinese"), "chinese");
    form->DataToExcel(rows, file("all"), "all");
    const auto chinese = readWorkbook(file("chinese.xlsx"));
    // This first read also shows whether openpyxl is there, so a setup problem is reported as such
    // before any content is compared.
    if (!chinese)
        FAIL() << "openpyxl is not installed (scripts/setup.sh installs it)";
    struct Case {
        const char* kind;
        QJsonArray expected;
    } cases[] = {
        // Only labelled fields; every text cell is the text as shown, its line breaks inside it and
        // nothing before it; numbers stay numbers.
        {"chinese",
         {QJsonArray{"Sheet1"}, QJsonArray{"代號", "名稱", "金額", "修改者"},
          QJsonArray{"A01", "甲\r\n公司", 1234.5, "SA"}, QJsonArray{"B02", QJsonValue(), 0, QJsonValue()}}},
        {"all",
         {QJsonArray{"Sheet1"}, QJsonArray{"代號", "名稱", "NOTE", "金額", "修改者"},
          QJsonArray{"A01", "甲\r\n公司", "第一行\n第二行", 1234.5, "SA"},
          QJsonArray{"B02", QJsonValue(), QJsonValue(), 0, QJsonValue()}}},
    };
    for (const Case& c : cases) {
        const auto sheet = readWorkbook(file(QString::fromLatin1(c.kind) + ".xlsx"));
        ASSERT_TRUE(sheet);
        EXPECT_EQ(*sheet, c.expected) << c.kind << ": " << QJsonDocument(*sheet).toJson().toStdString();
    }

    // No rows: the label row alone.
    rows->emptyDataSet();
    form->DataToExcel(rows, file("empty"), "chinese");
    const auto empty = readWorkbook(file("empty.xlsx"));
    ASSERT_TRUE(empty);
    // Two elements are the sheet names and the label row.
    EXPECT_EQ(empty->size(), 2);
}

TEST_F(DataToExcel, FileNamesCancelAndRights)
{
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"plain", "plain.xlsx"},
        {"kept.xlsx", "kept.xlsx"},
        {"UPPER.XLSX", "UPPER.XLSX.xlsx"}, // the suffix is compared with regard to case
        {"old.xls", "old.xls.xlsx"},       // an ".xls" name must not hold an xlsx workbook
    };
    for (const Case& c : cases) {
        form->DataToExcel(rows, file(c.chosen), "all");
        EXPECT_TRUE(QFile::exists(file(c.written))) << c.chosen;
    }
    // A cancelled save dialog: a silent stop.
    EXPECT_THROW(form->DataToExcel(rows, "", "all"), platform::SilentAbort);

    // A role without the export right on the report is refused.
    session->exec("DELETE FROM ORG_POWER_REPORT WHERE ORG_ID = 'CLERK'");
    // Preview and print stay granted and S_EXPORT alone is 0, so the refusal below can come from
    // no other right in this row. ITEM_NO is the number in the form's class name.
    session->exec("INSERT INTO ORG_POWER_REPORT (ORG_ID, ITEM_NO, S_PREVIEW, S_PRINT, S_EXPORT, S_EDIT) "
                  "VALUES ('CLERK', 1099001, 1, 1, 0, 0)");
    session->logIn("CLERK1", "CLERK");
    testsupport::DialogScript script;
    script.expectMessage("匯出功能權限不足");
    EXPECT_THROW(form->DataToExcel(rows, file("refused"), "all"), platform::SilentAbort);
    EXPECT_FALSE(QFile::exists(file("refused.xlsx")));
}

TEST_F(DataToExcel, TheRunsSpreadsheetStepReplacesThePreview)
{
    session->exec("DELETE FROM CUSTOMER");
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('K1', '客戶一')");
    form->show();
    form->ChkExcel->setChecked(true);
    testsupport::DialogScript script;
    script.expectFile(file("run"));
    // ChkExcel, ticked above, sends the run to the file dialog. The chosen name has no suffix, and
    // the workbook is read back as run.xlsx.
    form->runButton->click(); // no preview expected: the script fails on one
    script.expectFile("");    // cancelled: nothing written, no message
    form->runButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.messages().empty());
    const auto sheet = readWorkbook(file("run.xlsx"));
    if (!sheet)
        FAIL() << "openpyxl is not installed (scripts/setup.sh installs it)";
    EXPECT_EQ(*sheet,
              (QJsonArray{QJsonArray{"Sheet1"}, QJsonArray{"客戶代號", "客戶名稱"}, QJsonArray{"K1", "客戶一"}}));
}
