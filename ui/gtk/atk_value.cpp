// A number to ATK: its value and range, and setting it.
#include "atk_items.h"

using namespace screenreader::atk;

extern "C" {

// Answers ATK's value interface for a numeric item, through both the newer calls and the older
// ones that pass a GValue. Callbacks that need the item get an Items object and an index from
// ItemOf, and use the index only once the object is known not to be null. Without an object they
// answer 0, null or FALSE, or do nothing. The init function at the end puts them all into the
// interface table.
static void revideved_number_get_value_and_text(AtkValue* value, gdouble* number, gchar** text)
{
    int i;
    Items* items = ItemOf(value, &i);
    if ( number )
        *number = items ? items->Number(i) : 0;
    if ( text )
        *text = items ? Utf8(items->Value(i)) : nullptr;
}

static AtkRange* revideved_number_get_range(AtkValue* value)
{
    int i;
    Items* items = ItemOf(value, &i);
    double min, max;
    // Range has to come before atk_range_new in this test: min and max hold nothing until it has
    // filled them in.
    return items && items->Range(i, &min, &max) ? atk_range_new(min, max, nullptr) : nullptr;
}

static gdouble revideved_number_get_increment(AtkValue*) { return 1; }

static void revideved_number_set_value(AtkValue* value, gdouble number)
{
    int i;
    if ( Items* items = ItemOf(value, &i) )
        items->SetNumber(i, number);
}

// The older calls, which some readers still use.
static void SetDouble(GValue* out, double number)
{
    // GLib initialises only a zero-filled GValue, so `out` must arrive without a type.
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, number);
}

static void revideved_number_get_current_value(AtkValue* value, GValue* out)
{
    int i;
    Items* items = ItemOf(value, &i);
    SetDouble(out, items ? items->Number(i) : 0);
}

static void revideved_number_get_minimum_value(AtkValue* value, GValue* out)
{
    int i;
    Items* items = ItemOf(value, &i);
    // The result of Range is not looked at below, so these zeros are the answer wherever it writes
    // nothing.
    double min = 0, max = 0;
    if ( items )
        items->Range(i, &min, &max);
    SetDouble(out, min);
}

static void revideved_number_get_maximum_value(AtkValue* value, GValue* out)
{
    int i;
    Items* items = ItemOf(value, &i);
    double min = 0, max = 0;
    if ( items )
        items->Range(i, &min, &max);
    SetDouble(out, max);
}

static void revideved_number_get_minimum_increment(AtkValue*, GValue* out) { SetDouble(out, 1); }

static gboolean revideved_number_set_current_value(AtkValue* value, const GValue* in)
{
    GValue number = G_VALUE_INIT;
    g_value_init(&number, G_TYPE_DOUBLE);
    // Readers may pass another numeric type: an integer 5 becomes 5.0 here. A type that GLib
    // cannot turn into a double ends in FALSE before the item is touched.
    if ( !g_value_transform(in, &number) )
        return FALSE;
    int i;
    Items* items = ItemOf(value, &i);
    return items && items->SetNumber(i, g_value_get_double(&number));
}

void revideved_number_value_init(AtkValueIface* iface)
{
    iface->get_value_and_text = revideved_number_get_value_and_text;
    iface->get_range = revideved_number_get_range;
    iface->get_increment = revideved_number_get_increment;
    iface->set_value = revideved_number_set_value;
    iface->get_current_value = revideved_number_get_current_value;
    iface->get_minimum_value = revideved_number_get_minimum_value;
    iface->get_maximum_value = revideved_number_get_maximum_value;
    iface->get_minimum_increment = revideved_number_get_minimum_increment;
    iface->set_current_value = revideved_number_set_current_value;
}

} // extern "C"
