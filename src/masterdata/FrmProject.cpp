/*
 * Edits the projects of PROJ_ITEM on top of a ruled code list, adding a customer lookup and two
 * date pickers to the inherited edit panel. The constructor hands the base its table, columns,
 * edits and grid, then binds the extra controls to masterSource, so they work on the current row
 * of CDS_DataMaster. The customer search and the date dialog write to that row only when the set
 * is out of browse state. Data changes reported by masterSource refresh the customer name beside
 * the code, and posting turns an empty amount into zero.
 */
#include "masterdata/FrmProject.h"

#include "core/FrmGetDate.h"
#include "core/FrmSearchData.h"
#include "core/MorvaneDataMod.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

namespace masterdata {

namespace {

// Puts several controls into one field of the form layout. Adding them to the inner layout makes
// box their parent, and the stretch at the end keeps them together at the left.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return box;
}

} // namespace

// CUST_CORP_ID, INI_DATE and END_DATE are among the columns and in the grid but left out of the
// edits, because the body builds their controls itself, with a lookup and date buttons.
TFormProject::TFormProject(QWidget* owner)
    : TFormRuledCodeList(
          owner,
          {
              .table = QStringLiteral("PROJ_ITEM"),
              .columns = {{QStringLiteral("PROJ_ID"), QStringLiteral("專案代號")},
                          {QStringLiteral("PROJ_NAME"), QStringLiteral("專案名稱")},
                          {QStringLiteral("REMARK"), QStringLiteral("備註")},
                          {QStringLiteral("CUST_CORP_ID"), QStringLiteral("客戶代號")},
                          {QStringLiteral("INI_DATE"), QStringLiteral("起始日期")},
                          {QStringLiteral("END_DATE"), QStringLiteral("結束日期")},
                          {QStringLiteral("PROJ_AMT"), QStringLiteral("預估金額")}},
              .edits = {QStringLiteral("PROJ_ID"), QStringLiteral("PROJ_NAME"), QStringLiteral("REMARK"),
                        QStringLiteral("PROJ_AMT")},
              .grid = {QStringLiteral("PROJ_ID"), QStringLiteral("PROJ_NAME"), QStringLiteral("REMARK"),
                       QStringLiteral("CUST_CORP_ID"), QStringLiteral("INI_DATE"), QStringLiteral("END_DATE"),
                       QStringLiteral("PROJ_AMT"), QStringLiteral("CHG_DATETIME"), QStringLiteral("CHG_USER"),
                       QStringLiteral("CHG_HOST"), QStringLiteral("CR_DATETIME"), QStringLiteral("CR_USER"),
                       QStringLiteral("CR_HOST"), QStringLiteral("WUID")},
          },
          projectCodeList())
{
    // Uses the same connection as the master data. The customer set stays closed here, so opening
    // the form does not read the customer table; openCustomerList does that at the first
    // drop-down.
    auto* customers = new data::Provider(DSP_Master->connection(), this);
    CDS_Customer = new data::ClientDataSet(this);
    CDS_Customer->setObjectName(QStringLiteral("CDS_Customer"));
    CDS_Customer->setProvider(customers);
    CDS_Customer->setCommandText(
        QStringLiteral("select CORP_ID, CORP_NAME, CORP_SNAME from CUSTOMER ORDER BY CORP_ID"));
    DS_Customer = new data::DataSource(this);
    DS_Customer->setDataSet(CDS_Customer);
    // Separate from DS_Customer because the search dialog works on the shared customer list, not
    // on CDS_Customer; searchCustomer attaches the set.
    m_custSearchSource = new data::DataSource(this);

    customerBox = new widgets::LookupCombo(editPanel);
    customerBox->setObjectName(QStringLiteral("wwDBLookupCombo3"));
    customerBox->setDataSource(masterSource);
    customerBox->setDataField(QStringLiteral("CUST_CORP_ID"));
    customerBox->setLookup(DS_Customer, QStringLiteral("CORP_ID"),
                           {{QStringLiteral("CORP_ID"), {}, 20},
                            {QStringLiteral("CORP_NAME"), {}, 100},
                            {QStringLiteral("CORP_SNAME"), {}, 50}});
    customerBox->setAutoDropDown(true);
    customerBox->setToolTip(QStringLiteral("雙擊滑鼠進階查詢"));
    customerBox->setMinimumWidth(160);
    // The return value decides whether the list drops. It turns true only once openCustomerList
    // has returned, so a failed opening does not show an empty list.
    customerBox->beforeDropDown = [this] {
        bool drop = false;
        ui::guarded([&] { drop = openCustomerList(); });
        return drop;
    };
    connect(customerBox, &widgets::LookupCombo::dblClicked, this, ui::guard([this] { searchCustomer(); }));
    Ed_Cust_Name = new QLineEdit(editPanel);
    Ed_Cust_Name->setObjectName(QStringLiteral("Ed_Cust_Name"));
    Ed_Cust_Name->setReadOnly(true);
    Ed_Cust_Name->setMinimumWidth(260);

    // The field name given here is also what pickDate later reads back from the box to know where
    // the chosen date goes.
    auto dateBox = [this](const char* name, const char* field) {
        auto* e = new widgets::DBEdit(editPanel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(masterSource);
        e->setDataField(QString::fromLatin1(field));
        e->setMaximumWidth(110);
        return e;
    };
    auto dateButton = [this](const char* name) {
        auto* b = new QToolButton(editPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("日期選擇"));
        return b;
    };
    startDateBox = dateBox("DBEdit5", "INI_DATE");
    endDateBox = dateBox("DBEdit6", "END_DATE");
    pickStartDateButton = dateButton("SpeedButton3");
    pickEndDateButton = dateButton("SpeedButton5");
    connect(pickStartDateButton, &QToolButton::clicked, this, ui::guard([this] { pickStartDate(); }));
    connect(pickEndDateButton, &QToolButton::clicked, this, ui::guard([this] { pickEndDate(); }));

    // Code, name, then the customer and the dates, then the remark and the amount.
    auto* form = static_cast<QFormLayout*>(editPanel->layout());
    // The base fills rows 0 to 3 with code, name, remark and amount. Inserting at 2, 3 and 4 moves
    // the remark to row 5 and the amount to row 6, so a change in the edits list has to be matched
    // by these positions.
    form->insertRow(2, QStringLiteral("客戶代號"), row(editPanel, {customerBox, Ed_Cust_Name}));
    form->insertRow(3, QStringLiteral("起始日期"), row(editPanel, {startDateBox, pickStartDateButton}));
    form->insertRow(4, QStringLiteral("結束日期"), row(editPanel, {endDateBox, pickEndDateButton}));

    // Both arguments are ignored: the name is looked up again whatever changed, be it the row or a
    // single field.
    masterSource->onDataChange = [this](data::DataSource&, data::Field*) { showCustomerName(); };
}

// The name is for display and is not stored in the project row. A closed set, an empty code or an
// absent shared data module clears the box, so no name from another project stays behind.
void TFormProject::showCustomerName()
{
    const data::Field* customer =
        CDS_DataMaster->active() ? CDS_DataMaster->findField(QStringLiteral("CUST_CORP_ID")) : nullptr;
    const QString code = customer ? customer->asString() : QString();
    Ed_Cust_Name->setText(code.isEmpty() || !core::MorvaneDataMod ? QString()
                                                                  : core::MorvaneDataMod->GetCustName(code));
}

// Opens the set at first use and leaves it open, so later drop-downs use the customers already
// read.
bool TFormProject::openCustomerList()
{
    if (!CDS_Customer->active())
        CDS_Customer->open();
    return true;
}

// Does nothing in browse state, since the chosen code could not be written to the row.
void TFormProject::searchCustomer()
{
    if (CDS_DataMaster->state() == data::DataSetState::Browse || !core::MorvaneDataMod)
        return;
    data::ClientDataSet* list = core::MorvaneDataMod->CDS_Cust;
    if (!list->active())
        list->open();
    // The search gets its rows through this source, so the set must be attached before SHOW.
    m_custSearchSource->setDataSet(list);
    core::TFormSearchData* search = core::TFormSearchData::init(this);
    search->setConnection(DSP_Master->connection());
    // A cancelled search returns here and leaves the customer code as it was.
    if (!search->SHOW(core::SearchRequest::ofList(QStringLiteral("CUSTOMER"), *list, {QStringLiteral("CORP_ID")},
                                                  m_custSearchSource)))
        return;
    // Written to the field and not to customerBox, so that the box and the customer name follow
    // through masterSource.
    CDS_DataMaster->fieldByName(QStringLiteral("CUST_CORP_ID"))->setValue(search->GetValue(QStringLiteral("CORP_ID")));
}

void TFormProject::pickStartDate()
{
    pickDate(startDateBox);
}

void TFormProject::pickEndDate()
{
    pickDate(endDateBox);
}

// Serves both dates: the box supplies the starting date and, by its data field, the target. Called
// with startDateBox it writes INI_DATE, with endDateBox END_DATE.
void TFormProject::pickDate(widgets::DBEdit* box)
{
    if (CDS_DataMaster->state() == data::DataSetState::Browse)
        return;
    // The pointer deletes the dialog on leaving the function, whether a date was chosen or not,
    // instead of letting one pile up under the form for each click.
    std::unique_ptr<core::TFormGetDate> dialog(core::TFormGetDate::init(this));
    dialog->sDefaultDate = box->text();
    if (dialog->Show())
        CDS_DataMaster->fieldByName(box->dataField())
            ->setAsString(dialog->GetDate(QStringLiteral("YYYY/MM/DD")).toString());
}

// The inherited checks run first, so a row they reject with an exception is left without the
// default amount. Only a null amount is replaced; a number that was entered stays as it is.
void TFormProject::CDS_DataMasterBeforePost()
{
    TFormRuledCodeList::CDS_DataMasterBeforePost();
    data::Field* amount = CDS_DataMaster->fieldByName(QStringLiteral("PROJ_AMT"));
    if (amount->isNull())
        amount->setAsFloat(0);
}

TALLYVO_REGISTER_FORM(TFormProject);

} // namespace masterdata
