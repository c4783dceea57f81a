#pragma once

#include "core/FrmDataClass.h"
#include "core/ProductLine.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QAction;
class QRadioButton;

namespace data {
class Field;
}
namespace widgets {
class DBEdit;
class DBCheckBox;
class DBRadioGroup;
class PictureBox;
class StringGrid;
} // namespace widgets

namespace masterdata {

/// Products: the product row with its cost record, store rows, remark and picture, level prices,
/// pack units, bill of materials and split ratios, the history of its documents and the outside tools.
class TFormProduct : public core::TFormDataClass {
    Q_OBJECT
  public:
    explicit TFormProduct(QWidget* owner = nullptr);
    ~TFormProduct() override;

    /// The select list of the product list, in table order.
    static QStringList masterColumns();

    // --- pages and controls ---
    widgets::PageControl* editPages; ///< the inner pages of the edit page
    QWidget* basicPage;
    QWidget* remarkPage;
    QWidget* stockPage;
    QWidget* packsPage;
    QWidget* historyPage;
    QWidget* bomPage;
    QWidget* splitPage;
    widgets::DBEdit* codeBox;
    QWidget* costPanel;
    widgets::DataGrid* levelPricesGrid;
    widgets::DataGrid* storesGrid;
    widgets::DataGrid* packsGrid;
    widgets::DataGrid* bomGrid;
    widgets::DataGrid* splitGrid;
    QPlainTextEdit* remarkEdit;
    QLineEdit* Ed_PhotoPath;
    widgets::PictureBox* photo;
    QComboBox* DBComboPlace;
    QList<QRadioButton*> historyTableButtons;
    widgets::StringGrid* historyGrid;
    QToolButton* SBtnSupplier;
    QToolButton* SBtnQtyReSet;
    QToolButton* resetStoresButton;
    QToolButton* SBtnQueryQty;
    QToolButton* browsePhotoButton;
    QToolButton* addPlaceButton;
    QToolButton* queryHistoryButton;
    QToolButton* historyPartiesButton;
    QToolButton* insertBomLineButton;
    QToolButton* deleteBomLineButton;
    QToolButton* insertSplitLineButton;
    QToolButton* deleteSplitLineButton;
    QAction* exportHistoryAction;
    QAction* deletePackAction;
    QAction* addPackAction; ///< pack grid pop-up: a new pack row
    QAction* resetStoresAction;

    // --- detail data sets ---
    data::ClientDataSet* CDSProduct2;
    data::ClientDataSet* CDS_ProdPrice;
    data::ClientDataSet* CDS_Remark;
    data::ClientDataSet* CDS_StockData;
    data::ClientDataSet* CDS_ProdPack;
    data::ClientDataSet* CDS_BOM;
    data::ClientDataSet* CDS_PDWork;

    QString sMainFlag;

    // --- handlers ---
    void FormCreate() override;
    void FormShow() override;
    void afterOpening() override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforePost() override;
    void CDS_DataMasterBeforeDelete() override;
    void newPressed() override;
    void SBtnSearchClick() override;
    void SBtnCopyClick() override;
    void CDS_DataMasterNewRecord();
    void CDS_DataMasterAfterScroll();
    void CDS_DataMasterAfterPost();
    void CDS_DataMasterAfterCancel();
    void browsePhotoClick();
    void addPlaceClick();
    void queryHistoryClick();
    void historyPartiesClick();
    void openHistoryDocument(int col, int row);
    void exportHistoryToExcel();
    void SBtnSupplierClick();
    void SBtnQtyReSetClick();
    void resetStoresClick();
    void SBtnQueryQtyClick();
    void SBtnExportClick();
    void SBtnBarcodeClick();
    void SBtnPDTClick();
    void deletePack();
    void insertBomLineClick();
    void deleteBomLineClick();
    /// Adds a bill-of-materials line (the grid's Insert or Down, the "+" button), putting the
    /// product into edit first.
    void addBomLine(bool atEnd);
    void addSplitLine();
    void insertSplitLineClick();
    void deleteSplitLineClick();
    void pickBomProduct();
    void pickSplitProduct();

  protected:
    void browseListShown() override;

  private:
    void startLines();
    db::Connection& conn() const;
    data::ClientDataSet* makeDetail(const QString& table);
    void openDetail(data::ClientDataSet* set, const QString& sql);
    void loadCurrentProduct();
    void hookMasterFields();
    void hookDetailFields();
    void fillPlaces();
    void showPicture();
    /// Hides the costs, the packs' purchase prices among them, from a clerk without the cost right.
    void maskCosts();
    QString currentId() const;
    /// The bill-of-materials and split-ratio grids take products the same way.
    core::ProductLineAction bomLineAction();
    core::ProductLineAction splitLineAction();
    void fillGrid(const QStringList& titles, const QList<QStringList>& rows, const QList<int>& widths);
    void applyLines(data::ClientDataSet* set);
    bool m_loading = false;
};

} // namespace masterdata
