/*
 * Runs the object-dictionary page: one write area and two read areas, each sending its work to the
 * drive session as a job. The write button checks three hex boxes and submits one job, and a
 * failure is reported only through a posted message. Each read area's timer calls ReadObjectEntry
 * with its area number. That function checks the boxes and submits a read, whose result is posted
 * back to that area. The write area's hex and decimal value boxes keep each other in step through
 * their textChanged handlers.
 */
#include "CObjDictionary.h"

#include "CLanguageManager.h"
#include "DiagnosticText.h"
#include "DiagnosticWindows.h"
#include "DialogUnits.h"
#include "DriveSession.h"
#include "LinkFailureText.h"
#include "Message.h"
#include "TextConvert.h"

#include <QHBoxLayout>

namespace {

CDiagnosticArea::HexInput IndexInput(CDiagnosticArea& area)
{
    // Box 0 is the index and box 1 the subindex; every area here is built with two address labels.
    return {&area.AddressBox(0), TextId::ObjectIndexInvalid};
}

CDiagnosticArea::HexInput SubindexInput(CDiagnosticArea& area)
{
    return {&area.AddressBox(1), TextId::ObjectSubindexInvalid};
}

// An index or subindex is the low 16 bits of its box's value.
ObjectEntry EntryOf(const std::vector<uint32_t>& values)
{
    // A box value of 0x12345 gives index 0x2345: the upper bits are dropped without a refusal.
    return {uint16_t(values[0]), uint16_t(values[1])};
}

} // namespace

CObjDictionary::CObjDictionary(DriveSession& session, const AppSettings&, QWidget* parent)
    : CPage(parent), m_session(session),
      m_writeArea(CDiagnosticArea::Kind::Write, TextId::ObjectWriteGroup,
                  {TextId::ObjectIndexLabel, TextId::ObjectSubindexLabel}, TextId::WriteButton),
      m_readArea1(CDiagnosticArea::Kind::Read, TextId::ObjectRead1Group,
                  {TextId::ObjectIndexLabel, TextId::ObjectSubindexLabel}, TextId::ReadButton),
      m_readArea2(CDiagnosticArea::Kind::Read, TextId::ObjectRead2Group,
                  {TextId::ObjectIndexLabel, TextId::ObjectSubindexLabel}, TextId::ReadButton)
{
    setFont(DialogFont());
    m_writeArea.setObjectName(QStringLiteral("writeArea"));
    m_readArea1.setObjectName(QStringLiteral("readArea1"));
    m_readArea2.setObjectName(QStringLiteral("readArea2"));
    auto* layout = new QHBoxLayout(this);
    for (CDiagnosticArea* area : {&m_writeArea, &m_readArea1, &m_readArea2})
        layout->addWidget(area, 0, Qt::AlignTop);

    // textChanged also fires on setText, so each handler triggers the other until a
    // follow-function returns nothing.
    connect(&m_writeArea.Button(), &QPushButton::clicked, this, &CObjDictionary::WriteObjectEntry);
    connect(&m_writeArea.ValueHexBox(), &QLineEdit::textChanged, this, &CObjDictionary::OnValueHexChanged);
    connect(&m_writeArea.ValueDecBox(), &QLineEdit::textChanged, this, &CObjDictionary::OnValueDecChanged);
    // These lambdas are what each read area's Tick calls.
    m_readArea1.SetRead([this] { return ReadObjectEntry(1); });
    m_readArea2.SetRead([this] { return ReadObjectEntry(2); });
    WatchDrive(session);
    for (CDiagnosticArea* area : {&m_writeArea, &m_readArea1, &m_readArea2})
        AddLinkAction(&area->Button());
}

void CObjDictionary::WriteObjectEntry()
{
    const std::optional<std::vector<uint32_t>> values =
        m_writeArea.CheckedHexValues({IndexInput(m_writeArea),
                                      SubindexInput(m_writeArea),
                                      {&m_writeArea.ValueHexBox(), TextId::ObjectValueInvalid}});
    // A press while the previous write is still pending is dropped, but only after the boxes were
    // checked, so a bad box still gets focus and its message.
    if (!values || m_write.IsPending())
        return;
    const ObjectEntry entry = EntryOf(*values);
    // The value keeps all 32 bits; only index and subindex are narrowed.
    const uint32_t value = (*values)[2];
    // m_write keeps the job handle so that IsPending can refuse overlapping writes.
    m_write = m_session.Submit(
        JobKind::Shared,
        [this, entry, value](JobContext& job) {
            // The :: prefix selects the free function; the unqualified name would refer to this
            // member.
            const LinkStatus status = ::WriteObjectEntry(job, entry, value);
            // A successful write posts nothing and shows nothing.
            if (!status.Ok())
                job.Post([status] {
                    ShowMessage(FormatLangText(TextId::WriteFailedText, LinkFailureText(status)),
                                GetLangText(TextId::WriteFailedCaption));
                });
        },
        this);
}

DriveJob CObjDictionary::ReadObjectEntry(int area)
{
    CDiagnosticArea& reader = ReadArea(area);
    const std::optional<std::vector<uint32_t>> values =
        reader.CheckedHexValues({IndexInput(reader), SubindexInput(reader)});
    if (!values)
        return {};
    // Any area number other than 1 uses the second channel, matching ReadArea's mapping.
    const ObjectReadChannel channel = area == 1 ? ObjectReadChannel::First : ObjectReadChannel::Second;
    return m_session.Submit(
        JobKind::Shared,
        [&reader, channel, entry = EntryOf(*values)](JobContext& job) {
            const ObjectRead read = ::ReadObjectEntry(job, channel, entry);
            job.Post([&reader, read] {
                if (read.Ok())
                    reader.ShowValue(HexText(read.value), QString::number(read.Signed()));
                else
                    reader.ShowFailure(WindowReadFailureText(read.status, TextId::NoSuchObjectEntry));
            });
        },
        this);
}

void CObjDictionary::OnValueHexChanged()
{
    // Nothing is set when the boxes already agree, which ends the textChanged exchange.
    if (const std::optional<QString> decimal =
            DecimalTextFollowing(m_writeArea.ValueHexBox().text(), m_writeArea.ValueDecBox().text()))
        m_writeArea.ValueDecBox().setText(*decimal);
}

void CObjDictionary::OnValueDecChanged()
{
    if (const std::optional<QString> hex =
            HexTextFollowing(m_writeArea.ValueDecBox().text(), m_writeArea.ValueHexBox().text()))
        m_writeArea.ValueHexBox().setText(*hex);
}
