// The transfers against the simulated drive over a pseudo-terminal, through the real link and session:
// reading the whole table with targeted failures, downloads with rows that must not be written and
// writes the drive refuses, the flag word of register 255, the single-row write, the store and
// factory-reset commands with the drive's outcomes, and the guard before a change.
#include "DriveRegisters.h"
#include "EventLoop.h"
#include "ParameterValues.h"
#include "ScriptedPeer.h"
#include "TransferReport.h"
#include "TransferTestSupport.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// The comma expression makes the registration run during static initialization, before the first
// test starts.
const int kRegistered = (RegisterCoreTestEnvironment(), 0);

// These are the function codes the simulated drive records: 3 for a block read of `count`
// registers, 6 for a write that carries a single value.
constexpr int ReadFunction = 3;
constexpr int WriteFunction = 6;

// Holds what one whole-table read produced, the outcome together with every read result that was
// delivered.
struct ReadResults
{
    TransferOutcome outcome;
    // A block read that served several rows is stored once under each of those row indices. Rows
    // that share a register therefore each hold the same read.
    std::map<int, RegisterRead> reads; // by row
};

// The rows become transfer rows, and ReadRows runs synchronously in an exclusive job. Passing the
// same singleReads set into a later call carries over the registers that were learned to need
// single reads.
ReadResults ReadAll(DriveSession& session, const std::vector<ParameterListRow>& rows,
                    SingleReadRegisters* singleReads = nullptr)
{
    ReadResults results;
    const std::vector<TransferRow> transferRows = TransferRowsFor(rows);
    // Each delivered read names the rows it answers. Copying it to every one of them lets a test
    // look up any row directly.
    const auto keep = [&](const std::vector<int>& readRows, const RegisterRead& read) {
        for (const int row : readRows)
            results.reads[row] = read;
    };
    session.RunNow(JobKind::Exclusive, [&](JobContext& job) {
        results.outcome = ReadRows(job, transferRows, keep, singleReads);
    });
    return results;
}

// The table's registers as runs of contiguous addresses, each [first, first + count) of at most
// MaxBlockRegisters.
std::vector<std::pair<uint16_t, uint16_t>> RunsOf(const std::vector<ParameterListRow>& rows)
{
    // The set sorts the addresses and drops duplicates, so the three flag rows at register 255
    // count as one register.
    std::set<uint16_t> addresses;
    for (const ParameterListRow& row : rows)
        addresses.insert(ListedAddressOf(row.address));
    std::vector<std::pair<uint16_t, uint16_t>> runs;
    // An address extends the last run only when it follows that run directly and the run has not
    // reached MaxBlockRegisters. For example, 3, 4, 5, 7 with a limit of 2 gives (3,2), (5,1),
    // (7,1).
    for (const uint16_t address : addresses) {
        if (!runs.empty() && runs.back().first + runs.back().second == address &&
            runs.back().second < MaxBlockRegisters)
            ++runs.back().second;
        else
            runs.push_back({address, 1});
    }
    return runs;
}

// Gives the (address, count) pair of each read request, in the order the requests were sent. A
// missing address or count shows as 0.
std::vector<std::pair<uint16_t, uint16_t>> ReadRequests(const std::vector<RequestRecord>& requests)
{
    std::vector<std::pair<uint16_t, uint16_t>> reads;
    for (const RequestRecord& request : requests) {
        if (request.function == ReadFunction)
            reads.push_back({request.address.value_or(0), request.count.value_or(0)});
    }
    return reads;
}

// Downloads the rows synchronously in an exclusive job and returns what the download reported.
TransferOutcome Download(DriveSession& session, const std::vector<ParameterListRow>& rows)
{
    TransferOutcome outcome;
    const std::vector<TransferRow> transferRows = TransferRowsFor(rows);
    session.RunNow(JobKind::Exclusive, [&](JobContext& job) { outcome = DownloadRows(job, transferRows); });
    return outcome;
}

// The failures that are no skip of a row without a value.
std::vector<RowFailure> Failed(const TransferOutcome& outcome)
{
    std::vector<RowFailure> failed;
    for (const RowFailure& failure : outcome.failures) {
        // Skipped failures are the rows that had nothing to write. Filtering them out leaves only
        // the rows whose write was really attempted or refused.
        if (!failure.Skipped())
            failed.push_back(failure);
    }
    return failed;
}

std::map<int, RowProblem> Problems(const std::vector<RowFailure>& failures)
{
    std::map<int, RowProblem> problems;
    // If one row has several failures, the later one overwrites the earlier, so only one problem
    // per row is kept.
    for (const RowFailure& failure : failures)
        problems[failure.row] = failure.problem;
    return problems;
}

std::map<int, RowProblem> Problems(const TransferOutcome& outcome)
{
    return Problems(outcome.failures);
}

// Collects the first value of each write request to that register since the drive's mark, in
// order. Repeated writes of the same register therefore show up once per write.
std::vector<uint16_t> WrittenValues(SimSession& drive, uint16_t address)
{
    std::vector<uint16_t> values;
    for (const RequestRecord& request : drive.RequestsSinceMark()) {
        if (request.function == WriteFunction && request.address == address)
            values.push_back(request.values.at(0));
    }
    return values;
}

// Finds the first row that the catalogue's flag names map to the flag. When no row matches, the
// test fails and index 0 is returned.
size_t FlagRow(const std::vector<ParameterListRow>& rows, ParameterFlag flag)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (FlagOfRow(ListedAddressOf(rows[i].address), rows[i].name, CatalogueFlagNames()) == flag)
            return i;
    }
    ADD_FAILURE() << "no flag row";
    return 0;
}

