#include "ScopeTestSupport.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "Database.h"

#include <gtest/gtest.h>

namespace {

class DatabaseEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        OpenDatabase();
        ASSERT_TRUE(g_Ado.IsConnectionOpen()) << "the built DATA.db could not be opened";
    }
    void TearDown() override { CLanguageManager::ResetForTesting(); }
};

} // namespace

void RegisterDatabaseEnvironment()
{
    testing::AddGlobalTestEnvironment(new DatabaseEnvironment);
}

ScopeModel PreparedModel(std::vector<uint32_t> codes, int points, int64_t timeSpanMs, double range)
{
    ScopeModel model;
    model.SetUnitTitle(QStringLiteral("ms"));
    for (int channel = 1; channel <= ScopeModel::kChannelCount; ++channel) {
        model.SetChannelCode(channel, size_t(channel) <= codes.size() ? codes[size_t(channel - 1)] : 0);
        model.SetChannelVisible(channel, true);
        model.SetChannelRange(channel, -range, range);
    }
    model.SetIndexRange(0, points);
    model.SetPointCount(uint16_t(points));
    model.SetTimeRange(0, timeSpanMs);
    model.ClearTraces();
    model.Layout(FixedPitchMeasure(), kScopeSize);
    return model;
}

void AddTrace(ScopeModel& model, int channel, const std::vector<float>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        model.AddPoint(channel, int(i), values[i]);
}
