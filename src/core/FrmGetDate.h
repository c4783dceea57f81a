#pragma once

#include "platform/ui/Form.h"

#include <QDate>
#include <QPointer>
#include <QVariant>

class QPushButton;

namespace widgets {
class MonthCalendar;
}

namespace core {

/// A date box's text as a date: year, month and day separated by "/", "-" or ".", or eight digits;
/// a two-digit year counts from 2000. A null date when the text is no date.
QDate readDateBox(const QString& text);

/// The calendar picker of the date boxes: the caller sets sDefaultDate, calls Show() and, when it
/// gives true, reads GetDate with its own mask.
class TFormGetDate : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormGetDate(QWidget* owner = nullptr);

    /// Creates the program-wide instance FormGetDate.
    static TFormGetDate* init(QWidget* owner = nullptr);

    QString sDefaultDate; ///< shown first; empty or not a date shows today

    /// Shows the dialog modally; true only when the date was confirmed in this showing.
    bool Show();
    /// The calendar's date with the mask ("YYYY/MM/DD": yyyy, mm, dd in any case).
    QVariant GetDate(const QString& mask) const;

    widgets::MonthCalendar* calendar;
    QPushButton* okButton;
    QPushButton* cancelButton;
};

inline QPointer<TFormGetDate> FormGetDate;

} // namespace core