TEST(ReadingTheTable, TheFailedRowsAreExactlyTheTargetedOnesAndNoValueIsInvented)
{
    SimSession drive;
    // Registers 3 and 18 answer with exception code 2. Register 40 is set never to reply.
    drive.Command(QStringLiteral("fail read 3,18 exception 2"));
    drive.Command(QStringLiteral("fail read 40 noreply"));
    const std::vector<ParameterListRow> rows = TableOf(drive);
    ParameterModel model(CatalogueFlagNames());
    // The model starts from the rows as listed, so a row with no delivered read keeps its empty
    // value.
    model.Replace(rows);

    const ReadResults results = ReadAll(drive.session, rows);
    // Failed rows do not stop the read, and the outcome still counts as complete.
    ASSERT_TRUE(results.outcome.Complete());
    const std::map<int, RowProblem> expected = {{int(RowAt(rows, 3)), RowProblem::ReadFailed},
                                                {int(RowAt(rows, 18)), RowProblem::ReadFailed},
                                                {int(RowAt(rows, 40)), RowProblem::ReadFailed}};
    EXPECT_EQ(Problems(results.outcome), expected);
    EXPECT_EQ(results.reads.at(int(RowAt(rows, 3))).status.exceptionCode, 2);
    EXPECT_EQ(results.reads.at(int(RowAt(rows, 40))).status.error, LinkError::Timeout);

    // Each read is applied to its own row only, which shows how the model treats a failed read.
    for (const auto& [row, read] : results.reads)
        model.ApplyRead({row}, read);
    for (int row = 0; row < model.RowCount(); ++row) {
        const ParameterListRow& listed = model.Row(row);
        SCOPED_TRACE(listed.address.toStdString());
        // A failed row must show no value at all. Every other row must show the drive's word
        // formatted for its address and flag.
        if (expected.contains(row)) {
            EXPECT_EQ(listed.state, RowState::Failed);
            EXPECT_EQ(listed.value, QString());
        } else {
            const uint16_t address = ListedAddressOf(listed.address);
            EXPECT_EQ(listed.state, RowState::Read);
            EXPECT_EQ(listed.value, FormatParamValue(address, model.FlagOf(listed), drive.Get(address)));
        }
    }
    const QString report = DescribeTransfer(results.outcome, rows, TextId::ReadRowsFailed).text;
    // The report's count comes from the three targeted registers against the size of the whole
    // table.
    EXPECT_TRUE(report.startsWith(QStringLiteral("3 of %1 registers could not be read").arg(rows.size())))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("refused by the drive (exception code 2)")));
    EXPECT_TRUE(report.contains(QStringLiteral("the drive did not reply")));
}

TEST(ReadingTheTable, ARegisterHolding0xFFFFIsAValue)
{
    SimSession drive;
    // All bits are set in a plain register (14), in register 3 and in the flag word 255.
    for (const char* command : {"set 14 65535", "set 3 65535", "set 255 65535"})
        drive.Command(QLatin1String(command));
    const std::vector<ParameterListRow> rows = TableOf(drive);
    ParameterModel model(CatalogueFlagNames());
    model.Replace(rows);
    const ReadResults results = ReadAll(drive.session, rows);
    // A word of all ones must be read as a value, not taken as a failure marker.
    EXPECT_TRUE(results.outcome.failures.empty());
    for (const auto& [row, read] : results.reads)
        model.ApplyRead({row}, read);
    EXPECT_EQ(model.Row(int(RowAt(rows, 14))).value, QStringLiteral("65535"));
    // The same word is expected to show as 65535 at register 14 and as -1 at register 3. The
    // formatting of each row decides which.
    EXPECT_EQ(model.Row(int(RowAt(rows, 3))).value, QStringLiteral("-1"));
    for (ParameterFlag flag : {ParameterFlag::Edge, ParameterFlag::Mode, ParameterFlag::Direction}) {
        // With all bits of 255 set, each of the three flag rows shows its bit as 1.
        EXPECT_EQ(model.Row(int(FlagRow(rows, flag))).value, QStringLiteral("1"));
        EXPECT_EQ(model.Row(int(FlagRow(rows, flag))).state, RowState::Read);
    }
}

TEST(ReadingTheTable, ARegisterThatNeverAnswersIsReadOnceAndTheRestOfTheTableAllTheSame)
{
    SimSession drive;
    drive.Command(QStringLiteral("fail read 255 noreply")); // the three flag rows
    const std::vector<ParameterListRow> rows = TableOf(drive);
    const ReadResults results = ReadAll(drive.session, rows);
    EXPECT_TRUE(results.outcome.Complete());
    EXPECT_TRUE(results.outcome.stopped.Ok());
    // Once singly, after the block that held it failed.
    int singleReads = 0;
    for (const RequestRecord& request : drive.RequestsSinceMark())
        singleReads += request.address == DriveRegister::FlagWord && request.count == 1;
    EXPECT_EQ(singleReads, 1);
    const std::map<int, RowProblem> expected = {
        {int(FlagRow(rows, ParameterFlag::Edge)), RowProblem::ReadFailed},
        {int(FlagRow(rows, ParameterFlag::Mode)), RowProblem::ReadFailed},
        {int(FlagRow(rows, ParameterFlag::Direction)), RowProblem::ReadFailed}};
    EXPECT_EQ(Problems(results.outcome), expected);
    // Every row got a read delivered, including the failed ones, so each row's state can be
    // decided from its own read.
    ASSERT_EQ(results.reads.size(), rows.size());
    for (const auto& [row, read] : results.reads)
        EXPECT_EQ(read.Ok(), !expected.contains(row)) << rows[size_t(row)].address.toStdString();
}

