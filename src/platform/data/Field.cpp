/*
 * Gives typed reading and writing of one column of a data set, whose values stay in the set: a
 * field keeps only its settings. Reads ask the set for a pointer to the held value and fall back
 * to a copy, then turn it into the wanted type according to the field's kind. Display and edit
 * text are built on those reads. Writes check what can be refused early and then hand the value to
 * the set. The conversion routines define the one storage type each kind has, and raise an error
 * for a value that cannot take it.
 */
#include "platform/data/Field.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/Characters.h"
#include "platform/text/DateText.h"
#include "platform/text/NumberText.h"

#include <cmath>

namespace data {

// The set becomes the QObject parent, so it deletes the field along with itself. It must not be
// null, since its object name is read here.
Field::Field(ClientDataSet* set, const QString& name, FieldKind kind, int size, FieldRole role, bool persistent)
    : QObject(set), m_set(set), m_name(name), m_kind(kind), m_role(role), m_size(size), m_persistent(persistent)
{
    // Component name as the form designer would give it: set name + field name.
    setObjectName(set->objectName() + name);
}

void Field::setOrigin(const QString& table, const QString& column)
{
    m_originTable = table;
    m_originColumn = column;
}

bool Field::isNull() const
{
    return m_set->readIsNull(*this);
}

QVariant Field::value() const
{
    return m_set->readValue(*this);
}

QVariant Field::oldValue() const
{
    return m_set->readOldValue(*this);
}

namespace {

// A time of exactly midnight counts as a plain date, so 5 March 2024 00:00 gives "2024/03/05",
// while 08:30 on that day gives "2024/03/05 08:30:00".
QString dateTimeText(const QDateTime& dt)
{
    if (dt.time() == QTime(0, 0))
        return platform::formatDateTime(QStringLiteral("yyyy/mm/dd"), dt);
    return platform::formatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), dt);
}

// Never returns, so callers need no return of their own after it and go on only with a parsed
// value.
[[noreturn]] void notValid(const Field& field, const QString& text, const char* kind)
{
    throw platform::Error(platform::notValidMessage(field.displayLabel(), text, QString::fromUtf8(kind)));
}

/// A NaN differs even from itself, so a validator that writes back a number that differs would
/// never settle; an infinity is no amount either. A calculated field shows what its formula gives.
void refuseNonFinite(const Field& field, double value)
{
    // The message names a number for a Float field and a whole number for the integer kinds.
    // Fields of other kinds pass, as they store no number.
    if (!std::isfinite(value) && field.isNumeric() && !field.isCalculated())
        notValid(field, platform::floatToStr(value), field.kind() == FieldKind::Float ? "數值" : "整數");
}

} // namespace

// The result refers either to the set's own storage or to `copy`, so `copy` must outlive it and
// the caller must finish with it before the row changes.
const QVariant& Field::current(QVariant& copy) const
{
    // Read in place where the set holds the value: the figures of a line are read dozens of times.
    if (const QVariant* held = m_set->valueInPlace(*this))
        return *held;
    copy = value();
    return copy;
}

