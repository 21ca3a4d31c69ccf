// bind_parse.h - FFI::Misc#parse_json, #parse_json_file, #parse_xml and #parse_xml_file:
// JSON and XML documents become Hashes, Arrays, Strings and numbers for games.
#pragma once

#include <mruby.h>

struct cJSON;
struct EngineContext;

// The script value of a cJSON tree: nil for a node of an invalid or unknown type (which
// writes "JSON: INVALID TYPE!" or "JSON: UNKNOWN TYPE!" to stdout; such members are skipped).
// Script thread only; may raise NoMemoryError like any allocation in the interpreter.
mrb_value json_to_value(mrb_state *mrb, const cJSON *node);

// Defines the four methods on FFI::Misc, which must exist (after bind_misc).
void bind_parse(EngineContext *ctx);
