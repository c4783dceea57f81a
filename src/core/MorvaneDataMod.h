#pragma once

#include "core/upgrade/Upgrade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace core {

/// The one data module: the shared connection with its connect-time steps (schema upgrade when
/// due, settings load, orphan clean-up), and the small services every
/// form calls. The log-in dialog owns one for its own connect; the program body then creates the
/// global one that lives until the end.
class TMorvaneDataMod : public QObject {
    Q_OBJECT
  public:
    /// `programDir` is where dbconfig.txt, lang/ and the marker files are looked for; empty means
    /// the folder of the running program.
    explicit TMorvaneDataMod(QObject* owner = nullptr, const QString& programDir = {});
    ~TMorvaneDataMod() override;

    db::Connection connection;
    // The generic chain behind CDS_Query.
    data::Provider queryProvider{&connection};
    data::ClientDataSet queryRows;

    // Language tables: translations (lang/lang_zhcn.xml) and, in capture mode (a lang_src folder),
    // the captions collected for translation. Closed when their file or folder is missing.
    data::ClientDataSet CDS_LANG;
    data::ClientDataSet CDS_LANG_SRC;

    // Pick lists; closed until a form opens them.
    data::ClientDataSet* CDS_Supp;
    data::ClientDataSet* CDS_Cust;
    data::ClientDataSet* CDS_Prod;
    data::ClientDataSet* CDS_ProdSecond; ///< a second product list over the same rows
    data::ClientDataSet* CDS_ProdPack;
    data::ClientDataSet* CDS_Proj;
    data::ClientDataSet* CDS_PaymentClass;
    data::ClientDataSet* CDS_BankAccount;
    data::ClientDataSet* CDS_CustFrei;
    data::ClientDataSet* CDS_ProdClass;
    data::ClientDataSet* CDS_FRITEM;
    data::ClientDataSet* CDS_CustPayItem;
    data::ClientDataSet* CDS_CustWorkQuote;

    const QString& programDir() const { return m_programDir; }

    /// Creation: the language switches and tables, then the connection parameters.
    void DataModuleCreate();
    /// Runs after every attach of the connection.
    void afterConnect();

    // Services
    /// Runs any SELECT through the generic chain and hands its fields and rows to the target.
    void CDS_Query(data::ClientDataSet& target, const QString& sql);
    QString LoadParam(const QString& key);
    static QString LocalIP();
    static QString wuid();
    static QString GetExeVersion();
    QString GetMaxBillID(const QString& counterTable, const QString& billDate, const QString& kindCode);
    static double RoundNum(double value, int decimals);
    static double RoundPrice(double value);
    bool GetOrgPowerState(const QString& role, const QString& itemNo, const QString& right);
    bool GetOrgPowerReportState(const QString& role, const QString& itemNo, const QString& right);
    static void SplitParams(const QString& params, QStringList* list);
    QString GetEmployeeName(const QString& code);
    QString GetProjName(const QString& code);
    QString GetFrName(const QString& code);
    QString GetCustPayName(const QString& code);
    QString GetCustName(const QString& code);
    QString GetMaterialName(const QString& code);
    static bool CheckBANO(const QString& number);
    static bool CheckRocID(const QString& number);
    static bool InvoiceNumCheck(const QString& number);
    static QString Big2GB(const QString& text);
    static QString GB2Big(const QString& text);
    bool TableIsEmpty(const QString& table);

    /// The program was started with the argument "u": upgrade a database that is not local too.
    static void setUpgradeRequested(bool requested);
    static bool upgradeRequested();

    /// Counts of the last connect's steps, for tests and the benchmark.
    struct ConnectReport {
        bool upgradeRan = false;
        QString upgradeFailure;
        int orphansRemoved = 0;
        UpgradeResult upgrade; ///< what the connect's upgrade did
    };
    const ConnectReport& lastConnect() const { return m_lastConnect; }

  private:
    void runSchemaUpgrade();
    void loadLanguageTables();
    data::ClientDataSet* makePickList(const char* name, const QString& sql, const QString& labels);

    QString m_programDir;
    ConnectReport m_lastConnect;
    QSet<QString> m_toldLeftBehind; ///< why the database may not be worked on, as the user was told
    bool m_toldIncomplete = false;  ///< what holds the upgrade back was told
};

/// The module the forms use: the log-in dialog's own while it is open, then the program's.
inline TMorvaneDataMod* MorvaneDataMod = nullptr;

} // namespace core
