/*
 * setSql closes the query before storing new lines, so no open result outlives its statement.
 */
#include "Query.h"

namespace db {

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
}

} // namespace db
