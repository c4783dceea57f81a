/*
 * Saves repeated work while lines are entered in a trade document: field look-ups, tax mode, line
 * amounts, a looked-up price and the starting values of new lines are kept with what they depend
 * on, and found again when that differs. Field pointers rest on the sets' field generations,
 * results on comparing their inputs, and line freshness on change stamps. The caller works a line
 * out through amounts, then calls lineWorkedOut, after which lineStands can tell whether the work
 * may be skipped.
 */
#include "core/document/LineEntryCache.h"

#include "platform/data/Field.h"

#include <algorithm>

namespace document {

using data::ClientDataSet;
using data::Field;

Field* LineEntryCache::entryField(const ClientDataSet& lines, size_t index, const char* name)
{
    Field* f = lineEntry(lines, index);
    return f ? f : lines.fieldByName(QLatin1String(name));
}

// The list must come from the same set, and the index must lie inside it, since the access is
// unchecked.
Field* LineEntryCache::orByName(const std::vector<Field*>& list, size_t index, const ClientDataSet& set,
                                const char* name)
{
    return list[index] ? list[index] : set.fieldByName(QLatin1String(name));
}

// Only a missing or null rate becomes 1; a stored 0 is returned as 0.
double LineEntryCache::moneyRate(const ClientDataSet& master)
{
    const Field* rate = headerEntry(master, HeaderRate);
    return !rate || rate->isNull() ? 1 : rate->asFloat();
}

Field* LineEntryCache::taxField(const ClientDataSet& master, const QString& taxColumn)
{
    const std::vector<Field*>& h = headerEntry.of(master);
    if (taxColumn == QLatin1String("TAX_FLAG"))
        return h[HeaderTax];
    if (taxColumn == QLatin1String("TAX_FLAG1"))
        return h[HeaderTax1];
    return master.findField(taxColumn);
}

// With neither a customer nor a supplier side, or with the column absent from the header, the
// look-up by name decides.
Field* LineEntryCache::partyField(const ClientDataSet& master, const DocumentKind& kind)
{
    const std::vector<Field*>& h = headerEntry.of(master);
    Field* f = kind.party == PartySide::Customer   ? h[HeaderCustomer]
               : kind.party == PartySide::Supplier ? h[HeaderSupplier]
                                                   : nullptr;
    return f ? f : master.fieldByName(kind.partyIdColumn());
}

bool LineEntryCache::isWorkedOutTotal(const ClientDataSet& master, const Field& field)
{
    const std::vector<Field*>& m = masterTotals.of(master);
    // TOTAL_PLUS to PAYED_AMT (positions 2 to 6) lie between the two tests and so don't count. A
    // column the header lacks is null in the list and can't equal a real field's address.
    return &field == m[TotalQty] || &field == m[TotalAmount] ||
           std::find(m.begin() + TotalSubsidy, m.end(), &field) != m.end();
}

TaxMode LineEntryCache::taxMode(const Field* taxFlag)
{
    // Asked for every line and again for the totals, from a flag that seldom changes.
    QString flag = taxFlag ? taxFlag->asString() : QString();
    if (!m_taxModeOf || flag != m_taxModeOf->first) {
        const TaxMode mode = taxModeOf(flag);
        m_taxModeOf = std::pair{std::move(flag), mode};
    }
    return m_taxModeOf->second;
}

// The reference points into the one kept result, so a later call with other figures overwrites it;
// copy what must outlast that.
const LineAmounts& LineEntryCache::amounts(const LineInput& in, TaxMode mode, const DocumentSettings& settings)
{
    // A line is worked out again at each field that changes and at its post, mostly from the same
    // figures.
    if (!m_lastLine || !(m_lastLine->in == in) || m_lastLine->mode != mode || !(m_lastLine->settings == settings))
        m_lastLine = LastLine{in, mode, settings, calcLine(in, mode, settings)};
    return m_lastLine->amounts;
}

bool LineEntryCache::lineStands(const ClientDataSet& lines, const ClientDataSet& master,
                                const DocumentSettings& settings) const
{
    // The stamps don't cover the settings, hence their own comparison; before any line was worked
    // out the answer is false.
    return std::pair{lines.changeStamp(), master.changeStamp()} == m_lineStamps && m_lastLine &&
           m_lastLine->settings == settings;
}

void LineEntryCache::lineWorkedOut(const ClientDataSet& lines, const ClientDataSet& master)
{
    // Call this after the results are written to the line, as a later write moves the stamps on
    // and lineStands turns false.
    m_lineStamps = {lines.changeStamp(), master.changeStamp()};
}

void LineEntryCache::keepPrice(const QString& party, const QString& code, int level, const QString& date,
                               const pricing::SalePrice& price)
{
    m_price = KeptPrice{party, code, level, date, price};
}

std::optional<pricing::SalePrice> LineEntryCache::takePrice(const QString& party, const QString& code, int level,
                                                            const QString& date)
{
    // The kept price is emptied before the comparison, so a request for another party, code, level
    // or date also uses it up.
    std::optional<KeptPrice> kept = std::exchange(m_price, std::nullopt);
    if (kept && kept->party == party && kept->code == code && kept->level == level && kept->date == date)
        return kept->price;
    return std::nullopt;
}

const std::vector<LineEntryCache::LineDefault>&
LineEntryCache::lineDefaults(const ClientDataSet& lines, const ClientDataSet& master, const DocumentKind& kind)
{
    const std::pair<quint64, quint64> generations{lines.fieldsGeneration(), master.fieldsGeneration()};
    if (generations == m_lineDefaultsOf)
        return m_lineDefaults;
    m_lineDefaults.clear();
    for (const char* name : {"MASTERBILLID", "BILL_DATE", "FLAG", "ACC_DATE", "SOURCE_TYPE", "SOURCE_ID", "MONEY_ID"})
        if (Field* f = lines.findField(QLatin1String(name)); f && master.findField(QLatin1String(name)))
            m_lineDefaults.push_back({f, master.findField(QLatin1String(name)), false});
    // The header's flag may stand in another column, such as TAX_FLAG1, but the line always takes
    // it in TAX_FLAG, as text.
    if (const Field* tax = taxField(master, kind.taxColumn); tax && lines.findField(QStringLiteral("TAX_FLAG")))
        m_lineDefaults.push_back({lines.findField(QStringLiteral("TAX_FLAG")), tax, true});
    QStringList copied = kind.storeColumns;
    if (!kind.partyIdColumn().isEmpty())
        copied << kind.partyIdColumn();
    for (const QString& name : copied)
        m_lineDefaults.push_back({lines.fieldByName(name), master.fieldByName(name), false});
    // Noted last: if a look-up above raises, the generations still differ and the next call builds
    // the list afresh.
    m_lineDefaultsOf = generations;
    return m_lineDefaults;
}

// Two checks spare work. With heard at 5 twice running, the second call returns at once; at 6 the
// values are gathered again, yet the set is left alone if they came out equal.
void LineEntryCache::keepNewLineValues(ClientDataSet& lines, const ClientDataSet& master, const DocumentKind& kind,
                                       quint64 heard)
{
    // Where the header was heard to stand since the last line, the lines hold its values already;
    // a header whose changes may not have been heard yet is read again.
    if (heard != 0 && m_newLineHeard == heard && m_newLineValuesOf == lines.fieldsGeneration())
        return;
    m_newLineHeard = heard;
    std::vector<std::pair<Field*, QVariant>>& values = m_newLineScratch;
    values.clear();
    if (Field* dis = lineEntry(lines, EntryDiscount))
        values.emplace_back(dis, 100.0);
    for (const LineDefault& d : lineDefaults(lines, master, kind))
        values.emplace_back(d.line, d.asText ? QVariant(d.header->asString()) : d.header->value());
    values.emplace_back(entryField(lines, EntryRate, "MONEY_RATE"), moneyRate(master));
    // The header mostly stands from one line to the next: the set takes the values again only when
    // one of them changed.
    if (values == m_newLineValues && m_newLineValuesOf == lines.fieldsGeneration())
        return;
    lines.setNewRowValues(values);
    // Swapping hands the old list's storage to the scratch list, which is cleared at the next
    // gathering.
    m_newLineValues.swap(values);
    m_newLineValuesOf = lines.fieldsGeneration();
}

} // namespace document
