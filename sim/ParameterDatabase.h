// The parameter table of a drive type, read from the program's database: the drive code and protocol
// version are looked up in DriverTable (every version below 300 as 200) and the English table of the
// drive type's ParaTable is read.
#pragma once

#include "ParameterTable.h"

#include <QStringList>
#include <optional>

// Nothing, with the reason in `error`, when the database cannot be read or holds no such drive type.
// Problems with single rows are added to `warnings`.
std::optional<ParameterTable> LoadDriveParameters(const QString& connectionString, uint16_t driveCode,
                                                  uint16_t protocol, QString& error, QStringList& warnings);
