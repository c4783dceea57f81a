#pragma once

#include <QMainWindow>

class QMdiArea;

namespace shell {

/// The main window: an MDI frame for the business forms. Its menu comes with its own issue.
class TFormMainErp : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMainErp(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi;
};

} // namespace shell
