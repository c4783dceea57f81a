#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Packet.h"
#include "platform/data/Provider.h"
#include "platform/ui/Form.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace db {
class Connection;
}

namespace widgets {
class DataGrid;
class DBRadioGroup;
class SearchEdit;
class RecordToolbar;
} // namespace widgets

namespace core {

/// What the two product pickers share: the shown list with its check marks, the pick list on the
/// right, picking, removing, cost masking and the modal protocol (SHOW, getData, getvalue).
class ProductPicker : public ui::Form {
    Q_OBJECT
  public:
    /// The list the grid shows; the dialog's own DS_PRODUCT unless the caller points it elsewhere.
    data::DataSource* DS = nullptr;

    /// Modal; true only when confirmed with "確定F3" (or F3) in this opening.
    bool SHOW();
    /// The picks: PROD_ID, PROD_NAME, PROD_BARCODE, PROD_ID2, one row per product.
    data::DataPacket getData() const;
    /// A field of the shown list's current row, named without regard to case; invalid when absent.
    QVariant getvalue(const QString& fieldName) const;

    /// Picks the shown list's current row; false when refused (a discontinued product).
    bool pickCurrent();
    /// Picks every shown row from the first; stops at the first refused one.
    void pickAll();
    /// Removes the current pick and unmarks its rows in the shown list.
    void removePick();
    /// Removes every pick.
    void clearPicks();
    int pickCount() const;
    /// Closes the dialog, confirmed or not.
    void confirm();
    void cancel();

    data::ClientDataSet* CDS_PRODUCT;
    data::DataSource* DS_PRODUCT;
    data::ClientDataSet* CDS_GET;
    data::DataSource* DS_GET;
    widgets::DataGrid* productGrid;
    widgets::DataGrid* pickGrid;
    widgets::SearchEdit* columnSearchEdit;
    QLabel* LabelCount;

  protected:
    ProductPicker(QWidget* parent, const QString& iniName);

    /// The shown list, the pick list and the buttons below them, laid out under `top`.
    void buildBody(QWidget* top, QWidget* left = nullptr);
    /// Points DS (and so the grid and the search edit) at a list.
    void showList(data::ClientDataSet* set);
    /// Masks every field whose name holds "COST" when the settings say so; call after each open.
    void maskCosts(data::ClientDataSet& set) const;
    /// The dialog's settings file beside the program.
    QString iniPath() const;
    /// The opening steps (layout, memory, first list); run once, before the first modal show.
    virtual void opening() {}
    /// Saves what the dialog remembers; runs once, whichever way it closes.
    virtual void saveMemory() {}

    void onShow() override;
    void done(int result) override;

    bool m_costCtrl = false;

  private:
    void runOpening();
    void markShown(const QSet<QString>& prodIds, const QString& mark);
    void updateCount();

    QString m_iniName;
    bool m_opened = false;
    bool m_confirmed = false;
    bool m_saved = false;
};

/// The catalogue picker ("資料查詢擷取(覆選)"): a group list narrows the catalogue to one class,
/// attribute class, brand or supplier; a search row narrows it by one column and a keyword.
class TFormSearchProd : public ProductPicker {
    Q_OBJECT
  public:
    explicit TFormSearchProd(QWidget* parent = nullptr);
    ~TFormSearchProd() override;

    /// Creates the program-wide instance FormSearchProd.
    static TFormSearchProd* init(QWidget* parent = nullptr);
    /// The program-wide instance while it lives.
    static TFormSearchProd* instance();

    /// The connection of the search and catalogue lists (the data module's).
    void setConnection(db::Connection* connection);

    QString sTableName = QStringLiteral("PRODUCT");
    QString sLScripts = QStringLiteral(" ORDER BY PROD_ID");
    QString sLScripts2 = QStringLiteral(" ORDER BY PROD_ID");

    /// "開始尋找": the chosen column matched against the keyword, inside the chosen group.
    void search();
    /// "條件重設": the keyword cleared and the whole table shown.
    void resetSearch();

    data::ClientDataSet* foundProducts;
    data::ClientDataSet* CDS_Catalog;
    data::DataSource* DS_Catalog;
    data::Provider* searchProvider;
    data::Provider* SQL_PRODUCT;
    widgets::DataGrid* groupGrid;
    QComboBox* fieldBox;
    QComboBox* ComboBoxCatalog;
    widgets::DBRadioGroup* matchModeGroup;
    QLineEdit* keywordEdit;

  protected:
    void opening() override;
    void onKeyDown(ui::Key& key) override;
    void saveMemory() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void loadCatalog();
    void reloadProducts();
    /// The group condition of the current kind and group: column and value, or empty.
    std::pair<QString, QString> groupCondition() const;
    void fillChooser();
    QString checkedTable() const;

    using QueryParams = QList<QPair<QString, QVariant>>;
    data::Provider* SQL_Catalog;
    QueryParams m_queryParams; ///< the values of the search list's statement, for putting it back
};

} // namespace core