TEST(ReadingTheTable, DifferentRegistersFailingInARowEndTheReadAndTheReportNamesThem)
{
    SimSession drive;
    const std::vector<ParameterListRow> rows = TableOf(drive);
    // Three registers that follow each other within a run, none answering: the drive is taken as gone.
    const std::vector<std::pair<uint16_t, uint16_t>> runs = RunsOf(rows);
    // A run of at least five registers is needed. Then the three silent registers first+1 to
    // first+3 lie inside it, with first before them and first+4 after them.
    const auto run = std::ranges::find_if(runs, [](const auto& r) { return r.second >= 5; });
    ASSERT_NE(run, runs.end());
    const uint16_t silent[] = {uint16_t(run->first + 1), uint16_t(run->first + 2), uint16_t(run->first + 3)};
    drive.Command(QStringLiteral("fail read %1,%2,%3 noreply").arg(silent[0]).arg(silent[1]).arg(silent[2]));
    // The rows up to and including the third silent register are the ones expected as handled.
    int readBefore = 0; // the rows of registers up to the third silent one
    for (const ParameterListRow& row : rows)
        readBefore += ListedAddressOf(row.address) <= silent[2];

    const ReadResults results = ReadAll(drive.session, rows);
    EXPECT_FALSE(results.outcome.Complete());
    // Three different registers in a row without a reply stop the whole read with NoAnswer instead
    // of marking single rows.
    EXPECT_EQ(results.outcome.stopped.error, LinkError::NoAnswer);
    EXPECT_EQ(results.outcome.handled, readBefore);
    const std::vector<RequestRecord> requests = drive.RequestsSinceMark();
    ASSERT_FALSE(requests.empty());
    // The last request sent is the third silent register's, so nothing was asked after the read
    // stopped.
    EXPECT_EQ(requests.back().address, silent[2]); // nothing after the third register without a reply
    const QString report = DescribeTransfer(results.outcome, rows, TextId::ReadRowsFailed).text;
    EXPECT_TRUE(
        report.startsWith(QStringLiteral("The drive does not answer. The work stopped after %1 of %2 rows.")
                              .arg(readBefore)
                              .arg(rows.size())))
        << report.toStdString();
    for (const uint16_t address : silent) {
        const ParameterListRow& row = rows[RowAt(rows, address)];
        EXPECT_TRUE(
            report.contains(QStringLiteral("%1 %2: the drive did not reply").arg(row.number, row.name)))
            << report.toStdString();
    }
}

TEST(ReadingTheTable, ACancelEndsTheReadWithinOneExchange)
{
    SimSession drive;
    const std::vector<ParameterListRow> table = TableOf(drive);
    const std::vector<TransferRow> rows = TransferRowsFor(table);
    QObject receiver;
    std::atomic<bool> cancelled{false};
    std::optional<uint16_t> cancelledAt; // the register whose outcome came with the cancel
    int delivered = 0;
    TransferOutcome outcome;
    std::optional<LinkStatus> finished;
    DriveJob job;
    // The cancel comes from the job's own thread, halfway through a block's registers.
    const auto cancelAtTheFifth = [&](const std::vector<int>& read, const RegisterRead&) {
        if (++delivered == 5) {
            job.Cancel();
            cancelled = true;
            cancelledAt = *rows[size_t(read[0])].address;
        }
    };
    // Submit runs the job asynchronously. The finished callback, delivered through receiver, is
    // the only sign that the job has ended.
    job = drive.session.Submit(
        JobKind::Exclusive, [&](JobContext& context) { outcome = ReadRows(context, rows, cancelAtTheFifth); },
        &receiver, {.progress = {}, .finished = [&](const LinkStatus& status) { finished = status; }});
    // Waits up to 20 seconds for the finished callback before reading the shared outcome.
    ASSERT_TRUE(WaitUntil([&] { return finished.has_value(); }, 20000));
    EXPECT_EQ(finished->error, LinkError::Cancelled);
    EXPECT_EQ(outcome.stopped.error, LinkError::Cancelled);
    EXPECT_FALSE(outcome.Complete());
    EXPECT_LT(outcome.handled, int(rows.size()));
    ASSERT_TRUE(cancelledAt.has_value());
    const std::vector<RequestRecord> requests = drive.RequestsSinceMark();
    // A request holds the register when [address, address + count) contains it.
    const auto holdsIt = [&](const RequestRecord& request) {
        return request.address && *cancelledAt >= *request.address &&
               *cancelledAt < *request.address + request.RegisterCount();
    };
    // Searches from the last request backwards. A distance of 0 means the holding exchange was the
    // last one, and 1 means one more exchange followed it.
    const auto last = std::find_if(requests.rbegin(), requests.rend(), holdsIt);
    ASSERT_NE(last, requests.rend());
    EXPECT_LE(std::distance(requests.rbegin(), last), 1); // at most one exchange after it
}

TEST(ReadingInBlocks, EachRunOfContiguousRegistersIsOneExchangeAndGivesTheDrivesValues)
{
    SimSession drive;
    const std::vector<ParameterListRow> rows = TableOf(drive);
    const ReadResults results = ReadAll(drive.session, rows);
    EXPECT_TRUE(results.outcome.failures.empty());
    // The read requests must match the runs exactly and in the same order, each run being one
    // exchange.
    EXPECT_EQ(ReadRequests(drive.RequestsSinceMark()), RunsOf(rows));
    // Block reads must need fewer than half as many exchanges as there are rows.
    EXPECT_LT(RunsOf(rows).size(), rows.size() / 2);
    for (const auto& [row, read] : results.reads) {
        const uint16_t address = ListedAddressOf(rows[size_t(row)].address);
        EXPECT_EQ(read.value, drive.Get(address)) << address;
    }
}

