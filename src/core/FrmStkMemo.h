#pragma once

#include "platform/ui/Form.h"

#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace db {
class Connection;
}
namespace data {
class ClientDataSet;
class DataSource;
class Provider;
} // namespace data
namespace widgets {
class DataGrid;
}

namespace core {

/// A key made of the creation time, "yymmdd-hhnnss zzz", for rows of tables without a key.
QString timeStampKey();

/// The remark-phrase picker: groups of phrases kept in place, from which the user composes a text
/// for the caller's remark or product-description field.
class TFormStkMemo : public ui::Form {
    Q_OBJECT
  public:
    TFormStkMemo(db::Connection& connection, QWidget* owner = nullptr);

    /// Creates the program-wide instance FormStkMemo.
    static TFormStkMemo* init(db::Connection& connection, QWidget* owner = nullptr);

    /// Shows the dialog modally; true only when the text was taken (取回備註欄) in this showing.
    bool Show();
    /// The composed text.
    QString GetMemo() const;

    QPlainTextEdit* memoEdit;
    data::Provider* DSP_Group;
    data::ClientDataSet* CDS_Group;
    data::DataSource* DS_Group;
    data::Provider* DSP_Item;
    data::ClientDataSet* CDS_Item;
    data::DataSource* DS_Item;
    widgets::DataGrid* groupGrid;
    widgets::DataGrid* phraseGrid;
    QToolButton* SBtnClear; ///< 清除備註欄
    QToolButton* SBtnTake;  ///< 取回備註欄
    QToolButton* SBtnNewGroup;
    QToolButton* SBtnDeleteGroup; ///< 移除組別
    QToolButton* SBtnNewItem;
    QToolButton* SBtnDeleteItem; ///< 刪除摘要
    QLabel* hintLabel;

    /// A double-clicked group or phrase is added to the text.
    void appendGroup();
    void appendPhrase();
    void SBtnDeleteGroupClick();
    void SBtnDeleteItemClick();

  private:
    void loadItems();
    void append(const QString& text);
};

inline QPointer<TFormStkMemo> FormStkMemo;

} // namespace core
