// The start-up work done before the main window appears, measured cold: reading the settings,
// opening DATA.db (whose key derivation dominates) and creating and loading the text catalogue.
// Each iteration drops the catalogue, so every one loads it again as a fresh start would.
//
// Run from the build directory: bin/drovaext-bench-startup. The settings are those of
// bin/Init/EnvSetting.ini (missing: defaults), or of the file named by DROVAEXT_ENV_SETTING.
#include "CADO.h"
#include "CIni.h"
#include "CLanguageManager.h"
#include "Database.h"
#include "ExeDir.h"

#include <benchmark/benchmark.h>

namespace {

// Every key the start-up and the main window's construction read from EnvSetting.ini.
void ReadSettings()
{
    CIni ini;
    ini.SetPath(EnvSettingPath());
    benchmark::DoNotOptimize(ini.GetInt("Language", "LangCode", DefaultLangCode()));
    benchmark::DoNotOptimize(ini.GetString("Display", "Caption", "DrovaExt"));
    benchmark::DoNotOptimize(ini.GetInt("Display", "ConnectPageShowLogoY", 0));
    benchmark::DoNotOptimize(ini.GetInt("Display", "AboutPageShowLogoY", 0));
    benchmark::DoNotOptimize(ini.GetBool("Display", "ShowDriverType"));
    benchmark::DoNotOptimize(ini.GetBool("ConnectType", "OfflineMode"));
    benchmark::DoNotOptimize(ini.GetBool("RunTest", "TorqueMode"));
}

// Drops the catalogue and loads it again, as a fresh start would.
void LoadCatalogue(benchmark::State& state, CADO& database)
{
    CLanguageManager::ResetForTesting();
    CLanguageManager::Load(database);
    if (GetLangText(TextId::ConnectPageCaption).isEmpty())
        state.SkipWithError("the catalogue did not load: is DATA.db built beside the benchmark?");
}

void BM_ColdStartup(benchmark::State& state)
{
    for (auto _ : state) {
        ReadSettings();
        CADO database;
        CLanguageManager::ResetForTesting();
        OpenDatabase(database); // and the catalogue from it
        if (GetLangText(TextId::ConnectPageCaption).isEmpty())
            state.SkipWithError("the catalogue did not load: is DATA.db built beside the benchmark?");
    }
}
BENCHMARK(BM_ColdStartup)->Unit(benchmark::kMillisecond);

void BM_ReadSettings(benchmark::State& state)
{
    for (auto _ : state)
        ReadSettings();
}
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kMicrosecond);

void BM_OpenDatabase(benchmark::State& state)
{
    CADO database;
    const QString connection = DatabaseConnectionString();
    for (auto _ : state)
        database.OpenConnection(connection);
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond);

void BM_LoadCatalogue(benchmark::State& state)
{
    CADO database;
    database.OpenConnection(DatabaseConnectionString());
    for (auto _ : state)
        LoadCatalogue(state, database);
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