TEST(ReadingInBlocks, ARefusedBlockIsSplitAndTheRegisterThatRefusesIsReadSinglyForTheConnection)
{
    SimSession drive;
    const std::vector<ParameterListRow> rows = TableOf(drive);
    const std::vector<std::pair<uint16_t, uint16_t>> runs = RunsOf(rows);
    // Picks the run with the largest register count.
    const auto longest = *std::ranges::max_element(runs, {}, &std::pair<uint16_t, uint16_t>::second);
    // With at least six registers, the refusing one in the middle has neighbours on both sides.
    // For example, a run (20, 8) gives register 24.
    ASSERT_GE(longest.second, 6);
    const uint16_t refusing = uint16_t(longest.first + longest.second / 2);
    drive.Command(QStringLiteral("fail read %1 exception 2").arg(refusing));

    SingleReadRegisters singleReads;
    // singleReads collects the registers this read found must be read one at a time. The second
    // read below passes it in again.
    const ReadResults first = ReadAll(drive.session, rows, &singleReads);
    const std::map<int, RowProblem> expected = {{int(RowAt(rows, refusing)), RowProblem::ReadFailed}};
    EXPECT_EQ(Problems(first.outcome), expected);
    for (const auto& [row, read] : first.reads) {
        const uint16_t address = ListedAddressOf(rows[size_t(row)].address);
        if (address != refusing) {
            EXPECT_EQ(read.value, drive.Get(address)) << address;
        }
    }
    EXPECT_TRUE(singleReads.contains(refusing));
    // Not every register of the run was moved to single reads. The split isolated the refusing
    // one.
    EXPECT_LT(singleReads.size(), size_t(longest.second));

    // Next time the run is read around it at once: the registers before and after it in blocks.
    const size_t mark = drive.RequestsSinceMark().size();
    const ReadResults second = ReadAll(drive.session, rows, &singleReads);
    EXPECT_EQ(Problems(second.outcome), expected);
    std::vector<RequestRecord> requests = drive.RequestsSinceMark();
    requests.erase(requests.begin(), requests.begin() + qsizetype(mark));
    int refusals = 0;
    for (const RequestRecord& request : requests)
        refusals += request.reply == ReplyKind::Exception;
    EXPECT_EQ(refusals, 1); // its own single read only
    // Each single register adds its own read and can split its run in two. This gives at most the
    // runs plus two reads per single register.
    EXPECT_LE(ReadRequests(requests).size(), runs.size() + singleReads.size() * 2);
}

TEST(Downloading, RowsThatMustNotBeWrittenAreNamedAndRefusedWritesCounted)
{
    SimSession drive;
    // Writes to register 10 are refused with exception code 3.
    drive.Command(QStringLiteral("fail write 10 exception 3"));
    // The table is read first so every row holds the drive's value. Only the rows edited below
    // differ from what the drive already has.
    std::vector<ParameterListRow> rows = ReadTableOf(drive);
    const uint16_t oldEncoder = drive.Get(10);
    rows[RowAt(rows, 3)].value = QStringLiteral("5000");
    rows[RowAt(rows, 6)].value = QStringLiteral("80");
    rows[RowAt(rows, 7)].value = QString();               // no value: skipped
    rows[RowAt(rows, 18)].value = QStringLiteral("abc");  // no number
    rows[RowAt(rows, 13)].value = QStringLiteral("101");  // Range 1~100
    rows[RowAt(rows, 10)].value = QStringLiteral("2000"); // refused by the drive
    // A value with a trailing tail is expected to be written as 12 (see the check at the end).
    rows[RowAt(rows, 40)].value = QStringLiteral("12abc");
    rows.push_back({.address = "abc",
                    .number = "900",
                    .name = "from a file",
                    .value = "7",
                    .range = "0~9",
                    .fileLine = 9});
    // 70000 does not fit in 16 bits.
    rows.push_back({.address = "70000", .number = "901", .name = "beyond", .value = "7", .range = "0~9"});

    const TransferOutcome outcome = Download(drive.session, rows);
    ASSERT_TRUE(outcome.Complete());
    // The row with no value is NotRead, a skip. The others were refused before sending or by the
    // drive. Rows 3, 6 and 40 are written and so are absent here.
    const std::map<int, RowProblem> expected = {
        {int(RowAt(rows, 7)), RowProblem::NotRead},     {int(RowAt(rows, 18)), RowProblem::NoValue},
        {int(RowAt(rows, 13)), RowProblem::OutOfRange}, {int(RowAt(rows, 10)), RowProblem::WriteFailed},
        {int(rows.size()) - 2, RowProblem::NoAddress},  {int(rows.size()) - 1, RowProblem::NoAddress},
    };
    EXPECT_EQ(Problems(outcome), expected);
    // Register 0 is written only once, with the real row's value. The address "abc" must not
    // become register 0.
    EXPECT_EQ(
        WrittenValues(drive, 0),
        std::vector<uint16_t>({uint16_t(rows[RowAt(rows, 0)].value.toInt())})); // "abc" is no register 0
    // 70000 cut to 16 bits would be 4464 (70000 - 65536), and nothing may be written there.
    EXPECT_TRUE(WrittenValues(drive, 4464).empty());                            // nor 70000 register 4464
    EXPECT_TRUE(WrittenValues(drive, 7).empty());
    EXPECT_TRUE(WrittenValues(drive, 13).empty());

    const TransferReport report = DescribeTransfer(outcome, rows, TextId::DownloadRowsFailed);
    EXPECT_TRUE(report.failed);
    // Five rows are counted as not written. The skipped row is reported separately as holding no
    // value.
    EXPECT_TRUE(report.text.startsWith(QStringLiteral("5 of %1 rows were not written").arg(rows.size())))
        << report.text.toStdString();
    EXPECT_TRUE(report.text.contains(
        QStringLiteral("1 of %1 rows hold no value read from the drive or given by a file and were not "
                       "written:\n103 Standstill current delay: never read from the drive")
            .arg(rows.size())))
        << report.text.toStdString();
    EXPECT_TRUE(report.text.contains(
        QStringLiteral("900 from a file: line 9 of the file: the address \"abc\" is no register address")));
    EXPECT_TRUE(report.text.contains(QStringLiteral("the value 101 lies outside the range 1~100")));
    EXPECT_TRUE(report.text.contains(QStringLiteral("refused by the drive (exception code 3)")));

    // Read back, every written row holds its value; the refused one holds what it held.
    const ReadResults back = ReadAll(drive.session, TableOf(drive));
    for (const auto& [row, read] : back.reads) {
        const uint16_t address = uint16_t(rows[size_t(row)].address.toUInt());
        if (expected.contains(row))
            continue;
        // The value a row was given must match the word read back, taking the row's flag into
        // account.
        EXPECT_TRUE(ValueShowsWord(rows[size_t(row)].value,
                                   FlagOfRow(address, rows[size_t(row)].name, CatalogueFlagNames()),
                                   read.value))
            << address;
    }
    EXPECT_EQ(drive.Get(10), oldEncoder);
    EXPECT_EQ(drive.Get(40), 12);
}

