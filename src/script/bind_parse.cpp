// bind_parse.cpp - FFI::Misc#parse_json, #parse_json_file, #parse_xml and #parse_xml_file.
// JSON goes through cJSON and its tree is converted here; XML goes through xml_parse, whose
// callbacks build nested Hashes. Both restore the GC arena after every node they attach, so
// a large document doesn't grow the arena, and neither runs script code while it converts.
#include "script/bind_parse.h"

#include <SDL.h> // for SDL_malloc, SDL_free
#include <cjson/cJSON.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/hash.h>
#include <mruby/string.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file.h"
#include "script/bind_misc.h"
#include "script/engine_context.h"
#include "script/method_table.h"
#include "services/xml.h"

// cJSON refuses deeper documents, so the conversion never recurses further than this.
constexpr int JSON_MAX_DEPTH = CJSON_NESTING_LIMIT;

// --- JSON ------------------------------------------------------------------------------

// An Integer only where the double holds one exactly and it fits: casting 1e300 or NaN to
// a 64-bit integer is undefined.
static mrb_value json_number(mrb_state *mrb, double d)
{
    if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d)) {
        return mrb_int_value(mrb, (mrb_int)d);
    }
    return mrb_float_value(mrb, d);
}

// A frozen String, which a Hash keeps as its key without copying it.
static mrb_value frozen_key(mrb_state *mrb, const char *text, size_t len)
{
    mrb_value key = mrb_str_new(mrb, text, (mrb_int)len);
    MRB_SET_FROZEN_FLAG(mrb_str_ptr(key));
    return key;
}

// Object keys and attribute names repeat from Hash to Hash ("id", "x", ...), and a Hash keeps
// a frozen String key as it is, so one String per distinct short key serves the whole
// document. The cached Strings sit in the Array keys, which the arena protects meanwhile.
constexpr uint32_t KEY_SLOTS = 256;
constexpr uint32_t KEY_MAX = 24;

struct KeyCache
{
    mrb_value keys;          // Array of KEY_SLOTS entries
    uint32_t len[KEY_SLOTS]; // length + 1; 0 marks an empty slot
    char bytes[KEY_SLOTS][KEY_MAX];
};

static void key_cache_init(mrb_state *mrb, KeyCache *cache)
{
    memset(cache->len, 0, sizeof cache->len);
    cache->keys = mrb_ary_new_capa(mrb, KEY_SLOTS);
    mrb_ary_set(mrb, cache->keys, KEY_SLOTS - 1, mrb_nil_value());
}

static mrb_value cached_key(mrb_state *mrb, KeyCache *cache, const char *key, size_t len)
{
    if (len > KEY_MAX) {
        return frozen_key(mrb, key, len);
    }
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < len; i++) {
        hash = (hash ^ (uint8_t)key[i]) * 16777619u;
    }
    uint32_t slot = hash % KEY_SLOTS;
    for (uint32_t probe = 0; probe < 4; probe++) { // a few neighbours, so two keys can't thrash
        uint32_t at = (slot + probe) % KEY_SLOTS;
        if (cache->len[at] == len + 1 && memcmp(cache->bytes[at], key, len) == 0) {
            return mrb_ary_ref(mrb, cache->keys, (mrb_int)at);
        }
        if (cache->len[at] == 0) {
            slot = at;
            break;
        }
    }
    mrb_value str = frozen_key(mrb, key, len);
    mrb_ary_set(mrb, cache->keys, (mrb_int)slot, str);
    cache->len[slot] = (uint32_t)len + 1;
    memcpy(cache->bytes[slot], key, len);
    return str;
}

