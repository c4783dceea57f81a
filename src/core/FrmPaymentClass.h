#pragma once

#include "platform/ui/Form.h"

#include <QPointer>

class QLabel;
class QLineEdit;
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
}

namespace core {

/// The payment-terms picker: the list of PAYMENT_CLASS kept in place, from which the user takes
/// one code for a customer's or supplier's payment terms.
class TFormPaymentClass : public ui::Form {
    Q_OBJECT
  public:
    TFormPaymentClass(db::Connection& connection, QWidget* owner = nullptr);

    /// Creates the program-wide instance FormPaymentClass.
    static TFormPaymentClass* init(db::Connection& connection, QWidget* owner = nullptr);

    /// Shows the dialog modally; true only when the code was taken (取回備註欄) in this showing.
    bool Show();
    /// The taken payment code; the caller fills the description itself.
    QString GetMemo() const;

    QLineEdit* codeEdit;
    data::Provider* DSP_Payment;
    data::ClientDataSet* CDS_Payment;
    data::DataSource* DS_Payment;
    widgets::DataGrid* termsGrid;
    QToolButton* SBtnClear; ///< 清除備註欄
    QToolButton* SBtnTake;  ///< 取回備註欄
    QToolButton* SBtnNew;
    QToolButton* SBtnDelete;
    QLabel* hintLabel;

    /// A double-clicked row puts its code in the box.
    void takeCode();
    void SBtnDeleteClick();
};

inline QPointer<TFormPaymentClass> FormPaymentClass;

} // namespace core
