/*
 * Shows the reports the user's role may preview as a two-level tree and opens the one
 * double-clicked. Showing the form clicks the hidden reload button, which runs loadReports(); that
 * fills the tree from REPORT_MENU and stores each report's number in a hidden column. A click
 * reads that column to find the sample picture, and a double click turns it into the class name of
 * the window to open. The windows opened this way are remembered in m_openedReports, and the
 * destructor closes those still there.
 */
#include "reports/FrmReportCenter.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/MorvaneDataMod.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

// Without autoFillBackground a plain child frame would not paint the tint set in its palette. The
// parent owns the frame, so callers do not delete it.
QFrame* makePanel(QWidget* parent, const char* name)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setAutoFillBackground(true);
    QPalette palette = p->palette();
    palette.setColor(QPalette::Window, QColor(221, 219, 253));
    p->setPalette(palette);
    return p;
}

QString pictureFolder()
{
    return os::programPath(QStringLiteral("smaplereport"));
}

// Index of the last of the three columns set up in the constructor; a change to the columns there
// has to move it too. Hiding a column does not stop text() from reading it.
constexpr int kNumberColumn = 2;

} // namespace

// loadReports() looks numbers up here as integers, so text that is not a number becomes 0 and is
// not filtered out.
const QSet<int>& TFormReportCenter::reportsWithoutForm()
{
    // Seeded by the upgrade without a report behind them (the last three belong to another edition).
    static const QSet<int> numbers{1002012, 1009016, 1007007, 1007008};
    return numbers;
}

TFormReportCenter::TFormReportCenter(QWidget* owner) : ui::Form(owner, ui::FormKind::MdiChild)
{
    setObjectName(QStringLiteral("FormReportCenter"));
    // It fills the frame, without the maximised state that would maximise every other child too.
    setPosition(ui::FormPosition::FillArea);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    topStrip = makePanel(this, "Panel1");
    topStrip->setFixedHeight(22);
    reloadButton = new QToolButton(topStrip);
    reloadButton->setObjectName(QStringLiteral("SpeedButton3"));
    // A hidden button still answers click(), which is what onShow() relies on. Disabling it
    // instead would make click() do nothing, and the tree would stay empty.
    reloadButton->hide();
    connect(reloadButton, &QToolButton::clicked, this, ui::guard([this] { loadReports(); }));
    layout->addWidget(topStrip);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    treePanel = makePanel(splitter, "Panel4");
    auto* left = new QVBoxLayout(treePanel);
    left->setContentsMargins(0, 0, 0, 0);
    reportTree = new QTreeWidget(treePanel);
    reportTree->setObjectName(QStringLiteral("AdvStringGrid1"));
    reportTree->setToolTip(QStringLiteral("雙擊滑鼠進入報表條件設定"));
    reportTree->setColumnCount(3);
    reportTree->setHeaderLabels({QStringLiteral("功能"), QStringLiteral("功能項目"), QString()});
    reportTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    reportTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reportTree->setColumnWidth(0, 100);
    reportTree->setColumnWidth(1, 250);
    reportTree->setColumnHidden(kNumberColumn, true);
    // On a group row a double click only folds or unfolds it, as openReport() ignores rows without
    // a parent.
    reportTree->setExpandsOnDoubleClick(true);
    reportTree->setAutoScroll(false); // a click must not scroll the group labels out of sight
    left->addWidget(reportTree);
    connect(reportTree, &QTreeWidget::itemClicked, this,
            ui::guard([this](QTreeWidgetItem* item) { showReportSample(item); }));
    connect(reportTree, &QTreeWidget::itemDoubleClicked, this,
            ui::guard([this](QTreeWidgetItem* item) { openReport(item); }));
    connect(reportTree, &QTreeWidget::itemExpanded, this,
            ui::guard([this](QTreeWidgetItem* item) { collapseOtherGroups(item); }));

    samplePanel = makePanel(splitter, "Panel5");
    QPalette white = samplePanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    samplePanel->setPalette(white);
    auto* right = new QVBoxLayout(samplePanel);
    right->setContentsMargins(0, 0, 0, 0);
    titleStrip = new QFrame(samplePanel);
    titleStrip->setObjectName(QStringLiteral("Panel6"));
    titleStrip->setFixedHeight(41);
    auto* title = new QHBoxLayout(titleStrip);
    reportTitleLabel = new QLabel(titleStrip);
    reportTitleLabel->setObjectName(QStringLiteral("LinkLabel1"));
    QFont big = reportTitleLabel->font();
    // A font sized in pixels reports a point size of -1, so the size really in use is asked of
    // QFontInfo: 9 points become 15.
    big.setPointSizeF(QFontInfo(big).pointSizeF() + 6);
    big.setBold(true);
    reportTitleLabel->setFont(big);
    title->addWidget(reportTitleLabel);
    picturePanel = new QFrame(samplePanel);
    picturePanel->setObjectName(QStringLiteral("Panel7"));
    auto* picture = new QVBoxLayout(picturePanel);
    samplePicture = new widgets::PictureBox(picturePanel);
    samplePicture->setObjectName(QStringLiteral("Image1"));
    samplePicture->setStretch(false);
    picture->addWidget(samplePicture);
    right->addWidget(titleStrip);
    right->addWidget(picturePanel, 1);
    // The first widget added is the left pane, and setSizes() below takes its widths in the same
    // order.
    splitter->addWidget(treePanel);
    splitter->addWidget(samplePanel);
    splitter->setSizes({256, 700});
    layout->addWidget(splitter, 1);

    statusStrip = makePanel(this, "Panel2");
    statusStrip->setFixedHeight(17);
    auto* bottom = new QHBoxLayout(statusStrip);
    bottom->setContentsMargins(4, 0, 4, 0);
    statusLabel = new QLabel(statusStrip);
    statusLabel->setObjectName(QStringLiteral("Label1"));
    bottom->addWidget(statusLabel);
    layout->addWidget(statusStrip);
}

