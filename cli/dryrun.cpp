#include "dryrun.h"

#include "cli.h"
#include "commands.h"
#include "outcomes.h"
#include "printable.h"


#include <algorithm>
#include <cstdint>
#include <deque>
#include <iostream>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace cli
{

namespace
{

constexpr size_t kNone = SIZE_MAX;

// A group's settings as one key: equal keys for equal groups only, each number after its length.
std::wstring Key(const LineGroup& g)
{
    std::wstring key = std::to_wstring(g.ctrl) + L' ' + std::to_wstring(g.lines) + (g.clip ? L" 1 " : L" 0 ") +
                       std::to_wstring(g.inbound.size());
    const auto add = [&key](const wxString& n) {
        key += L' ' + std::to_wstring(n.length()) + L':';
        key.append(n.wc_str(), n.length());
    };
    add(g.outbound);
    for ( const wxString& n : g.inbound )
        add(n);
    return key;
}

// The pairs of places of a longest common run of `a` and `b`, in order. The ends that both share
// are taken first, as most edits leave them; the middle goes by Hunt and Szymanski, which walks
// only the places where the two hold the same group, so lists that differ throughout cost little.
std::vector<std::pair<size_t, size_t>> LongestCommonRun(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    std::vector<std::pair<size_t, size_t>> run;
    const size_t n = a.size(), m = b.size();
    size_t head = 0, tail = 0;
    while ( head < n && head < m && a[head] == b[head] )
    {
        run.emplace_back(head, head);
        ++head;
    }
    while ( tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail] )
        ++tail;

    std::unordered_map<uint32_t, std::vector<size_t>> where;
    for ( size_t j = head; j < m - tail; ++j )
        where[b[j]].push_back(j);
    struct Link
    {
        size_t i, j, prev;
    };
    std::vector<Link> links;
    std::vector<size_t> ends;  // ends[k]: the least place in b that ends a common run of k + 1
    std::vector<size_t> lasts; // lasts[k]: the link of that run's last pair
    for ( size_t i = head; i < n - tail; ++i )
    {
        const auto found = where.find(a[i]);
        if ( found == where.end() )
            continue;
        // From the last place back, so that one group of `a` extends no run that it ends itself.
        for ( auto r = found->second.rbegin(); r != found->second.rend(); ++r )
        {
            const size_t j = *r;
            const size_t k = size_t(std::lower_bound(ends.begin(), ends.end(), j) - ends.begin());
            if ( k < ends.size() && ends[k] == j )
                continue; // a run as long ends there already
            links.push_back({ i, j, k > 0 ? lasts[k - 1] : kNone });
            if ( k == ends.size() )
            {
                ends.push_back(j);
                lasts.push_back(links.size() - 1);
            }
            else
            {
                ends[k] = j;
                lasts[k] = links.size() - 1;
            }
        }
    }
    const size_t middle = run.size();
    for ( size_t l = lasts.empty() ? kNone : lasts.back(); l != kNone; l = links[l].prev )
        run.emplace_back(links[l].i, links[l].j);
    std::reverse(run.begin() + ptrdiff_t(middle), run.end());
    for ( size_t t = tail; t > 0; --t )
        run.emplace_back(n - t, m - t);
    return run;
}

// A number as the report quotes it: printable, and a quotation mark in it escaped.
std::string Quoted(const wxString& number)
{
    std::string quoted = "\"";
    for ( const char c : TerminalSafe(number) )
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted + "\"";
}

std::string List(const wxArrayString& numbers)
{
    std::string list = "[";
    for ( size_t k = 0; k < numbers.size(); ++k )
        list += (k ? ", " : "") + Quoted(numbers[k]);
    return list + "]";
}

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

// Named as in the JSON, in its order.
std::string Settings(const LineGroup& g)
{
    return "ctrl " + std::to_string(g.ctrl) + ", lines " + std::to_string(g.lines) + ", clip " + Bool(g.clip) +
           ", outbound " + Quoted(g.outbound) + ", inbound " + List(g.inbound);
}

std::string Differences(const LineGroup& was, const LineGroup& now)
{
    std::vector<std::string> changed;
    if ( was.ctrl != now.ctrl )
        changed.push_back("ctrl " + std::to_string(was.ctrl) + " -> " + std::to_string(now.ctrl));
    if ( was.lines != now.lines )
        changed.push_back("lines " + std::to_string(was.lines) + " -> " + std::to_string(now.lines));
    if ( was.clip != now.clip )
        changed.push_back(std::string("clip ") + Bool(was.clip) + " -> " + Bool(now.clip));
    if ( was.outbound != now.outbound )
        changed.push_back("outbound " + Quoted(was.outbound) + " -> " + Quoted(now.outbound));
    if ( was.inbound != now.inbound )
        changed.push_back("inbound " + List(was.inbound) + " -> " + List(now.inbound));
    std::string text;
    for ( const std::string& c : changed )
        text += (text.empty() ? "" : ", ") + c;
    return text;
}

// Each group's row label, as the editor numbers them.
std::vector<wxString> Labels(const GroupList& groups)
{
    std::vector<wxString> labels;
    labels.reserve(groups.size());
    int64_t first = 0;
    for ( const auto& g : groups )
    {
        labels.push_back(GroupLabel(first, g->lines));
        first += g->lines;
    }
    return labels;
}

void Say(std::ostream& out, const wxString& line)
{
    out << line.utf8_string() << "\n";
}

} // namespace

