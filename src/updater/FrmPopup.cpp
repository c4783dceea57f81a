#include "updater/FrmPopup.h"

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

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(48, 48));
    Label1 = new QLabel(QStringLiteral("已有新的檔案可供下載"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setPointSize(11);
    big.setBold(true);
    Label1->setFont(big);
    Button1 = new QPushButton(QStringLiteral("立刻下載"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* text = new QVBoxLayout;
    text->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    text->addLayout(buttons);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(Image1, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);

    connect(Button1, &QPushButton::clicked, this, &TFormPopup::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormPopup::Button2Click);
}

void TFormPopup::Button1Click()
{
    m_answer = true;
    accept();
}

void TFormPopup::Button2Click()
{
    m_answer = false;
    reject();
}

void TFormPopup::showEvent(QShowEvent* event)
{
    m_answer = false;
    move(10, 10);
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
