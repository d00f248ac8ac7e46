// A text to ATK: what it holds, and a way to replace it.
#include "atk_items.h"

#include <string>

using namespace screenreader::atk;

extern "C" {

// The text is copied into a string of its own because the buffer behind utf8_str() lasts only for
// that expression. An item that has gone reads as empty text, so the callers below need no check
// for it.
static std::string TextOf(gpointer object)
{
    int i;
    Items* items = ItemOf(object, &i);
    return items ? std::string(items->Value(i).utf8_str()) : std::string();
}

static gchar* revideved_text_get_text(AtkText* text, gint start, gint end)
{
    const std::string all = TextOf(text);
    const glong length = g_utf8_strlen(all.c_str(), -1);
    // Offsets count characters, not bytes, and a negative end means the end of the text. For
    // "640", 1 to -1 becomes 1 to 3 and gives "40".
    if ( end < 0 || end > length )
        end = gint(length);
    if ( start < 0 )
        start = 0;
    // A start past the end gives an empty string: for "640", 5 to -1 becomes 3 to 3.
    // g_utf8_substring needs this order.
    if ( start > end )
        start = end;
    return g_utf8_substring(all.c_str(), start, end);
}

static gint revideved_text_get_character_count(AtkText* text)
{
    return gint(g_utf8_strlen(TextOf(text).c_str(), -1));
}

static gunichar revideved_text_get_character_at_offset(AtkText* text, gint offset)
{
    const std::string all = TextOf(text);
    // The length itself is refused here, since no character stands there.
    if ( offset < 0 || offset >= g_utf8_strlen(all.c_str(), -1) )
        return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(all.c_str(), offset));
}

static gint revideved_text_get_caret_offset(AtkText*) { return 0; }

// A value is one short line: a character is itself, anything larger is the whole value.
static gchar* revideved_text_get_string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity,
                                                  gint* start, gint* end)
{
    const std::string all = TextOf(text);
    const gint length = gint(g_utf8_strlen(all.c_str(), -1));
    // The length itself is accepted here, as the place after the last character: asked for a
    // character, it gives an empty string with start and end both at the length.
    if ( offset < 0 || offset > length )
    {
        *start = *end = -1;
        return nullptr;
    }
    if ( granularity == ATK_TEXT_GRANULARITY_CHAR )
    {
        *start = offset;
        *end = offset < length ? offset + 1 : offset;
        return g_utf8_substring(all.c_str(), *start, *end);
    }
    *start = 0;
    *end = length;
    return g_strdup(all.c_str());
}

void revideved_text_text_init(AtkTextIface* iface)
{
    iface->get_text = revideved_text_get_text;
    iface->get_character_count = revideved_text_get_character_count;
    iface->get_character_at_offset = revideved_text_get_character_at_offset;
    iface->get_caret_offset = revideved_text_get_caret_offset;
    iface->get_string_at_offset = revideved_text_get_string_at_offset;
}

static void revideved_text_set_text_contents(AtkEditableText* text, const gchar* contents)
{
    int i;
    // ATK takes no result from this call, so a refused text is not reported here. Null contents
    // count as an empty text.
    if ( Items* items = ItemOf(text, &i) )
        items->SetText(i, wxString::FromUTF8(contents ? contents : ""));
}

void revideved_text_editable_init(AtkEditableTextIface* iface)
{
    iface->set_text_contents = revideved_text_set_text_contents;
}

} // extern "C"