// Converts node into *out; false for a node of a type that is skipped.
static bool json_convert(mrb_state *mrb, KeyCache *cache, const cJSON *node, int depth, mrb_value *out)
{
    switch (node->type & 0xFF) {
    case cJSON_False:
        *out = mrb_false_value();
        return true;
    case cJSON_True:
        *out = mrb_true_value();
        return true;
    case cJSON_NULL:
        *out = mrb_nil_value();
        return true;
    case cJSON_Number:
        *out = json_number(mrb, node->valuedouble);
        return true;
    case cJSON_String:
    case cJSON_Raw:
        *out = node->valuestring ? mrb_str_new_cstr(mrb, node->valuestring) : mrb_str_new(mrb, "", 0);
        return true;
    case cJSON_Array:
    case cJSON_Object: {
        bool array = (node->type & 0xFF) == cJSON_Array;
        mrb_int count = 0;
        for (const cJSON *child = node->child; child; child = child->next) {
            count++;
        }
        mrb_value container = array ? mrb_ary_new_capa(mrb, count) : mrb_hash_new_capa(mrb, count);
        *out = container;
        if (depth >= JSON_MAX_DEPTH) {
            return true;
        }
        int ai = mrb_gc_arena_save(mrb);
        for (const cJSON *child = node->child; child; child = child->next) {
            mrb_value value;
            if (json_convert(mrb, cache, child, depth + 1, &value)) {
                if (array) {
                    mrb_ary_push(mrb, container, value);
                } else if (child->string) {
                    mrb_hash_set(mrb, container, cached_key(mrb, cache, child->string, strlen(child->string)), value);
                }
            }
            mrb_gc_arena_restore(mrb, ai);
        }
        return true;
    }
    case cJSON_Invalid:
        printf("JSON: INVALID TYPE!\n");
        return false;
    default:
        printf("JSON: UNKNOWN TYPE!\n");
        return false;
    }
}

mrb_value json_to_value(mrb_state *mrb, const cJSON *node)
{
    KeyCache cache; // on the stack: nothing to free should the interpreter raise
    key_cache_init(mrb, &cache);
    mrb_value value = mrb_nil_value();
    if (!json_convert(mrb, &cache, node, 0, &value)) {
        return mrb_nil_value();
    }
    return value;
}

// cJSON makes a node per value and a copy of every key and text: 1 MB of JSON costs some
// 200,000 small allocations and as many frees. While parse_json parses, they come from a
// chain of blocks on this thread instead and the whole tree goes at once. Other cJSON calls
// (any thread, or this one outside a parse) use malloc and free as cJSON would.
constexpr size_t JSON_BLOCK_SIZE = 256 * 1024;
constexpr size_t JSON_BLOCK_HEADER = 16; // the link to the previous block, kept aligned

struct JsonArena
{
    char *block; // newest block; its first word links to the one before
    size_t used, cap;
};

static thread_local JsonArena *json_arena;

static void *json_alloc(size_t size)
{
    JsonArena *a = json_arena;
    if (!a) {
        return malloc(size);
    }
    size = (size + 15) & ~(size_t)15;
    if (!a->block || size > a->cap - a->used) {
        size_t cap = size + JSON_BLOCK_HEADER > JSON_BLOCK_SIZE ? size + JSON_BLOCK_HEADER : JSON_BLOCK_SIZE;
        char *block = (char *)SDL_malloc(cap);
        if (!block) {
            return nullptr; // cJSON then refuses the text
        }
        memcpy(block, &a->block, sizeof a->block);
        a->block = block;
        a->used = JSON_BLOCK_HEADER;
        a->cap = cap;
    }
    void *p = a->block + a->used;
    a->used += size;
    return p;
}

static void json_free(void *p)
{
    if (!json_arena) {
        free(p); // inside a parse everything goes with the arena
    }
}

static void json_arena_release(JsonArena *a)
{
    while (a->block) {
        char *prev;
        memcpy(&prev, a->block, sizeof prev);
        SDL_free(a->block);
        a->block = prev;
    }
}

// Text after the first complete value is ignored; nil when cJSON refuses the text.
static mrb_value json_parse_text(mrb_state *mrb, const char *text, size_t len)
{
    JsonArena arena = {};
    json_arena = &arena;
    cJSON *tree = cJSON_ParseWithLengthOpts(text, len, nullptr, 0);
    json_arena = nullptr; // before any interpreter call, which could raise
    mrb_value value = tree ? json_to_value(mrb, tree) : mrb_nil_value();
    json_arena_release(&arena);
    return value;
}

// FFI::Misc#parse_json(text) -> value or nil
static mrb_value ffi_misc_parse_json(mrb_state *mrb, mrb_value)
{
    const char *text;
    mrb_int len;
    mrb_get_args(mrb, "s", &text, &len);
    return json_parse_text(mrb, text, (size_t)len);
}

// FFI::Misc#parse_json_file(path) -> value or nil (also when the file can't be read)
static mrb_value ffi_misc_parse_json_file(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_get_args(mrb, "z", &path);
    size_t len = 0;
    char *text = file_read_all(path, &len);
    if (!text) {
        return mrb_nil_value();
    }
    mrb_value value = json_parse_text(mrb, text, len);
    SDL_free(text);
    return value;
}

// --- XML -------------------------------------------------------------------------------

