#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace shell {

/// The pick lists of the settings form's look-up boxes.
enum class ParamList { None, Depart, Stock, Money, Accounts };

struct ParamListSpec {
    QString name; // CDS_DEPART ...
    QString sql;
    QStringList titles; // column titles, empty for the field names
    QList<int> widths;  // in characters
};
const ParamListSpec& paramListSpec(ParamList list);

/// One setting as the form edits it: a box, a look-up box over a list, or a radio group whose
/// value is the position of the chosen button.
struct ParamSetting {
    enum Control { Edit, Lookup, Radio };
    QString id; // PARAM_ID, also the control's object name
    QString caption;
    Control control = Edit;
    ParamList list = ParamList::None;
    QStringList choices;
    QString group; // group box on the page, "" for none
};

struct ParamPage {
    QString name; // object name of the tab page
    QString title;
    std::vector<ParamSetting> settings;
};

/// The pages in tab order; the last one is the loyalty-points page.
const std::vector<ParamPage>& paramPages();
/// The loyalty-points page is shown only when this marker file lies beside the program.
inline constexpr const char* kPointsMarker = "Venmarch.txt";
bool pointsPageShown();

/// Stored values by PARAM_ID (exact case); a key without a row is absent.
using ParamValues = std::map<QString, QString>;
ParamValues loadParamValues(db::Connection& connection);

/// The radio position a stored value selects: the number itself when it names a choice, else the first.
int radioIndex(const std::optional<QString>& stored, int choiceCount);

/// Menu items switched by two settings when saved: production (14) and repair (11).
struct MenuSwitch {
    QString paramId;
    int itemNo;
};
const std::vector<MenuSwitch>& menuSwitches();

/// Writes the values (PARAM_ID, text) of existing rows, never creating one, and switches the
/// production and repair menus by their settings ("0" = 是 shows the branch), all in one
/// transaction.
void saveParamValues(db::Connection& connection, const std::vector<std::pair<QString, QString>>& values);

} // namespace shell
