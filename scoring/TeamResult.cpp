/*
 * Forms team results from archer statistics. BuildTeamResult reads a result list's stored filter
 * and narrows it to team-enabled archers. RankTeams sorts those archers by ranking, groups them by
 * country number and lets FormCountryTeams make each country's teams from its archers in order. It
 * then sorts all teams with CompareTeamTotal into a new TCountryList. The HTML writers print one
 * section per list that formed a team, numbering teams by their position.
 */
#include "TeamResult.h"

#include "PrintoutHtml.h"
#include "Query.h"
#include "uTallyxData.h"

#include <QHash>

#include <algorithm>

namespace {

void setMember(TCountry &team, int place, const TArcher &archer)
{
    // Places 0 and 1 fill the first two slots; any other place writes the third.
    if (place == 0) {
        team.Archer1Name = archer.Name;
        team.Archer1Points = archer.TotalPoints;
    } else if (place == 1) {
        team.Archer2Name = archer.Name;
        team.Archer2Points = archer.TotalPoints;
    } else {
        team.Archer3Name = archer.Name;
        team.Archer3Points = archer.TotalPoints;
    }
}

void addTeam(const TeamCountry &country, int number, const std::vector<const TArcher *> &ranked, size_t from,
             size_t count, TCountryList &teams)
{
    auto team = std::make_unique<TCountry>();
    team->CountryNumber = country.number;
    // Team 1 takes the bare country name, and later teams add their number, as "Norway 2".
    team->TeamName = number == 1 ? country.name : country.name + QLatin1Char(' ') + QString::number(number);
    for (size_t i = 0; i < count; ++i)
        setMember(*team, int(i), *ranked[from + i]);
    // All three slots are summed, so a short team counts the unset slots as a new TCountry leaves
    // them.
    team->TeamTotal = team->Archer1Points + team->Archer2Points + team->Archer3Points;
    teams.add(std::move(team));
}

} // namespace

std::vector<TeamCountry> CountriesByName(TdmTallyx &dm)
{
    db::Query &query = dm.IBQryCountry;
    // The query is opened only when it is closed, then read from its first row.
    if (!query.active()) query.open();
    std::vector<TeamCountry> countries;
    for (query.first(); !query.eof(); query.next())
        countries.push_back({query.fieldByName(QStringLiteral("COUNTRYNUMBER")).asInteger(),
                             query.fieldByName(QStringLiteral("NAME")).asString()});
    std::stable_sort(countries.begin(), countries.end(), [](const TeamCountry &a, const TeamCountry &b) {
        // The comparison is case-sensitive by character code, so "Zeta" sorts before "alpha";
        // equal names fall back to country number.
        if (const int order = QString::compare(a.name, b.name, Qt::CaseSensitive)) return order < 0;
        return a.number < b.number;
    });
    return countries;
}

QString TeamFilter(const QString &listFilter)
{
    // In parentheses, so that the condition holds whatever the stored filter's own operators.
    return listFilter.isEmpty() ? QStringLiteral("ENABLETEAM = 'T'")
                                : QLatin1Char('(') + listFilter + QStringLiteral(") AND ENABLETEAM = 'T'");
}

void FormCountryTeams(const TeamCountry &country, const std::vector<const TArcher *> &ranked,
                      const TeamOptions &options, TCountryList &teams)
{
    const size_t n = ranked.size();
    if (options.multipleTeams) {
        // With 7 archers, archers 0–2 and 3–5 form teams 1 and 2. Archer 6 forms team 3 alone
        // unless three archers are required, in which case archer 6 is in no team.
        for (size_t t = 0; t < n / 3; ++t)
            addTeam(country, int(t) + 1, ranked, t * 3, 3, teams);
        if (!options.threeArchersOnly && n % 3 != 0)
            addTeam(country, int(n / 3) + 1, ranked, n / 3 * 3, n % 3, teams);
    } else if (!options.threeArchersOnly || n >= 3) {
        // One team of the best up to three; with three required, a country with fewer forms none.
        addTeam(country, 1, ranked, 0, std::min<size_t>(n, 3), teams);
    }
}