QString Field::asString() const
{
    // Codes of the row being edited are read as they are held, without a conversion.
    const QVariant* held = m_set->valueInPlace(*this);
    // The type check is what makes the cast below valid: a held variant that is empty or of
    // another type goes through the switch instead.
    if (held && isText() && held->metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString*>(held->constData());
    QVariant copy;
    // Both branches are lvalues, so the reference binds without a further copy. The lookup above
    // is reused here rather than made again through current().
    const QVariant& v = held ? *held : (copy = value());
    if (v.isNull())
        return {};
    switch (m_kind) {
    case FieldKind::Float:
        // What a box shows and takes again: 1E15 would read as a code, not an amount.
        return platform::plainFloatToStr(v.toDouble());
    case FieldKind::Integer:
    case FieldKind::LargeInt:
        return QString::number(v.toLongLong());
    case FieldKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::DateTime:
        return dateTimeText(v.toDateTime());
    case FieldKind::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// Null reads as 0 and a Float rounds half to even: 2.5 gives 2 and 3.5 gives 4. Kinds that are
// neither numeric nor Boolean are parsed from their text, and text that is no whole number raises
// an error.
qint64 Field::asLargeInt() const
{
    QVariant copy;
    const QVariant& v = current(copy);
    if (v.isNull())
        return 0;
    switch (m_kind) {
    case FieldKind::Integer:
    case FieldKind::LargeInt:
        return v.toLongLong();
    case FieldKind::Float:
        return platform::roundHalfEven(v.toDouble());
    case FieldKind::Boolean:
        return v.toBool() ? 1 : 0;
    default: {
        qint64 r = 0;
        const QString s = asString();
        if (!platform::tryStrToInt64(s, r))
            notValid(*this, s, "整數");
        return r;
    }
    }
}

int Field::asInteger() const
{
    return int(asLargeInt());
}

double Field::asFloat() const
{
    // A number field holds a double or nothing; the figures of a line are read where they are.
    const QVariant* held = m_set->valueInPlace(*this);
    // Tested before null on purpose, to keep the common case short. A null variant of type double
    // holds 0.0, so it gives the same 0 as the null check further down.
    if (held && m_kind == FieldKind::Float && held->metaType() == QMetaType::fromType<double>())
        return *static_cast<const double*>(held->constData());
    QVariant copy;
    const QVariant& v = held ? *held : (copy = value());
    // The same shortcut for a value that came as a copy because the set had none in place.
    if (m_kind == FieldKind::Float && v.metaType() == QMetaType::fromType<double>())
        return *static_cast<const double*>(v.constData());
    if (v.isNull())
        return 0;
    switch (m_kind) {
    case FieldKind::Integer:
    case FieldKind::LargeInt:
        return double(v.toLongLong());
    case FieldKind::Float:
        return v.toDouble();
    case FieldKind::Boolean:
        return v.toBool() ? 1 : 0;
    default: {
        double r = 0;
        const QString s = asString();
        if (!platform::tryStrToFloat(s, r))
            notValid(*this, s, "數值");
        return r;
    }
    }
}

// Lenient, unlike convert: text other than the four accepted words is false and raises nothing, so
// "yes" reads as false while " y " reads as true.
bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (m_kind == FieldKind::Boolean)
        return v.toBool();
    if (isNumeric())
        return v.toDouble() != 0;
    const QString s = asString().trimmed().toUpper();
    return s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("Y") || s == QLatin1String("1");
}

// Null gives an invalid QDateTime, which callers must expect. Kinds other than DateTime are parsed
// from their text.
QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (m_kind == FieldKind::DateTime)
        return v.toDateTime();
    return platform::strToDateTime(asString());
}

void Field::setDisplayFormat(const QString& format)
{
    if (format == m_displayFormat)
        return;
    m_displayFormat = format;
    // No value has changed; the field-change event is sent so that controls fetch the display text
    // again. A closed set sends nothing.
    if (m_set && m_set->active())
        m_set->notify(DataEvent::FieldChange, this);
}

void Field::setOnGetText(GetTextEvent handler)
{
    // Handlers cannot be compared, so unlike setDisplayFormat this notifies at each call on an
    // open set, even when the same handler is given again.
    m_onGetText = std::move(handler);
    if (m_set && m_set->active())
        m_set->notify(DataEvent::FieldChange, this);
}

QString Field::displayText() const
{
    // The handler comes before the display format and is asked for null fields too. It takes a
    // non-const Field, hence the cast.
    if (m_onGetText)
        return m_onGetText(const_cast<Field&>(*this), true);
    // Without the null test an empty number would show as a formatted 0, because asFloat reads
    // null as 0. A format on a text, Boolean or blob field has no effect.
    if (!m_displayFormat.isEmpty() && !isNull()) {
        if (isNumeric())
            return platform::formatFloat(m_displayFormat, asFloat());
        if (m_kind == FieldKind::DateTime)
            return platform::formatDateTime(m_displayFormat, asDateTime());
    }
    return asString();
}

QString Field::editText() const
{
    if (m_onGetText)
        return m_onGetText(const_cast<Field&>(*this), false);
    return asString();
}

// Types must match exactly. A variant holding an int is not an integer field's own kind, so
// convert turns it into a qlonglong and the fast reads can rely on one type per kind.
bool Field::holdsOwnKind(const QVariant& v) const
{
    const FieldKind kind = m_kind;
    const int size = m_size;
    // What a form writes is mostly of the field's own type already.
    const QMetaType type = v.metaType();
    switch (kind) {
    case FieldKind::Float:
        return type == QMetaType::fromType<double>();
    case FieldKind::Integer:
    case FieldKind::LargeInt:
        return type == QMetaType::fromType<qlonglong>();
    case FieldKind::WideString:
    case FieldKind::String: {
        if (type != QMetaType::fromType<QString>())
            return false;
        // A variant made null with a text type stores "" as a text field, so it is converted.
        const QString& text = *static_cast<const QString*>(v.constData());
        // size() counts UTF-16 units. A text over the limit here is not refused yet: it goes on to
        // convert, where longerThan decides.
        return (size <= 0 || text.size() <= size) && (!text.isNull() || !v.isNull());
    }
    case FieldKind::Memo:
        return type == QMetaType::fromType<QString>();
    // A null variant of these types stores NULL, through the conversion.
    case FieldKind::Boolean:
        return type == QMetaType::fromType<bool>() && !v.isNull();
    case FieldKind::DateTime:
        return type == QMetaType::fromType<QDateTime>() && !v.isNull();
    case FieldKind::Blob:
        return type == QMetaType::fromType<QByteArray>() && !v.isNull();
    }
    return false;
}

// Returns the value in the field's storage type, an empty variant for null, or raises an error.
// Empty text becomes null in numeric, Boolean and date fields but stays "" in text fields.
QVariant Field::convert(const QVariant& v) const
{
    if (holdsOwnKind(v))
        return v;
    // A null text variant is let through, so that a text field stores "" from it; the kinds that
    // treat empty text as null still end up with null.
    if (v.isNull() && v.typeId() != QMetaType::QString)
        return {};
    const bool isString = v.typeId() == QMetaType::QString;
    switch (m_kind) {
    case FieldKind::WideString:
    case FieldKind::String: {
        QString s;
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            s = platform::floatToStr(v.toDouble());
        else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
            s = dateTimeText(v.toDateTime());
        else if (v.typeId() == QMetaType::Bool)
            s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else
            s = v.toString();
        // Never cut behind anyone's back: a cut note or code is stored as something no one wrote.
        if (m_size > 0 && platform::longerThan(s, m_size))
            throw platform::Error(platform::tooLongMessage(displayLabel(), m_size));
        return s;
    }
    case FieldKind::Memo:
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        return isString ? v : QVariant(v.toString());
    case FieldKind::Blob:
        return isString ? QVariant(v.toString().toUtf8()) : QVariant(v.toByteArray());
    case FieldKind::Integer:
    case FieldKind::LargeInt: {
        if (isString) {
            const QString s = v.toString();
            if (s.isEmpty())
                return {};
            qint64 r = 0;
            if (!platform::tryStrToInt64(s, r))
                notValid(*this, s, "整數");
            return r;
        }
        // Fractions are rounded half to even, as asLargeInt does when reading a Float, so 2.5 is
        // stored as 2.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return qint64(platform::roundHalfEven(v.toDouble()));
        bool ok = false;
        const qint64 r = v.toLongLong(&ok);
        if (!ok)
            notValid(*this, v.toString(), "整數");
        return r;
    }
    case FieldKind::Float: {
        if (isString) {
            const QString s = v.toString();
            if (s.isEmpty())
                return {};
            double r = 0;
            if (!platform::tryStrToFloat(s, r))
                notValid(*this, s, "數值");
            return r;
        }
        bool ok = false;
        const double r = v.toDouble(&ok);
        if (!ok)
            notValid(*this, v.toString(), "數值");
        return r;
    }
    case FieldKind::Boolean: {
        // Strict, unlike asBoolean: a word in neither list raises an error instead of being stored
        // as false.
        if (isString) {
            const QString s = v.toString().trimmed().toUpper();
            if (s.isEmpty())
                return {};
            if (s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("Y") ||
                s == QLatin1String("1"))
                return true;
            if (s == QLatin1String("FALSE") || s == QLatin1String("F") || s == QLatin1String("N") ||
                s == QLatin1String("0"))
                return false;
            notValid(*this, v.toString(), "是/否值");
        }
        return v.toBool();
    }
    case FieldKind::DateTime: {
        if (isString) {
            const QString s = v.toString();
            if (s.trimmed().isEmpty())
                return {};
            // The parser's own error is replaced by one that names the field and quotes the text.
            try {
                return platform::strToDateTime(s);
            } catch (const platform::Error&) {
                notValid(*this, s, "日期");
            }
        }
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        // A time alone is put on 1899-12-30, the zero day of OLE dates, so 08:30 becomes
        // 1899-12-30 08:30.
        if (v.typeId() == QMetaType::QTime)
            return QDateTime(QDate(1899, 12, 30), v.toTime());
        return v.toDateTime();
    }
    }
    // Reached only if m_kind is outside the enum, since each listed kind returns or throws above.
    return v;
}

void Field::setValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        refuseNonFinite(*this, value.toDouble());
    m_set->writeValue(*this, value);
}