TEST(Downloading, TheFlagRowsEachWriteTheComposedWord)
{
    SimSession drive;
    std::vector<ParameterListRow> rows = TableOf(drive);
    rows[FlagRow(rows, ParameterFlag::Edge)].value = QStringLiteral("1");
    rows[FlagRow(rows, ParameterFlag::Mode)].value = QStringLiteral("0");
    rows[FlagRow(rows, ParameterFlag::Direction)].value = QStringLiteral("1");
    EXPECT_TRUE(Failed(Download(drive.session, rows)).empty());
    // Each of the three flag rows writes the whole composed word, so register 255 receives the
    // same word three times.
    EXPECT_EQ(WrittenValues(drive, 255), std::vector<uint16_t>({6, 6, 6})); // EDGE bit 1, DIRECTION bit 2
    // With all three flags listed, no drive bit is left to keep, so the flag word is never read.
    EXPECT_EQ(drive.CountRequests(ReadFunction, 255), 0); // every flag listed: nothing to keep
    EXPECT_EQ(drive.Get(255), 6);
}

TEST(Downloading, AFlagHiddenByTheClassFilterKeepsTheDrivesBit)
{
    SimSession drive;
    // The drive starts with 4, the DIRECTION bit.
    drive.Command(QStringLiteral("set 255 4"));
    std::vector<ParameterListRow> rows = TableOf(drive);
    rows[FlagRow(rows, ParameterFlag::Edge)].value = QStringLiteral("1");
    rows[FlagRow(rows, ParameterFlag::Mode)].value = QStringLiteral("0");
    // Removing the DIRECTION row acts like a class filter hiding it.
    rows.erase(rows.begin() + qsizetype(FlagRow(rows, ParameterFlag::Direction)));
    EXPECT_TRUE(Failed(Download(drive.session, rows)).empty());
    // The hidden bit is kept by reading 255 once. Its 4 plus EDGE's 2 gives 6, written by each of
    // the two rows still listed.
    EXPECT_EQ(drive.CountRequests(ReadFunction, 255), 1);
    EXPECT_EQ(WrittenValues(drive, 255), std::vector<uint16_t>({6, 6}));
}

TEST(Downloading, WhenTheFlagWordCannotBeReadRegister255IsNotWritten)
{
    SimSession drive;
    // The flag word cannot be read, so no composed word can keep the drive's other bits.
    drive.Command(QStringLiteral("fail read 255 exception 4"));
    std::vector<ParameterListRow> rows = TableOf(drive);
    rows[FlagRow(rows, ParameterFlag::Edge)].value = QStringLiteral("1");
    rows[FlagRow(rows, ParameterFlag::Mode)].value = QStringLiteral("0");
    // A value of 7 is out of range and is rejected on its own, before the flag word matters.
    rows[FlagRow(rows, ParameterFlag::Direction)].value =
        QStringLiteral("7"); // outside 0~1: not a valid flag
    const TransferOutcome outcome = Download(drive.session, rows);
    const std::map<int, RowProblem> expected = {
        {int(FlagRow(rows, ParameterFlag::Edge)), RowProblem::FlagWordUnreadable},
        {int(FlagRow(rows, ParameterFlag::Mode)), RowProblem::FlagWordUnreadable},
        {int(FlagRow(rows, ParameterFlag::Direction)), RowProblem::OutOfRange},
    };
    // Failed drops the skipped rows, which are every other row of this unread table.
    EXPECT_EQ(Problems(Failed(outcome)), expected);
    EXPECT_TRUE(WrittenValues(drive, 255).empty());
    // The flag word was tried once and nothing was written to 255 after that.
    EXPECT_EQ(drive.CountRequests(ReadFunction, 255), 1);
}

TEST(Downloading, RowsThatWereNeverReadAreSkippedAndNamedNeverWritten)
{
    SimSession drive;
    std::vector<ParameterListRow> rows = TableOf(drive); // as listed before a read: no values
    rows[RowAt(rows, 3)].value = QStringLiteral("5000");
    const TransferOutcome outcome = Download(drive.session, rows);
    ASSERT_TRUE(outcome.Complete());
    // Every row except register 3 has no value and is skipped. Skips are the only failures.
    EXPECT_EQ(outcome.failures.size(), rows.size() - 1);
    for (const RowFailure& failure : outcome.failures)
        EXPECT_TRUE(failure.Skipped()) << rows[size_t(failure.row)].address.toStdString();
    std::vector<RequestRecord> writes;
    for (const RequestRecord& request : drive.RequestsSinceMark()) {
        if (request.IsWrite())
            writes.push_back(request);
    }
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, 3);
    const TransferReport report = DescribeTransfer(outcome, rows, TextId::DownloadRowsFailed);
    // Skipped rows alone do not make the report a failure.
    EXPECT_FALSE(report.failed); // skipped, not failed
    EXPECT_TRUE(report.text.startsWith(
        QStringLiteral("%1 of %2 rows hold no value").arg(rows.size() - 1).arg(rows.size())));
}

