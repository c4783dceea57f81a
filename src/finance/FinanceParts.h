#pragma once

#include "core/document/DocumentKind.h"
#include "platform/widgets/DataGrid.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QWidget;

namespace data {
class ClientDataSet;
class DataSource;
} // namespace data
namespace db {
class Connection;
}
namespace widgets {
class LookupCombo;
}

namespace finance {

/// A caption of the payable side (付款單號, 應付金額, 未付金額, …) as the receivable side words it
/// when `receivable`; a caption that reads alike on both sides comes back as it is.
QString sideCaption(const QString& payable, bool receivable);
/// The columns of a settled document's row, read-only but the amount settled, shared by the
/// payment's and receipt's settlement rows and the invoice registers' links, worded for the side
/// the documents are on.
QList<document::LineColumn> settledDocumentColumns(bool receivable);
/// The form that keeps a settled trade document of the kind its row names (TRAN_FLAG: 進貨單, 銷貨單,
/// …), as its class and menu item; both empty for any other kind.
std::pair<QString, QString> settledDocumentForm(const QString& tranFlag);

/// Decimals of an amount in the currency `moneyId` where the firm keeps `homeDecimals` for its own:
/// those, and at least cents for a foreign currency.
int currencyDecimals(int homeDecimals, const QString& moneyId);

/// Amount fields of a set shown with their thousands grouped at the decimals `decimals` gives for the
/// row being shown (its currency may decide), as the document lines show theirs; a cell or box being
/// edited takes the plain number.
void showAmounts(data::ClientDataSet& set, std::initializer_list<const char*> fields,
                 const std::function<int()>& decimals);
/// showAmounts at `homeDecimals`, or more where a stored amount has them (from an earlier version or
/// another program): what is stored shows whole. Up to four decimals.
void showAmountsAsStored(data::ClientDataSet& set, std::initializer_list<const char*> fields, int homeDecimals);
/// showAmounts at the firm's `homeDecimals` for its own currency and at least cents for a foreign
/// one, the currency read from the row's `moneyField`.
void showAmountsAtCurrency(data::ClientDataSet& set, std::initializer_list<const char*> fields, int homeDecimals,
                           const char* moneyField);

/// A read-only pick list of a form: its statement on the connection, read the first time a
/// look-up drops down.
struct PickList {
    data::ClientDataSet* set;
    data::DataSource* source;
};
/// `captions` title the list's columns wherever it is shown whole (the search dialog of a picker).
PickList makePickList(QObject* owner, db::Connection* connection, const char* name, const QString& sql,
                      const std::vector<widgets::GridColumn>& captions = {});
/// The ledger accounts' pick list "CDS_Accounts", its columns titled.
PickList accountPickList(QObject* owner, db::Connection* connection);

/// A look-up box on a master field over a pick list, showing the list's columns.
widgets::LookupCombo* makeLookup(QWidget* parent, const char* name, data::DataSource* master, const char* field,
                                 const PickList& list, const char* key,
                                 const std::vector<widgets::GridColumn>& columns);

/// The four columns of the ledger accounts' drop-downs.
std::vector<widgets::GridColumn> accountColumns();
/// "SELECT ACCOUNT_ID, ACCOUNT_NAME, ACCOUNT_ENAME, ACCOUNT_REMARK FROM ACCOUNTS ORDER BY ACCOUNT_ID".
QString accountListSql();

/// Widgets side by side, as one row of an edit page.
QWidget* inRow(QWidget* parent, std::initializer_list<QWidget*> widgets);

/// Net and tax of a header's invoice total (INVOICE_TOTAMT into INVOICE_NETAMT and INVOICE_TAXAMT)
/// as it is typed, each time: split once, they would keep an earlier amount's figures.
void splitTypedInvoiceTotal(data::ClientDataSet& master);

/// The name of a ledger account ("" when there is none).
QString accountName(db::Connection& connection, const QString& accountId);

/// Makes an amount field of a finance record store, and so show, its value at the decimals of its
/// currency, read from the currency field of the same row at each write: the firm's for its own
/// currency, at least cents for a foreign one.
void roundAtCurrency(data::ClientDataSet& set, const char* amountField, const char* moneyField);

/// Makes picking a bank account into `accountField` give the row the account's currency in
/// `moneyField`, whose own check then fills its rate; an account without a currency leaves it. It
/// takes the account field's change event.
void takeAccountCurrency(data::ClientDataSet& set, db::Connection& connection, const char* accountField,
                         const char* moneyField);

} // namespace finance
