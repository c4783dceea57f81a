/*
 * Builds the home page window and keeps its lists filled. The constructor lays out the widgets and
 * ties three read-only data sets to one provider that has no connection yet; FormCreate() loads
 * the flow page, and FormShow() attaches the shared connection, opens the order and stock lists
 * and starts the news download. The to-do list is queried later, when its tab is chosen. Clicks on
 * the flow page pass through followFlowLink(), which sorts them into web pages, menu items and
 * local pages. The pending flag links FormShow() with newsArrived(), so that one download runs at
 * a time.
 */
#include "masterdata/FrmFlow.h"

#include "core/Globals.h"
#include "masterdata/FlowLink.h"
#include "masterdata/HomeLists.h"
#include "masterdata/HomeServices.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata {

TALLYVO_REGISTER_FORM(TFormFlow);

namespace {

// Compared with the company title in showReminder(): while the two are equal, the title counts as
// not yet set. The bytes are decoded as UTF-8 there, so the source must stay saved in that
// encoding or the comparison fails.
const char* const kTitlePlaceholder = "請輸入公司名稱";

QToolButton* flatButton(QWidget* parent, const char* name, const QString& caption, QStyle::StandardPixmap icon)
{
    QToolButton* b = widgets::toolButton(parent, QLatin1String(name), caption, caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

widgets::DataGrid* listGrid(QWidget* parent, const char* name)
{
    auto* g = new widgets::DataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->dataModel()->setReadOnly(true);
    g->setRowSelect(true);
    g->setCtrlDeleteEnabled(false);
    return g;
}

// Fills the panel's content area with one widget, without margins. It installs a new layout, and a
// Qt widget accepts just one, so call it once per panel.
QWidget* inPanel(widgets::CategoryPanel* panel, QWidget* content)
{
    auto* l = new QVBoxLayout(panel->content());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    return content;
}

} // namespace

// Creates widgets, data sets and signal connections, but reads nothing from the database. Grid
// columns and SQL depend on the edition and the connection, so they are set in FormShow() and
// messagePageChanged().
TFormFlow::TFormFlow(QWidget* parent) : ui::Form(parent, ui::FormKind::MdiChild)
{
    setObjectName(QStringLiteral("FormFlow"));
    setWindowTitle(QStringLiteral("首頁"));
    setPosition(ui::FormPosition::Maximized);
    setCaption(QStringLiteral("Flow"));

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel_Top"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 2, 4, 2);
    homeButton = flatButton(top, "SpeedButton1", QStringLiteral("首頁"), QStyle::SP_DirHomeIcon);
    manualButton = flatButton(top, "SpeedButton2", QStringLiteral("線上手冊"), QStyle::SP_FileDialogContentsView);
    feedbackButton = flatButton(top, "SpeedButton3", QStringLiteral("問題反應"), QStyle::SP_FileDialogInfoView);
    topLayout->addWidget(homeButton);
    topLayout->addWidget(manualButton);
    topLayout->addWidget(feedbackButton);
    topLayout->addStretch(1);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));

    auto* left = new widgets::CategoryPanelGroup(splitter);
    left->setObjectName(QStringLiteral("NavBar1"));
    Panel_OrderMaster = left->addCategory(QStringLiteral("Panel_OrderMaster"), QStringLiteral("未結案訂單"));
    Panel_LowerQty = left->addCategory(QStringLiteral("Panel_LowerQty"), QStringLiteral("低於安全庫存商品"));
    Panel_News = left->addCategory(QStringLiteral("Panel_News"), QStringLiteral("最新消息"));
    DBGrid_OrderMaster = listGrid(Panel_OrderMaster->content(), "DBGrid_OrderMaster");
    DBGrid_LowerQty = listGrid(Panel_LowerQty->content(), "DBGrid_LowerQty");
    inPanel(Panel_OrderMaster, DBGrid_OrderMaster);
    inPanel(Panel_LowerQty, DBGrid_LowerQty);

