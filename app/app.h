#ifndef REVIDEVED_APP_APP_H
#define REVIDEVED_APP_APP_H

#include <wx/app.h>
#include <wx/intl.h>

class RevIdevedApp : public wxApp
{
public:
    bool OnInit() override;

private:
    wxLocale m_locale;
};

#endif
