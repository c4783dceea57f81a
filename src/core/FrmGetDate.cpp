/*
 * Turns the text of a date box into a date and lets the user pick one from a modal calendar.
 * Show() runs the stored default text through readDateBox to choose the starting day, then blocks
 * until the dialog closes; GetDate() afterwards formats whatever day the calendar has selected.
 * That selection also survives a cancel, so the result of Show() decides whether GetDate() means
 * anything.
 */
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
    // The two separators are matched independently, so "24/5-7" is accepted and gives 2024-05-07;
    // a three-digit year matches neither pattern.
    static const QRegularExpression separated(
        QStringLiteral("^\\s*(\\d{2}|\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})\\s*$"));
    static const QRegularExpression digits(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"));
    QRegularExpressionMatch m = separated.match(text);
    if (!m.hasMatch())
        m = digits.match(text);
    if (!m.hasMatch())
        return {};
    int year = m.captured(1).toInt();
    // Only the separated pattern can capture two digits: "99/1/2" becomes 2099-01-02.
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

    calendar = new widgets::MonthCalendar(this);
    calendar->setObjectName(QStringLiteral("MonthCalendar1"));
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    okButton = new QPushButton(QStringLiteral("確定"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    // Qt would otherwise make this button the default whenever it gained focus, taking that role
    // from okButton.
    cancelButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(calendar, &widgets::MonthCalendar::confirmed, this, &QDialog::accept);
}

TFormGetDate* TFormGetDate::init(QWidget* owner)
{
    FormGetDate = ui::makeForm<TFormGetDate>(owner);
    return FormGetDate;
}

bool TFormGetDate::Show()
{
    // The result stays on the dialog object between showings, so an earlier acceptance is cleared
    // first.
    setResult(QDialog::Rejected);
    const QDate shown = readDateBox(sDefaultDate);
    // A well-formed but impossible day such as "2024/2/30" also arrives here as invalid and falls
    // back to today.
    calendar->setSelectedDate(shown.isValid() ? shown : platform::today());
    return ui::execModal(this) == QDialog::Accepted;
}

QVariant TFormGetDate::GetDate(const QString& mask) const
{
    return platform::formatDateTime(mask, calendar->selectedDate());
}

} // namespace core
