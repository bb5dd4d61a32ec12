/*
 * Reports a failed DriverTable lookup with one message. The recordset flag is checked first, and
 * only otherwise is the stored error formatted, so in that case the error is never read.
 */
#include "IdentificationMessages.h"

#include "CLanguageManager.h"
#include "Message.h"

void ShowLookupFailure(const Identification& identification)
{
    if (!identification.lookup || !identification.lookup->Failed())
        return;
    if (identification.lookup->recordsetNotOpen) {
        ShowMessage(GetLangText(TextId::DbRecordsetNotOpen), GetLangText(TextId::DbRecordsetNotOpenCaption));
        return;
    }
    ShowMessage(CADO::FormatDbError(*identification.lookup->error),
                FormatLangText(TextId::DbTableErrorCaption, "DriverTable"));
}
