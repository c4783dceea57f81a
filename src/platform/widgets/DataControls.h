#pragma once

#include "platform/widgets/FieldLink.h"
#include "platform/widgets/MaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <functional>

class QButtonGroup;
class QGridLayout;
class QTableView;

namespace data {
class ClientDataSet;
}

namespace widgets {

class DataGrid;
struct GridColumn;

/// Bound edit: the display text when not focused, the edit text when focused; the first keystroke
/// in browse starts the edit (a refused edit drops the key); the text goes to the field on exit and
/// before the set posts. A refused value puts the field's value back and keeps the focus.
class DBEdit : public MaskEdit {
    Q_OBJECT
  public:
    explicit DBEdit(QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    data::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    QString dataField() const { return m_link.fieldName(); }
    data::Field* field() const { return m_link.field(); }
    /// An explicit maximum length; 0 takes the field's size.
    void setMaxLength(int length);

    /// Writes pending text into the field; false (with the old value back) when the field refused it.
    bool writeToField();
    /// The text shown, a refresh still waiting for the event loop done first.
    QString text() const;

  signals:
    void dblClicked();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    /// Shows the field's value: at once where the user may type, else once the event loop runs.
    void load();
    void loadNow();

    FieldLink m_link;
    int m_maxLength = 0;
    bool m_modified = false;
    bool m_loading = false;
    bool m_loadQueued = false;
};

/// A bound edit box of a fixed width (none for 0); a read-only one takes no focus, so Enter and Tab pass it by.
DBEdit* boundEdit(QWidget* parent, const char* name, data::DataSource* source, const char* field, int width,
                  bool readOnly = false);

/// A bound box for a "yyyy/mm/dd" date, as boundEdit with the date mask.
DBEdit* boundDateEdit(QWidget* parent, const char* name, data::DataSource* source, const char* field, int width);

/// True when an edit box in `window` bound to the same field is read-only: what the
/// edit page refuses, other views of the row (a grid) refuse too.
bool boundControlLocked(const QWidget* window, const data::Field& field);

/// The caption a person reads for a control: the label that names it as its buddy, else the label
/// in front of it in its layout (the cell to its left, a form row's label); empty when there is none.
QString captionBeside(const QWidget* control);

/// The caption of the edit box in `window` bound to the field; empty when there is none.
QString boundCaption(const QWidget* window, const data::Field& field);

/// Bound memo: the text goes to the field on exit and before the set posts.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit DBMemo(QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    bool writeToField();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void load();
    FieldLink m_link;
    bool m_modified = false;
};

/// Bound check box storing "Y"/"N" (or other values). Any other value shows unchecked and writes
/// nothing until the box is clicked.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit DBCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    void setValues(const QString& checked, const QString& unchecked);

  protected:
    void nextCheckState() override;

  private:
    void load();
    FieldLink m_link;
    QString m_checked = QStringLiteral("Y");
    QString m_unchecked = QStringLiteral("N");
};

/// Radio group of captions with stored values that may differ from them. itemIndex is the stored
/// value's position, -1 when none matches. A click starts the edit, writes the value and then
/// emits clicked. Works unbound through itemIndex.
class DBRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit DBRadioGroup(const QString& title = {}, QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    /// Captions, and the values stored for them (the captions themselves when empty).
    void setItems(const QStringList& captions, const QStringList& values = {});
    void setColumns(int columns);
    int itemIndex() const;
    void setItemIndex(int index);
    QString value() const;
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }

  signals:
    void clicked();

  private:
    void load();
    void rebuild();
    void onButton(int index);

    FieldLink m_link;
    QStringList m_captions;
    QStringList m_values;
    int m_columns = 1;
    bool m_readOnly = false;
    QButtonGroup* m_group;
    QGridLayout* m_grid;
};

/// Bound combo box with editable text; its text goes to the field on a choice and on exit.
class DBComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit DBComboBox(QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    /// A fixed list: the text must be one of the items.
    void setFixedList(bool on);
    QString text() const { return currentText(); }
    bool writeToField();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void load();
    FieldLink m_link;
    bool m_modified = false;
    bool m_loading = false;
};

/// Bound name list over a look-up set: shows the name of the row whose key is the field's value
/// (nothing when no row has it) and stores the key of the name chosen, which runs the field's
/// validation like a typed value. The set is read again before each drop-down.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    /// The look-up set, the field whose value is stored and the field whose text is shown.
    void setList(data::ClientDataSet* list, const QString& keyField, const QString& listField);
    void showPopup() override;

  private:
    void fill();
    void load();
    FieldLink m_link;
    data::ClientDataSet* m_list = nullptr;
    QString m_keyField;
    QString m_listField;
};

/// Look-up combo: stores and shows a key value; drops down a grid of several columns of a look-up
/// set. beforeDropDown may open or refresh the list, or refuse (return false) so nothing drops down.
/// Typed text goes to the field (and its validation) on exit; a row taken from the list, by mouse or
/// key, and a pasted code at once. Esc clears it.
class LookupCombo : public QComboBox {
    Q_OBJECT
  public:
    explicit LookupCombo(QWidget* parent = nullptr);
    ~LookupCombo() override;
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    /// The list: a data source, the key field whose value is taken, and the columns shown
    /// (field, title, width in characters).
    void setLookup(data::DataSource* source, const QString& keyField, const std::vector<GridColumn>& columns);
    void setAutoDropDown(bool on) { m_autoDropDown = on; }
    QString text() const { return currentText(); }
    void setText(const QString& text);
    bool writeToField();
    void showPopup() override;
    /// How the look-up list is read before it drops down: opened the first time, or also read
    /// again each time so that codes added elsewhere meanwhile show.
    enum class ListRead { Once, EachDropDown };
    /// Reads the look-up list before each drop-down as `how` says; a read that fails shows its
    /// error and nothing drops down. Replaces beforeDropDown.
    void readListBeforeDropDown(data::ClientDataSet* list, ListRead how);

    std::function<bool()> beforeDropDown;

  signals:
    /// Also when code sets the text.
    void changed(const QString& text);
    void exited();
    void dblClicked();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void load();
    void followText();
    void leaveListByKey(const QKeyEvent& key, bool takeRow);
    FieldLink m_link;
    QString m_keyField;
    bool m_autoDropDown = true;
    bool m_modified = false;
    bool m_loading = false;
    bool m_holding = false;         ///< the list is being read: text changes are not the user's
    bool m_pickedFromList = false;  ///< the row about to be taken was picked in the list, not completed
    std::pair<QString, int> m_held; ///< the text and cursor kept meanwhile
};

/// Incremental search edit: unfocused it shows the linked field's text, all selected, at every
/// change of the link; focused, each change locates the first row starting with the text (any
/// case); no match, no move. It may follow no field.
class SearchEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit SearchEdit(QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source) { m_link.setDataSource(source); }
    data::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    QString dataField() const { return m_link.fieldName(); }
    /// How typed text is matched; by default case-insensitive and partial-key.
    data::LocateOptions searchOptions() const { return m_options; }
    void setSearchOptions(data::LocateOptions options) { m_options = options; }

  private:
    void load();
    FieldLink m_link;
    data::LocateOptions m_options{true, true};
};

} // namespace widgets
