#pragma once

#include <QFileDialog>

namespace ui {

/// The toolkit's file dialog as every window of the program shows it: in the folder last used for
/// its purpose (kept in the program's MainErp.ini), its list wide enough to show names and dates
/// whole. Run through the dialog service, so tests answer it from their script.
class FileDialog : public QFileDialog {
  public:
    FileDialog(QWidget* parent, const QString& title, const QString& purpose);
    /// Runs it modally; when a file was chosen, its folder is remembered for the purpose.
    int run();

  private:
    QString m_purpose;
};

} // namespace ui
