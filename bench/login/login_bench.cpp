// The log-in: from Enter in the password box to the main window shown, against the least the program
// must do meanwhile: a second attach, the password's hash under the settings and salt the database
// holds for the user, the database's check of it (which records the attempt) and a window. The
// database is the shared scale database upgraded as the program does (kept, forced writes on as
// shipped), each run on a copy in a program folder of its own beside the program's files; the
// administrator logs in.
// Figure: the median over the rounds (TALLYVO_BENCH_ROUNDS, default 7), target 2 on the last line,
// beside the first round's figures: the process's first log-in, the engine warmed by one attach.
// TALLYVO_BENCH_STEPS=1 prints where each log-in's time went: each statement and when it began.
#include "BenchData.h"
#include "ScaleData.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "shell/FrmMainErp.h"
#include "shell/LoginForm.h"
#include "shell/Program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kTarget = 2.0;
const int kRounds = std::max(
    1, qEnvironmentVariableIsSet("TALLYVO_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TALLYVO_BENCH_ROUNDS") : 7);
const char* const kPassword = "bench-admin";

/// Types the administrator's name and password into the log-in and starts the clock at the Enter
/// that logs in; every other box is answered at once and counted.
class Clerk : public ui::DialogService {
  public:
    ui::Button message(const ui::MessageRequest& request) override
    {
        ++messages;
        if (qEnvironmentVariableIsSet("TALLYVO_BENCH_STEPS"))
            std::printf("  message: %s\n", qPrintable(request.text));
        return ui::Yes;
    }
    std::optional<QString> input(const ui::InputRequest&) override { return std::nullopt; }
    QString fileName(const ui::FileRequest&) override { return {}; }
    int execModal(QDialog& dialog) override
    {
        auto* form = qobject_cast<shell::TLoginForm*>(&dialog);
        if (!form)
            return QDialog::Rejected;
        form->show();
        // The keys go where a keyboard sends them: to the control with the focus of the active window.
        if (!QTest::qWaitForWindowActive(form))
            return QDialog::Rejected;
        QTest::keyClicks(form->Ed_Userid, QStringLiteral("SA"));
        QTest::keyClick(form->Ed_Userid, Qt::Key_Return);
        QTest::keyClicks(form->Ed_Password, QString::fromLatin1(kPassword));
        if (qEnvironmentVariableIsSet("TALLYVO_BENCH_STEPS") && core::MorvaneDataMod)
            core::MorvaneDataMod->connection.setBeforeStatement([this](const QString& sql) {
                std::printf("  %6.1f ms  %s\n", timer.nsecsElapsed() / 1e6, qPrintable(sql.simplified().left(110)));
            });
        timer.start();
        QTest::keyClick(form->Ed_Password, Qt::Key_Return);
        return form->result();
    }
    QElapsedTimer timer;
    int messages = 0;
};

/// The least a log-in does: attach, read the user's hash settings and salt, hash the typed password
/// under them, have the database compare it (and record the attempt), show a window.
void bareLogIn(const QString& dbPath)
{
    db::Connection c(benchdata::paramsFor(dbPath));
    c.open();
    const QString user = QStringLiteral("SA");
    const QString settings =
        c.scalar(QStringLiteral("SELECT SETTINGS FROM LOGIN_SETTINGS(CAST(? AS VARCHAR(255)))"), {user}).toString();
    const QString proof = core::passwordProof(settings, QString::fromLatin1(kPassword));
    {
        db::Transaction transaction(c);
        db::Query q(c, QStringLiteral("SELECT EMPLOYEE_ID, ORG_ID, SEEK_COST, WAIT_SECONDS FROM LOGIN_CHECK("
                                      "CAST(? AS VARCHAR(255)), CAST(? AS VARCHAR(255)), CAST(? AS VARCHAR(255)))"));
        q.bindAll({user, proof, QStringLiteral("127.0.0.1")});
        q.open();
        if (!q.next() || q.isNull(0))
            throw std::runtime_error("the bare log-in's check refused the password");
        q.close();
        transaction.commit();
    }
    QMainWindow bare;
    bare.resize(1024, 700);
    bare.show();
    QApplication::processEvents();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString kept = benchdata::kept(QStringLiteral("login-") + benchdata::schemaKey(), benchdata::scaleBase(),
                                         [](db::Connection&) {});
    // A program folder of its own: the program's files beside a configuration naming the copy. The
    // update program is left out, so that no log-in starts it.
    QTemporaryDir dir;
    const QString program = benchdata::programDir();
    for (const QString& entry : QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QLatin1String("tidelark") && entry != QLatin1String("dbconfig.txt") &&
            entry != QLatin1String("version.info"))
            QFile::link(program + QLatin1Char('/') + entry, dir.path() + QLatin1Char('/') + entry);
    const QString dbPath = benchdata::copyOf(kept, dir.path());
    {
        // The main store names one of the firm's stores, as in a firm's database, so that no warning
        // waits for an answer.
        db::Connection c(benchdata::paramsFor(dbPath));
        // The password as this build stores a new one: the log-in waits for its hash.
        c.exec(QStringLiteral("UPDATE EMPLOYEE SET PASS_WD = ? WHERE EMPLOYEE_ID = 'SA'"),
               {core::hashPassword(QString::fromLatin1(kPassword))});
        c.exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = (SELECT MIN(STOCK_ID) FROM STOCK_ITEM) WHERE "
                              "PARAM_ID = 'main_stockid'"));
    }
    QFile cfg(dir.path() + QStringLiteral("/dbconfig.txt"));
    if (!cfg.open(QIODevice::WriteOnly))
        return 2;
    cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(dbPath).toUtf8());
    cfg.close();
    os::setProgramDir(dir.path());
    db::configureClient(dir.path());
    Clerk clerk;
    ui::setDialogService(&clerk);

    // The engine and its cache warm, as for a person who logs in a second time.
    {
        db::Connection warm(benchdata::paramsFor(dbPath));
        warm.open();
    }
    std::vector<double> login, least;
    for (int i = 0; i < kRounds; ++i) {
        core::resetGlobals();
        clerk.messages = 0;
        std::unique_ptr<shell::TFormMainErp> window = shell::startProgram({QStringLiteral("tallyvo")});
        if (!window) {
            std::printf("the log-in did not open the main window\n");
            return 2;
        }
        QApplication::processEvents();
        login.push_back(clerk.timer.nsecsElapsed() / 1e6);
        window.reset();
        delete core::MorvaneDataMod;
        core::MorvaneDataMod = nullptr;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QElapsedTimer t;
        t.start();
        try {
            bareLogIn(dbPath);
        } catch (const std::exception& e) {
            std::printf("%s\n", e.what());
            return 2;
        }
        least.push_back(t.nsecsElapsed() / 1e6);
        std::printf("round %d%s: log-in %.0f ms (%d messages answered), attach + hash + check + window %.0f ms\n",
                    i + 1, i == 0 ? " (first)" : "", login.back(), clerk.messages, least.back());
    }
    ui::setDialogService(nullptr);
    const double ratio = median(login) / median(least);
    std::printf("%s; Enter at the log-in to the main window %.0f ms against a second attach, the password's hash, "
                "the database's check and a window %.0f ms (medians; the first round %.0f against %.0f): %.2f (target "
                "<= %.1f)\n",
                qPrintable(benchdata::load()), median(login), median(least), login.front(), least.front(), ratio,
                kTarget);
    return ratio <= kTarget ? 0 : 1;
}
