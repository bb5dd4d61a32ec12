#include "TransferTestSupport.h"

#include "CADO.h"
#include "DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The catalogue and the parameter tables are read from the built database, open for every test.
class BuiltDatabase : public testing::Environment
{
public:
    void SetUp() override { OpenBuiltDatabase(); }
};

const testing::Environment* const kBuiltDatabase = testing::AddGlobalTestEnvironment(new BuiltDatabase);

} // namespace

std::vector<ParameterListRow> TableOf(const SimSession& drive)
{
    std::vector<ParameterListRow> rows;
    EXPECT_TRUE(LoadListRows(g_Ado, drive.Context().paramTableName, std::nullopt, rows));
    EXPECT_FALSE(rows.empty()) << drive.Context().paramTableName.toStdString();
    return rows;
}

BackupRequest BackupOf(const SimSession& drive, const QTemporaryDir& folder)
{
    return {.rows = TableOf(drive),
            .flagNames = CatalogueFlagNames(),
            .folder = folder.path(),
            .time = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 3, 250))};
}

std::vector<TransferRow> TransferRowsFor(const std::vector<ParameterListRow>& rows)
{
    return TransferRowsOf(rows, CatalogueFlagNames());
}

size_t RowAt(const std::vector<ParameterListRow>& rows, uint16_t address)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].address == QString::number(address))
            return i;
    }
    ADD_FAILURE() << "no row at register " << address;
    return 0;
}
