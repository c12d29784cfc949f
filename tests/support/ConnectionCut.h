#pragma once
// Ends a connection the way the server's administrator does, to stand for a lost connection.

#include "Database.h"

// The server's number of the database's connection (MON$ATTACHMENT_ID).
qint64 attachmentId(db::Database &database);
// Deletes the connection from MON$ATTACHMENTS through a connection of its own to the same database.
void cutConnection(db::Database &database);
