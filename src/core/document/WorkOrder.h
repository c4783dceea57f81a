#pragma once

#include <QList>
#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace document {

/// A produced line as the requirement explosion reads it.
struct ProducedQty {
    QString prodId;
    double qty = 0; ///< single units
};

/// One consumed line the bills of materials ask for.
struct ComponentNeed {
    QString mainProd;    ///< the produced product it is exploded from
    QString prodId;      ///< the component
    double deQty = 0;    ///< component quantity per batch
    double divC = 1;     ///< finished units per batch
    double tQty = 0;     ///< produced quantity x DE_QTY
    double needQty = 0;  ///< tQty / divC, rounded to 3 decimals
    bool ownBom = false; ///< the component has a bill of materials of its own (not exploded further)
};

/// The outcome of an explosion: the needs, or why there are none.
struct Explosion {
    std::vector<ComponentNeed> needs;
    QString refusal; ///< a bill-of-materials row that cannot be used; empty when all could
};

/// Explodes the produced lines one level through PROD_BOM, in memory: lines of one product are
/// summed, each bill row of it gives one need (identical rows add up), ordered by product,
/// component, DE_QTY and DIV_C. An empty DIV_C counts as 1; a DIV_C of 0 refuses the whole
/// explosion with a message naming the product and the component.
Explosion explodeBom(db::Connection& connection, const QList<ProducedQty>& produced);

/// A consumed line's cost figures.
struct ConsumedCost {
    double ruQty = 0;   ///< RU_QTY, quantity used
    double stdCost = 0; ///< STD_COST
    double cost = 0;    ///< COST, the unit cost used for the order
};

/// The cost totals of the consumed lines: T_STD_COST and T_NEAR_COST, rounded to 2 decimals.
struct SourceCost {
    double standard = 0;
    double used = 0;
};
SourceCost sourceCost(const QList<ConsumedCost>& consumed);

/// A produced line's cost figures; the spread fills the outputs.
struct ProducedCost {
    double qty = 0;     ///< QTY, single units
    double stdCost = 0; ///< STD_COST of one single unit; one line alone gets the whole standard total
    // outputs
    double tStdAmt = 0;  ///< T_STD_AMT
    double cacuCost = 0; ///< CACU_COST, the line's share of the consumed value
    double uCost = 0;    ///< U_COST, its value per single unit
};

/// Rolls the consumed cost up into the produced lines of an assembly. One line takes it all. Several
/// lines share the used total by their standard amounts (QTY x STD_COST, as they stand at the post),
/// by quantity when no line has a standard cost; the shares are rounded to 2 decimals and add up
/// to the total exactly.
void spreadAssemblyCost(QList<ProducedCost>& produced, const SourceCost& source);

/// A disassembly's consumed value and weight: Σ COST_AMT and Σ PR_VALUE x V_QTY.
struct SourceWeight {
    double cost = 0;
    double weight = 0;
};

/// A produced part of a disassembly; the spread fills the outputs.
struct PartCost {
    double qty = 0;     ///< QTY, single units
    double ratio = 1;   ///< split ratio of the part (PROD_WORK), 1 when it has none
    double stdCost = 0; ///< STD_COST of one single unit
    // outputs
    double cacuCost = 0;
    double uCost = 0;
};

/// Split-ratio mode: each part with a quantity gets QTY x ratio / weight x cost (a weight of 0
/// counts as 1), rounded to 3 decimals, and its unit cost; parts without a quantity keep theirs.
void spreadByRatio(QList<PartCost>& parts, const SourceWeight& source);

/// Bill-of-materials mode: the consumed value is shared by QTY x STD_COST of the parts (by quantity
/// when none has a standard cost), rounded to 3 decimals and adding up to the value exactly.
void spreadByStandard(QList<PartCost>& parts, double value);

} // namespace document
