#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace db {
class Connection;
class Query;
} // namespace db
namespace data {
class ClientDataSet;
class Field;
} // namespace data
namespace pricing {
struct SaleLine;
}

namespace core {

/// Which product column a typed code is compared with.
enum class ProductCodeKind { Code, SecondCode, Barcode, Any };

/// A product found for a line: the product row's columns by name (PROD_ID, PROD_NAME, UNIT_ID,
/// PACK_RATE, TAX_KIND, PROD_BARCODE, PROD_SCALE, STK_QTY_YN, PD_ITEMID, SALE_PRICE, PUT_ID), the
/// unit and rate of the pack when a pack barcode named it (a single unit and rate 1 otherwise).
struct LineProduct {
    /// The finder's columns, in the order of its look-up row.
    static constexpr int kColumns = 17;
    /// A column's position by name, -1 for a name the finder has not.
    static int columnOf(QStringView name);

    std::array<QVariant, kColumns> values; ///< by position
    quint32 held = 0;                      ///< a bit for each column the product has
    bool fromPack = false;

    bool has(int column) const { return column >= 0 && (held >> column & 1u); }
    QVariant value(const QString& column) const
    {
        const int c = columnOf(column);
        return has(c) ? values[size_t(c)] : QVariant();
    }
    QString text(const QString& column) const { return value(column).toString().trimmed(); }
};

/// The product a typed code names: a pack barcode first (when packs count), then the product by the
/// code kind. Nothing when neither matches or the code is empty. One statement per look-up,
/// prepared at its first use and kept for the next code: line entry runs it for every line.
class ProductFinder {
  public:
    explicit ProductFinder(db::Connection& connection);
    ~ProductFinder();
    ProductFinder(const ProductFinder&) = delete;
    ProductFinder& operator=(const ProductFinder&) = delete;

    std::optional<LineProduct> find(const QString& code, ProductCodeKind kind = ProductCodeKind::Any,
                                    bool packs = true);
    /// The server's plan of a look-up, to check that indexes serve it.
    QString plan(ProductCodeKind kind, bool packs);

  private:
    db::Query& query(ProductCodeKind kind, bool packs);
    db::Connection& m_connection;
    std::unique_ptr<db::Query> m_queries[8];
};

/// ProductFinder::find once, for callers that look up a single code.
std::optional<LineProduct> findLineProduct(db::Connection& connection, const QString& code,
                                           ProductCodeKind kind = ProductCodeKind::Any, bool packs = true);

/// The product a sale price look-up brought along; nothing when the code named no product.
std::optional<LineProduct> lineProductOf(const pricing::SaleLine& line);
/// The same, taking the look-up's values over.
std::optional<LineProduct> lineProductOf(pricing::SaleLine&& line);

/// Line field and the product column it takes.
using LineFieldMap = QList<std::pair<QString, QString>>;

/// Copies the product's columns into the current line by the map; a field the line lacks, or a
/// column the product lacks (a pack has no storage location), is passed over.
void putProductIntoLine(data::ClientDataSet& line, const LineProduct& product, const LineFieldMap& fields);

/// The one "product into this grid line" action of every line grid: a code typed into the line's
/// code field fills the line; the grid's picker puts a picked product's code into that field.
struct ProductLineAction {
    QString codeField = QStringLiteral("TEMPPRODID"); ///< where the user types a code or barcode
    LineFieldMap fields;                              ///< what a found product fills
    ProductCodeKind kind = ProductCodeKind::Any;
    bool packs = true;
    /// The warning for a code that names no product, "%1" standing for the code; empty: the line is
    /// left as it is without a word.
    QString refusal;
    /// Runs after the line is filled (prices, costs, totals of the form's own).
    std::function<void(data::ClientDataSet& line, const LineProduct& product)> afterFill;
    /// Keeps the look-up prepared between lines; without it each code prepares its own.
    std::shared_ptr<ProductFinder> finder;
    /// The line fields of `fields` with their product columns, found once while the lines keep
    /// their fields: a line is filled at every code typed.
    struct Target {
        data::Field* field;
        int column;
    };
    mutable std::vector<Target> targets;
    mutable data::Field* codeTarget = nullptr; ///< the lines' `codeField`, found with the targets
    mutable QString codeTargetOf;              ///< the `codeField` it was found for
    mutable quint64 targetsOf = 0;             ///< the lines' field generation they were found for
    mutable LineFieldMap targetsFrom;          ///< a copy of `fields` then, which a change of `fields` leaves
    /// Finds the product of a typed code in place of the finder (a look-up that brings more along
    /// in the same statement); it reads `kind` and `packs` as it needs.
    std::function<std::optional<LineProduct>(const QString& code)> lookup;

    /// Hooks the action to the line data set's code field (call after each open of the lines).
    void bind(data::ClientDataSet& lines, db::Connection& connection) const;
    /// Fills the current line from its typed code as the hook does; false when no product has the
    /// code (after the refusal, when there is one).
    bool fill(data::ClientDataSet& lines, db::Connection& connection) const;
    /// The grid's picker: the product search dialog; the picked code goes into the current line's
    /// code field (which fills the line). False when nothing was picked.
    bool pick(data::ClientDataSet& lines, db::Connection& connection, QWidget* owner) const;
};

} // namespace core
