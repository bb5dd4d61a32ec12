// The rules of parameter rows: unsigned registers, the flag rows of register 255 by name, and the IO
// function registers of the drive types that have them.
#include "ParameterRules.h"

#include <gtest/gtest.h>

namespace {

TEST(ParameterRules, UnsignedAndFlagAddresses)
{
    struct Case
    {
        uint16_t address;
        bool isUnsigned;
        bool isFlag;
    };
    const Case cases[] = {
        {14, true, false},   {18, true, false},   {165, true, false},  {255, false, true},
        {0, false, false},   {13, false, false},  {15, false, false},  {164, false, false},
        {166, false, false}, {254, false, false}, {256, false, false}, {65535, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUnsignedAddress(c.address), c.isUnsigned) << c.address;
        EXPECT_EQ(IsFlagAddress(c.address), c.isFlag) << c.address;
    }
}

TEST(ParameterRules, FlagBitsOfRegister255)
{
    EXPECT_EQ(FlagBit(ParameterFlag::Mode), 1);
    EXPECT_EQ(FlagBit(ParameterFlag::Edge), 2);
    EXPECT_EQ(FlagBit(ParameterFlag::Direction), 4);
}

struct FlagCase
{
    uint16_t address;
    const char* name; // UTF-8
    std::optional<FlagCatalogueTexts> catalogue;
    std::optional<ParameterFlag> flag;
};

const FlagCatalogueTexts kChinese{QStringLiteral("边沿"), QStringLiteral("脉冲模式"), QStringLiteral("方向")};
const FlagCatalogueTexts kEnglish{QStringLiteral("EDGE"), QStringLiteral("MODE"),
                                  QStringLiteral("DIRECTION")};

class ParameterFlagNames : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(ParameterFlagNames, DecideTheFlagOfARow)
{
    const FlagCase& c = GetParam();
    EXPECT_EQ(FlagOfRow(c.address, QString::fromUtf8(c.name), c.catalogue), c.flag) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParameterFlagNames,
    ::testing::Values(
        FlagCase{255, "Pulse EDGE select", std::nullopt, ParameterFlag::Edge},
        FlagCase{255, "Pulse input mode", std::nullopt, ParameterFlag::Mode}, // matched in upper case
        FlagCase{255, "Motor DIRECTION", std::nullopt, ParameterFlag::Direction},
        FlagCase{255, "EDGE or MODE", std::nullopt, ParameterFlag::Edge}, // EDGE is tested first
        FlagCase{255, "direction mode", std::nullopt, ParameterFlag::Mode},
        FlagCase{255, "Brake delay", std::nullopt, std::nullopt},
        FlagCase{254, "Pulse EDGE select", std::nullopt, std::nullopt}, // not the flag register
        FlagCase{255, "脉冲有效边沿", std::nullopt, std::nullopt},      // catalogue texts not asked for
        FlagCase{255, "脉冲有效边沿", kChinese, ParameterFlag::Edge},
        FlagCase{255, "脉冲模式选择", kChinese, ParameterFlag::Mode},
        FlagCase{255, "电机运行方向", kChinese, ParameterFlag::Direction},
        FlagCase{255, "电机运行方向 DIRECTION", kChinese, ParameterFlag::Direction},
        FlagCase{255, "Motor DIRECTION", kEnglish, ParameterFlag::Direction},
        FlagCase{255, "Brake delay", kChinese, std::nullopt},
        // An empty catalogue text is contained in every name: the first flag with one takes the row.
        FlagCase{255, "Brake delay", FlagCatalogueTexts{{}, kChinese.mode, kChinese.direction},
                 ParameterFlag::Edge},
        FlagCase{255, "Motor DIRECTION", FlagCatalogueTexts{kChinese.edge, {}, kChinese.direction},
                 ParameterFlag::Mode},
        FlagCase{254, "Brake delay", FlagCatalogueTexts{}, std::nullopt}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return "Case" + std::to_string(info.index); });

} // namespace
