// Saves a set of line groups into the configuration folder given, for the tests that make saving
// fail or kill it half way. Usage: save_tool FOLDER three|a|b
// "a" and "b" are two large, different configurations; it says "saving" just before it starts.
// Exits with 1 when the save failed.
#include "configfile.h"
#include "platform.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if ( argc != 3 )
        return 2;
    wxInitializer wx;
    platform::SetConfigDirectory(argv[1]);

    std::vector<LineGroup> groups;
    if ( std::strcmp(argv[2], "three") == 0 )
    {
        for ( int i = 0; i < 3; ++i )
        {
            LineGroup g;
            g.ctrl = 4 + i;
            g.lines = 2 + i;
            g.outbound = wxString::Format("0401%d", i);
            g.inbound.Add(wxString::Format("55%d", i));
            groups.push_back(g);
        }
    }
    else
    {
        const int seed = argv[2][0];
        for ( int i = 0; i < 20000; ++i )
        {
            LineGroup g;
            g.ctrl = 1 + (i + seed) % 32;
            g.outbound = wxString::Format("0%d", 300000000 + i * seed);
            for ( int k = 0; k < i % 4; ++k )
                g.inbound.Add(wxString::Format("%d", 7000 + k + seed));
            groups.push_back(g);
        }
    }
    std::vector<const LineGroup*> pointers;
    for ( const LineGroup& g : groups )
        pointers.push_back(&g);

    std::printf("saving\n");
    std::fflush(stdout);
    return SaveGroups(pointers).ok() ? 0 : 1;
}
