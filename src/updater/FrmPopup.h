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

    QLabel* Image1;
    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button2;

    void Button1Click();
    void Button2Click();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_answer = false;
};

} // namespace updater