// The user state of the XML callbacks. root and stack sit in the GC arena below the index
// each callback restores to, and current is always root or inside its tree, so all three
// stay alive between callbacks although only this record holds them.
struct XmlHashBuilder
{
    mrb_state *mrb;
    bool strip;
    mrb_value root, current, stack;
    KeyCache attribute_names;
    mrb_sym type, element, name, children, attributes, content, data, pi;
};

static mrb_value xml_string(mrb_state *mrb, const char *bytes, uint32_t len)
{
    return mrb_str_new(mrb, bytes, (mrb_int)len);
}

static mrb_value xml_element(XmlHashBuilder *b, mrb_value name)
{
    mrb_state *mrb = b->mrb;
    mrb_value hash = mrb_hash_new_capa(mrb, 4);
    mrb_hash_set(mrb, hash, mrb_symbol_value(b->type), mrb_symbol_value(b->element));
    mrb_hash_set(mrb, hash, mrb_symbol_value(b->name), name);
    mrb_hash_set(mrb, hash, mrb_symbol_value(b->children), mrb_ary_new(mrb));
    return hash;
}

static void xml_append(XmlHashBuilder *b, mrb_value node)
{
    if (!mrb_hash_p(b->current)) {
        return;
    }
    mrb_value children = mrb_hash_get(b->mrb, b->current, mrb_symbol_value(b->children));
    if (mrb_array_p(children)) {
        mrb_ary_push(b->mrb, children, node);
    }
}

static int xml_begin(XmlParseContext *ctx)
{
    XmlHashBuilder *b = (XmlHashBuilder *)ctx->user;
    b->root = xml_element(b, mrb_nil_value());
    b->current = b->root;
    b->stack = mrb_ary_new_from_values(b->mrb, 1, &b->root);
    key_cache_init(b->mrb, &b->attribute_names);
    return 1; // root, stack and the cached names stay in the arena: no restore here
}

static int xml_element_start(XmlParseContext *ctx)
{
    XmlHashBuilder *b = (XmlHashBuilder *)ctx->user;
    int ai = mrb_gc_arena_save(b->mrb);
    mrb_value el = xml_element(b, xml_string(b->mrb, ctx->data, ctx->data_len));
    xml_append(b, el);
    mrb_ary_push(b->mrb, b->stack, b->current);
    b->current = el;
    mrb_gc_arena_restore(b->mrb, ai);
    return 1;
}

static bool is_strip_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The same bytes String#strip! keeps: blanks off the front, blanks and NULs off the end.
static void strip_slice(const char **text, uint32_t *len)
{
    const char *p = *text;
    uint32_t n = *len;
    while (n > 0 && is_strip_space(*p)) {
        p++;
        n--;
    }
    while (n > 0 && (is_strip_space(p[n - 1]) || p[n - 1] == 0)) {
        n--;
    }
    *text = p;
    *len = n;
}

static int xml_content(XmlParseContext *ctx)
{
    XmlHashBuilder *b = (XmlHashBuilder *)ctx->user;
    const char *text = ctx->data;
    uint32_t len = ctx->data_len;
    if (b->strip) {
        strip_slice(&text, &len);
    }
    if (len == 0) {
        return 1;
    }
    int ai = mrb_gc_arena_save(b->mrb);
    mrb_value node = mrb_hash_new_capa(b->mrb, 2);
    mrb_hash_set(b->mrb, node, mrb_symbol_value(b->type), mrb_symbol_value(b->content));
    mrb_hash_set(b->mrb, node, mrb_symbol_value(b->data), xml_string(b->mrb, text, len));
    xml_append(b, node);
    mrb_gc_arena_restore(b->mrb, ai);
    return 1;
}

static int xml_attribute(XmlParseContext *ctx)
{
    XmlHashBuilder *b = (XmlHashBuilder *)ctx->user;
    if (!mrb_hash_p(b->current)) {
        return 1;
    }
    mrb_state *mrb = b->mrb;
    int ai = mrb_gc_arena_save(mrb);
    mrb_value attrs = mrb_hash_get(mrb, b->current, mrb_symbol_value(b->attributes));
    if (!mrb_hash_p(attrs)) {
        attrs = mrb_hash_new(mrb);
        mrb_hash_set(mrb, b->current, mrb_symbol_value(b->attributes), attrs);
    }
    mrb_value name = cached_key(mrb, &b->attribute_names, ctx->name, ctx->name_len);
    mrb_hash_set(mrb, attrs, name, xml_string(mrb, ctx->data, ctx->data_len));
    mrb_gc_arena_restore(mrb, ai);
    return 1;
}

