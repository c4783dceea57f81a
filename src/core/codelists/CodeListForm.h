#pragma once

#include "core/FrmDataClass.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantList>

class QLabel;

namespace data {
class Field;
}
namespace widgets {
class DBEdit;
}

namespace core {

/// One column of a code list's table: its caption and, for numbers, its display format.
struct CodeListColumn {
    QString field;
    QString caption;
    QString format = {};
};

/// What makes one code-list form: its table, columns, browse grid and the checks of its code.
struct CodeListDef {
    QString table;
    /// The table's columns before the audit columns, in table order; the first is the code and
    /// the second the name.
    QList<CodeListColumn> columns;
    /// Edit page fields in order; empty: the code and the name.
    QStringList edits = {};
    /// Browse grid columns in order; empty: the edit fields, then the audit columns.
    QStringList grid = {};
    /// Browse widths by field; missing: sized from the field.
    QMap<QString, int> widths = {};
    /// A statement with one value, the code, whose first row means the code is in use: it stays
    /// unchanged in edits. Empty: never locked.
    QString lockQuery = {};
    /// The same before a delete; its first row refuses the delete, named by its first column.
    QString deleteQuery = {};
    /// The refusal's text between the code and that name ("代號已關聯於商品檔◤").
    QString deleteRefusal = {};
    /// The duplicate warning names the existing row's code rather than its name.
    bool duplicateNamesCode = false;
};

/// The base of the small master-data windows over one code list: the list in code order, the
/// quick filter and sort of the side bar, the search dialog, the uniqueness check of the code,
/// the lock of a code in use and the check before a delete. A code list is a TFormCodeList given
/// its CodeListDef, registered by class name.
class TFormCodeList : public TFormDataClass {
    Q_OBJECT
  public:
    TFormCodeList(QWidget* owner, CodeListDef def);

    const CodeListDef& definition() const { return m_def; }
    const QString& codeField() const { return m_def.columns.at(0).field; }

    widgets::DBEdit* codeEdit;
    widgets::DBEdit* nameEdit;
    widgets::DBEdit* extraEdit; ///< a third field, when the table has one
    QList<QLabel*> labels;

    void FormCreate() override;
    void newPressed() override;
    void SBtnSearchClick() override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforeDelete() override;
    virtual void CDS_DataMasterAfterPost();
    virtual void CodeValidate(data::Field& field);

  protected:
    /// After the confirmed delete question: refuses a code still in use, else deletes its row at
    /// once (the data set keeps no record of the delete).
    virtual void deleteUnusedCode(const data::Field& code);

  private:
    /// The first row of a usage statement for the code, or nothing.
    QVariantList firstUse(const QString& sql, const QString& code);

    CodeListDef m_def;
};

} // namespace core
