#include "linegroup.h"

wxString GroupLabel(int64_t first, int64_t lines)
{
    if ( lines == 1 )
        return wxString::Format("Ostrel Fax %lld", static_cast<long long>(first));
    return wxString::Format("Ostrel Fax %lld - %lld",
                            static_cast<long long>(first),
                            static_cast<long long>(first + lines - 1));
}