// A QPointer turns null once its window is destroyed, so windows that are already gone are
// skipped.
TFormReportCenter::~TFormReportCenter()
{
    // A report's criteria window belongs to the center it was opened from: left behind on its own,
    // it kept the keys from the window the clerk went on in.
    for (const QPointer<ui::Form>& report : std::as_const(m_openedReports))
        if (report)
            report->close();
}

void TFormReportCenter::onCreate()
{
    statusLabel->clear();
    // An empty number selects the "no picture" image until a report is clicked.
    showPicture({});
}

void TFormReportCenter::onShow()
{
    reloadButton->click();
}

void TFormReportCenter::loadReports()
{
    // Clearing comes before the check for the data module, so without one the tree is empty rather
    // than stale. It also deletes the rows: no QTreeWidgetItem pointer may be kept across a
    // reload.
    reportTree->clear();
    reportTitleLabel->clear();
    if (!core::MorvaneDataMod)
        return;
    core::TMorvaneDataMod& module = *core::MorvaneDataMod;
    db::Connection& connection = module.connection;
    struct Group {
        QString number, name;
    };
    // The groups are collected first, so that their query is gone before the query for the reports
    // is opened.
    QList<Group> groups;
    {
        db::Query q(connection, QStringLiteral("SELECT ITEM_NO,ITEM_NAME,PARENT_NO FROM REPORT_MENU "
                                               " WHERE PARENT_NO = 0 AND U_YN='Y'  order by ITEM_NO "));
        q.open();
        while (q.next())
            groups.append({q.asString(0).trimmed(), q.asString(1)});
    }
    db::Query reports(connection, QStringLiteral("SELECT ITEM_NO,ITEM_NAME,PARENT_NO FROM REPORT_MENU "
                                                 " WHERE PARENT_NO = :PARENT_NO AND U_YN='Y'  order by ITEM_NO "));
    for (const Group& g : groups) {
        reports.bind(QStringLiteral("PARENT_NO"), g.number);
        reports.open();
        // The group's row is made only when its first listed report turns up, so a group whose
        // reports are all filtered out leaves no empty heading.
        QTreeWidgetItem* groupRow = nullptr;
        while (reports.next()) {
            const QString number = reports.asString(0).trimmed();
            if (reportsWithoutForm().contains(number.toInt()))
                continue;
            if (!module.GetOrgPowerReportState(core::sLoginOrg_id, number, QStringLiteral("S_PREVIEW")))
                continue;
            if (!groupRow) {
                groupRow = new QTreeWidgetItem(reportTree);
                // Group 3 is shown as [03], group 12 as [12].
                groupRow->setText(0, QStringLiteral("[%1]").arg(g.number.toInt(), 2, 10, QLatin1Char('0')) + g.name);
                // Spanning works only on a row that is already in the tree, which its constructor
                // has seen to. The label can then run past the 100 pixels of the first column.
                groupRow->setFirstColumnSpanned(true);
            }
            auto* row = new QTreeWidgetItem(groupRow);
            // This text, the number in brackets and then the name, is also the title over the
            // sample and the caption by which openReport() finds the window.
            row->setText(1, QLatin1Char('[') + number + QLatin1Char(']') + reports.asString(1));
            row->setText(kNumberColumn, number);
        }
        reports.close();
    }
    reportTree->collapseAll();
    // With nothing to list there is no first row, and topLevelItem(0) would be null.
    if (reportTree->topLevelItemCount() > 0)
        reportTree->topLevelItem(0)->setExpanded(true);
}

