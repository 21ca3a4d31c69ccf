// bind_mrb.cpp - FFI::MRB#eval runs a text at top level, FFI::MRB#parse checks its syntax
// without running it (the syntax gate in front of every script load), and
// FFI::Compiler#dump_codegen prints its syntax tree and bytecode. Each text is read up to its
// first zero byte.
#include "script/bind_mrb.h"

#include <SDL.h>
#include <mruby.h>
#include <mruby/compile.h>
#include <mruby/string.h>

#include <cstdio>
#include <cstring>

#include "script/engine_context.h"
#include "script/method_table.h"

extern "C" void mrb_codedump_all(mrb_state *, struct RProc *); // the interpreter's code dump

constexpr size_t PARSE_REPORT_BYTES = 3000;
constexpr size_t PARSE_REPORT_LINE = 255; // a line of the report holds at most 254 characters
constexpr size_t PARSE_ERRORS_KEPT = 10;  // the parser keeps this many messages

static size_t text_length(mrb_value text)
{
    const char *p = RSTRING_PTR(text);
    const char *nul = (const char *)memchr(p, '\0', (size_t)RSTRING_LEN(text));
    return nul ? (size_t)(nul - p) : (size_t)RSTRING_LEN(text);
}

// FFI::MRB#eval(text) -> nil; an exception of the text passes to the caller
static mrb_value ffi_mrb_eval(mrb_state *mrb, mrb_value)
{
    mrb_value text;
    mrb_get_args(mrb, "S", &text);
    mrb_load_nstring(mrb, RSTRING_PTR(text), text_length(text));
    if (mrb->exc) {
        mrb_value exc = mrb_obj_value(mrb->exc);
        mrb->exc = nullptr;
        mrb_exc_raise(mrb, exc);
    }
    return mrb_nil_value();
}

// The parser's messages, one "line %d:%d: %s\n" each, into a zero-filled report of which at
// most PARSE_REPORT_BYTES - 1 bytes are used.
static void build_report(const mrb_parser_state *p, char *report)
{
    size_t used = 0;
    size_t kept = p->nerr < PARSE_ERRORS_KEPT ? p->nerr : PARSE_ERRORS_KEPT;
    for (size_t i = 0; i < kept; i++) {
        const mrb_parser_message *m = &p->error_buffer[i];
        char line[PARSE_REPORT_LINE];
        int n = SDL_snprintf(line, sizeof line, "line %d:%d: %s\n", (int)m->lineno, m->column,
                             m->message ? m->message : "");
        size_t len = n < 0 ? 0 : (size_t)n < sizeof line ? (size_t)n : sizeof line - 1;
        size_t room = PARSE_REPORT_BYTES - 1 - used;
        len = len < room ? len : room;
        memcpy(report + used, line, len);
        used += len;
    }
}

// FFI::MRB#parse(text) -> "Syntax OK", or the error report: a String of exactly 3,000 bytes,
// the messages followed by zero bytes
static mrb_value ffi_mrb_parse(mrb_state *mrb, mrb_value)
{
    mrb_value text;
    mrb_get_args(mrb, "S", &text);
    char report[PARSE_REPORT_BYTES];
    memset(report, 0, sizeof report);
    mrbc_context *cxt = mrbc_context_new(mrb);
    cxt->capture_errors = TRUE;
    mrb_parser_state *p = mrb_parse_nstring(mrb, RSTRING_PTR(text), text_length(text), cxt);
    bool ok = p && p->nerr == 0;
    if (p && !ok) {
        build_report(p, report);
    }
    if (p) {
        mrb_parser_free(p);
    }
    mrbc_context_free(mrb, cxt);
    if (ok) {
        return mrb_str_new_lit(mrb, "Syntax OK");
    }
    if (!p) {
        SDL_strlcpy(report, "line 0:0: out of memory\n", sizeof report);
    }
    return mrb_str_new(mrb, report, PARSE_REPORT_BYTES);
}

// FFI::Compiler#dump_codegen(text) -> nil; prints the syntax tree and the generated code to
// the standard output. Nothing runs.
static mrb_value ffi_compiler_dump_codegen(mrb_state *mrb, mrb_value)
{
    mrb_value text;
    mrb_get_args(mrb, "S", &text);
    mrbc_context *cxt = mrbc_context_new(mrb);
    cxt->dump_result = TRUE; // the parser prints its tree after a successful parse
    mrb_parser_state *p = mrb_parse_nstring(mrb, RSTRING_PTR(text), text_length(text), cxt);
    if (p && (p->nerr > 0 || !p->tree)) {
        // A text that does not parse dumps the code of an empty program (the code generator
        // can't take the missing tree itself); its tree is not printed.
        mrb_parser_free(p);
        p = mrb_parse_string(mrb, "", nullptr);
    }
    if (p) {
        RProc *proc = mrb_generate_code(mrb, p);
        if (proc) {
            mrb_codedump_all(mrb, proc);
        }
        mrb_parser_free(p);
    }
    mrbc_context_free(mrb, cxt);
    fflush(stdout);
    return mrb_nil_value();
}

void bind_mrb(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    RClass *c = mrb_define_class_under(mrb, ctx->ffi_module, "MRB", mrb->object_class);
    RClass *compiler = mrb_define_class_under(mrb, ctx->ffi_module, "Compiler", mrb->object_class);
    MrbClasses *classes = engine_classes<MrbClasses>(ctx);
    classes->mrb = c;
    classes->compiler = compiler;
    const MethodDef methods[] = {
        { c, "eval", ffi_mrb_eval, MRB_ARGS_REQ(1) },
        { c, "parse", ffi_mrb_parse, MRB_ARGS_REQ(1) },
        { compiler, "dump_codegen", ffi_compiler_dump_codegen, MRB_ARGS_REQ(1) },
    };
    method_table_define(mrb, methods);
}
