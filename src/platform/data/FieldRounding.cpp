#include "platform/data/FieldRounding.h"

#include "platform/data/Field.h"

#include <QScopedValueRollback>

namespace data {

namespace {

/// A validator that writes another value stores that one instead: the rounded number is written in
/// the typed one's place, and that write runs the field's own validator. The amended value is taken
/// as it is, not amended again, so a value that never compares equal to its own rounding cannot
/// send the write round for ever.
struct RoundingValidator {
    Field::Event own;
    std::function<double(double)> rounding;
    mutable bool amending = false;

    void operator()(Field& f) const
    {
        if (!amending && !f.isNull()) {
            const double typed = f.asFloat();
            const double stored = rounding(typed);
            if (stored != typed) {
                const QScopedValueRollback<bool> once(amending, true);
                f.setAsFloat(stored);
                return;
            }
        }
        if (own)
            own(f);
    }
};

/// As RoundingValidator, for the upper case of a text.
struct UpperCaseValidator {
    Field::Event own;

    void operator()(Field& f) const
    {
        // Upper case is its own upper case: the amended text passes at once.
        if (const QString text = f.asString(); !f.isNull() && text != text.toUpper()) {
            f.setAsString(text.toUpper());
            return;
        }
        if (own)
            own(f);
    }
};

} // namespace

void upperCaseAsWritten(Field& field)
{
    // Set again at every opening of the set: the validator it wraps may have been replaced since.
    if (field.onValidate.target<UpperCaseValidator>())
        return;
    field.onValidate = UpperCaseValidator{std::move(field.onValidate)};
}

void roundAsWritten(Field& field, std::function<double(double)> rounding)
{
    // Set again at every opening of the set: the rounding is replaced, not wrapped once more.
    if (auto* set = field.onValidate.target<RoundingValidator>()) {
        set->rounding = std::move(rounding);
        return;
    }
    field.onValidate = RoundingValidator{std::move(field.onValidate), std::move(rounding)};
}

} // namespace data