// Group rows have no parent and are ignored, so a click on one keeps the last sample on show.
void TFormReportCenter::showReportSample(QTreeWidgetItem* item)
{
    if (!item || !item->parent())
        return;
    reportTitleLabel->setText(item->text(1));
    showPicture(item->text(kNumberColumn));
}

// For report 1002004 the class name is TForm1002004. No result is taken from OpenForm(); the
// window is looked for afterwards among the top-level ones by its caption, "app=" and the row's
// text. A window with another caption would not be tracked and so would not be closed with the
// center.
void TFormReportCenter::openReport(QTreeWidgetItem* item)
{
    if (!item || !item->parent())
        return;
    const QString number = item->text(kNumberColumn);
    core::OpenForm({}, {}, QStringLiteral("TForm") + number, item->text(1));
    const QString caption = QStringLiteral("app=") + item->text(1);
    // Drops the entries of destroyed windows first, so the list does not grow with each report
    // opened and closed.
    m_openedReports.removeIf([](const QPointer<ui::Form>& report) { return report.isNull(); });
    // A report opened again may find the window already listed; contains() keeps it in the list
    // once.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* report = qobject_cast<ui::Form*>(w);
            report && report != this && report->caption() == caption && !m_openedReports.contains(report))
            m_openedReports.append(report);
}

// Expects a row, not null. Rows below a group are ignored, as only top-level rows fold each other.
void TFormReportCenter::collapseOtherGroups(QTreeWidgetItem* item)
{
    if (item->parent())
        return;
    // Keeps the collapses below from reaching whatever listens to the tree's signals.
    const QSignalBlocker quiet(reportTree);
    for (int i = 0; i < reportTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* other = reportTree->topLevelItem(i);
        if (other != item)
            other->setExpanded(false);
    }
}

// Tries the report's own picture, then noimage.jpg, then clears the pane. For 1002004 the first
// file tried is 1002004.jpg. An empty number goes straight to noimage.jpg, as it would otherwise
// look for a file named just ".jpg".
void TFormReportCenter::showPicture(const QString& reportNo)
{
    const QString folder = pictureFolder();
    QString file = folder + QLatin1Char('/') + reportNo + QStringLiteral(".jpg");
    if (reportNo.isEmpty() || !QFileInfo(file).isFile())
        file = folder + QStringLiteral("/noimage.jpg");
    // The pictures do not ship with the program: without even the "no picture" one the pane stays empty.
    if (QFileInfo(file).isFile())
        samplePicture->loadFromFile(file);
    else
        samplePicture->clear();
}

TALLYVO_REGISTER_FORM(TFormReportCenter);

} // namespace reports
