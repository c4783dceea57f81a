#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace data {

class ClientDataSet;

/// What a field holds. Plain and wide strings both keep Unicode; only the flag differs.
enum class FieldKind : quint8 {
    WideString,
    String,
    Integer, ///< smallint and integer
    LargeInt,
    Float,
    Memo,
    Blob,
    DateTime,
    Boolean,
};

/// Data fields are stored and applied; calculated ones are filled by OnCalcFields and never
/// stored; internal ones are stored with the row (and in packets) but never applied.
enum class FieldRole : quint8 { Data, Calculated, Internal };

/// One column of a client data set. Values are read from and written to the set's current row
/// (or the row a control is drawing).
class Field : public QObject {
    Q_OBJECT
  public:
    using Event = std::function<void(Field&)>;
    /// Gives the text shown for the field; `displayText` is false for the edit text.
    using GetTextEvent = std::function<QString(Field&, bool displayText)>;

    const QString& fieldName() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    FieldRole role() const { return m_role; }
    bool isCalculated() const { return m_role == FieldRole::Calculated; }
    bool isText() const
    {
        return m_kind == FieldKind::WideString || m_kind == FieldKind::String || m_kind == FieldKind::Memo;
    }
    bool isNumeric() const
    {
        return m_kind == FieldKind::Integer || m_kind == FieldKind::LargeInt || m_kind == FieldKind::Float;
    }
    /// Size in characters for strings, 0 elsewhere.
    int size() const { return m_size; }
    /// Position in the set's field list.
    int index() const { return m_index; }
    ClientDataSet* dataSet() const { return m_set; }
    /// True for fields defined by the form; default fields come and go with each open.
    bool isPersistent() const { return m_persistent; }

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    const QString& displayFormat() const { return m_displayFormat; }
    /// A format set while controls show the field shows in them at once.
    void setDisplayFormat(const QString& format);
    const QString& editMask() const { return m_editMask; }
    void setEditMask(const QString& mask) { m_editMask = mask; }
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }
    /// Neither the person nor the program may write the field.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    /// The program fills the field (a figure that follows others): controls and grids take no
    /// typing, pasting or picking into it, while the program's own writes pass.
    bool programWritten() const { return m_programWritten; }
    void setProgramWritten(bool on) { m_programWritten = on; }
    /// Whether a person may change the field through a control or a grid.
    bool personMayEdit() const { return !m_readOnly && !m_programWritten && !isCalculated(); }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    /// Key fields locate the row when changes are applied (where-key).
    bool isKey() const { return m_key; }
    void setKey(bool on) { m_key = on; }
    /// A running figure the database moves meanwhile (a balance kept by triggers): an update adds
    /// the row's change to the stored figure rather than writing it, and never finds the row by it.
    bool appliesAsDifference() const { return m_difference; }
    void setAppliesAsDifference(bool on) { m_difference = on; }

    /// Table and column the value comes from; empty for expressions and in-memory sets.
    const QString& originTable() const { return m_originTable; }
    const QString& originColumn() const { return m_originColumn; }
    void setOrigin(const QString& table, const QString& column);

    // Reading. NULL reads as "" or 0.
    bool isNull() const;
    QVariant value() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    /// The value as loaded (or last merged) for the current row; the current value when unchanged.
    QVariant oldValue() const;
    /// OnGetText, else the display format, else asString.
    QString displayText() const;
    /// OnGetText, else asString; the display format plays no part.
    QString editText() const;

    // Writing, with the full SetField sequence (state and read-only checks, OnValidate, OnChange,
    // OnCalcFields, data-change notification). Text longer than the field is refused with a
    // message naming it (platform::Error), and so is a number that is not finite (NaN, an infinity,
    // or text such as "1e999" beyond any double) in a data field, which keeps what it held; "" clears
    // a numeric field to NULL.
    void setValue(const QVariant& value);
    void setAsString(const QString& text);
    void setAsInteger(qint64 value);
    void setAsFloat(double value);
    /// setAsFloat where the field does not hold that number already (NULL differs from every
    /// number); true when written. Figures worked out again and again mostly stand: those that do
    /// are neither written nor heard.
    bool setAsFloatIfChanged(double value);
    void setAsBoolean(bool value) { setValue(QVariant(value)); }
    void setAsDateTime(const QDateTime& value) { setValue(QVariant(value)); }
    /// What a control writes: the same as setAsString.
    /// Typed text: a date edit mask (field's own, or the control's given here) refuses impossible dates.
    void setEditText(const QString& text, const QString& controlMask = {});
    void clear() { setValue(QVariant()); }

    /// Asks the controls showing this field to take the focus.
    void focusControl();

    Event onValidate;
    Event onChange;
    /// OnGetText: the text shown for the field. Given while controls show the field (as the set
    /// opens, where a form gives its fields their texts), it shows in them at once, as a format does.
    void setOnGetText(GetTextEvent handler);

  private:
    GetTextEvent m_onGetText;
    /// The value, in place where the set holds it, else copied into `copy`.
    const QVariant& current(QVariant& copy) const;
    friend class ClientDataSet;
    friend class Provider;
    friend class PendingRows;
    Field(ClientDataSet* set, const QString& name, FieldKind kind, int size, FieldRole role, bool persistent);
    QVariant convert(const QVariant& value) const;
    /// The value is of the field's storage type and fits it: it is stored as it is.
    bool holdsOwnKind(const QVariant& v) const;

    ClientDataSet* m_set;
    QString m_name;
    QString m_label;
    QString m_displayFormat;
    QString m_editMask;
    QString m_originTable;
    QString m_originColumn;
    FieldKind m_kind;
    FieldRole m_role;
    int m_size;
    int m_index = -1;
    int m_slot = -1;            ///< position in the stored row (data and internal) or in the calculated values
    quint64 m_pendingRound = 0; ///< the set's round of held-back changes this field is listed in
    bool m_persistent;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_programWritten = false;
    bool m_visible = true;
    bool m_key = false;
    bool m_difference = false;
};

} // namespace data
