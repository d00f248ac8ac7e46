// Arbitrary bytes as a configuration file: the reader must never read past them nor trip a
// sanitizer, and whatever it takes from them must come back unchanged through the writer.
#include "configfile.h"
#include "configformat.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

namespace
{

bool Same(const LineGroup& a, const LineGroup& b)
{
    return a.ctrl == b.ctrl && a.lines == b.lines && a.clip == b.clip && a.outbound == b.outbound &&
           a.inbound == b.inbound;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer wx;
    wxLog::EnableLogging(false); // the writer's warnings are expected here; only the records count
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GroupList first;
    ParseGroups(data, size, &first);

    std::vector<const LineGroup*> groups;
    for ( const auto& g : first )
        groups.push_back(g.get());
    const std::string bytes = SerializeGroups(groups);

    GroupList second;
    const bool whole = ParseGroups(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &second);
    if ( !whole || second.size() != first.size() )
    {
        std::fprintf(stderr, "written file not read back whole: %zu of %zu groups\n", second.size(), first.size());
        std::abort();
    }
    for ( size_t i = 0; i < first.size(); ++i )
        if ( !Same(*first[i], *second[i]) )
        {
            std::fprintf(stderr, "group %zu changed on the way through the writer\n", i);
            std::abort();
        }
    return 0;
}