// The checks come before the write, so refused text leaves the field as it was.
void Field::setEditText(const QString& text, const QString& controlMask)
{
    // Typed text is never cut behind the user's back; a program's own value still is.
    if (isText() && m_size > 0 && platform::longerThan(text, m_size))
        throw platform::Error(platform::tooLongMessage(displayLabel(), m_size));
    // A mask given by the control takes the place of the field's own; the field's mask counts only
    // when the control has none.
    if (platform::isDateMask(controlMask.isEmpty() ? m_editMask : controlMask))
        platform::checkDateText(text);
    setAsString(text);
}

void Field::setAsString(const QString& text)
{
    m_set->writeValue(*this, QVariant(text));
}

void Field::setAsInteger(qint64 value)
{
    m_set->writeValue(*this, QVariant(value));
}

void Field::setAsFloat(double value)
{
    refuseNonFinite(*this, value);
    m_set->writeFloat(*this, value);
}

// With 12.5 held, writing 12.5 returns false and nothing is heard; a null field given 0 is
// written, though asFloat would read it as 0 too. The comparison is exact, without tolerance. If
// the write is refused, the error passes on and no result is returned.
bool Field::setAsFloatIfChanged(double value)
{
    // Decided on the value in place where the set holds it: a new row's figures are mostly still
    // empty (null, unlike every number), and a stored number is compared as it is.
    const QVariant* held = isCalculated() ? nullptr : m_set->valueInPlace(*this);
    // Skipped only for a held but empty variant, which differs from any number. With no value in
    // place, as for a calculated field, the comparison goes through isNull and asFloat.
    if (!held || held->isValid()) {
        if (held && m_kind == FieldKind::Float && held->metaType() == QMetaType::fromType<double>()) {
            if (!held->isNull() && *static_cast<const double*>(held->constData()) == value)
                return false;
        } else if (!isNull() && asFloat() == value) {
            return false;
        }
    }
    setAsFloat(value);
    return true;
}

// Only sends an event round to the linked controls; neither the value nor the set's state is
// touched here.
void Field::focusControl()
{
    m_set->notify(DataEvent::FocusControl, this);
}

} // namespace data