std::unique_ptr<TCountryList> RankTeams(const std::vector<TeamCountry> &countries,
                                        std::vector<RankedArcher> archers, const TeamOptions &options)
{
    // Sorting before grouping keeps each country's vector in ranking order, because push_back
    // follows the sorted sequence.
    SortByRanking(archers);
    QHash<qint32, std::vector<const TArcher *>> byCountry;
    for (const RankedArcher &ranked : archers)
        byCountry[ranked.countryNumber].push_back(ranked.archer.get());

    TCountryList formed;
    for (const TeamCountry &country : countries)
        FormCountryTeams(country, byCountry.value(country.number), options, formed);

    std::vector<std::unique_ptr<TCountry>> teams;
    // takeAt(0) moves ownership into the vector so that it can be sorted. stable_sort keeps teams
    // with equal totals in country-name order.
    while (!formed.isEmpty())
        teams.push_back(formed.takeAt(0));
    std::stable_sort(teams.begin(), teams.end(),
                     [](const auto &a, const auto &b) { return CompareTeamTotal(a.get(), b.get()) < 0; });
    auto result = std::make_unique<TCountryList>();
    for (auto &team : teams)
        result->add(std::move(team));
    return result;
}

std::unique_ptr<TCountryList> BuildTeamResult(TdmTallyx &dm, const QString &listName,
                                              const TeamOptions &options)
{
    const std::optional<QString> filter = ResultListFilter(dm.IBQryResultListsTeam, listName);
    // An unknown list yields an empty result, which WriteTeamResultsHtml skips.
    if (!filter) return std::make_unique<TCountryList>();
    const std::vector<TeamCountry> countries = CountriesByName(dm);
    return RankTeams(countries, QueryArcherStatistics(dm, TeamFilter(*filter)), options);
}

void WriteTeamRows(HtmlOutput &out, const TCountryList &teams)
{
    for (int i = 0; i < teams.count(); ++i) {
        const TCountry *team = teams[i];
        out.line(QStringLiteral("<tr>"));
        // The number is the position, so tied teams still get different numbers.
        out.line("<td>%d</td>", i + 1);
        out.line(QStringLiteral("<td><b>%1</b><br>%2<br>%3<br>%4</td>")
                     .arg(EscapeHtml(team->TeamName), EscapeHtml(team->Archer1Name),
                          EscapeHtml(team->Archer2Name), EscapeHtml(team->Archer3Name)));
        out.line(QStringLiteral("<td><b>%1</b><br>%2<br>%3<br>%4</td>")
                     .arg(team->TeamTotal)
                     .arg(team->Archer1Points)
                     .arg(team->Archer2Points)
                     .arg(team->Archer3Points));
        out.line(QStringLiteral("</tr>"));
    }
}

void WriteTeamSection(HtmlOutput &out, const QString &listName, const TCountryList &teams)
{
    out.line("<B><FONT SIZE=4><P> Team result list for %s</P></B></FONT>", listName);
    WriteTableHead(
        out, {{5, QStringLiteral("No.")}, {70, QStringLiteral("Team")}, {25, QStringLiteral("Points")}});
    WriteTeamRows(out, teams);
    WriteResultTableEnd(out);
}

void WriteTeamResultsHtml(HtmlOutput &out, TdmTallyx &dm, const PageHead &head, const QStringList &listNames,
                          const TeamOptions &options)
{
    WritePageHead(out, QStringLiteral("Result Lists for teams"), head, true);
    for (const QString &listName : listNames) {
        const std::unique_ptr<TCountryList> teams = BuildTeamResult(dm, listName, options);
        // A list that formed no team gets no section at all, not even its heading.
        if (!teams->isEmpty()) WriteTeamSection(out, listName, *teams);
    }
    WritePageFoot(out);
}
