/*
 * Runs the ticked steps of an import from a legacy database into this program's, by button or on a
 * timer, and reports progress in a log. Both ways end in runImport, which walks the step list in
 * order and hands each ticked step to runStep; that makes a LegacyImport and ties its callbacks to
 * the progress bar and the log. m_running lets one run in at a time, and a waiting timer is
 * stopped when a run begins. The legacy source is made at first need and reused by later runs.
 */
#include "shell/FrmZentroSQLToTallyvo.h"

#include "core/MorvaneDataMod.h"
#include "core/PasswordHash.h"
#include "platform/Errors.h"
#include "platform/db/DataLink.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace shell {

TFormZentroSQLToTallyvo::TFormZentroSQLToTallyvo(QWidget* owner, db::Connection* connection,
                                                 std::unique_ptr<LegacySource> source)
    : ui::Form(owner, ui::FormKind::TopLevel), m_connection(connection), m_source(std::move(source))
{
    setObjectName(QStringLiteral("FormZentroSQLToTallyvo"));
    setCaption(QStringLiteral("FormZentroSQLToTallyvo"));
    resize(640, 480);
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    billDateCheck = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("指定日期"), this), "CheckBox1"));
    billDateEdit = static_cast<QDateEdit*>(named(new QDateEdit(this), "DateTimePicker1"));
    billDateEdit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    billDateEdit->setCalendarPopup(true);
    autoModeCheck = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("自動模式"), this), "CheckBox2"));
    intervalEdit = static_cast<QLineEdit*>(named(new QLineEdit(QStringLiteral("1"), this), "Edit1"));
    intervalEdit->setFixedWidth(50);
    stepsList = static_cast<QListWidget*>(named(new QListWidget(this), "CheckListBox1"));
    // Rows must stay in LegacyStep order: runImport takes the row number as the step.
    for (const QString& caption : legacyStepCaptions()) {
        auto* item = new QListWidgetItem(caption, stepsList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    stepsList->setFixedWidth(140);
    logText = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(this), "Memo1"));
    logText->setReadOnly(true);
    progressBar = static_cast<QProgressBar*>(named(new QProgressBar(this), "ProgressBar1"));
    progressBar->setValue(0);
    importButton = static_cast<QToolButton*>(named(new QToolButton(this), "SpeedButton1"));
    importButton->setText(QStringLiteral("資料轉入"));
    leaveButton = static_cast<QToolButton*>(named(new QToolButton(this), "SpeedButton2"));
    leaveButton->setText(QStringLiteral("離開"));
    autoTimer = new QTimer(this);
    autoTimer->setObjectName(QStringLiteral("Timer1"));

    auto* top = new QHBoxLayout;
    top->addWidget(billDateCheck);
    top->addWidget(billDateEdit);
    top->addSpacing(16);
    top->addWidget(autoModeCheck);
    top->addWidget(new QLabel(QStringLiteral("排程間隔:"), this));
    top->addWidget(intervalEdit);
    top->addWidget(new QLabel(QStringLiteral("分"), this));
    top->addStretch();
    top->addWidget(importButton);
    top->addWidget(leaveButton);
    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(stepsList, 1, 0);
    grid->addWidget(logText, 1, 1);
    grid->addWidget(progressBar, 2, 0, 1, 2);

    connect(autoModeCheck, &QCheckBox::clicked, this, ui::guard([this] { autoModeToggled(); }));
    connect(autoTimer, &QTimer::timeout, this, ui::guard([this] { runOnTimer(); }));
    connect(importButton, &QToolButton::clicked, this, ui::guard([this] { runImport(); }));
    connect(leaveButton, &QToolButton::clicked, this, ui::guard([this] { leave(); }));
}

TFormZentroSQLToTallyvo::~TFormZentroSQLToTallyvo() = default;

db::Connection& TFormZentroSQLToTallyvo::connection() const
{
    return m_connection ? *m_connection : core::MorvaneDataMod->connection;
}

LegacySource& TFormZentroSQLToTallyvo::source()
{
    // When reading the link file throws, m_source stays empty and the next call reads it again.
    if (!m_source)
        m_source = std::make_unique<OdbcLegacySource>(
            db::DataLink::read(os::programPath(QStringLiteral("dblink.udl"))).odbcConnectionString());
    return *m_source;
}

void TFormZentroSQLToTallyvo::onCreate()
{
    // A source handed in is used as it is; otherwise source() makes an OdbcLegacySource, which is
    // what the cast below relies on.
    if (m_source)
        return;
    // The window opens also when the legacy database cannot be reached; each run tries again.
    ui::guarded([this] { static_cast<OdbcLegacySource&>(source()).connect(); });
}

void TFormZentroSQLToTallyvo::onShow()
{
    billDateEdit->setDate(QDate::currentDate());
    // With the box ticked, the document steps take only bills of the chosen date, today by
    // default.
    billDateCheck->setChecked(true);
}

void TFormZentroSQLToTallyvo::log(const QString& line)
{
    logText->appendPlainText(line);
}

