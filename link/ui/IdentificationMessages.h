// What the user is told about an identification, shown on the UI thread once per identification.
#pragma once

#include "DriveContext.h"

// When the DriverTable lookup failed: text 39000 with caption 39001 when the table could not be opened,
// otherwise the database error ("Connect error:" and its description) with caption 39005 naming
// DriverTable. Nothing when it succeeded or was not made.
void ShowLookupFailure(const Identification& identification);
