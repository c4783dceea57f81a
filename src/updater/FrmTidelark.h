#pragma once

#include "updater/UpdateRules.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace os {
class WindowClassServer;
}

namespace updater {

/// The update program's window. Showing it runs the check: current version, version request,
/// offer, signed download, wait for the main program to close, unpack, restart with "u".
class TFormTidelark : public QWidget {
    Q_OBJECT
  public:
    /// arguments: the command line after the program name; "h" means the user asked.
    explicit TFormTidelark(const QStringList& arguments, QWidget* parent = nullptr);

    /// False when another update program of this installation already runs.
    bool registered() const;

    QLineEdit* currentVersionEdit;
    QLineEdit* newVersionEdit;
    QLineEdit* fileNumberEdit;
    QPushButton* closeButton;
    QLabel* clockLabel;
    QProgressBar* progressBar;
    QTimer* waitTimer;
    /// How long the download may stay below its least rate before it is given up (whole seconds).
    int downloadStallMs = 30000;

    // The steps, in the order the check runs them; each ends the updater when it cannot go on.
    void FormShow();
    bool readCurrentVersion();
    bool requestVersion();   ///< version request and answer
    void offerAndDownload(); ///< comparison, offer, download and signature check
    void unpackWhenClosed(); ///< unpack, once the main program has closed
    void restartProgram();
    void checkMainProgramClosed();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool onRequest() const;
    /// Reports a failure of the check when the user asked for it, then ends.
    void endCheck(const QString& message);
    void fail(const QString& message);
    /// Deletes a downloaded archive that does not prove to come from the maker, and says so.
    void refuseUnsigned(const QString& archive);
    QString host() const;
    void showProgress(qint64 total, qint64 received);

    QStringList m_arguments;
    os::WindowClassServer* m_windowClass = nullptr;
    Version m_current{};
    VersionAnswer m_answer;
    bool m_started = false;
};

} // namespace updater
