/*
 * Maps a status to a catalogue message by its error kind. Only an exception adds detail, its code;
 * the status's own text is not used.
 */
#include "LinkFailureText.h"

#include "CLanguageManager.h"

QString LinkFailureText(const LinkStatus& status)
{
    switch (status.error) {
    case LinkError::None:
        return {};
    case LinkError::NotOpen:
        return GetLangText(TextId::NoDriveConnected);
    // A checksum failure and an unreadable reply both read as a damaged reply.
    case LinkError::BadCrc:
    case LinkError::BadReply:
        return GetLangText(TextId::DriveReplyDamaged);
    case LinkError::Exception:
        return FormatLangText(TextId::DriveRefusedRequest, status.exceptionCode);
    default:
        // Timeouts, the consecutive-timeout limit, a port that failed on the way.
        return GetLangText(TextId::DriveDidNotAnswer);
    }
}