int TFormZentroSQLToTallyvo::intervalMinutes() const
{
    bool ok = false;
    const int minutes = intervalEdit->text().trimmed().toInt(&ok);
    return ok && minutes > 0 ? minutes : 1;
}

void TFormZentroSQLToTallyvo::autoModeToggled()
{
    const bool on = autoModeCheck->isChecked();
    if (on) {
        // An interval of 5 gives 300000 ms. A later edit of the interval is picked up when the
        // timer next fires.
        autoTimer->setInterval(intervalMinutes() * 60000);
        autoTimer->start();
    } else {
        autoTimer->stop();
    }
    // Automatic mode covers all steps; switching it off clears every tick, including those set by
    // hand before.
    for (int i = 0; i < stepsList->count(); ++i)
        stepsList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TFormZentroSQLToTallyvo::runOnTimer()
{
    // Moves the date on past midnight, so an automatic mode left running imports the current day's
    // bills.
    billDateEdit->setDate(QDate::currentDate());
    if (logText->document()->blockCount() > 500)
        logText->clear();
    // Stopped before runImport, which then sees an inactive timer and does not restart it. The
    // restart below follows the check box instead, so automatic mode switched off during the run
    // stays off, and the interval counts from the end of the run.
    autoTimer->stop();
    autoTimer->setInterval(intervalMinutes() * 60000);
    log(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("Staring..."));
    // A run that ended early is tried again at the next interval; the log says so.
    if (!runImport())
        log(QStringLiteral("轉入中斷，%1 分鐘後再試一次。").arg(intervalMinutes()));
    if (autoModeCheck->isChecked())
        autoTimer->start();
}

bool TFormZentroSQLToTallyvo::runImport()
{
    // A message box of a run lets the timer and the button through; one run at a time.
    if (m_running)
        return false;
    m_running = true;
    const bool timerWasActive = autoTimer->isActive();
    autoTimer->stop();
    importButton->setEnabled(false);
    // The destructor restores the flag, the button and a timer that was running on every way out,
    // the early return included; without it a failed step would block all later runs.
    struct Done {
        TFormZentroSQLToTallyvo* self;
        bool timer;
        ~Done()
        {
            self->m_running = false;
            self->importButton->setEnabled(true);
            if (timer)
                self->autoTimer->start();
        }
    } done{this, timerWasActive};

    // One options object serves all steps of the run, so the password that runStep fills in is
    // kept for the later ones.
    LegacyImportOptions options;
    if (billDateCheck->isChecked())
        options.billDate = billDateEdit->date();
    options.quenby = os::markerExists(QStringLiteral("Quenby.txt"));
    const QStringList captions = legacyStepCaptions();
    for (int i = 0; i < kLegacyStepCount; ++i) {
        if (stepsList->item(i)->checkState() != Qt::Checked)
            continue;
        log(captions[i] + QStringLiteral("資料讀取中..."));
        progressBar->setValue(0);
        int failedSaves = 0;
        const bool ok = ui::guarded([&] { failedSaves = runStep(LegacyStep(i), options); });
        if (!ok)
            return false;
        // Bills whose save failed were named as they came; the step is not told as written whole.
        if (failedSaves == 0)
            log(captions[i] + QStringLiteral("資料寫入完成..."));
    }
    return true;
}

int TFormZentroSQLToTallyvo::runStep(LegacyStep step, LegacyImportOptions& options)
{
    // The password is fetched before the import starts, also for steps that create no employees,
    // so a failure here leaves nothing of this step imported, which the 0 in the note says.
    if (options.initialPassword.isEmpty()) {
        try {
            options.initialPassword = core::initialEmployeePassword(connection());
        } catch (...) {
            log(LegacyImport::stoppedNote(step, 0));
            throw;
        }
    }
    // The importer copies the options, so the password must be in them by now.
    LegacyImport importer(source(), connection(), options, this);
    importer.onStepStart = [this](int maximum) {
        // A maximum of 0 would turn the bar into a busy indicator, so an empty step gets 1.
        progressBar->setMaximum(std::max(maximum, 1));
        progressBar->setValue(0);
    };
    importer.onRow = [this] { progressBar->setValue(progressBar->value() + 1); };
    importer.onNote = [this](const QString& line) { log(line); };
    importer.runStep(step);
    const LegacyImport::DocumentCounts& counts = importer.documentCounts();
    // Only the sales step passes over bills that fail to save. With 8 created, 2 updated and 1
    // failed, the line reports 10 imported and 1 failed, and the returned 1 keeps runImport from
    // logging the step as complete.
    if (counts.failed > 0)
        log(legacyStepCaptions().at(int(step)) + QStringLiteral("已轉入 %1 筆，%2 筆存檔失敗未轉入..!")
                                                     .arg(counts.created + counts.updated)
                                                     .arg(counts.failed));
    return counts.failed;
}

void TFormZentroSQLToTallyvo::leave()
{
    close();
}

TALLYVO_REGISTER_FORM(TFormZentroSQLToTallyvo);

} // namespace shell
