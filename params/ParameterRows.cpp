/*
 * Builds the Select queries over a drive type's parameter table and streams each recordset row to
 * a callback. Both loaders follow the same order on the database layer: open the recordset, stop
 * with false if it did not open, walk it to EOF handing each row on, then close it. The table name
 * is always quoted before it reaches the query text.
 */
#include "ParameterRows.h"

#include "CADO.h"

namespace {

// A name as an SQL identifier: in double quotes, a double quote inside doubled.
QString QuotedIdentifier(QString name)
{
    // The name is taken by value, so the replace changes only this copy: a"b becomes "a""b", and a
    // name with no quote just gets the outer quotes.
    return u'"' + name.replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString FieldText(const CADO& ado, const char* column)
{
    return CADO::VariantToText(ado.GetField(QLatin1String(column)));
}

} // namespace

bool LoadParameterRows(CADO& ado, const QString& table, const std::optional<QString>& parameterClass,
                       const ParameterRowSink& onRow)
{
    const QString from = QStringLiteral("Select * from %1").arg(QuotedIdentifier(table));
    // With a class, the Where clause carries it as a bound value; without one, every row of the
    // table is read.
    if (parameterClass)
        ado.OpenRecordset(from + QStringLiteral(" Where Class = ? Order by Number asc"), {*parameterClass});
    else
        ado.OpenRecordset(from + QStringLiteral(" Order by Number asc"));
    if (!ado.IsOpenSet())
        return false;
    while (!ado.IsEOF()) {
        onRow(ParameterRow{
            .number = FieldText(ado, "Number"),
            .address = FieldText(ado, "Address"),
            .parameterClass = FieldText(ado, "Class"),
            .parameterName = FieldText(ado, "ParameterName"),
            .parameterValue = FieldText(ado, "ParameterValue"),
            .range = FieldText(ado, "Range"),
            .units = FieldText(ado, "Units"),
            .remark = FieldText(ado, "Remark"),
        });
        ado.MoveNext();
    }
    // Close is reached only after the loop has run to EOF.
    ado.Close();
    return true;
}

bool LoadParameterClasses(CADO& ado, const QString& table, const std::function<void(const QString&)>& onClass)
{
    // Distinct leaves one entry per class, however many rows share it.
    ado.OpenRecordset(
        QStringLiteral("Select distinct Class from %1 Order by Class ASC").arg(QuotedIdentifier(table)));
    if (!ado.IsOpenSet())
        return false;
    while (!ado.IsEOF()) {
        onClass(FieldText(ado, "Class"));
        ado.MoveNext();
    }
    ado.Close();
    return true;
}
