// The rows of a drive type's parameter table, read from the program's database in either language
// (the Chinese table or its "_EN" twin): every column as the text the database layer gives for it.
#pragma once

#include "TextConvert.h"

#include <QString>
#include <functional>
#include <optional>

class CADO;

// One row of a parameter table, its eight columns as text (empty for a null field). Every member has
// an initializer, so that designated initializers may name only some.
struct ParameterRow
{
    QString number{};         // as shown to the user; the table is ordered by it
    QString address{};        // register address, decimal
    QString parameterClass{}; // the key of the class filter
    QString parameterName{};
    QString parameterValue{}; // the factory value
    QString range{};          // "low~high"
    QString units{};
    QString remark{};

    // The Range split into its limits (see ParseRangeLimits).
    RangeLimits Limits() const { return ParseRangeLimits(range); }
};

using ParameterRowSink = std::function<void(const ParameterRow&)>;

// Reads the rows of `table` ordered by Number, all of them or only those of `parameterClass`, and
// hands each to `onRow` as soon as it is read, so that a caller keeps the rows read before a
// database error. The class is a bound parameter and the table name a quoted identifier: neither can
// change what the query does. False when the recordset did not open; throws CDbError (no such table,
// a failed read).
bool LoadParameterRows(CADO& ado, const QString& table, const std::optional<QString>& parameterClass,
                       const ParameterRowSink& onRow);

// Reads the distinct classes of `table` in ascending order, handing each to `onClass` as it is read.
// False when the recordset did not open; throws CDbError.
bool LoadParameterClasses(CADO& ado, const QString& table,
                          const std::function<void(const QString&)>& onClass);