TEST(Downloading, OneRegisterNeverAnsweringItsWritesDoesNotEndTheDownloadButThreeDifferentOnesDo)
{
    struct Case
    {
        const char* fault;
        bool complete;
    };
    // The first case has three failures because three flag rows share the silent register 255, and
    // the download goes on. In the second, three different silent registers end the download with
    // NoAnswer.
    for (const Case& c : {Case{"fail write 255 noreply", true}, Case{"fail write 3,6,7 noreply", false}}) {
        SCOPED_TRACE(c.fault);
        SimSession drive;
        std::vector<ParameterListRow> rows = ReadTableOf(drive);
        drive.Command(QLatin1String(c.fault));
        const TransferOutcome outcome = Download(drive.session, rows);
        EXPECT_EQ(outcome.Complete(), c.complete);
        EXPECT_EQ(outcome.stopped.error, c.complete ? LinkError::None : LinkError::NoAnswer);
        EXPECT_EQ(outcome.failures.size(), 3u);
        if (c.complete) {
            EXPECT_EQ(WrittenValues(drive, 255).size(), 3u); // each flag row tried it
            // The last row was still written, so the download went past the silent register.
            EXPECT_EQ(WrittenValues(drive, uint16_t(rows.back().address.toUInt())).size(), 1u);
        }
    }
}

TEST(Downloading, AnEmptyListEndsAtOnce)
{
    SimSession drive;
    const TransferOutcome outcome = Download(drive.session, {});
    EXPECT_TRUE(outcome.Complete());
    EXPECT_EQ(outcome.total, 0);
    // An empty list must not send a single request.
    EXPECT_TRUE(drive.RequestsSinceMark().empty());
}

struct RowWrite
{
    RowWriteOutcome outcome;
    // Time that passed on the session clock during the write, expected to be the read-back delay.
    std::chrono::milliseconds paused{0};
};

RowWrite WriteRow(SimSession& drive, const std::vector<ParameterListRow>& rows, size_t index)
{
    RowWrite write;
    const std::vector<TransferRow> transferRows = TransferRowsFor(rows);
    // The time is taken on the drive's session clock, so any wait inside the job shows up as
    // elapsed time.
    const SessionClock::TimePoint start = drive.clock->Now();
    drive.session.RunNow(JobKind::Exclusive, [&](JobContext& job) {
        write.outcome = WriteRowAndReadBack(job, transferRows, index);
    });
    write.paused = std::chrono::duration_cast<std::chrono::milliseconds>(drive.clock->Now() - start);
    return write;
}

TEST(WritingOneRow, AnEditedFlagWritesTheComposedWordAndShowsItsBitReadBack)
{
    SimSession drive;
    // The drive starts with every flag bit clear.
    drive.Command(QStringLiteral("set 255 0"));
    std::vector<ParameterListRow> rows = TableOf(drive);
    for (ParameterFlag flag : {ParameterFlag::Edge, ParameterFlag::Mode, ParameterFlag::Direction})
        rows[FlagRow(rows, flag)].value = QStringLiteral("0");
    const size_t edge = FlagRow(rows, ParameterFlag::Edge);
    // Only EDGE is 1, so the composed word is 2.
    rows[edge].value = QStringLiteral("1");

    const RowWrite write = WriteRow(drive, rows, edge);
    EXPECT_FALSE(write.outcome.failure.has_value());
    EXPECT_EQ(WrittenValues(drive, 255), std::vector<uint16_t>({2}));
    ASSERT_TRUE(write.outcome.readBack && write.outcome.readBack->Ok());
    EXPECT_EQ(write.outcome.readBack->value, 2);
    // The only pause is the one before reading the value back.
    EXPECT_EQ(write.paused, ReadBackDelay);
    const std::vector<RequestRecord> requests = drive.RequestsSinceMark();
    // Exactly one write and then one read: the row is written and read back with nothing else in
    // between.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].IsWrite());
    EXPECT_TRUE(requests[1].IsRead());
}

TEST(WritingOneRow, RefusedWritesFailedReadBacksAndRowsWithoutAValueAreNamed)
{
    struct Case
    {
        const char* name;
        const char* fault;
        const char* value;
        std::optional<RowProblem> problem;
        bool written;
        bool readBack;
    };
    // "12abc" becomes 12, which is below the row's range of 100, so it is not written. In a
    // download the same kind of value was written as 12 (see register 40). A refused write is
    // still read back, so the cell shows the drive's value.
    const Case cases[] = {
        {"accepted", nullptr, "5000", std::nullopt, true, true},
        {"typed with a tail", nullptr, "12abc", RowProblem::OutOfRange, false, false}, // 12 is below 100
        {"beyond 16 bits", nullptr, "70000", RowProblem::OutOfRange, false, false},
        {"refused", "fail write 3 exception 3", "5000", RowProblem::WriteFailed, true, true},
        {"not read back", "fail read 3 exception 4", "5000", RowProblem::ReadBackFailed, true, true},
        {"no value", nullptr, "abc", RowProblem::NoValue, false, false},
        {"empty", nullptr, "", RowProblem::NotRead, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimSession drive;
        if (c.fault)
            drive.Command(QLatin1String(c.fault));
        const uint16_t before = drive.Get(3);
        std::vector<ParameterListRow> rows = TableOf(drive);
        const size_t row = RowAt(rows, 3);
        rows[row].value = QLatin1String(c.value);
        const RowWrite write = WriteRow(drive, rows, row);
        // Compares only the failure's problem, or nullopt when there was no failure.
        EXPECT_EQ(write.outcome.failure ? std::optional(write.outcome.failure->problem) : std::nullopt,
                  c.problem);
        // Counts the writes to register 3. A row that fails before sending must not be written at
        // all.
        EXPECT_EQ(drive.CountRequests(WriteFunction, 3), c.written ? 1 : 0);
        EXPECT_EQ(write.outcome.readBack.has_value(), c.readBack);
        if (c.problem == RowProblem::WriteFailed) {
            EXPECT_EQ(write.outcome.readBack->value, before); // the cell then shows what the drive kept
        }
    }
}

struct CommandCase
{
    const char* name;
    uint16_t command;
    // A console command for the simulated drive, or nullptr when there is none.
    const char* behaviour; // console command, or none
    bool offline;
    CommandOutcome::Result result;
    // The number of reads of the command register the case expects.
    int reads;
    // The time the case expects to pass on the session clock while the command runs.
    std::chrono::milliseconds paused;
};

// Google Test uses this to print a case by its name in test names and failure messages.
void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

class DriveCommands : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(DriveCommands, EndAsTheDriveEndsThem)
{
    const CommandCase& c = GetParam();
    SimSession drive;
    // The console command sets how the drive finishes the store or reset, or makes it refuse the
    // write.
    if (c.behaviour)
        drive.Command(QLatin1String(c.behaviour));
    // Going offline before the command makes every attempt go unanswered.
    if (c.offline)
        drive.session.GoOfflineNow();
    CommandOutcome outcome;
    const SessionClock::TimePoint start = drive.clock->Now();
    drive.session.RunNow(JobKind::Exclusive,
                         [&](JobContext& job) { outcome = RunDriveCommand(job, c.command); });
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(drive.CountRequests(ReadFunction, c.command), c.reads);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(drive.clock->Now() - start), c.paused);
    // Each case expects exactly one write of 1 to the command register, including the refused and
    // offline cases.
    EXPECT_EQ(WrittenValues(drive, c.command), std::vector<uint16_t>({1}));
}

