/*
 * Defines the drive-identity globals, zero or empty until connection sets them.
 */
#include "Globals.h"

QString g_DriverTypeName;
QString g_ParamTableName;
uint8_t g_StationNo = 0;
int16_t g_DriverCode = 0;
int16_t g_ProtocolVersion = 0;
int32_t g_DriveFeatures = 0;
int16_t g_ScopePoints = 0;
