/*
 * Shows the download offer as a dialog and keeps the user's choice in m_answer, which the caller
 * reads through answer() once the modal run is over. Each showing resets the choice and places the
 * frame near the screen's corner; the two buttons then set it and end the dialog. The background
 * gradient is painted here, beneath the child widgets.
 */
#include "updater/FrmPopup.h"

#include "platform/ui/Form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace updater {

TFormPopup::TFormPopup(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormPopup"));
    setWindowTitle(QStringLiteral("FormPopup"));
    setFixedSize(308, 114);

    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("Image1"));
    iconLabel->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(48, 48));
    offerLabel = new QLabel(QStringLiteral("已有新的檔案可供下載"), this);
    offerLabel->setObjectName(QStringLiteral("Label1"));
    QFont big = offerLabel->font();
    big.setPointSize(11);
    big.setBold(true);
    offerLabel->setFont(big);
    downloadButton = new QPushButton(QStringLiteral("立刻下載"), this);
    downloadButton->setObjectName(QStringLiteral("Button1"));
    // As the default button it also answers Enter, so Enter accepts the offer.
    downloadButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("Button2"));

    auto* text = new QVBoxLayout;
    text->addWidget(offerLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(downloadButton);
    buttons->addWidget(cancelButton);
    text->addLayout(buttons);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);

    connect(downloadButton, &QPushButton::clicked, this, &TFormPopup::acceptOffer);
    connect(cancelButton, &QPushButton::clicked, this, &TFormPopup::declineOffer);
}

void TFormPopup::acceptOffer()
{
    // Set before accept(), because accept() hides the dialog and ends the modal run, after which
    // the caller reads the answer.
    m_answer = true;
    accept();
}

void TFormPopup::declineOffer()
{
    m_answer = false;
    reject();
}

void TFormPopup::showEvent(QShowEvent* event)
{
    // Closing by the title bar or Escape reaches QDialog's reject() without passing through
    // declineOffer(), so the answer has to be false from the start of each showing.
    m_answer = false;
    ui::placeFrameAt(*this, QPoint(10, 10));
    QDialog::showEvent(event);
}

void TFormPopup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient fill(rect().topLeft(), rect().bottomLeft());
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, QColor(149, 149, 255));
    p.fillRect(rect(), fill);
}

} // namespace updater
