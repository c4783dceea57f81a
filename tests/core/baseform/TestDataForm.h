#pragma once

#include "core/FrmDataClass.h"

class QLabel;

namespace data {
class Field;
}

namespace widgets {
class DBEdit;
}

/// The smallest descendant of the base form: one table with a number, a note, the source columns
/// and the audit columns. It saves each posted row at once, as the code-list forms do.
class TFormTestData : public core::TFormDataClass {
    Q_OBJECT
  public:
    explicit TFormTestData(QWidget* owner = nullptr);

    /// Creates the form's table in the database (once per database).
    static void createTable(db::Connection& connection);

    void FormCreate() override;
    void newPressed() override;

    QLabel* numberLabel;
    widgets::DBEdit* numberBox;
    widgets::DBEdit* noteBox;
    data::Field* CDS_DataMasterNOTE;
    data::Field* CDS_DataMasterQTY;
    int newClicks = 0; ///< how often the descendant's part of New ran
};
