#pragma once

#include <functional>

namespace data {

class Field;

/// Makes a number field store what `rounding` gives for every number written to it, typed or worked
/// out, so that the field shows what will be stored. The field's own validator, set before this,
/// still runs and sees the rounded number; an empty value stays empty.
void roundAsWritten(Field& field, std::function<double(double)> rounding);

/// Makes a text field store every text written to it, typed or set, in upper case: a code compared
/// as stored then matches however it was typed. The field's own validator still runs on the
/// upper-cased text.
void upperCaseAsWritten(Field& field);

} // namespace data
