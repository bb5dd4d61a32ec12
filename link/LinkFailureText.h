// What the user is told where a value from the drive would stand but the exchange failed: a failure
// is said in words, never shown as a value (0xFFFF, -1) or as an empty state ("no alarm").
#pragma once

#include "LinkStatus.h"

#include <QString>

// The failure in the catalogue's language: no answer, no drive connected, a damaged reply, or the
// drive's refusal with its exception code. Empty for a success.
QString LinkFailureText(const LinkStatus& status);
