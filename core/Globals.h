// Process-wide drive identity, written on the user-interface thread at connection and read by the
// pages and their worker threads. Plain variables: every writer runs before any reader is started.
#pragma once

#include <QString>
#include <cstdint>

extern QString g_DriverTypeName;  // name of the connected drive type
extern QString g_ParamTableName;  // parameter table of the connected drive type, with language suffix
extern uint8_t g_StationNo;       // station passed to every link call
extern int16_t g_DriverCode;      // register 253 at connection; 0 in offline mode
extern int16_t g_ProtocolVersion; // register 71 at connection; values below 300 are stored as 200
extern int32_t g_DriveFeatures;   // register 73: bit 0 trigger sampling, bit 1 object dictionary, bit 2 register tool
extern int16_t g_ScopePoints;     // samples per channel of one capture
