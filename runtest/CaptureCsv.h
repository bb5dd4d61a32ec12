// Exports of the oscilloscope: the capture on show as CSV, and the atomic file write both exports use.
#pragma once

#include "ScopeChannels.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

// The drawn channels of the capture as CSV: a heading row (the time heading, then each channel's
// quantity name, which carries its unit), then one row per sample: its time in ms and each channel's
// value. Numbers use "." whatever the locale; a field holding a comma, a quote or a line break is
// quoted. Lines end with CRLF.
QByteArray CaptureCsv(const ScopeChannels& channels, const QString& timeHeading);

// Writes a file through a temporary beside it that replaces the file only when everything was written,
// so a failed export leaves an existing file as it was. `write` fills the device and says whether it
// succeeded. Returns the reason of a failure, or an empty text.
QString SaveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);
