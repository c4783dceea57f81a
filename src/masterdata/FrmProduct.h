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
    widgets::PageControl* PageControl2; ///< the inner pages of the edit page
    QWidget* TabSheet3;                 ///< 基本資料
    QWidget* TabSheet4;                 ///< 備註圖檔
    QWidget* TabSheet5;                 ///< 商品庫存
    QWidget* TabSheet6;                 ///< 包裝單位
    QWidget* TabSheet7;                 ///< 進銷歷史
    QWidget* TabSheet8;                 ///< 產品組合
    QWidget* TabSheet9;                 ///< 拆解比例
    widgets::DBEdit* DBEdit1;           ///< the code
    QWidget* Panel11;                   ///< the cost panel
    widgets::DataGrid* DBGrid2;         ///< level prices
    widgets::DataGrid* DBGrid3;         ///< store rows
    widgets::DataGrid* DBGrid4;         ///< pack units
    widgets::DataGrid* DBGrid6;         ///< bill of materials
    widgets::DataGrid* DBGrid8;         ///< split ratios
    QPlainTextEdit* Memo1;
    QLineEdit* Ed_PhotoPath;
    widgets::PictureBox* Image1;
    QComboBox* DBComboPlace;
    QList<QRadioButton*> RadioGroup1;
    widgets::StringGrid* AdvStringGrid1;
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
    QAction* Excel1;
    QAction* N1;
    QAction* addPackAction; ///< pack grid pop-up: a new pack row
    QAction* Reset1;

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
    void Timer1Timer() override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforePost() override;
    void CDS_DataMasterBeforeDelete() override;
    void dbSBtnNew1Click() override;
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
    void AdvStringGrid1DblClickCell(int col, int row);
    void Excel1Click();
    void SBtnSupplierClick();
    void SBtnQtyReSetClick();
    void resetStoresClick();
    void SBtnQueryQtyClick();
    void SBtnExportClick();
    void SBtnBarcodeClick();
    void SBtnPDTClick();
    void N1Click();
    void insertBomLineClick();
    void deleteBomLineClick();
    /// Adds a bill-of-materials line (the grid's Insert or Down, the "+" button), putting the
    /// product into edit first.
    void addBomLine(bool atEnd);
    void addSplitLine();
    void insertSplitLineClick();
    void deleteSplitLineClick();
    void DBGrid6EditButtonClick();
    void DBGrid8EditButtonClick();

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
