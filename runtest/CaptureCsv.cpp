/*
 * Turns the drawn channels of a capture into CSV bytes, using two local helpers that quote text
 * and format numbers. It also writes files through QSaveFile, which is committed only when the
 * writer succeeds.
 */
#include "CaptureCsv.h"

#include "Quantities.h"

#include <QSaveFile>

#include <algorithm>

namespace {

QByteArray CsvField(const QString& text)
{
    QByteArray field = text.toUtf8();
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r'))
        field = '"' + field.replace("\"", "\"\"") + '"';
    return field;
}

QByteArray CsvNumber(double value)
{
    // QByteArray::number never uses the locale; 'g' with 10 digits keeps whole samples whole and the
    // time of a sample exact to well below a microsecond.
    return QByteArray::number(value, 'g', 10);
}

} // namespace

QByteArray CaptureCsv(const ScopeChannels& channels, const QString& timeHeading)
{
    std::vector<int> drawn;
    size_t rows = 0;
    for (int channel = 1; channel <= ScopeChannels::kChannelCount; ++channel) {
        if (channels.IsChannelDrawn(channel)) {
            drawn.push_back(channel);
            // The row count is set by the longest drawn channel. With 300 and 200 samples there
            // are 300 rows, and rows 200 to 299 leave the second column empty.
            rows = std::max(rows, channels.Samples(channel).size());
        }
    }
    QByteArray csv = CsvField(timeHeading);
    for (const int channel : drawn)
        csv += ',' + CsvField(QuantityName(channels.ChannelCode(channel)));
    csv += "\r\n";
    for (size_t row = 0; row < rows; ++row) {
        // The time is the row index times TimePerSample, so row 3 at 0.5 per sample reads 1.5.
        csv += CsvNumber(double(row) * channels.TimePerSample());
        for (const int channel : drawn) {
            csv += ',';
            if (const std::span<const int16_t> samples = channels.Samples(channel); row < samples.size())
                csv += CsvNumber(samples[row]);
        }
        csv += "\r\n";
    }
    return csv;
}

QString SaveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!write(file)) {
        // The reason is read before cancelWriting throws the temporary away, so any existing file
        // at the path is left unchanged.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // commit moves the temporary over the target, and a failed commit also leaves the old file in
    // place.
    if (!file.commit())
        return file.errorString();
    return {};
}
