/*
 * Generates the entry point, which creates a RevIdevedApp and runs it.
 */
#include "app.h"

wxIMPLEMENT_APP(RevIdevedApp);
