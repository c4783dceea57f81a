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
    CheckBox1 = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("指定日期"), this), "CheckBox1"));
    DateTimePicker1 = static_cast<QDateEdit*>(named(new QDateEdit(this), "DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    DateTimePicker1->setCalendarPopup(true);
    CheckBox2 = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("自動模式"), this), "CheckBox2"));
    Edit1 = static_cast<QLineEdit*>(named(new QLineEdit(QStringLiteral("1"), this), "Edit1"));
    Edit1->setFixedWidth(50);
    CheckListBox1 = static_cast<QListWidget*>(named(new QListWidget(this), "CheckListBox1"));
    for (const QString& caption : legacyStepCaptions()) {
        auto* item = new QListWidgetItem(caption, CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    CheckListBox1->setFixedWidth(140);
    Memo1 = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(this), "Memo1"));
    Memo1->setReadOnly(true);
    ProgressBar1 = static_cast<QProgressBar*>(named(new QProgressBar(this), "ProgressBar1"));
    ProgressBar1->setValue(0);
    SpeedButton1 = static_cast<QToolButton*>(named(new QToolButton(this), "SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("資料轉入"));
    SpeedButton2 = static_cast<QToolButton*>(named(new QToolButton(this), "SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("離開"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    auto* top = new QHBoxLayout;
    top->addWidget(CheckBox1);
    top->addWidget(DateTimePicker1);
    top->addSpacing(16);
    top->addWidget(CheckBox2);
    top->addWidget(new QLabel(QStringLiteral("排程間隔:"), this));
    top->addWidget(Edit1);
    top->addWidget(new QLabel(QStringLiteral("分"), this));
    top->addStretch();
    top->addWidget(SpeedButton1);
    top->addWidget(SpeedButton2);
    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(CheckListBox1, 1, 0);
    grid->addWidget(Memo1, 1, 1);
    grid->addWidget(ProgressBar1, 2, 0, 1, 2);

    connect(CheckBox2, &QCheckBox::clicked, this, ui::guard([this] { CheckBox2Click(); }));
    connect(Timer1, &QTimer::timeout, this, ui::guard([this] { Timer1Timer(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, ui::guard([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, ui::guard([this] { SpeedButton2Click(); }));
}

TFormZentroSQLToTallyvo::~TFormZentroSQLToTallyvo() = default;

db::Connection& TFormZentroSQLToTallyvo::connection() const
{
    return m_connection ? *m_connection : core::MorvaneDataMod->SQLConnection1;
}

LegacySource& TFormZentroSQLToTallyvo::source()
{
    if (!m_source)
        m_source = std::make_unique<OdbcLegacySource>(
            db::DataLink::read(os::programPath(QStringLiteral("dblink.udl"))).odbcConnectionString());
    return *m_source;
}

void TFormZentroSQLToTallyvo::onCreate()
{
    if (m_source)
        return;
    // The window opens also when the legacy database cannot be reached; each run tries again.
    ui::guarded([this] { static_cast<OdbcLegacySource&>(source()).connect(); });
}

void TFormZentroSQLToTallyvo::onShow()
{
    DateTimePicker1->setDate(QDate::currentDate());
    CheckBox1->setChecked(true);
}

void TFormZentroSQLToTallyvo::log(const QString& line)
{
    Memo1->appendPlainText(line);
}

int TFormZentroSQLToTallyvo::intervalMinutes() const
{
    bool ok = false;
    const int minutes = Edit1->text().trimmed().toInt(&ok);
    return ok && minutes > 0 ? minutes : 1;
}

void TFormZentroSQLToTallyvo::CheckBox2Click()
{
    const bool on = CheckBox2->isChecked();
    if (on) {
        Timer1->setInterval(intervalMinutes() * 60000);
        Timer1->start();
    } else {
        Timer1->stop();
    }
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TFormZentroSQLToTallyvo::Timer1Timer()
{
    DateTimePicker1->setDate(QDate::currentDate());
    if (Memo1->document()->blockCount() > 500)
        Memo1->clear();
    Timer1->stop();
    Timer1->setInterval(intervalMinutes() * 60000);
    log(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("Staring..."));
    // A run that ended early is tried again at the next interval; the log says so.
    if (!SpeedButton1Click())
        log(QStringLiteral("轉入中斷，%1 分鐘後再試一次。").arg(intervalMinutes()));
    if (CheckBox2->isChecked())
        Timer1->start();
}

bool TFormZentroSQLToTallyvo::SpeedButton1Click()
{
    // A message box of a run lets the timer and the button through; one run at a time.
    if (m_running)
        return false;
    m_running = true;
    const bool timerWasActive = Timer1->isActive();
    Timer1->stop();
    SpeedButton1->setEnabled(false);
    struct Done {
        TFormZentroSQLToTallyvo* self;
        bool timer;
        ~Done()
        {
            self->m_running = false;
            self->SpeedButton1->setEnabled(true);
            if (timer)
                self->Timer1->start();
        }
    } done{this, timerWasActive};

    LegacyImportOptions options;
    if (CheckBox1->isChecked())
        options.billDate = DateTimePicker1->date();
    options.quenby = os::markerExists(QStringLiteral("Quenby.txt"));
    const QStringList captions = legacyStepCaptions();
    for (int i = 0; i < kLegacyStepCount; ++i) {
        if (CheckListBox1->item(i)->checkState() != Qt::Checked)
            continue;
        log(captions[i] + QStringLiteral("資料讀取中..."));
        ProgressBar1->setValue(0);
        const bool ok = ui::guarded([&] { runStep(LegacyStep(i), options); });
        if (!ok)
            return false;
        log(captions[i] + QStringLiteral("資料寫入完成..."));
    }
    return true;
}

void TFormZentroSQLToTallyvo::runStep(LegacyStep step, LegacyImportOptions& options)
{
    if (options.initialPassword.isEmpty())
        options.initialPassword = core::initialEmployeePassword(connection());
    LegacyImport importer(source(), connection(), options, this);
    importer.onStepStart = [this](int maximum) {
        ProgressBar1->setMaximum(std::max(maximum, 1));
        ProgressBar1->setValue(0);
    };
    importer.onRow = [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); };
    importer.onNote = [this](const QString& line) { log(line); };
    importer.runStep(step);
}

void TFormZentroSQLToTallyvo::SpeedButton2Click()
{
    close();
}

TALLYVO_REGISTER_FORM(TFormZentroSQLToTallyvo);

} // namespace shell