    newsList = new QTreeWidget(Panel_News->content());
    newsList->setObjectName(QStringLiteral("ListView1"));
    newsList->setHeaderLabels({QStringLiteral("標題"), QStringLiteral("網址"), QStringLiteral("說明")});
    newsList->setColumnWidth(0, 200);
    newsList->setRootIsDecorated(false);
    newsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    newsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    newsList->header()->setSectionsClickable(false);
    newsList->setCursor(Qt::PointingHandCursor);
    newsList->setStyleSheet(QStringLiteral("QTreeView::item:hover { color: #1a5fb4; text-decoration: underline; }"));
    inPanel(Panel_News, newsList);

    auto* right = new QSplitter(Qt::Vertical, splitter);
    right->setObjectName(QStringLiteral("Splitter2"));
    flowBrowser = new QTextBrowser(right);
    flowBrowser->setObjectName(QStringLiteral("WebBrowser1"));
    // Keeps the browser from following links itself. A click then does no more than emit
    // anchorClicked, and followFlowLink() decides where it leads; with this on, a menu link would
    // also be loaded as a page.
    flowBrowser->setOpenLinks(false);
    flowBrowser->setMinimumHeight(200);

    messagePages = new widgets::PageControl(right);
    messagePages->setObjectName(QStringLiteral("PageControl1"));
    messagePages->setTabPosition(QTabWidget::North);
    QWidget* msgPage = messagePages->addPage(QStringLiteral("TabSheet1"), QStringLiteral("提示訊息"));
    QWidget* doPage = messagePages->addPage(QStringLiteral("TabSheet2"), QStringLiteral("待辦事項"));
    messagesText = new QPlainTextEdit(msgPage);
    messagesText->setObjectName(QStringLiteral("Memo1"));
    messagesText->setReadOnly(true);
    messagesText->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #c01c28; }"));
    auto* msgLayout = new QVBoxLayout(msgPage);
    msgLayout->setContentsMargins(0, 0, 0, 0);
    msgLayout->addWidget(messagesText);
    DBGrid_CustDo = listGrid(doPage, "DBGrid_CustDo");
    auto* doLayout = new QVBoxLayout(doPage);
    doLayout->setContentsMargins(0, 0, 0, 0);
    doLayout->addWidget(DBGrid_CustDo);
    right->setSizes({400, 160});
    right->setStretchFactor(0, 1);

    // Adding the panes in this order fixes their indexes, left 0 and right 1, on which setSizes()
    // and setStretchFactor() below rely. The widths 232 + 768 make up the 1000 given to resize()
    // at the end, and extra width goes to pane 1.
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({232, 768});
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(splitter, 1);

    // Created without a connection; FormShow() supplies it. Code that opens one of the sets
    // therefore checks DSP_Flow->connection() first.
    DSP_Flow = new data::Provider(nullptr, this);
    DSP_Flow->setObjectName(QStringLiteral("DSP_Flow"));
    // Wires one chain: provider, read-only set, data source, grid. The source is passed as a
    // reference to the member pointer because the lambda creates the object and stores it there,
    // while the set is returned.
    auto makeSet = [this](const char* name, data::DataSource*& source, widgets::DataGrid* grid) {
        auto* set = new data::ClientDataSet(this);
        set->setObjectName(QLatin1String(name));
        set->setProvider(DSP_Flow);
        set->setReadOnly(true);
        source = new data::DataSource(this);
        source->setDataSet(set);
        grid->setDataSource(source);
        return set;
    };
    CDS_OrderMaster = makeSet("CDS_OrderMaster", DS_OrderMaster, DBGrid_OrderMaster);
    CDS_LowerQty = makeSet("CDS_LowerQty", DS_LowerQty, DBGrid_LowerQty);
    CDS_CustDo = makeSet("CDS_CustDo", DS_CustDo, DBGrid_CustDo);

