// The cost of one edit in the real main window with many rows: a property change (store and
// relabel) and each list command, and their undo and redo beside them. Runs on an X server:
// bench/run starts one.
#include "configfile.h"
#include "ids.h"
#include "mainframe.h"
#include "platform.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/propgrid/propgrid.h>

#include <filesystem>

namespace
{

class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// A main window on a file of `rows` groups of 2 lines each, in a folder of the benchmark's own.
struct Window
{
    explicit Window(int rows)
    {
        std::string templ = (std::filesystem::temp_directory_path() / "revideved-bench-XXXXXX").string();
        dir = mkdtemp(&templ[0]);
        platform::SetConfigDirectory(dir);
        std::vector<LineGroup> groups(static_cast<size_t>(rows));
        std::vector<const LineGroup*> pointers;
        for ( LineGroup& g : groups )
        {
            g.lines = 2;
            g.outbound = "0301234567";
            pointers.push_back(&g);
        }
        SaveGroups(pointers);
        frame = new MainFrame;
        list = wxDynamicCast(wxWindow::FindWindowById(ID_LIST, frame), wxListCtrl);
        grid = wxDynamicCast(wxWindow::FindWindowById(ID_GRID, frame), wxPropertyGrid);
        wxTheApp->ProcessIdle();
    }
    ~Window()
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        std::filesystem::remove_all(dir);
    }

    void Click(wxWindowID id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        wxWindow::FindWindowById(id, frame)->ProcessWindowEvent(click);
    }
    // A command of the list's menu: undo, redo, discard.
    void Choose(wxWindowID id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
    }
    void Select(long row) { list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }

    std::string dir;
    MainFrame* frame;
    wxListCtrl* list;
    wxPropertyGrid* grid;
};

// The first row's line count changes: every row below it is renumbered.
void BM_ChangeLines(benchmark::State& state)
{
    Window w(int(state.range(0)));
    long lines = 2;
    for ( auto _ : state )
    {
        lines = lines == 2 ? 3 : 2;
        w.grid->ChangePropertyValue("lines", lines);
    }
}

// A change that moves no label: what storing and relabelling cost when nothing needs redrawing.
void BM_ChangeOutbound(benchmark::State& state)
{
    Window w(int(state.range(0)));
    int n = 0;
    for ( auto _ : state )
        w.grid->ChangePropertyValue("outbound", wxString::Format("%d", ++n % 2));
}

void BM_AddThenDelete(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for ( auto _ : state )
    {
        w.Click(ID_ADD);
        w.Click(ID_DELETE);
    }
}

// The first row moved down and back up.
void BM_DownThenUp(benchmark::State& state)
{
    Window w(int(state.range(0)));
    w.Select(0);
    for ( auto _ : state )
    {
        w.Click(ID_DOWN);
        w.Click(ID_UP);
    }
}

// Undo and redo take turns, one per iteration, each as costly as the edit: compare with the edit's
// own benchmark (one edit an iteration; Add then Delete and Down then Up are two).
void UndoRedo(benchmark::State& state, Window& w)
{
    bool undo = true;
    for ( auto _ : state )
    {
        w.Choose(undo ? ID_UNDO : ID_REDO);
        undo = !undo;
    }
}

void BM_UndoRedoLines(benchmark::State& state)
{
    Window w(int(state.range(0)));
    w.grid->ChangePropertyValue("lines", 3L);
    UndoRedo(state, w);
}

// The last row, as Add then Delete adds and deletes it: no label moves.
void BM_UndoRedoDelete(benchmark::State& state)
{
    Window w(int(state.range(0)));
    w.Select(w.list->GetItemCount() - 1);
    w.Click(ID_DELETE);
    UndoRedo(state, w);
}

void BM_UndoRedoDown(benchmark::State& state)
{
    Window w(int(state.range(0)));
    w.Select(0);
    w.Click(ID_DOWN);
    UndoRedo(state, w);
}

// Every group put back as read, then the discard undone: two lists filled an iteration. Compare
// with building the window, which fills the list once.
void BM_DiscardThenUndo(benchmark::State& state)
{
    Window w(int(state.range(0)));
    w.grid->ChangePropertyValue("lines", 3L);
    for ( auto _ : state )
    {
        w.Choose(ID_DISCARD);
        w.Choose(ID_UNDO);
    }
}

// Building the window on a file of that many groups, up to its first paint.
void BM_OpenWindow(benchmark::State& state)
{
    Window w(int(state.range(0)));
    for ( auto _ : state )
    {
        auto* frame = new MainFrame;
        frame->Update();
        state.PauseTiming();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}

#define ROWS ->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_OpenWindow) ROWS;
BENCHMARK(BM_ChangeLines) ROWS;
BENCHMARK(BM_ChangeOutbound) ROWS;
BENCHMARK(BM_AddThenDelete) ROWS;
BENCHMARK(BM_DownThenUp) ROWS;
BENCHMARK(BM_UndoRedoLines) ROWS;
BENCHMARK(BM_UndoRedoDelete) ROWS;
BENCHMARK(BM_UndoRedoDown) ROWS;
BENCHMARK(BM_DiscardThenUndo) ROWS;

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new BenchApp);
    if ( !wxEntryStart(argc, argv) || !wxTheApp->CallOnInit() )
        return 1;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    wxEntryCleanup();
    return 0;
}
