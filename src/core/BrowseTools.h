#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace core {

class TFormDataClass;

/// The browse tools of the base form's side bar and search button, for any master list. The
/// select part ("SELECT A,B,C") and the table come from the form's code, the column from the grid's
/// own list, every typed text is a bound value.

/// Quick search: the rows whose column chosen in the search list contains the typed text, ordered
/// by that column; an empty text gives every row where the column is not null.
void quickSearch(TFormDataClass& form, const QString& selectPart, const QString& table);

/// Sort list: every row ordered by the clicked column.
void sortByList(TFormDataClass& form, const QString& selectPart, const QString& table);

/// "(KEY IN (:K1,..) OR KEY IN (..))" over the values, in lists the server accepts (it refuses more
/// than 1,500 values in one list); the values are appended to `params`.
QString keyInLists(const QString& keyColumn, const QStringList& values, QList<QPair<QString, QVariant>>& params);

/// The search dialog over the form's master table. Several picked rows reopen the list on them; a
/// single pick reopens the whole list; either way the list then stands on the current pick. False
/// when the dialog was cancelled.
bool searchAndReopen(TFormDataClass& form, const QString& selectPart, const QString& table, const QString& keyColumn);

/// Reopens the form's master on a condition (empty: every row) ordered by a column, keeping the
/// choices of the side bar lists, and shows the browse page.
void reopenList(TFormDataClass& form, const QString& selectPart, const QString& table, const QString& where,
                const QList<QPair<QString, QVariant>>& params, const QString& orderBy);

} // namespace core