    connect(homeButton, &QToolButton::clicked, this, ui::guard([this] { goHome(); }));
    connect(manualButton, &QToolButton::clicked, this, ui::guard([this] { openManual(); }));
    connect(feedbackButton, &QToolButton::clicked, this, ui::guard([this] { openFeedback(); }));
    connect(flowBrowser, &QTextBrowser::anchorClicked, this,
            ui::guard([this](const QUrl& url) { followFlowLink(url); }));
    connect(newsList, &QTreeWidget::itemClicked, this, ui::guard([this] { openNewsItem(); }));
    connect(DBGrid_OrderMaster, &widgets::DataGrid::dblClicked, this,
            ui::guard([this] { DBGrid_OrderMasterDblClick(); }));
    // Connected after both pages were added, so building the tabs does not start the to-do query.
    connect(messagePages, &widgets::PageControl::changed, this, ui::guard([this] { messagePageChanged(); }));
    resize(1000, 640);
}

TFormFlow::~TFormFlow() = default;

QString TFormFlow::flowPagePath()
{
    return os::programPath(QStringLiteral("Corvilow\\tallyvoflow.html"));
}

QString TFormFlow::newsFilePath()
{
    return os::programPath(QStringLiteral("temp.adpheadlines.xml"));
}

// The ini file is opened again on each call and nothing is cached here. The news, the manual and
// the feedback page all take their host from this key.
QString TFormFlow::makerHost()
{
    return os::IniFile(os::programPath(QStringLiteral("MainErp.ini")))
        .readString(QStringLiteral("BASE"), QStringLiteral("NEWSHOST"));
}

// The edition is decided at run time by a marker, not at build time. It selects the order query
// and columns in FormShow() and decides whether a double-click opens a work order.
bool TFormFlow::workshop() const
{
    return os::markerExists(QStringLiteral("ostrovane"));
}

void TFormFlow::onCreate()
{
    FormCreate();
}

// Also run by goHome(), so it must stay repeatable: it does nothing but load the page. When the
// file is missing, the path is shown in its place, escaped because a folder name may contain
// characters such as & that HTML would interpret.
void TFormFlow::FormCreate()
{
    const QString page = flowPagePath();
    if (QFileInfo::exists(page))
        flowBrowser->setSource(QUrl::fromLocalFile(page));
    else
        flowBrowser->setHtml(QStringLiteral("<p style='color:#777'>找不到流程圖 %1</p>").arg(page.toHtmlEscaped()));
}

void TFormFlow::onShow()
{
    FormShow();
}

// Can run for more than one showing: the sets are closed before they get new SQL, and a news
// download still under way is not started twice. Without a connection the lists are skipped, but
// the reminder and the news still go ahead.
void TFormFlow::FormShow()
{
    messagePages->setCurrentIndex(0);
    // The home page is the frame's own page: it fills the work area.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
    else
        resize(1000, height());

    DSP_Flow->setConnection(sharedConnection());
    if (DSP_Flow->connection()) {
        // Closed before the edition is looked at, so that a workshop database without the
        // work-order table ends with an empty list and not with rows from an earlier showing.
        CDS_OrderMaster->close();
        if (workshop()) {
            // Merely folded: the stock query below runs in both editions, so a user who unfolds
            // the panel finds it filled.
            Panel_LowerQty->setCollapsed(true);
            DBGrid_OrderMaster->setColumns({{QStringLiteral("MASTERBILLID"), QStringLiteral("訂購單號"), 100},
                                            {QStringLiteral("CORP_NAME"), QStringLiteral("訂購客戶"), 100},
                                            {QStringLiteral("V_OBJECT_NAME"), QStringLiteral("訂購物件"), 100}});
            // The work orders belong to the workshop edition; a database without them lists none.
            if (DSP_Flow->connection()->tableExists(QStringLiteral("CUSTWORKORDER_DETAIL"))) {
                CDS_OrderMaster->setCommandText(openWorkOrdersSql());
                CDS_OrderMaster->open();
            }
        } else {
            // The two queries name the customer column differently, CUST_CORP_NAME here and
            // CORP_NAME in the workshop list. Both must deliver MASTERBILLID, which the
            // double-click reads.
            DBGrid_OrderMaster->setColumns({{QStringLiteral("MASTERBILLID"), QStringLiteral("訂購單號"), 100},
                                            {QStringLiteral("CUST_CORP_NAME"), QStringLiteral("訂購客戶"), 100}});
            CDS_OrderMaster->setCommandText(openOrdersSql());
            CDS_OrderMaster->open();
        }

        DBGrid_LowerQty->setColumns({{QStringLiteral("PROD_ID"), QStringLiteral("商品編號"), 100},
                                     {QStringLiteral("PROD_NAME"), QStringLiteral("商品名稱"), 200}});
        CDS_LowerQty->close();
        CDS_LowerQty->setCommandText(lowStockSql());
        CDS_LowerQty->open();
    }

    showReminder();

    // The news comes in the background, so the page is usable at once and without a network.
    const QStringList addresses = newsAddresses(makerHost(), QDateTime::currentDateTime(), versionText());
    // Leaving here emits no newsDone() for this call. With a download pending, the signal comes
    // from that earlier one; with no addresses, it does not come.
    if (addresses.isEmpty() || m_newsPending)
        return;
    m_newsPending = true;
    auto* download = new NewsDownload(addresses, newsFilePath(), 15000);
    // The form is the context object of the connection, so Qt drops it when the form is destroyed.
    // A download that ends after the page was closed then calls nothing.
    connect(download, &NewsDownload::finished, this,
            ui::guard([this](const NewsResult& result) { newsArrived(result); }));
}

