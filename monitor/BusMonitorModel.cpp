/*
 * Turns the ring of recorded bus frames into Qt table rows. Refresh copies what the ring recorded
 * after the last sequence taken. Append then drops entries the filter refuses and trims the oldest
 * rows, so the table never holds more than the ring's capacity. Cells are formatted only when the
 * view asks data for them, from a frame decoded once and cached for the row's other cells.
 * SetFilter and Reset start from an empty table and read the ring again.
 */
#include "BusMonitorModel.h"

#include "CLanguageManager.h"
#include "MonitorTexts.h"
#include "RegisterNames.h"

#include <QDateTime>
#include <QStringList>
#include <QTime>

namespace {

// A block read of many registers shows its first values and bytes in the cells and all of them in
// their tooltips: a cell never lays out more text than it can show.
constexpr size_t ValuesInCell = 8;
constexpr size_t BytesInCell = 24;

QString Milliseconds(int64_t microseconds)
{
    return QString::number(double(microseconds) / 1000, 'f', 1);
}

// Joins at most limit values and marks the rest with an ellipsis: ten values with a limit of 8
// give the first eight, then ", …". SIZE_MAX shows them all.
QString ValuesText(const std::vector<uint16_t>& values, size_t limit)
{
    QStringList texts;
    for (size_t i = 0; i < values.size() && i < limit; ++i)
        texts << QString::number(values[i]);
    QString text = texts.join(QStringLiteral(", "));
    if (values.size() > limit)
        text += QStringLiteral(", …");
    return text;
}

bool IsProblem(FrameVerdict verdict)
{
    // Malformed, bad checksum, exception and timeout all count as problems; a mark never does.
    return verdict != FrameVerdict::Ok && verdict != FrameVerdict::Mark;
}

} // namespace

bool MonitorFilter::Passes(const BusFrame& frame) const
{
    // Marks are let through before decoding, so no station or function test can hide them.
    if (frame.kind == FrameKind::Mark)
        return true;
    const DecodedFrame decoded = DecodeFrame(frame);
    if (station && decoded.station != *station)
        return false;
    if (function && decoded.function != *function)
        return false;
    switch (verdicts) {
    case Verdicts::All:
        return true;
    case Verdicts::Problems:
        return IsProblem(decoded.verdict);
    case Verdicts::Ok:
        return decoded.verdict == FrameVerdict::Ok;
    case Verdicts::BadCrc:
        return decoded.verdict == FrameVerdict::BadCrc;
    case Verdicts::Exception:
        return decoded.verdict == FrameVerdict::Exception;
    case Verdicts::Timeout:
        return decoded.verdict == FrameVerdict::Timeout;
    }
    return true;
}

BusMonitorModel::BusMonitorModel(BusMonitor& monitor, const RegisterNames& names, QObject* parent)
    : QAbstractTableModel(parent), m_monitor(monitor), m_names(names)
{
    // Reserving the ring's capacity lets a copy of a full ring fit without growing the buffer.
    m_incoming.reserve(monitor.Capacity());
    Refresh();
}

void BusMonitorModel::Refresh()
{
    // The zone offset is taken again on each refresh, so a change of daylight saving shows from
    // the next tick.
    m_zoneOffsetUs = int64_t(QDateTime::currentDateTime().offsetFromUtc()) * 1'000'000;
    m_incoming.clear();
    m_monitor.CopySince(m_lastSequence, m_incoming);
    Append(m_incoming);
}

// Adds the entries that pass the filter and lets the oldest rows go beyond the ring's capacity.
void BusMonitorModel::Append(std::vector<BusFrame>& entries)
{
    if (entries.empty())
        return;
    // The newest sequence is taken before filtering, so entries the filter drops are not copied
    // again next time.
    m_lastSequence = entries.back().sequence;
    std::erase_if(entries, [this](const BusFrame& frame) { return !m_filter.Passes(frame); });
    if (entries.empty())
        return;
    const size_t capacity = m_monitor.Capacity();
    // Worked example: capacity 10000, 9995 rows and 20 passing entries give kept 20 and excess 15,
    // so the 15 oldest rows go and the 20 are added. 12000 passing entries keep only their newest
    // 10000, which pushes out every old row.
    const size_t kept = std::min(entries.size(), capacity);
    const size_t excess = m_rows.size() + kept > capacity ? m_rows.size() + kept - capacity : 0;
    if (excess > 0) {
        beginRemoveRows({}, 0, int(excess) - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + qsizetype(excess));
        endRemoveRows();
    }
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + kept) - 1);
    m_rows.insert(m_rows.end(), entries.end() - qsizetype(kept), entries.end());
    endInsertRows();
}

void BusMonitorModel::SetFilter(const MonitorFilter& filter)
{
    m_filter = filter;
    Reset();
}

void BusMonitorModel::Reset()
{
    beginResetModel();
    m_rows.clear();
    // With m_lastSequence at zero, the Refresh below asks the ring for everything it still holds
    // and runs it through the current filter.
    m_lastSequence = 0;
    endResetModel();
    Refresh();
}

int BusMonitorModel::RowOf(uint64_t sequence) const
{
    // The binary search relies on rows ascending by sequence, which holds while the ring hands
    // entries oldest first, as Append's use of back() assumes.
    const auto found =
        std::lower_bound(m_rows.begin(), m_rows.end(), sequence,
                         [](const BusFrame& frame, uint64_t wanted) { return frame.sequence < wanted; });
    return found != m_rows.end() && found->sequence == sequence ? int(found - m_rows.begin()) : -1;
}