using std::chrono::milliseconds;
// The first read comes after the settle time, and each later attempt one poll interval after the
// one before. The cases that are not confirmed expect 10 reads in all.
const milliseconds kAllAttempts = CommandSettleTime + (CommandAttempts - 1) * CommandPollInterval;

INSTANTIATE_TEST_SUITE_P(
    StoreAndFactoryReset, DriveCommands,
    ::testing::Values(CommandCase{"store done", DriveRegister::Store, "store busy 0", false,
                                  CommandOutcome::Done, 1, CommandSettleTime},
                      CommandCase{"store never done", DriveRegister::Store, "store never", false,
                                  CommandOutcome::NotConfirmed, 10, kAllAttempts},
                      CommandCase{"store failed", DriveRegister::Store, "store fail 0", false,
                                  CommandOutcome::NotConfirmed, 10, kAllAttempts},
                      CommandCase{"store offline", DriveRegister::Store, "store busy 0", true,
                                  CommandOutcome::NotConfirmed, 10, kAllAttempts},
                      CommandCase{"reset done", DriveRegister::FactoryReset, "reset busy 0", false,
                                  CommandOutcome::Done, 1, CommandSettleTime},
                      CommandCase{"reset never done", DriveRegister::FactoryReset, "reset never", false,
                                  CommandOutcome::NotConfirmed, 10, kAllAttempts},
                      CommandCase{"reset failed", DriveRegister::FactoryReset, "reset fail 0", false,
                                  CommandOutcome::NotConfirmed, 10, kAllAttempts},
                      CommandCase{"store refused", DriveRegister::Store, "fail write 12 exception 4", false,
                                  CommandOutcome::NotSent, 0, milliseconds(0)}));

TEST(DriveCommand, ASlowStoreIsConfirmedAtTheAttemptThatReads0)
{
    // The drive stays busy for three reads, then reports the store done.
    int commandReads = 0;
    // The scripted peer echoes every write. Reads give 1 for the first three and 0 from the fourth
    // on.
    ScriptedPeer peer([&](const PeerRequest& request) {
        if (request.Function() == WriteFunction)
            return PeerSteps{
                {milliseconds(0), ScriptedPeer::WriteEcho(request, request.Address(), request.Operand())}};
        return PeerSteps{
            {milliseconds(0), ScriptedPeer::ReadReply(request, {uint16_t(++commandReads <= 3 ? 1 : 0)})}};
    });
    // The manual clock is shared with the session, so the elapsed time can be compared exactly.
    auto clock = std::make_shared<ManualSessionClock>();
    DriveSessionOptions options;
    options.clock = clock;
    DriveSession session(options);
    ASSERT_TRUE(
        session
            .ConnectNow({.port = QString::fromStdString(peer.Port()), .openingDrainMs = 0, .identify = false})
            .Opened());
    CommandOutcome outcome;
    const SessionClock::TimePoint start = clock->Now();
    session.RunNow(JobKind::Exclusive,
                   [&](JobContext& job) { outcome = RunDriveCommand(job, DriveRegister::Store); });
    EXPECT_EQ(outcome.result, CommandOutcome::Done);
    // Three busy reads and then the read of 0.
    EXPECT_EQ(commandReads, 4);
    // The first read comes after the settle time and each of the three later reads one poll
    // interval later.
    EXPECT_EQ(clock->Now() - start, CommandSettleTime + 3 * CommandPollInterval);
}

GuardOutcome Guard(SimSession& drive, const BackupRequest& backup)
{
    GuardOutcome outcome;
    drive.session.RunNow(JobKind::Exclusive, [&](JobContext& job) { outcome = GuardChange(job, backup); });
    return outcome;
}

