/*
 * Loads a drive type's parameter table from the database. It opens a connection and looks up the
 * drive code and the stored protocol version in the driver table. It then reads every row of that
 * type's English parameter table in number order and hands the rows to BuildParameterTable.
 * Database errors, including a lookup error rethrown here, meet in one catch that turns them into
 * the error text.
 */
#include "ParameterDatabase.h"

#include "CADO.h"
#include "DriveRegisters.h"
#include "DriverTypes.h"
#include "TextConvert.h"

#include <QRegularExpression>

namespace {

QString FieldText(const CADO& ado, const QString& column)
{
    return CADO::VariantToText(ado.GetField(column));
}

// Table names come from the database; only plain names are spliced into a query.
bool IsPlainTableName(const QString& name)
{
    // Static, so the pattern is compiled once; the anchors require the whole name to match, so any
    // space, quote or semicolon rejects it.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

} // namespace

std::optional<ParameterTable> LoadDriveParameters(const QString& connectionString, uint16_t driveCode,
                                                  uint16_t protocol, QString& error, QStringList& warnings)
{
    // The codes are reinterpreted as signed 16-bit values, so a drive code of 65535 becomes -1.
    const auto code = static_cast<int16_t>(driveCode);
    const int16_t version = StoredProtocolVersion(static_cast<int16_t>(protocol));
    try {
        CADO ado;
        ado.OpenConnection(connectionString);
        const DriverTypeLookup lookup = LookUpDriverType(ado, code, version);
        if (lookup.error)
            throw *lookup.error;
        const std::optional<DriverTypeRow>& driveType = lookup.row;
        if (!driveType) {
            error = QStringLiteral("drive code %1 with protocol version %2 is not in DriverTable")
                        .arg(code)
                        .arg(version);
            return std::nullopt;
        }
        const QString table = driveType->paraTable + QStringLiteral("_EN");
        // The check runs after "_EN" is appended, so the exact name spliced into the query below
        // is the one tested.
        if (!IsPlainTableName(table)) {
            error = QStringLiteral("DriverTable names the parameter table \"%1\"").arg(table);
            return std::nullopt;
        }

        std::vector<ParameterRow> rows;
        ado.OpenRecordset(QStringLiteral("Select * from %1 Order by Number asc").arg(table));
        // Rows are read until the end of the recordset; an empty table gives an empty row list,
        // not an error.
        while (!ado.IsEOF()) {
            ParameterRow row;
            row.address = TextToInt(FieldText(ado, QStringLiteral("Address")));
            row.name = FieldText(ado, QStringLiteral("ParameterName"));
            row.value = TextToInt(FieldText(ado, QStringLiteral("ParameterValue")));
            row.range = FieldText(ado, QStringLiteral("Range"));
            rows.push_back(row);
            ado.MoveNext();
        }
        ado.Close();
        return BuildParameterTable(QStringLiteral("%1 (%2)").arg(driveType->driverType, table), rows, warnings);
    } catch (const CDbError& e) {
        error = CADO::FormatDbError(e);
        return std::nullopt;
    }
}
