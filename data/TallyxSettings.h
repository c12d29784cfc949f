#pragma once
// The per-user settings file (~/.config/Tallyx/tallyx.conf, mode 0600): the database administrator's
// credentials and the tournament holder's name. Created with the default values on first use.

#include "tallyxdata_export.h"

#include <QString>

namespace TallyxSettings {

TALLYXDATA_EXPORT QString filePath();
TALLYXDATA_EXPORT QString databaseUser();     // default "SYSDBA"
TALLYXDATA_EXPORT QString databasePassword(); // default "masterkey"
TALLYXDATA_EXPORT QString tournamentHolder(); // default empty
TALLYXDATA_EXPORT void setTournamentHolder(const QString &name);
// Where the database credentials are set, for messages: their keys and the settings file (never a value).
TALLYXDATA_EXPORT QString credentialsPlace();

} // namespace TallyxSettings