void TFormFlow::showReminder()
{
    if (corpTitle() != QString::fromUtf8(kTitlePlaceholder))
        return;
    // Emptied first, so that showing the page again does not stack the three lines a second time.
    messagesText->clear();
    messagesText->appendPlainText(QStringLiteral("請到系統管理->系統參數設定 設定您的公司報表抬頭及相關資料 ..!"));
    messagesText->appendPlainText(QStringLiteral("使用上如有任何系統上的需求或建議,歡迎來信告知 ..!"));
    messagesText->appendPlainText(QStringLiteral("謝謝!"));
}

// Replaces the news list by a finished download. A result that is not ok is passed over silently,
// while one that is ok but carries an error text is thrown; in both cases the old items stay,
// because the list is cleared after the checks.
void TFormFlow::newsArrived(const NewsResult& result)
{
    // Reset before anything can return or throw; otherwise one failed download would block the
    // news for as long as the form lives.
    m_newsPending = false;
    // Emits newsDone() on each way out of the function, the throw included. Since it fires from a
    // destructor, which is noexcept by default, a slot connected to the signal must not let an
    // exception escape.
    struct Done {
        TFormFlow* form;
        ~Done() { emit form->newsDone(); }
    } done{this};
    if (!result.ok)
        return;
    if (!result.error.isEmpty())
        throw platform::Error(result.error);
    newsList->clear();
    // The order title, link, description has to match the header labels; openNewsItem() takes the
    // link from column 1.
    for (const NewsItem& n : result.items)
        newsList->addTopLevelItem(new QTreeWidgetItem(newsList, {n.title, n.link, n.description}));
}

void TFormFlow::messagePageChanged()
{
    // Index 1 is the to-do tab. The return to tab 0 in FormShow() raises the same signal and ends
    // here.
    if (messagePages->currentIndex() != 1 || !DSP_Flow->connection())
        return;
    DBGrid_CustDo->setColumns({{QStringLiteral("DO_DATE"), QStringLiteral("日期"), 80},
                               {QStringLiteral("CORP_ID"), QStringLiteral("客戶代號"), 100},
                               {QStringLiteral("CORP_NAME"), QStringLiteral("客戶名稱"), 200},
                               {QStringLiteral("DO_REMARK"), QStringLiteral("待辦事項"), 300}});
    // Read once, so both bounds stem from the same day even around midnight. On 31 December D_FROM
    // is that day and D_TO is 1 January, since addDays() carries over month and year.
    const QDate today = QDate::currentDate();
    CDS_CustDo->close();
    CDS_CustDo->setCommandText(toDoSql());
    CDS_CustDo->setParam(QStringLiteral("D_FROM"), dateText(today));
    CDS_CustDo->setParam(QStringLiteral("D_TO"), dateText(today.addDays(1)));
    CDS_CustDo->open();
}

