#include "DriveIdentity.h"

#include "CADO.h"

QString FirmwareVersionText(int16_t raw)
{
    const int hundredths = raw < 100 ? 100 : raw;
    return QString::asprintf("Ver %.2f", hundredths / 100.0);
}

std::optional<DriverTypeRow> FindDriverType(CADO& ado, int16_t driverCode, int16_t protocolVersion)
{
    // Both keys are integers, formatted into the text; the column name is spelled as in the database.
    ado.OpenRecordset(
        QString::asprintf("Select * from DriverTable Where DriverCode = %d And ProtocolVerssion =%d",
                          driverCode, protocolVersion));
    std::optional<DriverTypeRow> row;
    if (!ado.IsEOF()) // the first row wins
        row = DriverTypeRow{CADO::VariantToText(ado.GetField(QStringLiteral("DriverType"))),
                            CADO::VariantToText(ado.GetField(QStringLiteral("ParaTable")))};
    ado.Close();
    return row;
}
