/*
 * Fetches the drive type name and the parameter table's base name from the first DriverTable row
 * that matches both the drive code and the protocol version, with both bound as parameters.
 */
#include "DriverTypes.h"

DriverTypeLookup LookUpDriverType(CADO& ado, int16_t driverCode, int16_t protocolVersion)
{
    DriverTypeLookup lookup;
    try {
        // The column name is spelled as in the database.
        ado.OpenRecordset(
            QStringLiteral("Select * from DriverTable Where DriverCode = ? And ProtocolVerssion = ?"),
            {int(driverCode), int(protocolVersion)});
        // An unopened recordset is flagged and returns with row left empty.
        if (!ado.IsOpenSet()) {
            lookup.recordsetNotOpen = true;
            return lookup;
        }
        if (!ado.IsEOF()) // the first row wins
            lookup.row = DriverTypeRow{CADO::VariantToText(ado.GetField(QStringLiteral("DriverType"))),
                                       CADO::VariantToText(ado.GetField(QStringLiteral("ParaTable")))};
        ado.Close();
    } catch (const CDbError& error) {
        lookup.error = error;
    }
    return lookup;
}
