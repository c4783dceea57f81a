#pragma once

#include "masterdata/StockOverview.h"
#include "platform/ui/Form.h"

#include <QVariant>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace data {
class ClientDataSet;
class DataSource;
class Provider;
} // namespace data

namespace db {
class Connection;
}

namespace widgets {
class DataGrid;
class DBRadioGroup;
class RecordToolbar;
class SearchEdit;
} // namespace widgets

namespace masterdata {

/// "商品庫存總覽": products with their quantity in every store and their total; the user narrows
/// the list with conditions on product columns and picks one product.
class TFormProductQtyView : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormProductQtyView(QWidget* parent = nullptr);
    ~TFormProductQtyView() override;

    /// Creates the dialog; the caller sets the inputs below, then calls Show.
    static TFormProductQtyView* init(QWidget* owner = nullptr);

    // Inputs. Without DS and TB the dialog makes its own product columns; without a connection it
    // takes the shared one.
    data::DataSource* DS = nullptr;
    data::ClientDataSet* TB = nullptr;
    QString sTableName;
    QString sSQLString;
    QString sSelectField; ///< not used here
    QString sSQLString2;  ///< not used here
    db::Connection* SQLConnection = nullptr;

    /// Shows the dialog modally; true only when it was closed with "確定&Y" in this opening.
    bool Show();
    /// The value of a field (any case) in the current row of DS's set; invalid when there is none.
    QVariant GetValue(const QString& FName) const;

    QComboBox* columnBox;
    QComboBox* columnFieldBox; ///< hidden: the field name behind each of columnBox's captions
    widgets::DBRadioGroup* matchModeGroup;
    widgets::DBRadioGroup* joinGroup;
    QLineEdit* keywordEdit;
    QToolButton* addConditionButton;
    QToolButton* findButton;
    QToolButton* clearConditionsButton;
    widgets::DataGrid* DBGridSQL;
    widgets::DataGrid* resultGrid;
    widgets::RecordToolbar* Navigator;
    widgets::SearchEdit* resultSearch;
    QPushButton* BTCMDOK;
    QPushButton* BDCMDNOT;

    data::ClientDataSet* CDS_SQL;
    data::DataSource* DS_SQL;
    data::Provider* provider;
    /// The result shown; a search runs into a second set, so an empty result leaves this one alone.
    data::ClientDataSet* CDS_Result;

    void FormShow();
    void FormActivate();
    void findProducts();
    void clearConditions();
    void addCondition();
    void BTCMDOKClick();
    void BDCMDNOTClick();
    /// Leaving the match mode with a keyword typed runs the search.
    void matchModeLeft();
    /// Enter with a keyword: a single condition is replaced by the keyword, then the search runs.
    void keywordKeyDown(ui::Key& key);
    /// Enter goes to the result grid, Esc closes the dialog.
    void columnKeyDown(ui::Key& key);

    /// The conditions as they stand, in order.
    QList<StockCondition> conditions() const;

  protected:
    void onShow() override;
    void onClose(ui::CloseAction& action) override;
    void onKeyDown(ui::Key& key) override;

  private:
    void prepare();
    void runQuery(bool withConditions);
    void resetConditions();
    void setJoinFirst();
    void setJoinNext();
    void makeOwnProductColumns();
    QString section() const;

    bool m_prepared = false;
    bool m_result = false;
    int m_keptCombo = 0;
    data::DataSource* m_ownSource = nullptr;
    data::ClientDataSet* m_ownTable = nullptr;
    data::ClientDataSet* m_nextQuery = nullptr;
};

} // namespace masterdata
