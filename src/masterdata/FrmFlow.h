#pragma once

#include "masterdata/NewsFeed.h"
#include "platform/ui/Form.h"

#include <QUrl>

class QPlainTextEdit;
class QSplitter;
class QTextBrowser;
class QToolButton;
class QTreeWidget;

namespace data {
class ClientDataSet;
class DataSource;
class Provider;
} // namespace data

namespace widgets {
class CategoryPanel;
class DataGrid;
class PageControl;
} // namespace widgets

namespace masterdata {

/// The home page: the flow chart of the business processes (a local page whose links open menu
/// items), the open customer orders, the products below their safety stock, the maker's news, a
/// message tab with the set-up reminder and the customers' to-dos of today and tomorrow.
class TFormFlow : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormFlow(QWidget* parent = nullptr);
    ~TFormFlow() override;

    QToolButton* homeButton;
    QToolButton* manualButton;
    QToolButton* feedbackButton;
    QSplitter* splitter;
    widgets::CategoryPanel* Panel_OrderMaster;
    widgets::CategoryPanel* Panel_LowerQty;
    widgets::CategoryPanel* Panel_News;
    widgets::DataGrid* DBGrid_OrderMaster;
    widgets::DataGrid* DBGrid_LowerQty;
    QTreeWidget* newsList;
    QTextBrowser* flowBrowser;
    widgets::PageControl* messagePages;
    QPlainTextEdit* messagesText;
    widgets::DataGrid* DBGrid_CustDo;

    data::Provider* DSP_Flow;
    data::ClientDataSet* CDS_OrderMaster;
    data::ClientDataSet* CDS_LowerQty;
    data::ClientDataSet* CDS_CustDo;
    data::DataSource* DS_OrderMaster;
    data::DataSource* DS_LowerQty;
    data::DataSource* DS_CustDo;

    /// The flow page beside the program: "Corvilow/tallyvoflow.html".
    static QString flowPagePath();
    /// The news file beside the program: "temp.adpheadlines.xml".
    static QString newsFilePath();
    /// The maker's host from MainErp.ini (section BASE, key NEWSHOST); empty: no news is fetched.
    static QString makerHost();

    void FormCreate();
    void FormShow();
    /// The to-dos are read when their page is shown.
    void messagePageChanged();
    void DBGrid_OrderMasterDblClick();
    void openNewsItem();
    /// Builds the page again from the flow page.
    void goHome();
    void openManual();
    void openFeedback();
    /// Every link clicked in the browser control.
    void followFlowLink(const QUrl& url);
    /// Opens the menu item a flow-page link names, after the browse-right check.
    void OpenFlowLink(const QString& address);

    /// True while a news download runs.
    bool newsPending() const { return m_newsPending; }

  signals:
    /// The news download of the last showing ended (with or without items).
    void newsDone();

  protected:
    void onCreate() override;
    void onShow() override;
    void onClose(ui::CloseAction& action) override;

  private:
    void showReminder();
    void newsArrived(const NewsResult& result);
    bool workshop() const;

    bool m_newsPending = false;
};

} // namespace masterdata
