// What the oscilloscope tests share: the built database for the catalogue's texts, a text measure of
// fixed pitch so that layouts come out the same on every machine, and a model laid out as the run-test
// page prepares it.
#pragma once

#include "ScopeModel.h"

#include <QSize>
#include <QString>

#include <vector>

// Opens the built DATA.db before the first test (no QApplication); register once per test program.
void RegisterDatabaseEnvironment();

// Every character 7 pixels wide, every text 14 pixels high, in both fonts.
class FixedPitchMeasure : public ScopeTextMeasure
{
public:
    static constexpr int kCharWidth = 7;
    static constexpr int kHeight = 14;

    QSize LabelSize(const QString& text) const override { return {int(text.size()) * kCharWidth, kHeight}; }
    QSize TitleSize(const QString& text) const override { return LabelSize(text); }
};

inline constexpr QSize kScopeSize{700, 290};

// A model as the page leaves it after a hand-over: the codes, every channel visible, point count and
// index range 0 to `points`, time 0 to `timeSpanMs`, every channel range ±`range`, unit "ms", laid out
// at kScopeSize with the fixed-pitch measure.
ScopeModel PreparedModel(std::vector<uint32_t> codes, int points, int64_t timeSpanMs, double range);

// Adds a capture's samples to a channel as the page does, index by index.
void AddTrace(ScopeModel& model, int channel, const std::vector<float>& values);