// Opens the chosen order in the work-order form, in the workshop edition alone. An empty list, a
// row without a number or an unset openForm hook makes the double-click do nothing.
void TFormFlow::DBGrid_OrderMasterDblClick()
{
    if (!CDS_OrderMaster->active() || CDS_OrderMaster->isEmpty())
        return;
    const QString id = CDS_OrderMaster->fieldByName(QStringLiteral("MASTERBILLID"))->asString();
    if (id.isEmpty() || !workshop())
        return;
    const auto& open = homeServices().openForm;
    if (!open)
        return;
    // The work-order form reads its source from the program-wide key while it opens.
    core::sSourceID = id;
    // Clears the key when the function is left, even if opening throws; a form opened later would
    // otherwise still find this order's number.
    struct Clear {
        ~Clear() { core::sSourceID.clear(); }
    } clear;
    // The form's caption and its parameters travel in one string: order A001 gives the caption
    // followed by &sourcetype=&sourceid=A001&action=2.
    open(QStringLiteral("TFormCustWorkOrder"),
         QStringLiteral("136<工單資料維護>&sourcetype=&sourceid=") + id + QStringLiteral("&action=2"));
}

void TFormFlow::openNewsItem()
{
    const QTreeWidgetItem* item = newsList->currentItem();
    // The feed comes from the network: a link to a file or a program is never opened.
    if (!item || !newsLinkOpens(item->text(1)))
        return;
    os::openUrl(item->text(1));
}

void TFormFlow::goHome()
{
    FormCreate();
}

// A HELPURL entry wins; without one the address is put together from the maker's host. The added
// path brings its own leading slash, so the host is expected to end without one.
void TFormFlow::openManual()
{
    QString address = os::IniFile(os::programPath(QStringLiteral("MainErp.ini")))
                          .readString(QStringLiteral("BASE"), QStringLiteral("HELPURL"));
    if (address.isEmpty() && !makerHost().isEmpty())
        address = makerHost() + QStringLiteral("/tallyvo/manual/");
    if (address.isEmpty()) {
        ui::showInformation(QStringLiteral("尚未設定線上手冊網址 ..!"));
        return;
    }
    os::openUrl(address);
}

void TFormFlow::openFeedback()
{
    const QString address = feedbackUrl(makerHost(), versionText(), companyEmail());
    if (address.isEmpty()) {
        ui::showInformation(QStringLiteral("尚未設定問題反應網址 ..!"));
        return;
    }
    os::openUrl(address);
}

// Sorts a click three ways: web addresses go to the desktop, links with a question mark on the
// flow page name a menu item, and the rest are loaded here. The same link with a question mark on
// another local page is thus treated as a page.
void TFormFlow::followFlowLink(const QUrl& url)
{
    if (!url.isRelative() && !url.isLocalFile()) {
        // Pages of the web open in the desktop's browser; the control shows only local pages.
        os::openUrl(url.toString());
        return;
    }
    const QUrl here = flowBrowser->source();
    // Canonical paths are compared because one file can be spelled in several ways, for example
    // with other separators or through a symbolic link.
    const bool onFlowPage = here.isLocalFile() && QFileInfo(here.toLocalFile()).canonicalFilePath() ==
                                                      QFileInfo(flowPagePath()).canonicalFilePath();
    const QString address = linkAddress(url);
    if (onFlowPage && address.contains(QLatin1Char('?'))) {
        OpenFlowLink(address);
        return;
    }
    // Resolved against the page now shown, so a link b.html on a page in a subfolder stays in that
    // subfolder.
    flowBrowser->setSource(here.resolved(url));
}

void TFormFlow::OpenFlowLink(const QString& address)
{
    openFlowLink(address, mayBrowse, homeServices().directClick);
}

// Closing frees the form rather than hiding it, so lists, news and the pending flag start afresh
// when the page is opened again.
void TFormFlow::onClose(ui::CloseAction& action)
{
    action = ui::CloseAction::Free;
}

} // namespace masterdata
