#include "dryrun.h"

#include "cli.h"
#include "commands.h"
#include "outcomes.h"
#include "printable.h"
#include "settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <functional>
#include <iostream>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace cli
{

namespace
{

constexpr size_t kNone = SIZE_MAX;

// A group's hash of every setting, so that equal groups, and few others, share one; the groups
// themselves are compared as the one key, no copy of their settings made.
struct GroupHash
{
    size_t operator()(const LineGroup* g) const
    {
        size_t h = 0;
        const auto mix = [&h](size_t v) { h ^= v + size_t(0x9e3779b9) + (h << 6) + (h >> 2); };
        const auto number = [&mix](const wxString& n) {
            mix(std::hash<std::wstring_view>()(std::wstring_view(n.wc_str(), n.length())));
        };
        for ( const Setting& s : kSettings )
            switch ( s.kind )
            {
                case SettingKind::Count: mix(size_t(uint32_t(g->*s.count))); break;
                case SettingKind::Flag: mix(g->*s.flag ? 1 : 0); break;
                case SettingKind::Number: number(g->*s.number); break;
                case SettingKind::Numbers:
                    mix((g->*s.numbers).size());
                    for ( const wxString& n : g->*s.numbers )
                        number(n);
                    break;
            }
        return h;
    }
};

struct SameGroup
{
    bool operator()(const LineGroup* a, const LineGroup* b) const { return *a == *b; }
};

using Pairs = std::vector<std::pair<size_t, size_t>>;

// The steps (a diagonal tried, two groups compared) that the search for how far the lists can be
// matched may take, some 30 ms; the matching up to there takes about twice as many, and may take
// that. Lists that differ in up to some 8,000 places take fewer; two lists of 5,000 groups that
// differ throughout take them all.
constexpr size_t kReachSteps = size_t(1) << 25, kMatchSteps = 2 * kReachSteps;

// Myers' search for a shortest way from one list to the other, in linear space: the middle of a
// shortest way is found from both ends at once, and the halves before and after it alike, so
// that time grows with the places where the lists differ and memory with the lists alone.
class Matcher
{
public:
    Matcher(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, Pairs& run)
        : m_a(a), m_b(b), m_run(run), m_offset(ptrdiff_t(b.size()) + 1),
          m_forward(a.size() + b.size() + 3), m_backward(a.size() + b.size() + 3)
    {
    }

    // How far a way of few differences goes from (xoff, yoff) within the budget: true when it
    // reaches (xlim, ylim), else the point nearest to it that it did reach.
    bool Reach(ptrdiff_t xoff, ptrdiff_t xlim, ptrdiff_t yoff, ptrdiff_t ylim, ptrdiff_t& x, ptrdiff_t& y)
    {
        m_steps = 0;
        const ptrdiff_t dmin = xoff - ylim, dmax = xlim - yoff, end = xlim - ylim;
        ptrdiff_t fmin = xoff - yoff, fmax = fmin;
        Fd(fmin) = Slide(xoff, yoff, xlim, ylim);
        for ( size_t differences = 0; end < fmin || fmax < end || (end - fmin) % 2 != 0 || Fd(end) < xlim;
              ++differences )
        {
            // After an even number, one of the places reached is as far along one list as along
            // the other (without equal groups, all are as far along both).
            if ( m_steps > kReachSteps && differences % 2 == 0 )
            {
                // Of the places reached (a step may leave the lists), the one farthest along both;
                // of those as far, the nearest to as far along one as along the other, so that
                // lists that differ throughout are paired in order from their start.
                const auto progress = [&](ptrdiff_t px, ptrdiff_t py) {
                    return std::make_pair(px + py, -std::abs((px - xoff) - (py - yoff)));
                };
                x = xoff;
                y = yoff;
                for ( ptrdiff_t d = fmax; d >= fmin; d -= 2 )
                    if ( Fd(d) <= xlim && Fd(d) - d <= ylim && progress(Fd(d), Fd(d) - d) > progress(x, y) )
                    {
                        x = Fd(d);
                        y = Fd(d) - d;
                    }
                return false;
            }
            Widen(fmin, fmax, dmin, dmax, m_forward, -1);
            for ( ptrdiff_t d = fmax; d >= fmin; d -= 2 )
            {
                const ptrdiff_t from = Next(d);
                Fd(d) = Slide(from, from - d, xlim, ylim);
            }
        }
        return true;
    }

    // The pairs of a longest common run of a[xoff, xlim) and b[yoff, ylim), in order, as far as
    // the budget goes; false where it ran out, at (Stop().first, Stop().second), with the pairs
    // before that point given.
    bool Match(ptrdiff_t xoff, ptrdiff_t xlim, ptrdiff_t yoff, ptrdiff_t ylim)
    {
        m_steps = 0;
        m_stopped = false;
        Compare(xoff, xlim, yoff, ylim);
        return !m_stopped;
    }

    std::pair<size_t, size_t> Stop() const { return m_stop; }

private:
    ptrdiff_t& Fd(ptrdiff_t d) { return m_forward[size_t(d + m_offset)]; }
    ptrdiff_t& Bd(ptrdiff_t d) { return m_backward[size_t(d + m_offset)]; }

    // The forward step onto diagonal d, from the farther of its neighbours; a removal first where
    // both reach as far, as the report has always taken it.
    ptrdiff_t Next(ptrdiff_t d) { return Fd(d - 1) >= Fd(d + 1) ? Fd(d - 1) + 1 : Fd(d + 1); }

    // Along equal groups from (x, y) onwards: where they end.
    ptrdiff_t Slide(ptrdiff_t x, ptrdiff_t y, ptrdiff_t xlim, ptrdiff_t ylim)
    {
        const ptrdiff_t from = x;
        while ( x < xlim && y < ylim && m_a[size_t(x)] == m_b[size_t(y)] )
            ++x, ++y;
        m_steps += size_t(x - from) + 1;
        return x;
    }

    // One more difference: the diagonals it reaches, each beyond those tried marked unreached.
    void Widen(ptrdiff_t& lo, ptrdiff_t& hi, ptrdiff_t dmin, ptrdiff_t dmax, std::vector<ptrdiff_t>& v,
               ptrdiff_t unreached)
    {
        if ( lo > dmin )
            v[size_t(--lo - 1 + m_offset)] = unreached;
        else
            ++lo;
        if ( hi < dmax )
            v[size_t(++hi + 1 + m_offset)] = unreached;
        else
            --hi;
    }

    // A point on a shortest way from (xoff, yoff) to (xlim, ylim), whose first and last groups
    // differ; false where the budget ran out first.
    bool Middle(ptrdiff_t xoff, ptrdiff_t xlim, ptrdiff_t yoff, ptrdiff_t ylim, ptrdiff_t& xmid, ptrdiff_t& ymid)
    {
        const ptrdiff_t dmin = xoff - ylim, dmax = xlim - yoff, fmid = xoff - yoff, bmid = xlim - ylim;
        ptrdiff_t fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
        const bool odd = (fmid - bmid) & 1;
        Fd(fmid) = xoff;
        Bd(bmid) = xlim;
        while ( m_steps <= kMatchSteps )
        {
            Widen(fmin, fmax, dmin, dmax, m_forward, -1);
            for ( ptrdiff_t d = fmax; d >= fmin; d -= 2 )
            {
                const ptrdiff_t from = Next(d);
                const ptrdiff_t x = Slide(from, from - d, xlim, ylim);
                Fd(d) = x;
                if ( odd && bmin <= d && d <= bmax && Bd(d) <= x )
                {
                    xmid = x;
                    ymid = x - d;
                    return true;
                }
            }
            Widen(bmin, bmax, dmin, dmax, m_backward, PTRDIFF_MAX);
            for ( ptrdiff_t d = bmax; d >= bmin; d -= 2 )
            {
                ptrdiff_t x = Bd(d - 1) < Bd(d + 1) ? Bd(d - 1) : Bd(d + 1) - 1;
                const ptrdiff_t from = x;
                while ( xoff < x && yoff < x - d && m_a[size_t(x - 1)] == m_b[size_t(x - d - 1)] )
                    --x;
                m_steps += size_t(from - x) + 1;
                Bd(d) = x;
                if ( !odd && fmin <= d && d <= fmax && x <= Fd(d) )
                {
                    xmid = x;
                    ymid = x - d;
                    return true;
                }
            }
        }
        return false;
    }

    void Compare(ptrdiff_t xoff, ptrdiff_t xlim, ptrdiff_t yoff, ptrdiff_t ylim)
    {
        for ( ; xoff < xlim && yoff < ylim && m_a[size_t(xoff)] == m_b[size_t(yoff)]; ++xoff, ++yoff )
            m_run.emplace_back(xoff, yoff);
        ptrdiff_t tail = 0;
        while ( xoff < xlim - tail && yoff < ylim - tail && m_a[size_t(xlim - 1 - tail)] == m_b[size_t(ylim - 1 - tail)] )
            ++tail;
        xlim -= tail;
        ylim -= tail;
        if ( xoff < xlim && yoff < ylim )
        {
            ptrdiff_t xmid = 0, ymid = 0;
            if ( !Middle(xoff, xlim, yoff, ylim, xmid, ymid) )
            {
                m_stopped = true;
                m_stop = { size_t(xoff), size_t(yoff) };
                return;
            }
            Compare(xoff, xmid, yoff, ymid);
            if ( !m_stopped )
                Compare(xmid, xlim, ymid, ylim);
            if ( m_stopped )
                return;
        }
        for ( ptrdiff_t t = 0; t < tail; ++t )
            m_run.emplace_back(xlim + t, ylim + t);
    }

    const std::vector<uint32_t>& m_a;
    const std::vector<uint32_t>& m_b;
    Pairs& m_run;
    const ptrdiff_t m_offset;                              // diagonal x - y's place in the two below
    std::vector<ptrdiff_t> m_forward, m_backward;          // the farthest place in a on each diagonal
    size_t m_steps = 0;
    bool m_stopped = false;
    std::pair<size_t, size_t> m_stop;
};

// The pairs of places of a longest common run of `a` and `b`, in order. The ends that both share
// are taken first, as most edits leave them. Where the search's budget runs out, the places from
// `inOrder` on are paired in order, their equal groups staying where they are.
Pairs LongestCommonRun(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::pair<size_t, size_t>& inOrder)
{
    Pairs run;
    const size_t n = a.size(), m = b.size();
    size_t head = 0, tail = 0;
    while ( head < n && head < m && a[head] == b[head] )
    {
        run.emplace_back(head, head);
        ++head;
    }
    while ( tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail] )
        ++tail;

    inOrder = { kNone, kNone };
    const ptrdiff_t xlim = ptrdiff_t(n - tail), ylim = ptrdiff_t(m - tail);
    if ( ptrdiff_t(head) < xlim && ptrdiff_t(head) < ylim )
    {
        Matcher matcher(a, b, run);
        ptrdiff_t x = xlim, y = ylim;
        const bool reached = matcher.Reach(ptrdiff_t(head), xlim, ptrdiff_t(head), ylim, x, y);
        if ( !matcher.Match(ptrdiff_t(head), x, ptrdiff_t(head), y) )
            inOrder = matcher.Stop();
        else if ( !reached )
            inOrder = { size_t(x), size_t(y) };
        if ( inOrder.first != kNone )
            for ( size_t i = inOrder.first, j = inOrder.second; i < size_t(xlim) && j < size_t(ylim); ++i, ++j )
                if ( a[i] == b[j] )
                    run.emplace_back(i, j);
    }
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

// A setting's value as the report writes it, as the JSON has it.
std::string ValueText(const Setting& s, const LineGroup& g)
{
    switch ( s.kind )
    {
        case SettingKind::Count: return std::to_string(g.*s.count);
        case SettingKind::Flag: return Bool(g.*s.flag);
        case SettingKind::Number: return Quoted(g.*s.number);
        case SettingKind::Numbers: return List(g.*s.numbers);
    }
    return std::string();
}

// Named as in the JSON, in its order.
std::string Settings(const LineGroup& g)
{
    std::string text;
    for ( const Setting& s : kSettings )
        text += (text.empty() ? "" : ", ") + std::string(s.name) + " " + ValueText(s, g);
    return text;
}

std::string Differences(const LineGroup& was, const LineGroup& now)
{
    std::string text;
    for ( const Setting& s : kSettings )
        if ( !SameSetting(s, was, now) )
            text += (text.empty() ? "" : ", ") + std::string(s.name) + " " + ValueText(s, was) + " -> " +
                    ValueText(s, now);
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

GroupComparison CompareGroups(const GroupList& before, const GroupList& after)
{
    std::unordered_map<const LineGroup*, uint32_t, GroupHash, SameGroup> ids;
    const auto idsOf = [&ids](const GroupList& groups) {
        std::vector<uint32_t> seq;
        seq.reserve(groups.size());
        for ( const auto& g : groups )
            seq.push_back(ids.emplace(g.get(), uint32_t(ids.size())).first->second);
        return seq;
    };
    const std::vector<uint32_t> a = idsOf(before), b = idsOf(after);
    std::pair<size_t, size_t> inOrder;
    const Pairs run = LongestCommonRun(a, b, inOrder);

    // An equal group outside the run: the first such one of the file for each of the document;
    // where the rest is paired in order, none of it.
    const size_t iOrdered = std::min(inOrder.first, a.size()), jOrdered = std::min(inOrder.second, b.size());
    std::vector<bool> staysA(a.size()), staysB(b.size()), movedA(a.size());
    for ( const auto& p : run )
    {
        staysA[p.first] = true;
        staysB[p.second] = true;
    }
    std::unordered_map<uint32_t, std::deque<size_t>> left;
    for ( size_t i = 0; i < iOrdered; ++i )
        if ( !staysA[i] )
            left[a[i]].push_back(i);
    std::vector<size_t> movedFrom(b.size(), kNone);
    for ( size_t j = 0; j < jOrdered; ++j )
    {
        const auto found = staysB[j] ? left.end() : left.find(b[j]);
        if ( found == left.end() || found->second.empty() )
            continue;
        movedFrom[j] = found->second.front();
        movedA[found->second.front()] = true;
        found->second.pop_front();
    }

    // Between two staying groups (or an end, or where the pairing in order begins): changed in
    // pairs, then removed, added and moved.
    GroupComparison comparison{ {}, inOrder.first, inOrder.second };
    std::vector<GroupChange>& changes = comparison.changes;
    size_t i = 0, j = 0;
    const auto pairUp = [&](size_t iEnd, size_t jEnd) {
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
    };
    for ( size_t r = 0; r <= run.size(); ++r )
    {
        const size_t iEnd = r < run.size() ? run[r].first : a.size();
        const size_t jEnd = r < run.size() ? run[r].second : b.size();
        if ( i <= iOrdered && iOrdered <= iEnd && j <= jOrdered && jOrdered <= jEnd )
            pairUp(iOrdered, jOrdered);
        pairUp(iEnd, jEnd);
        ++i;
        ++j;
    }
    return comparison;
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
    const GroupComparison comparison = CompareGroups(plan.before, plan.after);
    if ( comparison.inOrderBefore != kNone )
        Say(out, wxString::Format(L"the lists differ in too many places to match them group by group; from group %zu of the file and group %zu of the document on, they are paired in order",
                                  comparison.inOrderBefore + 1, comparison.inOrderAfter + 1));
    size_t counts[4] = {};
    for ( const GroupChange& c : comparison.changes )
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
