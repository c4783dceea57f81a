#pragma once

#include "platform/ui/Form.h"
#include "shell/LegacyImport.h"

#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QToolButton;

namespace db {
class Connection;
}

namespace shell {

/// The legacy-database import: the steps to run, on request or every few minutes, over the legacy
/// database that "dblink.udl" beside the program names. One window serves the program; closing it
/// only hides it, and an automatic mode goes on meanwhile.
class TFormZentroSQLToTallyvo : public ui::Form {
    Q_OBJECT
  public:
    /// Without a connection the import writes through the data module's; without a source it
    /// reads the database of "dblink.udl".
    explicit TFormZentroSQLToTallyvo(QWidget* owner = nullptr, db::Connection* connection = nullptr,
                                     std::unique_ptr<LegacySource> source = nullptr);
    ~TFormZentroSQLToTallyvo() override;

    QCheckBox* billDateCheck;
    QDateEdit* billDateEdit;
    QCheckBox* autoModeCheck;
    QListWidget* stepsList;
    QPlainTextEdit* logText;
    QProgressBar* progressBar;
    QLineEdit* intervalEdit;
    QToolButton* importButton;
    QToolButton* leaveButton;
    QTimer* autoTimer;

    void autoModeToggled();
    void runOnTimer();
    /// One run of the ticked steps; false when a step ended it.
    bool runImport();
    void leave();

    /// The interval of the automatic mode in minutes: the integer of intervalEdit, 1 when it is none or below 1.
    int intervalMinutes() const;

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    void log(const QString& line);
    /// Runs one step; the bills whose save failed and were passed.
    int runStep(LegacyStep step, LegacyImportOptions& options);
    db::Connection& connection() const;
    /// The legacy database of "dblink.udl", made at the first need.
    LegacySource& source();

    db::Connection* m_connection;
    std::unique_ptr<LegacySource> m_source;
    bool m_running = false;
};

} // namespace shell