TEST(GuardingAChange, ConfirmsTheDriveAndSavesItsValuesFirst)
{
    SimSession drive;
    QTemporaryDir backups;
    // The backup must hold this changed value, not a default one.
    drive.Command(QStringLiteral("set 3 5100"));
    const BackupRequest backup = BackupOf(drive, backups);
    const GuardOutcome outcome = Guard(drive, backup);
    ASSERT_TRUE(outcome.Ok()) << DescribeGuardFailure(outcome, 257, backup.rows).text.toStdString();
    // The drive code register is read first, to confirm the drive before its values are backed up.
    EXPECT_EQ(drive.RequestsSinceMark().front().address, DriveRegister::DriverCode);
    // The file name is built from drive code 257 and BackupOf's fixed time, down to the
    // milliseconds.
    EXPECT_EQ(QFileInfo(outcome.backup.path).fileName(), QStringLiteral("drive-257-20240501-120003-250.vxr"));

    const ParameterFileLoad load = LoadParameterFile(outcome.backup.path, QString());
    ASSERT_EQ(load.read.problem, FileProblem::None);
    const ParameterFileContent& saved = *load.read.content;
    EXPECT_EQ(saved.driverCode, 257);
    EXPECT_EQ(saved.driverType, drive.Context().driverTypeName);
    ASSERT_EQ(saved.rows.size(), backup.rows.size());
    EXPECT_EQ(saved.rows[RowAt(saved.rows, 3)].value, QStringLiteral("5100"));
    // Every saved row matches the drive's current word, taking each row's flag into account.
    for (const ParameterListRow& row : saved.rows) {
        const uint16_t address = ListedAddressOf(row.address);
        EXPECT_TRUE(
            ValueShowsWord(row.value, FlagOfRow(address, row.name, CatalogueFlagNames()), drive.Get(address)))
            << address;
    }
}

TEST(GuardingAChange, StopsBeforeAnyChange)
{
    struct Case
    {
        const char* name;
        const char* fault;
        GuardOutcome::Result result;
        const char* reportStart;
    };
    // Another drive code, a refused read of the drive code, or a refused read of one backup
    // register each stop the guard before anything is saved or written.
    const Case cases[] = {
        {"another drive answers", "set 253 258", GuardOutcome::OtherDrive,
         "The drive answering now could not be confirmed as the connected drive (code 257): register 253 "
         "gives 258."},
        {"the drive code cannot be read", "fail read 253 exception 4", GuardOutcome::OtherDrive,
         "The drive answering now could not be confirmed as the connected drive (code 257): register 253 "
         "gives "
         "refused by the drive (exception code 4)."},
        {"a register of the backup cannot be read", "fail read 6 exception 2", GuardOutcome::BackupIncomplete,
         "The drive's current values could not be backed up, so nothing was changed:\n1 of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimSession drive;
        QTemporaryDir backups;
        drive.Command(QLatin1String(c.fault));
        const BackupRequest backup = BackupOf(drive, backups);
        const GuardOutcome outcome = Guard(drive, backup);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_TRUE(
            DescribeGuardFailure(outcome, 257, backup.rows).text.startsWith(QString::fromUtf8(c.reportStart)))
            << DescribeGuardFailure(outcome, 257, backup.rows).text.toStdString();
        // No backup file may be left behind when the guard stops.
        EXPECT_TRUE(QDir(backup.folder).isEmpty());
        // Only reads were sent, so nothing on the drive was changed.
        for (const RequestRecord& request : drive.RequestsSinceMark())
            EXPECT_TRUE(request.IsRead());
    }
}

TEST(GuardingAChange, ABackupThatCannotBeWrittenStopsTheChange)
{
    SimSession drive;
    QTemporaryDir backups;
    BackupRequest backup = BackupOf(drive, backups);
    // Creates a plain file, so that a folder path under it cannot be created.
    QFile blocker(QDir(backup.folder).filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // The backup folder now lies under a file, so saving the backup must fail.
    backup.folder = blocker.fileName() + QStringLiteral("/backups");
    const GuardOutcome outcome = Guard(drive, backup);
    EXPECT_EQ(outcome.result, GuardOutcome::BackupNotSaved);
    EXPECT_TRUE(
        DescribeGuardFailure(outcome, 257, backup.rows)
            .text.contains(QStringLiteral("The file %1 could not be created: ").arg(outcome.backup.path)));
}

TEST(GuardingAChange, OfflineThereIsNothingToConfirmOrBackUp)
{
    SimSession drive;
    QTemporaryDir backups;
    // Offline, the guard succeeds without confirming the drive or saving a backup.
    drive.session.GoOfflineNow();
    const BackupRequest backup = BackupOf(drive, backups);
    EXPECT_TRUE(Guard(drive, backup).Ok());
    EXPECT_TRUE(drive.RequestsSinceMark().empty());
    EXPECT_TRUE(QDir(backup.folder).isEmpty());
}

TEST(Backups, ABackupTakenBeforeADownloadRestoresTheDrive)
{
    SimSession drive;
    QTemporaryDir backups;
    const std::vector<ParameterListRow> table = TableOf(drive);
    // These values are what the drive must hold again at the end.
    const ReadResults before = ReadAll(drive.session, table);

    std::vector<ParameterListRow> changed = table;
    changed[RowAt(changed, 3)].value = QStringLiteral("6000");
    changed[RowAt(changed, 6)].value = QStringLiteral("20");
    // MODE is changed too, so the flag word is part of what the backup must restore.
    changed[FlagRow(changed, ParameterFlag::Mode)].value = QStringLiteral("1");
    GuardOutcome guard;
    // The guard and the download run in one exclusive job, so no other job can run between the
    // backup and the change.
    drive.session.RunNow(JobKind::Exclusive, [&](JobContext& job) {
        guard = GuardChange(job, BackupOf(drive, backups));
        if (guard.Ok())
            DownloadRows(job, TransferRowsFor(changed));
    });
    ASSERT_TRUE(guard.Ok());
    ASSERT_EQ(drive.Get(3), 6000);

    const ParameterFileLoad load = LoadParameterFile(guard.backup.path, QString());
    ASSERT_EQ(load.read.problem, FileProblem::None);
    // Downloading the saved file's rows must succeed for every row.
    EXPECT_TRUE(Download(drive.session, load.read.content->rows).failures.empty());
    const ReadResults after = ReadAll(drive.session, table);
    // Each row must read back exactly as it did before the change.
    for (const auto& [row, read] : before.reads)
        EXPECT_EQ(after.reads.at(row).value, read.value) << table[size_t(row)].address.toStdString();
}

} // namespace
