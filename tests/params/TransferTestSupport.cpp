/*
 * Shared helpers for the transfer tests, all built around the table the connected drive's context
 * names. A global test environment opens the built database once, before the first test. TableOf
 * loads the rows from that database, and ReadTableOf and BackupOf start from TableOf.
 * TransferRowsFor turns any rows into transfer rows, taking its ranges from one fixed table that
 * is loaded on the first call and then kept.
 */
#include "TransferTestSupport.h"

#include "CADO.h"
#include "DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The catalogue and the parameter tables are read from the built database, open for every test.
class BuiltCatalogue : public testing::Environment
{
public:
    // Google Test calls this once, before the first test of the program, so every helper below can
    // read the database.
    void SetUp() override { OpenBuiltDatabase(); }
};

// The environment is registered during static initialization, which puts it in place before main
// runs the tests.
const testing::Environment* const kBuiltCatalogue = testing::AddGlobalTestEnvironment(new BuiltCatalogue);

} // namespace

std::vector<ParameterListRow> TableOf(const SimSession& drive)
{
    std::vector<ParameterListRow> rows;
    // A failed load or an empty table only records a test failure, and the rows are still
    // returned. The message names the table that was looked up.
    EXPECT_TRUE(LoadListRows(BuiltDatabase(), drive.Context().paramTableName, std::nullopt, rows));
    EXPECT_FALSE(rows.empty()) << drive.Context().paramTableName.toStdString();
    return rows;
}

std::vector<ParameterListRow> ReadTableOf(SimSession& drive)
{
    std::vector<ParameterListRow> rows = TableOf(drive);
    TransferOutcome outcome;
    // RunNow runs the job on the session and returns only when it has ended. Because of that,
    // outcome can be captured by reference and read straight after.
    drive.session.RunNow(JobKind::Exclusive,
                         [&](JobContext& job) { outcome = ReadValuesInto(job, rows, CatalogueFlagNames()); });
    // A read that stopped early or left any row failed fails the test, but the partly filled rows
    // are still returned to the caller.
    EXPECT_TRUE(outcome.Complete() && outcome.failures.empty());
    return rows;
}

BackupRequest BackupOf(const SimSession& drive, const QTemporaryDir& folder)
{
    // The time is fixed so that a backup's file name can be predicted by the tests.
    return {.rows = TableOf(drive),
            .flagNames = CatalogueFlagNames(),
            .folder = folder.path(),
            .time = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 3, 250))};
}

std::vector<TransferRow> TransferRowsFor(const std::vector<ParameterListRow>& rows)
{
    // The static is built on the first call and reused afterwards. Every caller gets the ranges of
    // this one table, whatever table its own rows came from.
    static const ParameterLimits limits = [] {
        std::vector<ParameterListRow> table;
        EXPECT_TRUE(
            LoadListRows(BuiltDatabase(), QStringLiteral("ParamTable_DVS257_EN"), std::nullopt, table));
        return ParameterLimits(table, CatalogueFlagNames());
    }();
    return TransferRowsOf(rows, CatalogueFlagNames(), limits);
}

size_t RowAt(const std::vector<ParameterListRow>& rows, uint16_t address)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].address == QString::number(address))
            return i;
    }
    // Index 0 is returned after the failure is recorded, so the caller can keep indexing without
    // going out of bounds.
    ADD_FAILURE() << "no row at register " << address;
    return 0;
}
