#pragma once

#include "core/codelists/CodeListForm.h"

#include <memory>

class QTabWidget;
class QTableWidget;

namespace data {
class MasterDetailLink;
}
namespace widgets {
class DBComboBox;
class DBEdit;
} // namespace widgets

namespace finance {

/// The chart of accounts with one opening balance per account. The account and its opening
/// balance are saved together, and deleted together; an account a voucher line uses keeps its code.
class TFormAccountItem : public core::TFormCodeList {
    Q_OBJECT
  public:
    explicit TFormAccountItem(QWidget* owner = nullptr);
    ~TFormAccountItem() override;

    data::ClientDataSet* CDS_AccountStart;
    data::DataSource* DS_AccountStart;
    QTabWidget* detailPages;             ///< "期初餘額", "編碼原則"
    widgets::DBComboBox* openingSideBox; ///< debit or credit
    widgets::DBEdit* openingAmountEdit;
    widgets::DBEdit* openingRemarkEdit;
    QTableWidget* accountClassGrid; ///< for reference

    void FormShow() override;
    void CDS_DataMasterBeforePost() override;
    void CDS_DataMasterAfterPost() override;
    void SBtnCopyClick() override;
    void CDS_AccountStartNewRecord();

  protected:
    void deleteUnusedCode(const data::Field& code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    /// The opening balance follows the account into an edit: its row, or a new one.
    void beginOpening();
    void writeOpening(const QString& code);

    std::unique_ptr<data::MasterDetailLink> m_startLink;
    QString m_codeBefore; ///< the stored code of the account being saved
};

} // namespace finance
