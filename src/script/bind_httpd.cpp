// bind_httpd.cpp - FFI::Misc#httpserver_init(port) starts the development server and
// FFI::Misc#httpserver_port answers the port it listens on;
// FFI::Misc#http_respond(request, code, body, header_lines) answers a request the engine handed
// to the runtime, once: the record is freed and the FFI::CPtr names nothing afterwards.
#include "script/bind_httpd.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/array.h>
#include <mruby/string.h>

#include <cstring>

#include "devtools/httpd.h"
#include "script/bind_cptr.h"
#include "script/bind_misc.h"
#include "script/engine_context.h"
#include "script/method_table.h"

constexpr mrb_int HEADER_LINES_ON_STACK = 32;

// FFI::Misc#httpserver_init(port) -> nil; the port's low 16 bits are used
static mrb_value ffi_misc_httpserver_init(mrb_state *mrb, mrb_value)
{
    mrb_int port;
    mrb_get_args(mrb, "i", &port);
    httpd_init((uint16_t)(port & 0xffff));
    return mrb_nil_value();
}

// FFI::Misc#httpserver_port -> the port the server listens on, or nil when it is not listening
static mrb_value ffi_misc_httpserver_port(mrb_state *, mrb_value)
{
    char host[64];
    uint16_t port = 0;
    if (httpd_listen_address(0, host, sizeof host, &port) != 0) {
        return mrb_nil_value();
    }
    return mrb_fixnum_value(port);
}

// Raises unless every element is a String holding one line without NUL, CR or LF (a line end
// in a header would add headers of the caller's choosing to the response).
static void check_header_lines(mrb_state *mrb, mrb_value lines)
{
    for (mrb_int i = 0; i < RARRAY_LEN(lines); i++) {
        mrb_value line = RARRAY_PTR(lines)[i];
        if (!mrb_string_p(line)) {
            mrb_raisef(mrb, E_TYPE_ERROR, "http_respond: header line %d is a %C, expected a String", (int)i,
                       mrb_obj_class(mrb, line));
        }
        const char *p = RSTRING_PTR(line);
        mrb_int len = RSTRING_LEN(line);
        if (memchr(p, '\0', len) || memchr(p, '\r', len) || memchr(p, '\n', len)) {
            mrb_raisef(mrb, E_ARGUMENT_ERROR, "http_respond: header line %d holds a NUL, CR or LF byte", (int)i);
        }
        mrb_string_cstr(mrb, line); // terminates it, so RSTRING_PTR is a C string below
    }
}

// FFI::Misc#http_respond(request, code, body, header_lines) -> nil. A request that is not a
// live FFI::CPtr of a development-server request is ignored.
static mrb_value ffi_misc_http_respond(mrb_state *mrb, mrb_value)
{
    mrb_value request, body, lines;
    mrb_int code;
    mrb_get_args(mrb, "oiS!A!", &request, &code, &body, &lines);
    if (mrb_nil_p(lines)) {
        lines = mrb_ary_new(mrb);
    }
    check_header_lines(mrb, lines);
    HttpServerRequest *req = (HttpServerRequest *)cptr_resolve(mrb, request, CPTR_HTTP_REQUEST);
    if (!req) {
        return mrb_nil_value();
    }
    mrb_int count = RARRAY_LEN(lines);
    const char *stack_lines[HEADER_LINES_ON_STACK];
    const char **texts =
        count <= HEADER_LINES_ON_STACK ? stack_lines : (const char **)SDL_malloc((size_t)count * sizeof(char *));
    if (!texts) {
        return mrb_nil_value(); // the request stays unanswered; the runtime rejects it later
    }
    for (mrb_int i = 0; i < count; i++) {
        texts[i] = RSTRING_PTR(RARRAY_PTR(lines)[i]);
    }
    const char *bytes = mrb_nil_p(body) ? nullptr : RSTRING_PTR(body);
    uint64_t length = mrb_nil_p(body) ? 0 : (uint64_t)RSTRING_LEN(body);
    cptr_registry_untrack(req);
    httpd_request_respond(req, (int)code, texts, (uint32_t)count, bytes, length);
    if (texts != stack_lines) {
        SDL_free(texts);
    }
    return mrb_nil_value();
}

void bind_httpd(EngineContext *ctx)
{
    RClass *c = engine_classes<MiscClasses>(ctx)->misc;
    const MethodDef methods[] = {
        { c, "http_respond", ffi_misc_http_respond, MRB_ARGS_REQ(4) },
        { c, "httpserver_init", ffi_misc_httpserver_init, MRB_ARGS_REQ(1) },
        { c, "httpserver_port", ffi_misc_httpserver_port, MRB_ARGS_NONE() },
    };
    method_table_define(ctx->mrb, methods);
}
