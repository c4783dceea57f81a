#pragma once

#include "platform/ui/Form.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace db {
class Connection;
}

namespace data {
class ClientDataSet;
class DataSource;
class Provider;
} // namespace data

namespace widgets {
class DataGrid;
class DBRadioGroup;
class RecordButton;
class SearchEdit;
} // namespace widgets

namespace core {

/// How a condition matches its keyword: 完全, 字首, 其中有.
enum class SearchMatch { Exact, Prefix, Contains };

/// One condition of a search: how it joins the ones before, the column, how it matches and the
/// keyword as typed. The keyword is only ever bound as a value.
struct SearchCondition {
    QString joiner; ///< "WHERE", "AND" or "OR"
    QString field;  ///< a field name of the searched data set
    QString label;  ///< that field's display label
    SearchMatch match = SearchMatch::Exact;
    QString keyword;
    bool textColumn = true; ///< false: the column is cast to text before LIKE

    /// The value bound for the condition: K, K% or %K%.
    QString pattern() const;
    /// " = " or " like ", as the condition list shows it.
    QString operatorText() const;
};

/// A statement built by the search dialog: its text with ":K1", ":K2"... markers, and their values.
struct SearchStatement {
    QString sql;
    QList<QPair<QString, QVariant>> params;

    bool isEmpty() const { return sql.isEmpty(); }
    /// Gives a data set this statement and its values; the caller opens it.
    void applyTo(data::ClientDataSet& set) const;
};

/// A column name as it may stand in a statement: plain identifiers as they are, anything else
/// double-quoted.
QString sqlIdentifier(const QString& name);

/// "SELECT <fields> FROM <table> <conditions> <tail>", one part a line. The select list, table and
/// tail come from the calling form's code; each column from the data set's fields; each keyword
/// becomes a bound value. The first condition always joins with WHERE. When no condition joins
/// with OR, `narrow` may add a condition that every row a condition finds meets (bound through its
/// marker maker), so that an index can serve the search; or say, with no value, that no row meets the
/// condition, and the statement then reads nothing (FIRST 0).
using SearchNarrowing =
    std::function<std::optional<QString>(const SearchCondition&, const std::function<QString(const QVariant&)>&)>;
SearchStatement composeSearch(const QString& selectFields, const QString& table,
                              const QList<SearchCondition>& conditions, const QString& tail,
                              const SearchNarrowing& narrow = {});

/// The dialog's narrowing: a contains-condition on a column the search-pair table covers is looked
/// up there first. Nothing without a connection.
SearchNarrowing gramNarrowing(db::Connection* connection, const QString& table);

/// What the search dialog is asked to search. Table, columns and order come from the calling form's
/// code; the user's conditions come between the table and the order, each keyword bound as a value.
struct SearchRequest {
    QString table;                       ///< also names the dialog's remembered settings and grid layout
    QStringList columns;                 ///< the select list; empty: every column
    QStringList order;                   ///< ORDER BY columns; empty: no order
    data::ClientDataSet* list = nullptr; ///< the caller's open data set, shown first; null: none
    data::DataSource* source = nullptr;  ///< a source over it that the dialog points at what it shows
    QString keyword;                     ///< searched by the remembered field at once when not empty
    bool hideConditions = false;         ///< hides the condition panel
    /// The keyword's search finding nothing says nothing: the caller has just said what was wrong,
    /// and the whole list stays to pick from.
    bool keywordMayFindNothing = false;

    /// A request over a data set of a table: its stored fields are the select list.
    static SearchRequest ofList(const QString& table, data::ClientDataSet& list, const QStringList& order,
                                data::DataSource* source = nullptr);
    /// The statement tail after the conditions: " ORDER BY a,b" or "".
    QString tail() const;
};

/// The generic search-and-pick dialog. The caller creates it with init() and the connection, calls
/// SHOW(request) and reads the results at once: the dialog frees itself after the caller's handler.
class TFormSearchData : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormSearchData(QWidget* owner = nullptr);
    ~TFormSearchData() override;

    /// Creates the program-wide instance FormSearchData.
    static TFormSearchData* init(QWidget* owner = nullptr);

    /// The connection the dialog's own query runs on.
    void setConnection(db::Connection* connection);

    // --- showing and results ------------------------------------------------------------------------
    /// Shows the dialog modally for the request; true only when the user confirmed in this showing.
    bool SHOW(const SearchRequest& request);
    const SearchRequest& request() const { return m_request; }
    /// The field's value in the current row of what the grid shows; invalid when there is no such field.
    QVariant GetValue(const QString& fieldName) const;
    /// The field's text in every selected row, in selection order, each ended by a line break.
    QString GetMutiValue(const QString& fieldName) const;
    /// The same values as a list.
    QStringList pickedValues(const QString& fieldName) const;
    /// Puts what was picked into `rows`' field `target`, read from the list's field `picked`: one
    /// value (marked or only stood on) into the row the search was opened from, typed or not; several
    /// a row each, the row opened from taking the first when its field is still blank.
    void pickInto(data::ClientDataSet& rows, const QString& target, const QString& picked) const;
    /// The text of the last search of this showing (with its value markers), trimmed; "" when none ran.
    QString GetSQLText() const;
    /// The last search of this showing with its values, for callers that reopen their own list with it.
    const SearchStatement& lastSearch() const { return m_lastSearch; }
    /// The condition list as it stands.
    QList<SearchCondition> conditions() const;

    // --- components ------------------------------------------------------------------------------------
    QFrame* conditionPanel;
    QLabel* fieldLabel;
    QComboBox* fieldBox;     ///< display labels of the list's fields
    QComboBox* fieldNameBox; ///< hidden: the field names, index for index
    widgets::DBRadioGroup* matchModeGroup;
    widgets::DBRadioGroup* joinerGroup; ///< joiner of the next condition
    QLineEdit* keywordEdit;
    QToolButton* addConditionButton;
    QToolButton* searchButton;
    QToolButton* resetButton;
    widgets::RecordButton* firstButton;
    widgets::RecordButton* priorButton;
    widgets::RecordButton* nextButton;
    widgets::RecordButton* lastButton;
    QPlainTextEdit* onHandMemo; ///< on-hand quantity (product searches)
    widgets::DataGrid* DBGridSQL;
    widgets::DataGrid* resultGrid;
    QPushButton* BTCMDOK;
    QPushButton* BDCMDNOT;
    QPushButton* BTCMDOKALL;
    QPushButton* BTCMDCLRALL;
    widgets::SearchEdit* columnSearchEdit;

    data::ClientDataSet* CDS_SQL;
    data::DataSource* DS_SQL;
    data::Provider* searchProvider;
    data::ClientDataSet* foundRows;

    // --- handlers ----------------------------------------------------------------------------------------
    void addCondition();
    void startSearch();
    void resetConditions();
    /// Enter in the keyword box.
    void keywordEntered();
    /// A column title click sorts by that column, and the search box below finds in it.
    void sortByColumn(int column);

  protected:
    void onKeyDown(ui::Key& key) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void prepare();
    void toSimplifiedCaptions();
    void readSettings();
    void writeSettings();
    QString settingsPath() const;
    QString gridLayoutPath() const;
    void fillFieldLists(int wanted);
    void resetJoiners();
    void search();
    void showOnHand();
    data::DataSource* source() const;

    data::DataSource* m_ownSource;
    SearchRequest m_request;
    SearchStatement m_lastSearch;
    bool m_closed = false;
    bool m_quietWhenNothingFound = false;
    int m_rememberedField = 0;
};

/// The program-wide instance, while one lives.
inline QPointer<TFormSearchData> FormSearchData;

} // namespace core
