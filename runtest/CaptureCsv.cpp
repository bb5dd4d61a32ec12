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

QByteArray CaptureCsv(const ScopeModel& model, const QString& timeHeading)
{
    std::vector<int> channels;
    size_t rows = 0;
    for (int channel = 1; channel <= ScopeModel::kChannelCount; ++channel) {
        if (model.IsChannelDrawn(channel)) {
            channels.push_back(channel);
            rows = std::max(rows, model.DrawnPointCount(channel));
        }
    }
    QByteArray csv = CsvField(timeHeading);
    for (const int channel : channels)
        csv += ',' + CsvField(QuantityName(model.ChannelCode(channel)));
    csv += "\r\n";
    for (size_t row = 0; row < rows; ++row) {
        csv += CsvNumber(double(row) * model.TimePerSample());
        for (const int channel : channels) {
            csv += ',';
            if (row < model.DrawnPointCount(channel))
                csv += CsvNumber(model.Points(channel)[row].value);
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
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
