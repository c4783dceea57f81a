/*
 * Builds the small widgets and datasets that document forms are put together from, and holds two
 * helpers for their line grids. The widget builders hand ownership to the Qt parent they are
 * given, so callers keep plain pointers. The grid helper installs handlers that move through a
 * dataset as the clerk types, and the blank-row test only reads field values.
 */
#include "core/document/FormParts.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace document::formparts {

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit* readOnlyBox(const char* name, int width, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(width);
    e->setStyleSheet(QStringLiteral("background:#FDDBDD"));
    return e;
}

QWidget* totalCell(QBoxLayout* layout, const QString& caption, QLineEdit* box, bool typed)
{
    auto* cell = new QWidget(layout->parentWidget());
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new QLabel(caption, cell));
    // The box may come from elsewhere; from here on the cell owns it and deletes it.
    box->setParent(cell);
    box->setReadOnly(!typed);
    if (!typed)
        box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignRight);
    widgets::fitWidthToText(box, QStringLiteral("99,999,999.00"));
    v->addWidget(box);
    layout->addWidget(cell);
    return cell;
}

QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    return box;
}

QWidget* codeAndName(QWidget* parent, QWidget* code, QWidget* name, int leastWidth)
{
    name->setMinimumWidth(leastWidth);
    // A box from readOnlyBox has a fixed width, which is an equal minimum and maximum; unless the
    // maximum is lifted, the stretch below could not widen it.
    name->setMaximumWidth(QWIDGETSIZE_MAX);
    name->setSizePolicy(QSizePolicy::Expanding, name->sizePolicy().verticalPolicy());
    QWidget* box = row(parent, {code, name});
    static_cast<QBoxLayout*>(box->layout())->setStretchFactor(name, 1);
    return box;
}

// The list is returned unopened, so the caller can set parameters before opening it; owner deletes
// both the provider and the set.
data::ClientDataSet* pickList(QObject* owner, db::Connection& connection, const QString& sql, const QString& labels)
{
    auto* provider = new data::Provider(&connection, owner);
    auto* set = new data::ClientDataSet(owner);
    set->setProvider(provider);
    set->setCommandText(sql);
    if (!labels.isEmpty())
        set->afterOpen = [labels](data::ClientDataSet& s) {
            // Each entry is split at its first '=': "PROJ_ID=X" labels PROJ_ID as X. Entries
            // naming a field the result lacks are passed over.
            for (const QString& entry : labels.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (data::Field* f = s.findField(entry.section(QLatin1Char('='), 0, 0)))
                    f->setDisplayLabel(entry.section(QLatin1Char('='), 1));
        };
    return set;
}

QComboBox* codeModeCombo(QWidget* parent, int mode)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("ComboBox2"));
    // The captions name what each mode searches.
    combo->addItems({QStringLiteral("商品編號"), QStringLiteral("第二代碼"), QStringLiteral("國際條碼"),
                     QStringLiteral("以上皆可")});
    // A mode outside 0 to 3, such as -1 or 7, falls back to the last entry, which accepts any of
    // the codes.
    combo->setCurrentIndex(mode >= 0 && mode <= 3 ? mode : 3);
    return combo;
}

QToolButton* toolButton(const char* name, const QString& text, QWidget* parent)
{
    return widgets::toolButton(parent, QString::fromLatin1(name), text);
}

// The handlers keep references to grid and lines, so both must live as long as the handlers can
// fire.
void enterWalksToNextLine(widgets::DataGrid& grid, data::ClientDataSet& lines, const QString& firstField)
{
    grid.onEnterPastRowEnd = [&grid, &lines, firstField] {
        if (lines.isEditing())
            lines.post();
        if (lines.recNo() < lines.recordCount())
            lines.next();
        else
            lines.append();
        grid.editField(firstField);
    };
    // Down past the last line starts the next one, as Enter past its last cell does.
    grid.setRowsAddable(true);
    grid.onAddRow = [&grid, &lines, firstField](bool atEnd) {
        if (lines.isEditing())
            lines.post();
        atEnd ? lines.append() : lines.insert();
        grid.editField(firstField);
    };
}

// A row counts as blank when its texts are empty or only spaces and its numbers are 0; a field the
// dataset lacks counts as blank too.
bool addDeductRowLeftBlank(const data::ClientDataSet& rows)
{
    for (const char* name : {"PLUS_ITEMID", "PLUS_ITEMNAME", "ACCOUNT_ID", "PLUS_REMARK"})
        if (const data::Field* f = rows.findField(QLatin1String(name)); f && !f->asString().trimmed().isEmpty())
            return false;
    for (const char* name : {"V_PLUS_AMT", "U_RATE"})
        if (const data::Field* f = rows.findField(QLatin1String(name)); f && f->asFloat() != 0)
            return false;
    return true;
}

} // namespace document::formparts
