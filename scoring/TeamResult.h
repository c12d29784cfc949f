#pragma once
// Team result lists: the teams each country forms from its team archers of a result-list definition,
// ranked by team total, and their rows.

#include "IndividualResult.h"

using TCountryList = TObjectList<TCountry>;

struct TeamOptions
{
    bool multipleTeams = true;    // "Allow multiple teams per country"
    bool threeArchersOnly = true; // "Team must consist of 3 archers"
};

// A country as the team walk sees it.
struct TeamCountry
{
    qint32 number = 0;
    QString name;
};

// The countries of the data module's country query, by name (as byte strings), then number.
std::vector<TeamCountry> CountriesByName(TdmTallyx &dm);

// The condition that selects a team list's archers of every country: the list's filter and ENABLETEAM 'T'.
QString TeamFilter(const QString &listFilter);

// Appends the teams of one country, from its archers in ranking order.
void FormCountryTeams(const TeamCountry &country, const std::vector<const TArcher *> &ranked,
                      const TeamOptions &options, TCountryList &teams);

// Forms and ranks the teams from the archers of every country (with their country numbers). Teams with equal
// totals keep the order of country name, then team number.
std::unique_ptr<TCountryList> RankTeams(const std::vector<TeamCountry> &countries,
                                        std::vector<RankedArcher> archers, const TeamOptions &options);

// The ranked teams of the team list of that name; empty when there is no such list.
std::unique_ptr<TCountryList> BuildTeamResult(TdmTallyx &dm, const QString &listName,
                                              const TeamOptions &options);

void WriteTeamRows(HtmlOutput &out, const TCountryList &teams);
// The whole section of one team list: heading, table and the breaks after it.
void WriteTeamSection(HtmlOutput &out, const QString &listName, const TCountryList &teams);

// A whole file of team result lists: page head, one section per list that yields teams, page foot.
void WriteTeamResultsHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head, const QStringList &listNames,
                          const TeamOptions &options);
