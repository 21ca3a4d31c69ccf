// bind_http.cpp - FFI::Misc#http_get, #http_head, #http_post, #http_post_body and #http_put:
// scripts start requests of the HTTP client, each with a receiver whose methods the drain
// calls as headers and data arrive and once when the request is done, and a progress Hash
// the engine keeps current. The Hash and the receiver are garbage-collector roots from
// creation until done. Simulation thread only.
#include "script/bind_http.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/error.h>
#include <mruby/hash.h>
#include <mruby/string.h>

#include <cstdio>

#include "script/bind_misc.h"
#include "script/bridge.h"
#include "script/engine_context.h"
#include "script/method_table.h"
#include "services/http_client.h"

// The client's record with the owner's part after it, so one SDL_free releases both.
struct ScriptHttpRequest
{
    HttpClientRequest request;
    mrb_state *mrb;
    mrb_value progress; // the Hash the script holds
    mrb_value receiver;
};

static ScriptHttpRequest *script_request(HttpClientRequest *request)
{
    return (ScriptHttpRequest *)request;
}

static mrb_value counter(mrb_state *mrb, uint64_t n)
{
    return mrb_int_value(mrb, (mrb_int)SDL_min(n, (uint64_t)MRB_INT_MAX));
}

// Raises (FrozenError) when the script froze the Hash; callers hold nothing that needs freeing.
static void refresh(ScriptHttpRequest *s)
{
    mrb_state *mrb = s->mrb;
    const HttpClientRequest *r = &s->request;
    mrb_hash_set(mrb, s->progress, mrb_symbol_value(mrb_intern_lit(mrb, "complete")), mrb_bool_value(r->complete));
    mrb_hash_set(mrb, s->progress, mrb_symbol_value(mrb_intern_lit(mrb, "http_response_code")),
                 mrb_int_value(mrb, r->http_response_code));
    mrb_hash_set(mrb, s->progress, mrb_symbol_value(mrb_intern_lit(mrb, "request_written")),
                 counter(mrb, r->request_written));
    mrb_hash_set(mrb, s->progress, mrb_symbol_value(mrb_intern_lit(mrb, "request_total")),
                 counter(mrb, r->request_total));
    mrb_hash_set(mrb, s->progress, mrb_symbol_value(mrb_intern_lit(mrb, "response_read")),
                 counter(mrb, r->response_read));
    mrb_hash_set(mrb, s->progress, mrb_symbol_value(mrb_intern_lit(mrb, "response_total")),
                 counter(mrb, r->response_total));
}

// --- receiver calls (from the drain) --------------------------------------------------------

enum ReceiverCall
{
    CALL_HEADER,
    CALL_DATA,
    CALL_DONE,
};

struct CallData
{
    ScriptHttpRequest *s;
    ReceiverCall which;
};

static mrb_value call_receiver_body(mrb_state *mrb, void *arg)
{
    CallData *c = (CallData *)arg;
    const HttpClientRequest *r = &c->s->request;
    refresh(c->s);
    switch (c->which) {
    case CALL_HEADER: {
        mrb_value argv[2] = { mrb_str_new(mrb, r->name, r->name_len), mrb_str_new(mrb, r->value, r->value_len) };
        return mrb_funcall_argv(mrb, c->s->receiver, mrb_intern_lit(mrb, "http_response_header"), 2, argv);
    }
    case CALL_DATA: {
        mrb_value data = mrb_str_new(mrb, r->value, r->value_len);
        return mrb_funcall_argv(mrb, c->s->receiver, mrb_intern_lit(mrb, "http_response_data"), 1, &data);
    }
    case CALL_DONE:
        return mrb_funcall_argv(mrb, c->s->receiver, mrb_intern_lit(mrb, "http_done"), 0, nullptr);
    }
    return mrb_nil_value();
}

// The receiver's answer as the client wants it. An exception is written to the standard
// output and counts as truthy (the request goes on), as a call from outside the interpreter
// would answer the exception object.
static int call_receiver(ScriptHttpRequest *s, ReceiverCall which)
{
    mrb_state *mrb = s->mrb;
    int ai = mrb_gc_arena_save(mrb);
    CallData c = { s, which };
    mrb_bool failed = FALSE;
    mrb_value answer = mrb_protect_error(mrb, call_receiver_body, &c, &failed);
    if (!failed && mrb->exc) {
        answer = mrb_obj_value(mrb->exc);
        failed = TRUE;
    }
    mrb->exc = nullptr;
    if (failed) {
        mrb_value text = bridge_call(mrb, answer, mrb_intern_lit(mrb, "inspect"), 0, nullptr);
        if (mrb_string_p(text)) {
            fwrite(RSTRING_PTR(text), 1, (size_t)RSTRING_LEN(text), stdout);
            fputc('\n', stdout);
            fflush(stdout);
        }
    }
    int go_on = failed || mrb_test(answer) ? 1 : 0;
    mrb_gc_arena_restore(mrb, ai);
    return go_on;
}