static int xml_element_end(XmlParseContext *ctx)
{
    XmlHashBuilder *b = (XmlHashBuilder *)ctx->user;
    b->current = mrb_ary_pop(b->mrb, b->stack); // nil when empty; popped values are in the tree
    return 1;
}

static int xml_pi(XmlParseContext *ctx)
{
    XmlHashBuilder *b = (XmlHashBuilder *)ctx->user;
    mrb_state *mrb = b->mrb;
    int ai = mrb_gc_arena_save(mrb);
    mrb_value node = mrb_hash_new_capa(mrb, 3);
    mrb_hash_set(mrb, node, mrb_symbol_value(b->type), mrb_symbol_value(b->pi));
    mrb_hash_set(mrb, node, mrb_symbol_value(b->name), xml_string(mrb, ctx->name, ctx->name_len));
    mrb_hash_set(mrb, node, mrb_symbol_value(b->data), xml_string(mrb, ctx->data, ctx->data_len));
    xml_append(b, node);
    mrb_gc_arena_restore(mrb, ai);
    return 1;
}

static int xml_finish(XmlParseContext *ctx)
{
    XmlHashBuilder *b = (XmlHashBuilder *)ctx->user;
    b->current = mrb_nil_value();
    b->stack = mrb_nil_value();
    if (ctx->message) {
        b->root = mrb_nil_value();
    }
    return 1;
}

static void xml_builder_init(XmlHashBuilder *b, XmlParseContext *ctx, mrb_state *mrb, bool strip)
{
    b->attribute_names.keys = mrb_nil_value(); // made by begin
    b->mrb = mrb;
    b->strip = strip;
    b->root = b->current = b->stack = mrb_nil_value();
    b->type = mrb_intern_lit(mrb, "type");
    b->element = mrb_intern_lit(mrb, "element");
    b->name = mrb_intern_lit(mrb, "name");
    b->children = mrb_intern_lit(mrb, "children");
    b->attributes = mrb_intern_lit(mrb, "attributes");
    b->content = mrb_intern_lit(mrb, "content");
    b->data = mrb_intern_lit(mrb, "data");
    b->pi = mrb_intern_lit(mrb, "pi");
    *ctx = XmlParseContext{};
    ctx->user = b;
    ctx->begin = xml_begin;
    ctx->finish = xml_finish;
    ctx->element_start = xml_element_start;
    ctx->content = xml_content;
    ctx->attribute = xml_attribute;
    ctx->element_end = xml_element_end;
    ctx->processing_instruction = xml_pi;
}

// FFI::Misc#parse_xml(xml, strip) -> Hash or nil
static mrb_value ffi_misc_parse_xml(mrb_state *mrb, mrb_value)
{
    const char *xml;
    mrb_int len;
    mrb_value strip;
    mrb_get_args(mrb, "so", &xml, &len, &strip);
    XmlHashBuilder b;
    XmlParseContext ctx;
    xml_builder_init(&b, &ctx, mrb, mrb_test(strip));
    xml_parse(xml, (size_t)len, &ctx);
    return b.root;
}

// FFI::Misc#parse_xml_file(path, strip) -> Hash or nil (also when the file can't be read)
static mrb_value ffi_misc_parse_xml_file(mrb_state *mrb, mrb_value)
{
    const char *path;
    mrb_value strip;
    mrb_get_args(mrb, "zo", &path, &strip);
    XmlHashBuilder b;
    XmlParseContext ctx;
    xml_builder_init(&b, &ctx, mrb, mrb_test(strip));
    xml_parse_file(path, &ctx);
    return b.root;
}

void bind_parse(EngineContext *ctx)
{
    static cJSON_Hooks hooks = { json_alloc, json_free };
    cJSON_InitHooks(&hooks); // start-up, before any thread parses
    RClass *c = engine_classes<MiscClasses>(ctx)->misc;
    const MethodDef methods[] = {
        { c, "parse_xml_file", ffi_misc_parse_xml_file, MRB_ARGS_REQ(2) },
        { c, "parse_xml", ffi_misc_parse_xml, MRB_ARGS_REQ(2) },
        { c, "parse_json_file", ffi_misc_parse_json_file, MRB_ARGS_REQ(1) },
        { c, "parse_json", ffi_misc_parse_json, MRB_ARGS_REQ(1) },
    };
    method_table_define(ctx->mrb, methods);
}
