// bridge_httpd.cpp - the per-tick hand-over of the development server's requests to the
// runtime: new_http_request(remote, method, uri, headers, body, FFI::CPtr). From then on the
// record belongs to the script side, which answers it through FFI::Misc#http_respond.
#include "script/bridge_httpd.h"

#include <mruby.h>
#include <mruby/hash.h>
#include <mruby/string.h>

#include <cstring>

#include "devtools/httpd.h"
#include "script/bind_cptr.h"
#include "script/bridge.h"
#include "script/bridge_methods.h"
#include "script/engine_context.h"
#include "script/script.h"

static mrb_value text_value(mrb_state *mrb, const char *text)
{
    return mrb_str_new_cstr(mrb, text ? text : "");
}

// Header lines as a Hash: the name is the text before the first colon, the value the text
// after it with the blanks that follow the colon skipped; a line without a colon is all name.
// A later line with the same name replaces an earlier one.
static mrb_value headers_hash(mrb_state *mrb, const HttpServerRequest *req)
{
    mrb_value hash = mrb_hash_new_capa(mrb, (mrb_int)req->header_count);
    for (uint32_t i = 0; i < req->header_count; i++) {
        const char *line = req->headers[i];
        const char *colon = strchr(line, ':');
        mrb_value name, value;
        if (!colon) {
            name = mrb_str_new_cstr(mrb, line);
            value = mrb_str_new_lit(mrb, "");
        } else {
            const char *v = colon + 1;
            while (*v == ' ' || *v == '\t') {
                v++;
            }
            name = mrb_str_new(mrb, line, colon - line);
            value = mrb_str_new_cstr(mrb, v);
        }
        mrb_hash_set(mrb, hash, name, value);
    }
    return hash;
}

static void deliver(EngineContext *ctx, HttpServerRequest *req)
{
    static const char *const type = "Content-Type: text/plain; charset=utf-8";
    static const char body[] = "The game could not take this request.\n";
    mrb_state *mrb = ctx->mrb;
    if (cptr_registry_track(CPTR_HTTP_REQUEST, req) == 0) {
        httpd_request_respond(req, 503, &type, 1, body, sizeof body - 1);
        return;
    }
    mrb_value argv[6] = {
        text_value(mrb, req->remote),
        text_value(mrb, req->method),
        text_value(mrb, req->uri),
        headers_hash(mrb, req),
        mrb_str_new(mrb, req->body, (mrb_int)req->body_length),
        cptr_wrap(mrb, CPTR_HTTP_REQUEST, req),
    };
    runtime_call(ctx, RUNTIME_NEW_HTTP_REQUEST, 6, argv);
}

void httpd_deliver_requests(EngineContext *ctx)
{
    HttpServerRequest *req = httpd_poll();
    mrb_state *mrb = ctx->mrb;
    while (req) {
        HttpServerRequest *next = req->next;
        req->next = nullptr;
        int ai = mrb_gc_arena_save(mrb);
        deliver(ctx, req);
        mrb_gc_arena_restore(mrb, ai);
        req = next;
    }
}

void script_serve_http_requests()
{
    httpd_deliver_requests(&engine);
}
