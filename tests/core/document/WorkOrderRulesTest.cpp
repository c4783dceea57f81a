// How a work order values its lines: the assembly's roll-up of the consumed cost into what it
// makes, and the disassembly's spread of the value taken apart over the parts.
#include "core/document/WorkOrder.h"

#include <gtest/gtest.h>

using namespace document;

namespace {

struct AssemblyCase {
    const char* name;
    QList<ConsumedCost> consumed;
    QList<ProducedCost> produced; // qty, stdCost
    double tStd, tNear;
    QList<double> cacu, uCost;
};

// clang-format off
const AssemblyCase kAssembly[] = {
    // One line takes the whole used cost; 12.51 / 4 is not rounded.
    {"one line", {{1, 10, 10.005}, {1, 2, 2.5}}, {{4, 0}}, 12, 12.51, {12.51}, {3.1275}},
    // 2.0 and 0.5 standard per unit on 6 and 4 units: standard amounts 12 and 2 share 70 as 60 : 10.
    {"several lines share by standard amount", {{10, 1.4, 7}}, {{6, 2}, {4, 0.5}}, 14, 70, {60, 10}, {10, 2.5}},
    // Thirds do not round evenly: the last line takes the rest, so nothing is lost.
    {"shares add up to the used cost", {{1, 10, 10}}, {{1, 1}, {1, 1}, {1, 1}}, 10, 10, {3.33, 3.33, 3.34}, {3.33, 3.33, 3.34}},
    // Without any standard cost the used cost is shared by quantity, not dropped to 0.
    {"no standard cost shares by quantity", {{1, 0, 30}}, {{1, 0}, {2, 0}}, 0, 30, {10, 20}, {10, 10}},
    {"nothing consumed", {}, {{2, 5}}, 0, 0, {0}, {0}},
};
// clang-format on

class AssemblyCost : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(AssemblyCost, RollsTheConsumedCostUp)
{
    const AssemblyCase& k = GetParam();
    const SourceCost source = sourceCost(k.consumed);
    EXPECT_DOUBLE_EQ(source.standard, k.tStd);
    EXPECT_DOUBLE_EQ(source.used, k.tNear);
    QList<ProducedCost> produced = k.produced;
    spreadAssemblyCost(produced, source);
    double sum = 0;
    for (qsizetype i = 0; i < produced.size(); ++i) {
        EXPECT_NEAR(produced[i].cacuCost, k.cacu[i], 1e-9) << i;
        EXPECT_NEAR(produced[i].uCost, k.uCost[i], 1e-9) << i;
        sum += produced[i].cacuCost;
    }
    EXPECT_NEAR(sum, k.tNear, 1e-9) << "the produced lines carry exactly what was used";
}

INSTANTIATE_TEST_SUITE_P(Cases, AssemblyCost, ::testing::ValuesIn(kAssembly), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(AssemblyCost, OneLineTakesTheStandardTotalPerUnit)
{
    QList<ProducedCost> produced = {{4, 99}};
    spreadAssemblyCost(produced, {12, 12.51});
    EXPECT_DOUBLE_EQ(produced[0].tStdAmt, 12);
    EXPECT_DOUBLE_EQ(produced[0].stdCost, 3);
}

TEST(DisassemblyCost, RatioModeSharesByQuantityTimesRatio)
{
    // One unit costing 100 of a product weighing 10: parts A (ratio 6, 1 unit) and B (ratio 4, 2 units).
    QList<PartCost> parts = {{1, 6}, {2, 4}, {0, 5}};
    parts[2].cacuCost = 7; // a part without quantity keeps what it has
    spreadByRatio(parts, {100, 10});
    EXPECT_DOUBLE_EQ(parts[0].cacuCost, 60);
    EXPECT_DOUBLE_EQ(parts[0].uCost, 60);
    EXPECT_DOUBLE_EQ(parts[1].cacuCost, 80);
    EXPECT_DOUBLE_EQ(parts[1].uCost, 40);
    EXPECT_DOUBLE_EQ(parts[2].cacuCost, 7);

    // A product without weight counts as 1: each part gets quantity x ratio x value.
    QList<PartCost> unweighted = {{1, 6}, {2, 4}};
    spreadByRatio(unweighted, {100, 0});
    EXPECT_DOUBLE_EQ(unweighted[0].cacuCost, 600);
    EXPECT_DOUBLE_EQ(unweighted[1].cacuCost, 800);
}

TEST(DisassemblyCost, BillModeSpreadsTheValueByStandardAmount)
{
    // A kit worth 90 yields 2 of a part standing at 10 and 1 of a part at 25: 20 : 25.
    QList<PartCost> parts = {{2, 1, 10}, {1, 1, 25}};
    spreadByStandard(parts, 90);
    EXPECT_DOUBLE_EQ(parts[0].cacuCost, 40);
    EXPECT_DOUBLE_EQ(parts[0].uCost, 20);
    EXPECT_DOUBLE_EQ(parts[1].cacuCost, 50);
    EXPECT_DOUBLE_EQ(parts[1].uCost, 50);

    // No standard costs at all: by quantity; thirds add up to the value.
    QList<PartCost> plain = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
    spreadByStandard(plain, 10);
    EXPECT_NEAR(plain[0].cacuCost + plain[1].cacuCost + plain[2].cacuCost, 10, 1e-9);
    EXPECT_DOUBLE_EQ(plain[0].cacuCost, 3.333);
    EXPECT_DOUBLE_EQ(plain[2].cacuCost, 3.334);
}

} // namespace
