#pragma once
// Ends a connection the way the server's administrator does, to stand for a lost connection.

#include "Database.h"

// The server's number of the database's connection (MON$ATTACHMENT_ID).
qint64 attachmentId(db::Database &database);
// Deletes the connection from MON$ATTACHMENTS through a connection of its own to the same database.
void cutConnection(db::Database &database);
// The same for a connection numbered before, e.g. when the cut must come in the middle of its work.
void cutConnection(const QString &databaseName, qint64 attachment);