std::vector<GroupChange> CompareGroups(const GroupList& before, const GroupList& after)
{
    std::unordered_map<std::wstring, uint32_t> ids;
    const auto idsOf = [&ids](const GroupList& groups) {
        std::vector<uint32_t> seq;
        seq.reserve(groups.size());
        for ( const auto& g : groups )
            seq.push_back(ids.emplace(Key(*g), uint32_t(ids.size())).first->second);
        return seq;
    };
    const std::vector<uint32_t> a = idsOf(before), b = idsOf(after);
    const std::vector<std::pair<size_t, size_t>> run = LongestCommonRun(a, b);

    // An equal group outside the run: the first such one of the file for each of the document.
    std::vector<bool> staysA(a.size()), staysB(b.size()), movedA(a.size());
    for ( const auto& p : run )
    {
        staysA[p.first] = true;
        staysB[p.second] = true;
    }
    std::unordered_map<uint32_t, std::deque<size_t>> left;
    for ( size_t i = 0; i < a.size(); ++i )
        if ( !staysA[i] )
            left[a[i]].push_back(i);
    std::vector<size_t> movedFrom(b.size(), kNone);
    for ( size_t j = 0; j < b.size(); ++j )
    {
        const auto found = staysB[j] ? left.end() : left.find(b[j]);
        if ( found == left.end() || found->second.empty() )
            continue;
        movedFrom[j] = found->second.front();
        movedA[found->second.front()] = true;
        found->second.pop_front();
    }

    // Between two staying groups (or an end): changed in pairs, then removed, added and moved.
    std::vector<GroupChange> changes;
    size_t i = 0, j = 0;
    for ( size_t r = 0; r <= run.size(); ++r )
    {
        const size_t iEnd = r < run.size() ? run[r].first : a.size();
        const size_t jEnd = r < run.size() ? run[r].second : b.size();
        std::vector<size_t> removed, added, moved;
        for ( ; i < iEnd; ++i )
            if ( !movedA[i] )
                removed.push_back(i);
        for ( ; j < jEnd; ++j )
            (movedFrom[j] == kNone ? added : moved).push_back(j);
        const size_t paired = std::min(removed.size(), added.size());
        for ( size_t k = 0; k < paired; ++k )
            changes.push_back({ GroupChange::Changed, removed[k], added[k] });
        for ( size_t k = paired; k < removed.size(); ++k )
            changes.push_back({ GroupChange::Removed, removed[k], kNone });
        for ( size_t k = paired; k < added.size(); ++k )
            changes.push_back({ GroupChange::Added, kNone, added[k] });
        for ( const size_t to : moved )
            changes.push_back({ GroupChange::Moved, movedFrom[to], to });
        ++i;
        ++j;
    }
    return changes;
}

int DryRun(const std::string& source, const std::string& path, const JsonOptions& options, std::istream& in,
           std::ostream& out, std::ostream& err)
{
    // Asked first, as import asks it, but said last: what the import would do is worth seeing
    // for whoever may not do it.
    std::ostringstream refusal;
    const bool mayReplace = MayReplace(path, refusal);
    const auto refused = [&] {
        err << refusal.str();
        return kExitFile;
    };

    ImportPlan plan;
    const int status = Import(source, path, options, in, out, err, &plan);
    if ( status != kExitOk )
        return mayReplace ? status : refused();

    const wxString file = wxString::FromUTF8(path);
    if ( plan.end == ReadEnd::Damaged )
        Say(out, wxString::Format(L"%s is damaged from byte %zu on: the line groups before it are compared; an import would keep its present content beside it",
                                  file, plan.stop));

    const std::vector<wxString> was = Labels(plan.before), now = Labels(plan.after);
    size_t counts[4] = {};
    for ( const GroupChange& c : CompareGroups(plan.before, plan.after) )
    {
        ++counts[c.kind];
        switch ( c.kind )
        {
            case GroupChange::Changed:
                        // second the settings that change, such as "lines 4 -> 2" (not translated).
                Say(out, wxString::Format(L"%s: changed: %s", was[c.before],
                                          wxString::FromUTF8(Differences(*plan.before[c.before], *plan.after[c.after]))));
                break;
            case GroupChange::Removed:
                        // settings as the JSON names them (not translated).
                Say(out, wxString::Format(L"%s: removed: %s", was[c.before],
                                          wxString::FromUTF8(Settings(*plan.before[c.before]))));
                break;
            case GroupChange::Added:
                        // settings as the JSON names them (not translated).
                Say(out, wxString::Format(L"%s: added: %s", now[c.after],
                                          wxString::FromUTF8(Settings(*plan.after[c.after]))));
                break;
            case GroupChange::Moved:
                        // the second the one it would have.
                Say(out, wxString::Format(L"%s: moved to %s", was[c.before], now[c.after]));
                break;
        }
    }

    const size_t groups = plan.after.size();
    if ( plan.end == ReadEnd::Absent )
        Say(out, wxString::Format(groups == 1 ? L"%s: there is no such file; an import would create it with %zu line group"
                                         : L"%s: there is no such file; an import would create it with %zu line groups",
                                  file, groups));
    else if ( counts[GroupChange::Changed] + counts[GroupChange::Removed] + counts[GroupChange::Added] +
              counts[GroupChange::Moved] > 0 )
        Say(out, wxString::Format(groups == 1 ? L"%s: an import would write %zu line group: %zu changed, %zu added, %zu removed, %zu moved"
                                         : L"%s: an import would write %zu line groups: %zu changed, %zu added, %zu removed, %zu moved",
                                  file, groups, counts[GroupChange::Changed], counts[GroupChange::Added],
                                  counts[GroupChange::Removed], counts[GroupChange::Moved]));
    else if ( plan.present == plan.bytes )
        Say(out, wxString::Format(L"%s: no changes", file));
    else
        Say(out, wxString::Format(L"%s: no changes to the line groups; an import would write the file anew, in the editor's layout",
                                  file));
    return mayReplace ? kExitOk : refused();
}

} // namespace cli