static int on_header(HttpClientRequest *request)
{
    if (!request->name || !request->value) {
        return 0;
    }
    return call_receiver(script_request(request), CALL_HEADER);
}

static int on_data(HttpClientRequest *request)
{
    if (!request->value) {
        return 0;
    }
    return call_receiver(script_request(request), CALL_DATA);
}

static void release(ScriptHttpRequest *s)
{
    mrb_gc_unregister(s->mrb, s->progress);
    mrb_gc_unregister(s->mrb, s->receiver);
    SDL_free(s);
}

static void on_done(HttpClientRequest *request)
{
    ScriptHttpRequest *s = script_request(request);
    call_receiver(s, CALL_DONE);
    release(s);
}

static void on_discard(HttpClientRequest *request)
{
    release(script_request(request));
}

// --- the methods ----------------------------------------------------------------------------

// Checks every element of a header or field Array before anything is allocated, so raising
// here leaks nothing: a non-String raises TypeError, a NUL byte ArgumentError, and in a header
// line a CR or LF ArgumentError too (it would add headers or split the request).
static void check_texts(mrb_state *mrb, mrb_value array, bool header_lines)
{
    if (mrb_nil_p(array)) {
        return;
    }
    for (mrb_int i = 0; i < RARRAY_LEN(array); i++) {
        mrb_value item = RARRAY_PTR(array)[i];
        const char *text = mrb_string_value_cstr(mrb, &item);
        if (header_lines && (SDL_strchr(text, '\r') || SDL_strchr(text, '\n'))) {
            mrb_raisef(mrb, E_ARGUMENT_ERROR, "header line %d holds a CR or LF", (int)i);
        }
    }
}

// A NULL-terminated list pointing into the Array's Strings (SDL_free), checked before.
// NULL for nil, and NULL with *failed set when memory runs out.
static const char **text_list(mrb_value array, bool *failed)
{
    if (mrb_nil_p(array)) {
        return nullptr;
    }
    mrb_int n = RARRAY_LEN(array);
    const char **list = (const char **)SDL_malloc((size_t)(n + 1) * sizeof *list);
    if (!list) {
        *failed = true;
        return nullptr;
    }
    for (mrb_int i = 0; i < n; i++) {
        list[i] = RSTRING_PTR(RARRAY_PTR(array)[i]);
    }
    list[n] = nullptr;
    return list;
}

// What a request's options Hash asks (nil asks nothing): max_bytes, a whole number of bytes
// above which the answer fails the request (0 or left out: the client's default ceiling,
// HTTP_DEFAULT_MAX_RESPONSE_BYTES), and redirects: false, which takes a redirect as the
// answer. Raises for anything else, before anything is allocated.
struct RequestOptions
{
    uint64_t max_bytes;
    bool no_redirects;
};

static RequestOptions read_options(mrb_state *mrb, mrb_value options)
{
    RequestOptions o = { 0, false };
    if (mrb_nil_p(options)) {
        return o;
    }
    mrb_value max = mrb_hash_get(mrb, options, mrb_symbol_value(mrb_intern_lit(mrb, "max_bytes")));
    if (!mrb_nil_p(max)) {
        if (!mrb_integer_p(max) || mrb_integer(max) < 0) {
            mrb_raise(mrb, E_ARGUMENT_ERROR, "max_bytes must be a whole number of bytes, 0 or more");
        }
        o.max_bytes = (uint64_t)mrb_integer(max);
    }
    mrb_value redirects = mrb_hash_get(mrb, options, mrb_symbol_value(mrb_intern_lit(mrb, "redirects")));
    o.no_redirects = mrb_false_p(redirects);
    return o;
}

// Creates the record with its Hash and roots and starts it. Answers the Hash, or nil with
// nothing kept. The checks that raise have run before.
static mrb_value start(mrb_state *mrb, int32_t kind, const char *label, mrb_value receiver, const char *url,
                       mrb_value headers, mrb_value fields, const void *body, uint64_t body_len, RequestOptions options)
{
    mrb_value progress = mrb_hash_new(mrb);
    ScriptHttpRequest *s = (ScriptHttpRequest *)SDL_calloc(1, sizeof *s);
    if (!s) {
        return mrb_nil_value();
    }
    s->mrb = mrb;
    s->progress = progress;
    s->receiver = receiver;
    s->request.on_header = on_header;
    s->request.on_data = on_data;
    s->request.on_done = on_done;
    s->request.on_discard = on_discard;
    s->request.owner_block[0] = mrb;
    s->request.max_response_bytes = options.max_bytes;
    s->request.no_redirects = options.no_redirects ? 1 : 0;
    mrb_gc_register(mrb, progress);
    mrb_gc_register(mrb, receiver);
    bool failed = false;
    const char **lines = text_list(headers, &failed);
    const char **field_list = kind == HTTP_KIND_POST_FORM ? text_list(fields, &failed) : nullptr;
    const void *payload = kind == HTTP_KIND_POST_FORM ? (const void *)field_list : body;
    int started = !failed && http_request_start(kind, label, url, lines, payload, body_len, &s->request);
    SDL_free(lines);
    SDL_free(field_list);
    if (!started) {
        release(s);
        return mrb_nil_value();
    }
    // Filled after the start so request_total is there; a frozen Hash can't be, it is new.
    refresh(s);
    return progress;
}

