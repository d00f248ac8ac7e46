// What a screen reader hears from the list's rows, through the accessibility objects themselves.
#include "../window_fixture.h"

#include <atk/atk.h>

namespace
{

// Counts the "selected" state changes of one accessible object, by the value they give it.
struct SelectedChanges
{
    static void On(AtkObject*, const char* state, gboolean value, gpointer data)
    {
        if ( std::string(state) == "selected" )
            ++(value ? static_cast<SelectedChanges*>(data)->gained : static_cast<SelectedChanges*>(data)->lost);
    }

    int gained = 0, lost = 0;
};

// A reader that starts, or first looks at the list, after the window has opened and taken the focus
// still hears the row that was current lose its selection as another becomes current: what it found
// selected at its first look counts as said.
TEST_F(WindowTest, AReaderThatLooksLateHearsTheFirstRowLoseItsSelection)
{
    Open(Bytes(kThreeGroups));
    m_list->SetFocus();
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return wxWindow::FindFocus() == m_list; }));
    ASSERT_FALSE(m_list->GetChildren().empty());
    AtkObject* list = gtk_widget_get_accessible(m_list->GetChildren().front()->GetConnectWidget());
    ASSERT_EQ(atk_object_get_n_accessible_children(list), 3);
    AtkObject* first = atk_object_ref_accessible_child(list, 0);
    AtkObject* second = atk_object_ref_accessible_child(list, 1);
    SelectedChanges firstChanges, secondChanges;
    g_signal_connect(first, "state-change", G_CALLBACK(SelectedChanges::On), &firstChanges);
    g_signal_connect(second, "state-change", G_CALLBACK(SelectedChanges::On), &secondChanges);

    Select(1);
    Settle();
    EXPECT_EQ(firstChanges.lost, 1);
    EXPECT_EQ(secondChanges.gained, 1);
    g_signal_handlers_disconnect_by_data(first, &firstChanges);
    g_signal_handlers_disconnect_by_data(second, &secondChanges);
    g_object_unref(first);
    g_object_unref(second);
}

} // namespace
