#include "core/FrmGetDate.h"

#include "platform/text/DateText.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/Controls.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace core {

QDate readDateBox(const QString& text)
{
    static const QRegularExpression separated(
        QStringLiteral("^\\s*(\\d{2}|\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})\\s*$"));
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"));
    QRegularExpressionMatch m = separated.match(text);
    if (!m.hasMatch())
        m = digits.match(text);
    if (!m.hasMatch())
        return {};
    int year = m.captured(1).toInt();
    if (m.captured(1).size() == 2)
        year += 2000;
    return QDate(year, m.captured(2).toInt(), m.captured(3).toInt()); // invalid days give a null date
}

TFormGetDate::TFormGetDate(QWidget* owner) : ui::Form(owner, ui::FormKind::Modal)
{
    setObjectName(QStringLiteral("FormGetDate"));
    setCaption(QStringLiteral("日期選擇"));
    // No close box: the date is taken or dropped with the two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEnterEscNavigation(false);

    MonthCalendar1 = new widgets::MonthCalendar(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setLocale(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan));
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    BitBtn1 = new QPushButton(QStringLiteral("確定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MonthCalendar1);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(MonthCalendar1, &widgets::MonthCalendar::confirmed, this, &QDialog::accept);
}

TFormGetDate* TFormGetDate::init(QWidget* owner)
{
    FormGetDate = ui::makeForm<TFormGetDate>(owner);
    return FormGetDate;
}

bool TFormGetDate::Show()
{
    setResult(QDialog::Rejected);
    const QDate shown = readDateBox(sDefaultDate);
    MonthCalendar1->setSelectedDate(shown.isValid() ? shown : platform::today());
    return ui::execModal(this) == QDialog::Accepted;
}

QVariant TFormGetDate::GetDate(const QString& mask) const
{
    return platform::formatDateTime(mask, MonthCalendar1->selectedDate());
}

} // namespace core