// Each method takes an options Hash last (nil or left out: the default ceiling, redirects
// followed).

// FFI::Misc#http_get(receiver, url, headers, options = nil) -> progress Hash or nil
static mrb_value ffi_misc_http_get(mrb_state *mrb, mrb_value)
{
    mrb_value receiver, headers, options = mrb_nil_value();
    const char *url;
    mrb_get_args(mrb, "ozA!|H!", &receiver, &url, &headers, &options);
    check_texts(mrb, headers, true);
    RequestOptions o = read_options(mrb, options);
    return start(mrb, HTTP_KIND_GET, "GET", receiver, url, headers, mrb_nil_value(), nullptr, 0, o);
}

// FFI::Misc#http_head(receiver, url, headers, options = nil) -> progress Hash or nil
static mrb_value ffi_misc_http_head(mrb_state *mrb, mrb_value)
{
    mrb_value receiver, headers, options = mrb_nil_value();
    const char *url;
    mrb_get_args(mrb, "ozA!|H!", &receiver, &url, &headers, &options);
    check_texts(mrb, headers, true);
    RequestOptions o = read_options(mrb, options);
    return start(mrb, HTTP_KIND_HEAD, "HEAD", receiver, url, headers, mrb_nil_value(), nullptr, 0, o);
}

// FFI::Misc#http_post(receiver, url, headers, fields, options = nil) -> progress Hash or nil;
// fields is a flat Array of name and value Strings
static mrb_value ffi_misc_http_post(mrb_state *mrb, mrb_value)
{
    mrb_value receiver, headers, fields, options = mrb_nil_value();
    const char *url;
    mrb_get_args(mrb, "ozA!A!|H!", &receiver, &url, &headers, &fields, &options);
    check_texts(mrb, headers, true);
    check_texts(mrb, fields, false);
    RequestOptions o = read_options(mrb, options);
    return start(mrb, HTTP_KIND_POST_FORM, "POST", receiver, url, headers, fields, nullptr, 0, o);
}

// FFI::Misc#http_post_body(receiver, url, headers, body, options = nil) -> progress Hash or
// nil; every byte of body is sent, NUL bytes included
static mrb_value ffi_misc_http_post_body(mrb_state *mrb, mrb_value)
{
    mrb_value receiver, headers, body, options = mrb_nil_value();
    const char *url;
    mrb_get_args(mrb, "ozA!S|H!", &receiver, &url, &headers, &body, &options);
    check_texts(mrb, headers, true);
    RequestOptions o = read_options(mrb, options);
    return start(mrb, HTTP_KIND_POST_BODY, "POST (with body)", receiver, url, headers, mrb_nil_value(),
                 RSTRING_PTR(body), (uint64_t)RSTRING_LEN(body), o);
}

// FFI::Misc#http_put(receiver, url, headers, file name, options = nil) -> progress Hash or nil
static mrb_value ffi_misc_http_put(mrb_state *mrb, mrb_value)
{
    mrb_value receiver, headers, options = mrb_nil_value();
    const char *url, *path;
    mrb_get_args(mrb, "ozA!z|H!", &receiver, &url, &headers, &path, &options);
    check_texts(mrb, headers, true);
    RequestOptions o = read_options(mrb, options);
    return start(mrb, HTTP_KIND_PUT, "PUT", receiver, url, headers, mrb_nil_value(), path, 0, o);
}

void bind_http(EngineContext *ctx)
{
    RClass *c = engine_classes<MiscClasses>(ctx)->misc;
    const MethodDef methods[] = {
        { c, "http_get", ffi_misc_http_get, MRB_ARGS_ARG(3, 1) },
        { c, "http_head", ffi_misc_http_head, MRB_ARGS_ARG(3, 1) },
        { c, "http_post", ffi_misc_http_post, MRB_ARGS_ARG(4, 1) },
        { c, "http_post_body", ffi_misc_http_post_body, MRB_ARGS_ARG(4, 1) },
        { c, "http_put", ffi_misc_http_put, MRB_ARGS_ARG(4, 1) },
    };
    method_table_define(ctx->mrb, methods);
}
