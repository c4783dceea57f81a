#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace updater {

/// The offer of a newer version: a small tool window in the top-left corner of the screen.
class TFormPopup : public QDialog {
    Q_OBJECT
  public:
    explicit TFormPopup(QWidget* parent = nullptr);

    /// True only after "立刻下載"; any other way of closing leaves it false.
    bool answer() const { return m_answer; }

    QLabel* iconLabel;
    QLabel* offerLabel;
    QPushButton* downloadButton;
    QPushButton* cancelButton;

    void acceptOffer();
    void declineOffer();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_answer = false;
};

} // namespace updater