void BusMonitorModel::SetHighlighted(std::optional<uint64_t> sequence)
{
    // The old row is found before the change, so both the row losing the highlight and the row
    // gaining it are repainted. A sequence no longer shown gives -1 and is skipped.
    const int before = m_highlighted ? RowOf(*m_highlighted) : -1;
    m_highlighted = sequence;
    for (const int row : {before, sequence ? RowOf(*sequence) : -1}) {
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {RowStateRole});
    }
}

int BusMonitorModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BusMonitorModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString BusMonitorModel::CellText(const BusFrame& frame, const DecodedFrame& decoded, int column) const
{
    // A mark has no frame fields, so its gap, station and function stay empty.
    const bool hasFrameFields = decoded.verdict != FrameVerdict::Mark;
    switch (column) {
    case Sequence:
        return QString::number(frame.sequence);
    case Time:
        return TimeOfDay(frame);
    case Gap:
        return hasFrameFields ? Milliseconds(frame.gapUs) : QString();
    case Direction:
        return DirectionText(frame.kind);
    case Station:
        return hasFrameFields ? QString::number(decoded.station) : QString();
    case Function:
        return hasFrameFields ? FunctionText(decoded.function) : QString();
    case Address:
        return decoded.address ? QString::number(*decoded.address) : QString();
    case Register:
        return decoded.address ? m_names.Name(*decoded.address) : QString();
    case CountOrValues:
        if (!decoded.values.empty())
            return ValuesText(decoded.values, ValuesInCell);
        // A refusal carries no values; the request's count beside it would read as a value.
        return decoded.count > 0 && decoded.verdict != FrameVerdict::Exception
                   ? QString::number(decoded.count)
                   : QString();
    case Verdict:
        if (decoded.verdict == FrameVerdict::Exception)
            return VerdictText(decoded) + QStringLiteral(": ") + ExceptionText(decoded.exceptionCode);
        return VerdictText(decoded);
    case Latency:
        // Only replies and timeouts carry a latency.
        return frame.kind == FrameKind::Reply || frame.kind == FrameKind::Timeout
                   ? Milliseconds(frame.latencyUs)
                   : QString();
    case Bytes:
        if (frame.length > BytesInCell)
            return HexBytesText(frame.Bytes().first(BytesInCell)) + QStringLiteral(" …");
        return HexBytesText(frame.Bytes());
    default:
        return {};
    }
}

const DecodedFrame& BusMonitorModel::Decoded(const BusFrame& frame) const
{
    // A one-entry cache keyed by sequence: a view asking for a row's twelve cells decodes the row
    // once. The members are mutable because data is const.
    if (m_decodedSequence != frame.sequence) {
        m_decoded = DecodeFrame(frame);
        m_decodedSequence = frame.sequence;
    }
    return m_decoded;
}

QString BusMonitorModel::TimeOfDay(const BusFrame& frame) const
{
    constexpr int64_t DayUs = 86'400'000'000;
    const int64_t localUs = frame.timeUs + m_monitor.WallClockOffsetUs() + m_zoneOffsetUs;
    // Wrapping twice keeps a negative local time inside the day: -1,000,000 µs becomes
    // 86,399,000,000, that is 23:59:59.000000.
    const int64_t sinceMidnightUs = (localUs % DayUs + DayUs) % DayUs;
    // QTime gives milliseconds, and the last three digits add the microseconds: 3,723,456,789 µs
    // shows as 01:02:03.456789.
    return QTime::fromMSecsSinceStartOfDay(int(sinceMidnightUs / 1000))
               .toString(QStringLiteral("HH:mm:ss.zzz")) +
           QStringLiteral("%1").arg(sinceMidnightUs % 1000, 3, 10, QLatin1Char('0'));
}

QVariant BusMonitorModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const BusFrame& frame = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return CellText(frame, Decoded(frame), index.column());
    case Qt::ToolTipRole:
        if (index.column() == CountOrValues)
            return ValuesText(Decoded(frame).values, SIZE_MAX);
        if (index.column() == Bytes)
            return HexBytesText(frame.Bytes());
        return DescribeFrame(frame, Decoded(frame), m_names);
    case RowStateRole:
        // The freeze event is checked before mark and problem, so its row is drawn as the freeze
        // event whatever its verdict.
        if (m_highlighted && frame.sequence == *m_highlighted)
            return int(RowState::FreezeEvent);
        if (frame.kind == FrameKind::Mark)
            return int(RowState::Mark);
        return int(IsProblem(Decoded(frame).verdict) ? RowState::Problem : RowState::Normal);
    case Qt::TextAlignmentRole:
        // Sequence, time, gap, latency and address are right aligned; the enum order puts the
        // first three at or below Gap.
        return index.column() <= Gap || index.column() == Latency || index.column() == Address
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    default:
        return {};
    }
}

QVariant BusMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must follow the Column enum, one text per column.
    static constexpr std::array<TextId, ColumnCount> kHeaders{
        TextId::MonitorSequenceColumn,  TextId::MonitorTimeColumn,     TextId::MonitorGapColumn,
        TextId::MonitorDirectionColumn, TextId::MonitorStationColumn,  TextId::MonitorFunctionColumn,
        TextId::MonitorAddressColumn,   TextId::MonitorRegisterColumn, TextId::MonitorValuesColumn,
        TextId::MonitorVerdictColumn,   TextId::MonitorLatencyColumn,  TextId::MonitorBytesColumn};
    return section >= 0 && section < ColumnCount ? GetLangText(kHeaders[size_t(section)]) : QVariant();
}
