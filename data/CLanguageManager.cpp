#include "CLanguageManager.h"

#include "CADO.h"
#include "ExeDir.h"
#include "Message.h"
#include "Settings.h"
#include "TextConvert.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace {

// The catalogues are never destroyed: they must outlive every object that may still ask for a text
// while the process ends, and they own nothing but memory. Tests replace them through ResetForTesting.
std::atomic<CLanguageManager*> g_catalogue{nullptr}; // the loaded one
std::atomic<CLanguageManager*> g_unloaded{nullptr};  // answers before the load, without texts
std::mutex g_catalogueLock;                          // guards the creation of both

std::optional<int32_t> g_chosenLangCode; // guarded by g_catalogueLock

int32_t ConfiguredLangCode()
{
    return g_chosenLangCode.value_or(ReadLangCode(EnvSettingPath()));
}

} // namespace

CLanguageManager& CLanguageManager::Load(CADO& database)
{
    if (CLanguageManager* catalogue = g_catalogue.load(std::memory_order_acquire))
        return *catalogue;

    QString loadFailure;
    CLanguageManager* catalogue = nullptr;
    {
        std::lock_guard lock(g_catalogueLock);
        catalogue = g_catalogue.load(std::memory_order_relaxed);
        if (catalogue)
            return *catalogue;
        catalogue = new CLanguageManager(ConfiguredLangCode());
        loadFailure = catalogue->LoadLanguageTable(database);
        g_catalogue.store(catalogue, std::memory_order_release);
    }
    // Shown outside the lock: a message box runs an event loop, and anything it dispatches may ask
    // the (now empty) catalogue for a text without deadlocking on its creation.
    if (!loadFailure.isEmpty())
        ShowMessage(loadFailure, QStringLiteral("CLanguageManager::LoadLanguageTable failed"),
                    MessageIcon::Warning);
    return *catalogue;
}

CLanguageManager& CLanguageManager::Instance()
{
    if (CLanguageManager* catalogue = g_catalogue.load(std::memory_order_acquire))
        return *catalogue;
    if (CLanguageManager* unloaded = g_unloaded.load(std::memory_order_acquire))
        return *unloaded;
    std::lock_guard lock(g_catalogueLock);
    if (CLanguageManager* catalogue = g_catalogue.load(std::memory_order_relaxed))
        return *catalogue;
    CLanguageManager* unloaded = g_unloaded.load(std::memory_order_relaxed);
    if (!unloaded) {
        unloaded = new CLanguageManager(ConfiguredLangCode());
        g_unloaded.store(unloaded, std::memory_order_release);
    }
    return *unloaded;
}

bool CLanguageManager::IsLoaded()
{
    return g_catalogue.load(std::memory_order_acquire) != nullptr;
}

void CLanguageManager::ChooseLangCode(int32_t langCode)
{
    std::lock_guard lock(g_catalogueLock);
    g_chosenLangCode = langCode;
}

void CLanguageManager::ResetForTesting()
{
    std::lock_guard lock(g_catalogueLock);
    g_chosenLangCode.reset();
    delete g_catalogue.exchange(nullptr, std::memory_order_acq_rel);
    delete g_unloaded.exchange(nullptr, std::memory_order_acq_rel);
}

QString CLanguageManager::LangName(bool shortForm) const
{
    if (IsChineseLangCode(m_langCode))
        return shortForm ? QStringLiteral("CN") : QStringLiteral("CHINESE");
    return shortForm ? QStringLiteral("EN") : QStringLiteral("ENGLISH");
}

// The two failure messages are fixed English texts: the catalogue cannot supply texts while it loads.
QString CLanguageManager::LoadLanguageTable(CADO& database)
{
    m_texts.clear();
    const QString textColumn = LangName(false);
    try {
        database.OpenRecordset(QStringLiteral("Select * from LanguageTable"));
        if (!database.IsOpenSet())
            return QStringLiteral("g_Ado.IsOpenSet error!");
        while (!database.IsEOF()) {
            // An id that is empty or no number lands on 0; "039003" is 39003.
            const auto id =
                uint32_t(TextToInt(CADO::VariantToText(database.GetField(QStringLiteral("LanId")))));
            m_texts.insert(id, CADO::VariantToText(database.GetField(textColumn)));
            database.MoveNext();
        }
        database.Close();
    } catch (const CDbError&) {
        return QStringLiteral("Exception!");
    }
    return QString();
}

QString GetLangText(uint32_t id)
{
    return CLanguageManager::Instance().Text(id);
}

QString GetLangText(TextId id)
{
    return GetLangText(uint32_t(id));
}

QString FormatLangText(TextId format, std::initializer_list<FormatArg> arguments)
{
    return FormatChecked(GetLangText(format), arguments);
}

int32_t GetLangCode()
{
    return CLanguageManager::Instance().LangCode();
}

uint16_t GetLangId()
{
    const int32_t code = GetLangCode();
    return uint16_t(code | (IsChineseLangCode(code) ? 0x0800 : 0x0400));
}

QString GetLangName(bool shortForm)
{
    return CLanguageManager::Instance().LangName(shortForm);
}

QString GetTableSuffix()
{
    const QString shortName = GetLangName(true);
    return shortName == u"CN" ? QString() : u'_' + shortName;
}
