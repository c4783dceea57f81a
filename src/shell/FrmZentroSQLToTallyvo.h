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

    QCheckBox* CheckBox1; ///< 指定日期
    QDateEdit* DateTimePicker1;
    QCheckBox* CheckBox2;       ///< 自動模式
    QListWidget* CheckListBox1; ///< the steps
    QPlainTextEdit* Memo1;
    QProgressBar* ProgressBar1;
    QLineEdit* Edit1;          ///< the interval in minutes
    QToolButton* SpeedButton1; ///< 資料轉入
    QToolButton* SpeedButton2; ///< 離開
    QTimer* Timer1;

    void CheckBox2Click();
    void Timer1Timer();
    /// One run of the ticked steps; false when a step ended it.
    bool SpeedButton1Click();
    void SpeedButton2Click();

    /// The interval of the automatic mode in minutes: the integer of Edit1, 1 when it is none or below 1.
    int intervalMinutes() const;

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    void log(const QString& line);
    void runStep(LegacyStep step, LegacyImportOptions& options);
    db::Connection& connection() const;
    /// The legacy database of "dblink.udl", made at the first need.
    LegacySource& source();

    db::Connection* m_connection;
    std::unique_ptr<LegacySource> m_source;
    bool m_running = false;
};

} // namespace shell
