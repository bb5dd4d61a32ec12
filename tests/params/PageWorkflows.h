// The parameter workflows without widgets: the controller over a session connected to a simulated drive
// (SimSession), with English texts, the built database, its messages recorded and answered as the test
// says, and backups in a folder of the test.
#pragma once

#include "BuiltDatabase.h"
#include "CADO.h"
#include "DataTestSupport.h"
#include "EventLoop.h"
#include "ParameterPage.h"
#include "ScopedEnvironment.h"
#include "SimSession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

// Records every message and answers each question with `answer`.
class RecordedMessages final : public MessageSink
{
public:
    MessageAnswer Show(const Message& message) override
    {
        shown.push_back(message);
        return answer;
    }

    MessageAnswer answer = MessageAnswer::Yes;
    std::vector<Message> shown;
};

class PageWorkflows
{
public:
    explicit PageWorkflows(SimSessionOptions options = {}, int langCode = 9)
        : catalogue(LangCodeSetting(langCode)), drive(std::move(options)),
          page(drive.session, BuiltDatabase(), messages)
    {
        m_environment.Set("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        EXPECT_TRUE(WaitUntil([this] { return page.DriveConnected(); }, 5000));
        m_requestsAtStart = drive.sim.Requests().size();
    }

    // Starts the workflow and waits for its end.
    WorkflowEnd Run(const std::function<void(WorkflowDone)>& start)
    {
        std::optional<WorkflowEnd> end;
        start([&end](WorkflowEnd ended) { end = ended; });
        EXPECT_TRUE(WaitUntil([&end] { return end.has_value(); }, 60000));
        EXPECT_FALSE(page.IsBusy());
        return end.value_or(WorkflowEnd::Cancelled);
    }
    WorkflowEnd Read(const QString& classFilter = {})
    {
        return Run([&](WorkflowDone done) { page.Read(classFilter, std::move(done)); });
    }

    int RowIndex(uint16_t address) const
    {
        const std::vector<ParameterListRow>& rows = page.Model().Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].address == QString::number(address))
                return int(i);
        }
        throw std::runtime_error("no row at register " + std::to_string(address));
    }
    const ParameterListRow& Row(uint16_t address) const { return page.Model().Row(RowIndex(address)); }
    uint16_t Get(uint16_t address)
    {
        const QString reply = drive.sim.Command(QStringLiteral("get %1").arg(address));
        EXPECT_TRUE(reply.startsWith(QLatin1String("OK "))) << reply.toStdString();
        return uint16_t(reply.mid(3).toUInt());
    }
    // The requests of that function at that address since the page was made, in order.
    std::vector<RequestRecord> Requests(int function, uint16_t address)
    {
        std::vector<RequestRecord> found;
        const std::vector<RequestRecord> requests = drive.sim.Requests();
        for (size_t i = m_requestsAtStart; i < requests.size(); ++i) {
            if (requests[i].function == function && requests[i].address == address)
                found.push_back(requests[i]);
        }
        return found;
    }
    std::vector<RequestRecord> RequestsSinceStart()
    {
        std::vector<RequestRecord> requests = drive.sim.Requests();
        requests.erase(requests.begin(), requests.begin() + qsizetype(m_requestsAtStart));
        return requests;
    }
    QString BackupFolderPath() const { return m_data.filePath(QStringLiteral("DrovaExt/backups")); }
    QString FilePath(const char* name) const { return m_files.filePath(QLatin1String(name)); }

private:
    ScopedEnvironment m_environment;
    QTemporaryDir m_data;
    QTemporaryDir m_files;
    size_t m_requestsAtStart = 0;

public:
    CatalogueSettings catalogue;
    SimSession drive;
    RecordedMessages messages;
    ParameterPage page;
};
