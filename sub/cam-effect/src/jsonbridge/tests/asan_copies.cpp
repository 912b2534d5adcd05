// Copies and assignments of CJsonEx under AddressSanitizer: every order of destruction frees the
// shared document exactly once, and no tree is left behind. Exits non-zero on a failed check;
// the sanitizer ends the program on a double free, a use after free or a leak.

#include "CJsonEx.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int failures = 0;

void Check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

const char *Name(CJsonEx &json)
{
    const char *name = json.get_item_name();
    return name ? name : "";
}

} // namespace

int main()
{
    {
        // A copy destroyed before its original.
        auto original = std::make_unique<CJsonEx>();
        original->parse_stream(R"({"a":{"b":[1,2]}})");
        auto copy = std::make_unique<CJsonEx>(*original);
        copy->get_item_from_name("a").get_item_from_name("b");
        copy.reset();
        Check(original->get_array_size() == 2, "original reads after its copy is gone");
        original->get_parent();
        Check(std::strcmp(Name(*original), "a") == 0, "shared cursor and stack");
    }
    {
        // The original destroyed first; the copy keeps the document.
        auto original = std::make_unique<CJsonEx>();
        original->new_root().new_object("child").set_string("s", "text");
        CJsonEx copy(*original);
        original.reset();
        copy.get_root().get_item_from_name("child").get_item_from_name("s");
        char *text = copy.encode();
        Check(text && std::strstr(text, "\"text\""), "copy encodes after its original is gone");
        copy.json_mem_free(text);
    }
    {
        // Assignment over a document of its own, chains and self-assignment.
        CJsonEx a, b, c;
        a.parse_stream("[1,2,3]");
        b.new_root().set_int32("own", 1);
        c.new_array("x").attach_object();
        b = a;
        c = b;
        c = c;
        a = CJsonEx();
        Check(b.get_array_size() == 3 && c.get_array_size() == 3, "assigned objects share the array");
    }
    {
        // Arrays made without a cursor item are freed with the document.
        CJsonEx json;
        json.new_root().get_item_from_name("none").new_array("first");
        json.get_item_from_name("none").new_array("second").set_int32("n", 3);
        Check(json.get_array_size() == 1, "second array is root and cursor");
    }
    {
        // Legacy text copies and failed adds release what they allocate.
        CJsonEx json;
        json.parse_stream(R"({"s":"abc"})");
        json.get_item_from_name("s");
        const int ints[] = {1};
        json.set_int_group(nullptr, ints, 1).set_string("name", "orphan");
#ifdef JSONBRIDGE_LEGACY
        char *copy = nullptr;
        json.get_item_value(copy);
        Check(copy && std::strcmp(copy, "abc") == 0, "legacy text copy");
        json.json_mem_free(copy);
#endif
    }
    return failures == 0 ? 0 : 1;
}
