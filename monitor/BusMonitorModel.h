// The bus monitor's entries as a table: the view pulls what the ring recorded since its last look
// (Refresh, a few times a second), keeps the entries that pass its filter, at most as many as the ring
// holds, and formats a cell only when it is shown, so that a fast capture upload never stalls the
// window.
#pragma once

#include "BusMonitor.h"
#include "FrameDecoder.h"

#include <QAbstractTableModel>
#include <deque>
#include <optional>

class RegisterNames;

// Which entries the table shows; marks pass every filter.
struct MonitorFilter
{
    enum class Verdicts
    {
        All,
        Problems, // everything but OK
        Ok,
        BadCrc,
        Exception,
        Timeout,
    };

    std::optional<uint8_t> station{};
    std::optional<uint8_t> function{};
    Verdicts verdicts = Verdicts::All;

    bool Passes(const BusFrame& frame) const;
};

class BusMonitorModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Sequence,
        Time,
        Gap,
        Direction,
        Station,
        Function,
        Address,
        Register,
        CountOrValues,
        Verdict,
        Latency,
        Bytes,
        ColumnCount
    };

    // How a row stands out, for the view to colour (data of RowStateRole).
    static constexpr int RowStateRole = Qt::UserRole + 1;
    enum class RowState
    {
        Normal,
        Problem,     // a bad checksum, a malformed frame, an exception, a timeout
        Mark,        // the user's mark
        FreezeEvent, // the entry that stopped the ring
    };

    BusMonitorModel(BusMonitor& monitor, const RegisterNames& names, QObject* parent = nullptr);

    // Takes in what the ring recorded since the last call.
    void Refresh();
    // Shows the ring's entries again through another filter.
    void SetFilter(const MonitorFilter& filter);
    const MonitorFilter& Filter() const { return m_filter; }
    // Forgets the rows (after the ring was cleared).
    void Reset();

    const BusFrame& Entry(int row) const { return m_rows[size_t(row)]; }
    // The row of the entry with that sequence number, or -1 when it is not shown.
    int RowOf(uint64_t sequence) const;
    // The entry whose row is drawn as the freeze event; none: no row is.
    void SetHighlighted(std::optional<uint64_t> sequence);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString CellText(const BusFrame& frame, const DecodedFrame& decoded, int column) const;
    // The decoding of the row asked for; a view asks for a row's cells one after another, so the last
    // one is kept.
    const DecodedFrame& Decoded(const BusFrame& frame) const;
    // hh:mm:ss.µµµµµµ of the entry in local time.
    QString TimeOfDay(const BusFrame& frame) const;
    void Append(std::vector<BusFrame>& entries);

    BusMonitor& m_monitor;
    const RegisterNames& m_names;
    MonitorFilter m_filter;
    std::deque<BusFrame> m_rows;
    uint64_t m_lastSequence = 0; // of the newest entry taken from the ring
    std::optional<uint64_t> m_highlighted;
    std::vector<BusFrame> m_incoming; // reused by Refresh
    int64_t m_zoneOffsetUs = 0;       // of local time from UTC, taken at each Refresh
    mutable uint64_t m_decodedSequence = 0;
    mutable DecodedFrame m_decoded;
};
